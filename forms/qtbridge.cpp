// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtbridge.h"

#include "core/codepage.h"

#include <QList>

namespace forms {
QString toQt(std::string_view ansi) {
    QString out;
    out.reserve(qsizetype(ansi.size()));
    for (unsigned char b : ansi) {
        char32_t ch = cp1250::toUnicode(b);
        if (b != 0 && ch == 0)
            ch = cp1250::Placeholder;
        out.append(QChar(char16_t(ch)));
    }
    return out;
}

AnsiString fromQt(const QString &text, bool *ok) {
    const QList<uint> ucs4 = text.toUcs4();
    return cp1250::FromUnicode(
        std::span(reinterpret_cast<const char32_t *>(ucs4.data()), std::size_t(ucs4.size())), ok);
}
} // namespace forms
