// SPDX-License-Identifier: GPL-3.0-or-later
// The code page against the C library's own WINDOWS-1250 converter (iconv), so that a wrong
// entry in our table cannot hide behind a test that reads the same table: every byte both
// ways, every character of the Basic Multilingual Plane back to a byte, and the bytes iconv
// leaves undefined shown as the placeholder and kept unchanged in a list and its file.

#include "core/sortedstrings.h"
#include "core/system.h"
#include "files.h"

#include <QTest>

#include <iconv.h>

#include <cerrno>

namespace {
const QByteArray Placeholder = "\xEF\xBF\xBD"; // U+FFFD in UTF-8

// One conversion of `in` by iconv; false when iconv finds no character for it.
bool convert(iconv_t cd, const QByteArray &in, QByteArray *out) {
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[16];
    char *from = const_cast<char *>(in.constData()), *to = buffer;
    std::size_t fromLeft = std::size_t(in.size()), toLeft = sizeof buffer;
    if (::iconv(cd, &from, &fromLeft, &to, &toLeft) == std::size_t(-1) || fromLeft != 0)
        return false;
    *out = QByteArray(buffer, int(to - buffer));
    return true;
}

// A one-name list's file after a load and a save.
QByteArray savedAgain(const QByteArray &name) {
    if (!writeFile("byte.dat", name + "\r\n"))
        return "<cannot write>";
    TSortedStrings list;
    list.LoadFromFile("byte.dat");
    list.SaveToFile("byte.dat");
    return readFile("byte.dat");
}
} // namespace

class TestCodepageIconv : public QObject {
    Q_OBJECT
    iconv_t toUtf8 = iconv_t(-1), fromUtf8 = iconv_t(-1);

  private slots:
    void initTestCase() {
        toUtf8 = ::iconv_open("UTF-8", "WINDOWS-1250");
        fromUtf8 = ::iconv_open("WINDOWS-1250", "UTF-8");
        QVERIFY2(toUtf8 != iconv_t(-1) && fromUtf8 != iconv_t(-1),
                 "the C library has no WINDOWS-1250 converter");
    }
    void cleanupTestCase() {
        if (toUtf8 != iconv_t(-1))
            ::iconv_close(toUtf8);
        if (fromUtf8 != iconv_t(-1))
            ::iconv_close(fromUtf8);
    }

    // Each byte shows as iconv's character and that character gives the byte back; a byte
    // iconv leaves undefined shows as the placeholder, which is no byte of the code page.
    void everyByte() {
        QStringList wrong, undefined;
        for (int b = 0; b < 256; ++b) {
            const QByteArray byte(1, char(b));
            const std::string shown = AnsiToUtf8(byte.toStdString());
            QByteArray expected;
            const bool defined = convert(toUtf8, byte, &expected);
            if (!defined) {
                undefined << QString::number(b, 16);
                expected = Placeholder;
            }
            bool ok = false;
            const AnsiString back = Utf8ToAnsi(shown, &ok);
            const bool right = QByteArray::fromStdString(shown) == expected &&
                               (defined ? ok && back == byte.toStdString() : !ok && back.empty());
            if (!right)
                wrong << QStringLiteral("%1 shows as %2, iconv says %3")
                             .arg(b, 2, 16, QChar('0'))
                             .arg(QString::fromLatin1(QByteArray::fromStdString(shown).toHex()),
                                  defined ? QString::fromLatin1(expected.toHex()) : "undefined");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
        qInfo("bytes iconv leaves undefined: %s", qPrintable(undefined.join(' ')));
    }

    // Every character iconv can write as a byte is that byte for us too, and every other
    // character is refused: no second way into the code page, none missing.
    void everyCharacterBack() {
        QStringList wrong;
        for (char32_t ch = 1; ch < 0x10000; ++ch) {
            if (ch >= 0xD800 && ch < 0xE000)
                continue; // surrogates are no characters
            const QByteArray utf8 = QString::fromUcs4(&ch, 1).toUtf8();
            QByteArray expected;
            const bool held = convert(fromUtf8, utf8, &expected);
            bool ok = false;
            const QByteArray got = QByteArray::fromStdString(Utf8ToAnsi(utf8.toStdString(), &ok));
            if (held ? !ok || got != expected : ok || !got.isEmpty())
                wrong << QStringLiteral("U+%1 gives %2, iconv says %3")
                             .arg(uint(ch), 4, 16, QChar('0'))
                             .arg(ok ? QString::fromLatin1(got.toHex()) : "none",
                                  held ? QString::fromLatin1(expected.toHex()) : "none");
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.mid(0, 20).join("; ")));
    }

    // Whatever iconv thinks of a byte, a list loads and saves it unchanged; the code page
    // matters only on screen.
    void everyByteKeptInTheFile() {
        QStringList changed;
        for (int b = 1; b < 256; ++b) {
            if (b == '\r' || b == '\n')
                continue;
            const QByteArray name = "x" + QByteArray(1, char(b));
            if (savedAgain(name) != name + "\r\n")
                changed << QString::number(b, 16);
        }
        QVERIFY2(changed.isEmpty(), qPrintable("changed: " + changed.join(' ')));
    }
};

QTEST_GUILESS_MAIN(TestCodepageIconv)
#include "test_codepage_iconv.moc"
