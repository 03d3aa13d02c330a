// SPDX-License-Identifier: GPL-3.0-or-later
// The draw as the wizard makes it, through Draw() onto the run's sheet: every position of a
// list comes with equal chance, successive draws are independent even within one
// millisecond, and the draws follow the clock from one start of the program to the next.
//
// The clock is the test's own (SetRandomClock), so every run of this test draws the same
// sequence: a chi-square that passes here passes every time, and the bounds at a
// significance of 0.001 only say how far from even a fair draw may land.

#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/draw.h"
#include "wizard/pruvodce.h"

#include <QTest>

#include <vector>

namespace {
constexpr int Positions = 7;

QStringList positionNames() {
    QStringList names;
    for (int i = 0; i < Positions; ++i)
        names << QStringLiteral("Pozice %1").arg(i);
    return names;
}

// Chi-square of counts against an even spread.
double chiSquare(const std::vector<int> &counts) {
    long long total = 0;
    for (int c : counts)
        total += c;
    const double expected = double(total) / double(counts.size());
    double x = 0;
    for (int c : counts)
        x += (c - expected) * (c - expected) / expected;
    return x;
}

QString shown(const std::vector<int> &counts) {
    QStringList l;
    for (int c : counts)
        l << QString::number(c);
    return l.join(' ');
}
} // namespace

class TestDraw : public QObject {
    Q_OBJECT
    ScriptedUser *user = nullptr;
    bool warned = false;

    TStrings &list() { return *Jidla->List(DishCategory::Maso)->Items(); }

    // The list back to its fixed entries, so each draw picks among the same positions.
    void refill() {
        TStrings &l = list();
        l.Clear();
        for (const QString &name : positionNames())
            l.Add(Utf8ToAnsi(name.toStdString()));
    }

    // One draw for Monday from the refilled list: the position drawn, or -1 when what the
    // sheet shows is none of the list's entries or the list did not lose it.
    int drawPosition() {
        refill();
        Draw(0, DishCategory::Maso);
        const QString dish = QString::fromStdString(AnsiToUtf8(Listek->DishField(0)->Caption()));
        const int at = int(positionNames().indexOf(dish));
        return list().Count() == Positions - 1 ? at : -1;
    }

  private slots:
    void init() {
        freshRun();
        QVERIFY(writeLists("Pozice 0\r\n", "Pozice 0\r\n", "Pozice 0\r\n"));
        Application->CreateForm(Pruvodce);
        Application->CreateForm(Listek);
        Application->CreateForm(Jidla);
        // A shortage warning would stop the draw in a box of its own: noted and dismissed.
        warned = false;
        user = new ScriptedUser;
        user->on(win::Warning).act([this] { warned = true; }).press("OK");
        // Every draw in one and the same millisecond.
        SetRandomClock([] { return 43200000LL; });
    }
    void cleanup() {
        SetRandomClock({});
        delete user;
        user = nullptr;
        VERIFY_NO_WINDOW_LEFT_OPEN();
    }

    // Each position of a refilled list is drawn about as often as the others: a chi-square
    // over the positions.
    void everyPositionEquallyLikely() {
        std::vector<int> counts(Positions, 0);
        for (int k = 0; k < 700 * Positions; ++k) {
            const int at = drawPosition();
            QVERIFY2(at >= 0 && !warned, "the draw did not take one entry of the list");
            ++counts[std::size_t(at)];
        }
        const double x = chiSquare(counts);
        qInfo("positions drawn %s: chi-square %.2f", qPrintable(shown(counts)), x);
        for (int i = 0; i < Positions; ++i)
            QVERIFY2(counts[std::size_t(i)] > 0, qPrintable(QString("position %1 never drawn").arg(i)));
        QVERIFY2(x < 22.458, qPrintable(shown(counts))); // 6 degrees of freedom
    }

    // A draw tells nothing of the next, though both come in the same millisecond: a
    // chi-square over the 49 pairs of successive positions.
    void successiveDrawsIndependent() {
        std::vector<int> pairs(Positions * Positions, 0);
        int repeats = 0;
        int before = drawPosition();
        for (int k = 0; k < 100 * Positions * Positions; ++k) {
            const int at = drawPosition();
            QVERIFY2(at >= 0 && before >= 0 && !warned, "the draw did not take one entry of the list");
            ++pairs[std::size_t(before * Positions + at)];
            repeats += at == before;
            before = at;
        }
        const double x = chiSquare(pairs);
        qInfo("the previous position again %d times in %d; chi-square %.2f", repeats,
              100 * Positions * Positions, x);
        QVERIFY2(x < 84.037, qPrintable(shown(pairs))); // 48 degrees of freedom
    }

    // A start of the program at the same moment draws the same menu; a start at another
    // moment another: the seed comes from the clock at every draw, not once, and not from
    // something fixed.
    void drawsFollowTheClock() {
        auto startAt = [this](long long ms) {
            SetRandomClock([ms] { return ms; });
            QList<int> drawn;
            for (int k = 0; k < 20; ++k)
                drawn << drawPosition();
            return drawn;
        };
        const QList<int> first = startAt(36000000);
        QVERIFY(!warned);
        QCOMPARE(startAt(36000000), first);
        QVERIFY2(startAt(36000001) != first, "a start a millisecond later draws the same");
        // And each draw reads the clock anew: a clock that moves on changes what comes.
        long long now = 36000000;
        SetRandomClock([&now] { return now; });
        QList<int> moving;
        for (int k = 0; k < 20; ++k, now += 1000)
            moving << drawPosition();
        QVERIFY2(moving != first, "the draws ignore the clock after the first");
    }
};

POKRMAK_TEST_MAIN(TestDraw)
#include "test_draw.moc"
