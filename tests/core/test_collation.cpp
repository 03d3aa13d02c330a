// SPDX-License-Identifier: GPL-3.0-or-later
// The Czech order of names and the parallel stable sort built on it.

#include "core/codepage.h"
#include "core/collation.h"
#include "core/system.h"

#include <QTest>

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>

namespace {
int sign(int v) {
    return (v > 0) - (v < 0);
}

// Names with shared prefixes, case variants, accents and exact repeats, so that a sort has
// long equal key prefixes and many ties to keep in order.
std::vector<std::string> tieHeavyNames(std::size_t n, unsigned seed) {
    const char *words[] = {"guláš", "Guláš", "GULÁŠ", "chléb",  "hrách", "cukr",     "čaj",
                           "řízek", "Řízek", "rýže",  "  zelí", "zelí",  "žemlovka", "kat",
                           "kát",   "ďábel", "dýně",  "",       "a",     "á"};
    std::vector<AnsiString> cp;
    for (const char *w : words)
        cp.push_back(Utf8ToAnsi(w));
    std::mt19937 rnd(seed);
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::string name = cp[rnd() % cp.size()];
        if (rnd() % 2)
            name += " " + cp[rnd() % cp.size()];
        if (rnd() % 3 == 0)
            name += " " + std::to_string(rnd() % 50);
        out.push_back(std::move(name));
    }
    return out;
}
// What a stable sort by Compare gives: the order the sorted list keeps.
std::vector<std::uint32_t> stableSortOrder(const std::vector<std::string> &names) {
    std::vector<collation::Probe> probes(names.begin(), names.end());
    std::vector<std::uint32_t> o(names.size());
    std::iota(o.begin(), o.end(), 0u);
    std::stable_sort(o.begin(), o.end(), [&](std::uint32_t x, std::uint32_t y) {
        return probes[x].CompareTo(names[y]) < 0;
    });
    return o;
}

// Names that are hard on a byte-wise radix sort of their keys, `n` of them in a shuffled
// order; each kind of case comes from `kind`.
std::vector<std::string> trickyNames(const std::string &kind, std::size_t n) {
    std::mt19937 rnd(11);
    auto pick = [&](const std::vector<std::string> &from) { return from[rnd() % from.size()]; };
    auto cp = [](const char *utf8) { return std::string(Utf8ToAnsi(utf8)); };
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) {
        std::string name;
        if (kind == "shared prefixes") {
            // 300 equal bytes, then what differs, or nothing at all.
            name = std::string(300, 'k') + (rnd() % 4 ? std::to_string(rnd() % 500) : "");
        } else if (kind == "equal keys") {
            // Case variants only: every one of these is equal to the others of its word.
            name = pick({cp("guláš"), cp("Guláš"), cp("GULÁŠ"), cp("gULÁš"), cp("řízek"),
                         cp("ŘÍZEK"), cp("Řízek")});
        } else if (kind == "empty names") {
            name = rnd() % 3 ? "" : pick({"a", " ", "  ", "b", "A"});
        } else if (kind == "accents and case") {
            // Equal letters with different accents order only by the accents.
            const std::vector<std::string> letters{cp("a"), cp("á"), cp("A"), cp("Á"),
                                                   cp("e"), cp("é"), cp("ě"), cp("É"),
                                                   cp("u"), cp("ů"), cp("ú"), cp("Ů")};
            for (std::size_t k = 1 + rnd() % 5; k > 0; --k)
                name += pick(letters);
        } else if (kind == "prefixes of each other") {
            name = std::string(rnd() % 200, 'a') + (rnd() % 2 ? "" : "A");
        } else if (kind == "long names") {
            // Thousands of bytes alike, one byte apart near the end.
            name = std::string(1000 + rnd() % 3, 'z');
            name[990 + rnd() % 10] = char('a' + rnd() % 3);
        } else if (kind == "keys longer than the names") {
            // Four key bytes and more for each of these: the key space grows while built.
            const std::vector<std::string> wide{cp("ß"), cp("Ä"), cp("Ů"), "&", "%", "#"};
            for (std::size_t k = 1 + rnd() % 40; k > 0; --k)
                name += pick(wide);
        } else if (kind == "first two bytes") {
            // One- and two-letter names end right after the part sorted on all cores.
            const std::vector<std::string> letters{"a", "b", "c", "h", "ch", "C", "H", "CH"};
            for (std::size_t k = rnd() % 3; k > 0; --k)
                name += pick(letters);
        } else if (kind == "any bytes") {
            // Undefined bytes, zero bytes and controls among letters.
            const std::string bytes("a\x81\x83\x98\x00\x01\x1f b\xff\xe8\x9a", 12);
            for (std::size_t k = rnd() % 6; k > 0; --k)
                name += bytes[rnd() % bytes.size()];
        }
        out.push_back(std::move(name));
    }
    std::shuffle(out.begin(), out.end(), rnd);
    return out;
}

