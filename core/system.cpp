// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/system.h"

#include "core/codepage.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <functional>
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

// The time of day in UTC, to the millisecond.
long long timeOfDay() {
    return QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay();
}

struct Clock {
    std::function<long long()> read = timeOfDay;
    std::uint64_t reseeds = 0; // since the program's start
};
Clock &seedClock() {
    static Clock c;
    return c;
}
} // namespace

void Randomize() {
    // The clock alone gives draws within one millisecond the same seed; the count of
    // reseeds makes every seed new, and the seed sequence spreads both over the state.
    Clock &c = seedClock();
    const auto ms = std::uint64_t(c.read());
    const std::uint64_t n = c.reseeds++;
    std::seed_seq seed{std::uint32_t(ms), std::uint32_t(ms >> 32), std::uint32_t(n),
                       std::uint32_t(n >> 32)};
    generator().seed(seed);
}

void SetRandomClock(std::function<long long()> milliseconds) {
    seedClock() = Clock{milliseconds ? std::move(milliseconds) : timeOfDay, 0};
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
