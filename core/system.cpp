// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system.h"

#include "core/codepage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <random>

AnsiString Utf8ToAnsi(std::string_view utf8, bool *ok) {
    const QList<uint> ucs4 = QString::fromUtf8(utf8.data(), qsizetype(utf8.size())).toUcs4();
    return cp1250::FromUnicode(
        std::span(reinterpret_cast<const char32_t *>(ucs4.data()), std::size_t(ucs4.size())), ok);
}

std::string AnsiToUtf8(std::string_view ansi) {
    std::u32string text;
    text.reserve(ansi.size());
    for (unsigned char b : ansi) {
        char32_t ch = cp1250::toUnicode(b);
        text.push_back(b != 0 && ch == 0 ? cp1250::Placeholder : ch);
    }
    return QString::fromUcs4(text.data(), qsizetype(text.size())).toStdString();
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