std::string hex(std::string_view s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out.empty() ? "(empty)" : out;
}

// Where our own order and ICU's part, or empty.
std::string disagreement(std::string_view a, std::string_view b) {
    const int icu = sign(collation::IcuCompare(a, b));
    const int own = sign(collation::Compare(a, b));
    const int key = sign(collation::SortKey(a).compare(collation::SortKey(b)));
    if (own == icu && key == icu)
        return {};
    return "[" + hex(a) + "] vs [" + hex(b) + "]: ICU " + std::to_string(icu) + ", Compare " +
           std::to_string(own) + ", keys " + std::to_string(key);
}

// The bytes where a table of weights could go wrong, to be drawn more often than others:
// c and h in all cases (the contraction), accented letters, capitals, blanks, the
// undefined bytes, controls, the spacing accents and the bytes that stand for several
// letters.
const std::string &trickyBytes() {
    static const std::string bytes = [] {
        std::string b = "cChHaAeEzZsSrRiIyYdDnNtTuUoO -'.,0129";
        b += Utf8ToAnsi("áÁčČďĎéÉěĚíÍňŇóÓřŘšŠťŤúÚůŮýÝžŽäÄöÖüÜłŁßľĽĺĹŕŔ…‰™€„“");
        b += std::string("\x81\x83\x88\x90\x98\x00\x01\x09\x0a\x0d\x1f\x7f", 12);
        b += "\xa0\xad\xa1\xa2\xb4\xa8\xb8\xbd\xff\xb2\xb7\xb0\x96\x97";
        return b;
    }();
    return bytes;
}

std::string randomName(std::mt19937 &rnd) {
    const std::string &tricky = trickyBytes();
    // Now and then a long one: runs of more than a hundred common accents are shortened
    // in a key in more than one step.
    std::string s(rnd() % 100 ? rnd() % 9 : 120 + rnd() % 200, '\0');
    for (char &c : s)
        c = rnd() % 4 ? tricky[rnd() % tricky.size()] : char(rnd() % 256);
    return s;
}

// A second name near the first: most random pairs differ at their first byte, which
// proves little; these differ in one place, in case only, or by an ending.
std::string neighbour(const std::string &a, std::mt19937 &rnd) {
    std::string b = a;
    const std::string &tricky = trickyBytes();
    switch (rnd() % 5) {
    case 0:
        return randomName(rnd);
    case 1:
        if (!b.empty())
            b[rnd() % b.size()] = tricky[rnd() % tricky.size()];
        return b;
    case 2:
        for (char &c : b) {
            const char32_t ch = cp1250::toUnicode(static_cast<unsigned char>(c));
            const int upper = cp1250::fromUnicode(QChar::toUpper(ch));
            if (ch != 0 && upper > 0 && rnd() % 2)
                c = char(upper);
        }
        return b;
    case 3:
        return b + tricky[rnd() % tricky.size()];
    default:
        if (!b.empty())
            b.erase(rnd() % b.size(), 1);
        return b + randomName(rnd).substr(0, 2);
    }
}
} // namespace

