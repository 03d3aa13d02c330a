// SPDX-License-Identifier: GPL-3.0-or-later
// Menu after menu, and editor after editor, in one run of the program, as a person makes
// them by clicks: the windows live to the end, yet the resident size stays flat.

#include "app/startup.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "scripted_user.h"

#include <QFile>
#include <QTest>

#include <functional>
#include <malloc.h>
#include <unistd.h>

namespace {
using namespace win;

// The resident size of this process in MB, as the kernel counts it.
double residentMB() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1048576.0
                             : -1;
}

// Gives the heap's free pages back first, so that the figure is what is held, not what
// malloc keeps at hand.
double heldMB() {
    malloc_trim(0);
    return residentMB();
}

QString kindButton(int day, int kind) {
    return QStringLiteral("RadioButton%1").arg(3 + 3 * day + kind);
}

// One run from the main window back to it; run is its number.
using Run = std::function<void(ScriptedUser &user, int run)>;

void makeMenu(ScriptedUser &user, int run) {
    user.on(Main).click("Button4");
    user.on(Wizard).click("Button1").click("Button1");
    for (int d = 0; d < 7; ++d)
        user.click(kindButton(d, (d + run) % 3));
    user.click("Button1").click("Button1");
    user.on(Sheet).press("Zrušit");
}

QString editorButton(TJidla::Role role) {
    return QString::fromLatin1(TJidla::Name(DishCategory::Maso, role).c_str());
}

// The editor, with a confirmation asked and declined: a new one of each every time.
void editLists(ScriptedUser &user, int) {
    user.on(Main).click("Button1");
    user.on(Editor).click(editorButton(TJidla::Role::ClearAll));
    user.on(Confirmations[0]).press("Ne");
    user.on(Editor).click(editorButton(TJidla::Role::Close));
}
} // namespace

class TestManyMenus : public QObject {
    Q_OBJECT
  private slots:
    void init() { freshRun(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // Every menu makes a new wizard, sheet and editor, every opening of the editor a new
    // editor and confirmation, and the ones before live on, hidden. Kept whole, they grew
    // the size by 0.4-0.6 MB a menu and 0.1 MB an opening; emptied, about 0.03 MB a menu
    // remains: the emptied windows, and the style's picture cache, which is bounded. After
    // the first runs a hundred runs more may add a few MB at most.
    void residentSizeStaysFlat_data() {
        QTest::addColumn<Run>("run");
        QTest::newRow("menus") << Run(makeMenu);
        QTest::newRow("editor openings") << Run(editLists);
    }
    void residentSizeStaysFlat() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: sizes mean nothing here");
#endif
        QFETCH(Run, run);
        const int Warmup = 10, Counted = 100;
        const double BoundMB = 6;
        const DishLists lists(DishLists::numbered("Maso", 10), DishLists::numbered("Bezmasé", 10),
                              DishLists::numbered("Sladké", 10));
        QVERIFY(lists.write());
        ScriptedUser user;
        double afterWarmup = 0, atEnd = 0;
        for (int r = 0; r < Warmup + Counted; ++r) {
            run(user, r);
            if (r + 1 == Warmup)
                user.on(Main).act([&] { afterWarmup = heldMB(); });
        }
        user.on(Main).act([&] { atEnd = heldMB(); }).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        const double grown = atEnd - afterWarmup;
        qInfo("resident %.1f MB after %d runs, %.1f MB after %d more: %.3f MB a run", afterWarmup,
              Warmup, atEnd, Counted, grown / Counted);
        QVERIFY(afterWarmup > 0);
        QVERIFY2(grown < BoundMB, qPrintable(QString("grown by %1 MB").arg(grown)));
    }
};

POKRMAK_TEST_MAIN(TestManyMenus)
#include "test_many_menus.moc"
