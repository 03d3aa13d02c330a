// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files as the tests see them: bytes exactly, with no list code involved. Header only, so
// that tests of code without widgets need nothing else of the kit.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

// The bytes of a file; "<missing>" when it cannot be read, "<not a file>" for anything but
// a plain file (reading a pipe would block).
inline QByteArray readFile(const QString &path) {
    if (QFileInfo(path).exists() && !QFileInfo(path).isFile())
        return "<not a file>";
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Writes the bytes exactly; false when the file cannot be written whole.
[[nodiscard]] inline bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() &&
           f.flush();
}
