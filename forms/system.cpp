#include "system.h"

#include "codepage.h"
#include "qtbridge.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <random>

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
    AnsiString out;
    out.reserve(std::size_t(text.size()));
    bool good = true;
    for (char32_t ch : text.toUcs4()) {
        int b = cp1250::fromUnicode(ch);
        if (b < 0)
            good = false;
        else
            out.push_back(char(b));
    }
    if (ok)
        *ok = good;
    return out;
}
} // namespace forms

AnsiString Utf8ToAnsi(std::string_view utf8, bool *ok) {
    return forms::fromQt(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), ok);
}

std::string AnsiToUtf8(std::string_view ansi) {
    return forms::toQt(ansi).toStdString();
}

AnsiString FormatMessage(std::string_view pattern, std::string_view argument) {
    AnsiString out(pattern);
    if (auto at = out.find("%s"); at != AnsiString::npos)
        out.replace(at, 2, argument);
    return out;
}

AnsiString FormatMessage(std::string_view pattern, long long argument) {
    AnsiString out(pattern);
    if (auto at = out.find("%d"); at != AnsiString::npos)
        out.replace(at, 2, std::to_string(argument));
    return out;
}

namespace {
std::mt19937_64 &generator() {
    static std::mt19937_64 g(1);
    return g;
}
} // namespace

void Randomize() {
    // The time of day in UTC, to the millisecond.
    generator().seed(std::uint64_t(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay()));
}

void RandSeed(std::uint64_t seed) {
    generator().seed(seed);
}

int Random(int range) {
    if (range <= 0)
        return 0;
    // uniform_int_distribution rejects the uneven tail, so no position is favoured.
    std::uniform_int_distribution<int> pick(0, range - 1);
    return pick(generator());
}
