// SPDX-License-Identifier: GPL-3.0-or-later
// The draw's generator picks every position with equal chance: a chi-square test over
// many draws, with a bound that a fair draw passes and the usual faults fail.

#include "core/system.h"

#include <QTest>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

Q_DECLARE_METATYPE(std::function<long long()>)

namespace {
constexpr int Draws = 70000;

// Chi-square at significance 0.001 by degrees of freedom: a fair draw exceeds it once in
// a thousand seeds, a biased one of this size nearly always.
double bound(int freedom) {
    switch (freedom) {
    case 2:
        return 13.816;
    case 6:
        return 22.458;
    case 9:
        return 27.877;
    }
    qFatal("no bound for %d degrees of freedom", freedom);
}

// Counts draws of positions 0 .. n-1 into `bins` equal ranges and returns chi-square.
double chiSquare(const std::function<long long()> &draw, long long n, int bins) {
    std::vector<long long> counts(std::size_t(bins), 0);
    for (int k = 0; k < Draws; ++k) {
        const long long i = draw();
        if (i < 0 || i >= n)
            return 1e300; // out of range: as biased as it gets
        ++counts[std::size_t(i * bins / n)];
    }
    const double expected = double(Draws) / bins;
    double x = 0;
    for (long long c : counts)
        x += (double(c) - expected) * (double(c) - expected) / expected;
    return x;
}

// The program's way: reseeded before every draw; consecutive seeds stand for
// consecutive milliseconds of the clock.
std::function<long long()> reseededEachDraw(int n, std::uint64_t firstSeed) {
    return [n, seed = firstSeed]() mutable {
        RandSeed(seed++);
        return (long long)Random(n);
    };
}

std::function<long long()> oneSeed(int n, std::uint64_t seed) {
    // Seeded at the first draw: the rows of a table are all made before any runs.
    return [n, seed, seeded = false]() mutable {
        if (!seeded)
            RandSeed(seed);
        seeded = true;
        return (long long)Random(n);
    };
}

// Faults a draw could have, each on a good 32-bit source.
std::function<long long()> modulo(unsigned bits, long long n, std::uint32_t seed) {
    return [bits, n, g = std::mt19937(seed)]() mutable {
        const std::uint32_t value = bits == 32 ? g() : g() >> (32 - bits);
        return (long long)(value % std::uint64_t(n));
    };
}
} // namespace

class TestDrawUniform : public QObject {
    Q_OBJECT
  private slots:
    void fairDrawPassesTheBound_data() {
        QTest::addColumn<std::function<long long()>>("draw");
        QTest::addColumn<long long>("n");
        QTest::addColumn<int>("bins");
        QTest::newRow("7 positions, reseeded each draw")
            << reseededEachDraw(7, 36000000) << 7LL << 7;
        QTest::newRow("10 positions, reseeded each draw")
            << reseededEachDraw(10, 36000000) << 10LL << 10;
        QTest::newRow("7 positions, one seed") << oneSeed(7, 1) << 7LL << 7;
        QTest::newRow("10 positions, one seed") << oneSeed(10, 2) << 10LL << 10;
        // So large a list that a 32-bit remainder would favour its first two thirds.
        QTest::newRow("1610612736 positions in thirds")
            << oneSeed(1610612736, 3) << 1610612736LL << 3;
    }
    void fairDrawPassesTheBound() {
        QFETCH(std::function<long long()>, draw);
        QFETCH(long long, n);
        QFETCH(int, bins);
        const double x = chiSquare(draw, n, bins);
        qInfo("chi-square %.2f, bound %.3f (%d degrees of freedom)", x, bound(bins - 1), bins - 1);
        QVERIFY2(x < bound(bins - 1), qPrintable(QString::number(x)));
    }

    // The same bound catches a biased draw, so passing it above means something.
    void biasedDrawFailsTheBound_data() {
        QTest::addColumn<std::function<long long()>>("draw");
        QTest::addColumn<long long>("n");
        QTest::addColumn<int>("bins");
        QTest::newRow("7-bit value modulo 7") << modulo(7, 7, 1) << 7LL << 7;
        QTest::newRow("7-bit value modulo 10") << modulo(7, 10, 2) << 10LL << 10;
        QTest::newRow("32-bit value modulo 1610612736")
            << modulo(32, 1610612736, 3) << 1610612736LL << 3;
        QTest::newRow("last position never drawn (Random(n - 1))") << oneSeed(9, 4) << 10LL << 10;
    }
    void biasedDrawFailsTheBound() {
        QFETCH(std::function<long long()>, draw);
        QFETCH(long long, n);
        QFETCH(int, bins);
        const double x = chiSquare(draw, n, bins);
        qInfo("chi-square %.2f, bound %.3f (%d degrees of freedom)", x, bound(bins - 1), bins - 1);
        QVERIFY2(x > bound(bins - 1), qPrintable(QString::number(x)));
    }
};

QTEST_APPLESS_MAIN(TestDrawUniform)
#include "test_draw_uniform.moc"