class TestCollation : public QObject {
    Q_OBJECT

  private slots:
    void czechOrder_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("h before ch") << "hrách"
                                     << "chléb" << -1;
        QTest::newRow("ch before i") << "chléb"
                                     << "ikra" << -1;
        QTest::newRow("c before č") << "cukr"
                                    << "čaj" << -1;
        QTest::newRow("č before d") << "čočka"
                                    << "dort" << -1;
        QTest::newRow("r before ř") << "rýže"
                                    << "řízek" << -1;
        QTest::newRow("s before š") << "sýr"
                                    << "šunka" << -1;
        QTest::newRow("z before ž") << "zelí"
                                    << "žemlovka" << -1;
        QTest::newRow("case ignored") << "Guláš"
                                      << "guláš" << 0;
        QTest::newRow("case ignored, accented capitals") << "ŘÍZEK"
                                                         << "řízek" << 0;
        QTest::newRow("accent decides only a tie") << "kat"
                                                   << "kát" << -1;
        QTest::newRow("letters before accent") << "kát"
                                               << "kaz" << -1;
        QTest::newRow("ď is an accented d") << "ďábel"
                                            << "dýně" << -1;
        QTest::newRow("blanks first") << "  zelí"
                                      << "buchty" << -1;
        QTest::newRow("digit by digit") << "guláš 10"
                                        << "guláš 9" << -1;
        QTest::newRow("digits before letters") << "guláš 9"
                                               << "guláš a" << -1;
        QTest::newRow("empty first") << ""
                                     << "a" << -1;
        QTest::newRow("prefix first") << "rizoto"
                                      << "rizoto s rýží" << -1;
    }
    // Compare, the sort key and the probe must agree, or Add and a bulk load would
    // place names differently.
    void czechOrder() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const AnsiString x = Utf8ToAnsi(a.toStdString()), y = Utf8ToAnsi(b.toStdString());
        QCOMPARE(sign(collation::Compare(x, y)), expected);
        QCOMPARE(sign(collation::Compare(y, x)), -expected);
        QCOMPARE(sign(collation::Probe(x).CompareTo(y)), expected);
        QCOMPARE(sign(collation::SortKey(x).compare(collation::SortKey(y))), expected);
    }

    // Undefined bytes and zero bytes are still names: they compare, and consistently.
    void undefinedBytes() {
        const std::string a = "a\x81", b = "a\x83", c = std::string("a\0b", 3);
        QCOMPARE(collation::Compare(a, b), 0); // both compare as U+FFFD
        QCOMPARE(collation::SortKey(a), collation::SortKey(b));
        QCOMPARE(sign(collation::Compare(c, "ac")),
                 sign(collation::SortKey(c).compare(collation::SortKey("ac"))));
    }

    void stableOrder_data() {
        QTest::addColumn<int>("names");
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("empty") << 0 << 4u;
        QTest::newRow("one name") << 1 << 4u;
        QTest::newRow("one thread") << 40000 << 1u;
        QTest::newRow("two runs") << 40000 << 2u;
        QTest::newRow("odd runs") << 40000 << 3u;
        QTest::newRow("seven runs") << 40000 << 7u;
        QTest::newRow("split merges") << 40000 << 16u;
        QTest::newRow("all cores") << 40000 << 0u;
    }
    // The parallel sort must give exactly what a stable sort by Compare gives.
    void stableOrder() {
        QFETCH(int, names);
        QFETCH(unsigned, threads);
        const std::vector<std::string> &all = reference();
        std::vector<std::string_view> input(all.begin(), all.begin() + names);
        std::vector<std::uint32_t> got = collation::StableOrder(input, threads);

        // Zero or one name is trivially in order; otherwise the rows take all the names.
        std::vector<std::uint32_t> want(static_cast<std::size_t>(names));
        std::iota(want.begin(), want.end(), 0u);
        if (names > 1)
            want = referenceOrder();
        QCOMPARE(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            if (got[i] != want[i])
                QFAIL(qPrintable(QStringLiteral("position %1: name %2, expected %3")
                                     .arg(i)
                                     .arg(got[i])
                                     .arg(want[i])));
    }

    void trickyKeys_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("names");
        for (const char *kind : {"shared prefixes", "equal keys", "empty names", "accents and case",
                                 "prefixes of each other", "long names",
                                 "keys longer than the names", "first two bytes", "any bytes"}) {
            QTest::newRow(kind) << kind << 13000;
            QTest::newRow(qPrintable(QStringLiteral("%1, few").arg(kind))) << kind << 30;
        }
    }
    // The radix sort against a stable comparison sort, on one and on several threads.
    void trickyKeys() {
        QFETCH(QString, kind);
        QFETCH(int, names);
        const std::vector<std::string> all = trickyNames(kind.toStdString(), std::size_t(names));
        const std::vector<std::string_view> input(all.begin(), all.end());
        const std::vector<std::uint32_t> want = stableSortOrder(all);
        for (unsigned threads : {1u, 3u, 0u}) {
            const std::vector<std::uint32_t> got = collation::StableOrder(input, threads);
            QCOMPARE(got.size(), want.size());
            const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
            if (diff.first != got.end())
                QFAIL(qPrintable(QStringLiteral("%1 threads, position %2: name %3, expected %4")
                                     .arg(threads)
                                     .arg(diff.first - got.begin())
                                     .arg(*diff.first)
                                     .arg(*diff.second)));
        }
    }

    // Our own keys against ICU for every pair of names of up to two bytes. The names are
    // sorted by ICU's comparison; since both orders are total preorders, every pair of
    // names agrees when each name agrees with the next one, and the parallel sort on our
    // keys gives ICU's order exactly.
    void ownKeysEqualIcuOnShortNames() {
        QVERIFY2(collation::OwnKeys(), "the table of ICU's weights could not be made");
        std::vector<std::string> names{""};
        for (int a = 0; a < 256; ++a) {
            names.push_back(std::string(1, char(a)));
            for (int b = 0; b < 256; ++b)
                names.push_back(std::string{char(a), char(b)});
        }
        std::vector<std::uint32_t> order(names.size());
        std::iota(order.begin(), order.end(), 0u);
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
            return collation::IcuCompare(names[x], names[y]) < 0;
        });
        for (std::size_t i = 1; i < order.size(); ++i) {
            const std::string why = disagreement(names[order[i - 1]], names[order[i]]);
            if (!why.empty())
                QFAIL(why.c_str());
        }
        const std::vector<std::string_view> input(names.begin(), names.end());
        for (unsigned threads : {1u, 0u})
            QVERIFY(collation::StableOrder(input, threads) == order);
    }

    // Ten million random pairs, drawn mostly from the bytes where a table could go wrong,
    // on a few threads.
    void ownKeysEqualIcuOnRandomPairs() {
        QVERIFY2(collation::OwnKeys(), "the table of ICU's weights could not be made");
        constexpr unsigned Threads = 4;
        constexpr std::size_t Pairs = 10'000'000;
        std::vector<std::string> failures(Threads);
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < Threads; ++t)
            workers.emplace_back([t, &failures] {
                std::mt19937 rnd(1000 + t);
                for (std::size_t i = 0; i < Pairs / Threads && failures[t].empty(); ++i) {
                    const std::string a = randomName(rnd), b = neighbour(a, rnd);
                    failures[t] = disagreement(a, b);
                }
            });
        for (auto &w : workers)
            w.join();
        for (const std::string &why : failures)
            if (!why.empty())
                QFAIL(why.c_str());
    }

  private:
    static const std::vector<std::string> &reference() {
        static const std::vector<std::string> names = tieHeavyNames(40000, 7);
        return names;
    }
    static const std::vector<std::uint32_t> &referenceOrder() {
        static const std::vector<std::uint32_t> order = stableSortOrder(reference());
        return order;
    }
};

QTEST_GUILESS_MAIN(TestCollation)
#include "test_collation.moc"
