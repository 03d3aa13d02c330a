// SPDX-License-Identifier: GPL-3.0-or-later
// Menu after menu in one run of the program, as a person makes them by clicks: the windows
// live to the end, and what they hold while hidden does not grow with the number of menus.

#include "app/startup.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QFile>
#include <QTest>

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

QString kindButton(int day, int kind) {
    return QStringLiteral("RadioButton%1").arg(3 + 3 * day + kind);
}
} // namespace

class TestManyMenus : public QObject {
    Q_OBJECT
  private slots:
    void init() { freshRun(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // A hidden window keeps no pixels: every menu makes a new wizard, sheet and editor, and
    // the hidden ones of the menus before live on, but without the buffers they were drawn
    // into. Kept, those would add the wizard's and the sheet's client areas in 32-bit
    // pixels (1.7 MB) with every menu; a menu may add at most half of that (the windows'
    // own objects, a third of it here).
    void hiddenWindowsKeepNoPixels() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: sizes mean nothing here");
#endif
        const int Warmup = 10, Counted = 60;
        const DishLists lists(DishLists::numbered("Maso", 10), DishLists::numbered("Bezmasé", 10),
                              DishLists::numbered("Sladké", 10));
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        double afterWarmup = 0, atEnd = 0, pixelsMB = 0;
        for (int menu = 0; menu < Warmup + Counted; ++menu) {
            if (menu > 0)
                user.on(Main).click("Button4");
            user.on(Wizard).click("Button1").click("Button1");
            for (int d = 0; d < 7; ++d)
                user.click(kindButton(d, (d + menu) % 3));
            user.click("Button1").click("Button1");
            user.on(Sheet).act([&] {
                const qreal ratio = Listek->Widget()->devicePixelRatioF();
                const QSize sheet = Listek->Widget()->size() * ratio,
                            wizard = Pruvodce->Widget()->size() * ratio;
                pixelsMB = 4.0 * (sheet.width() * sheet.height() +
                                  wizard.width() * wizard.height()) / 1048576.0;
            });
            user.press("Zrušit");
            if (menu + 1 == Warmup)
                user.on(Main).act([&] { afterWarmup = residentMB(); });
        }
        user.on(Main).act([&] { atEnd = residentMB(); }).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        const double perMenu = (atEnd - afterWarmup) / Counted;
        qInfo("resident %.1f MB after %d menus, %.1f MB after %d more: %.2f MB a menu, "
              "against %.2f MB of pixels",
              afterWarmup, Warmup, atEnd, Counted, perMenu, pixelsMB);
        QVERIFY(afterWarmup > 0 && pixelsMB > 0);
        QVERIFY2(perMenu < pixelsMB / 2, qPrintable(QString("%1 MB a menu").arg(perMenu)));
    }
};

POKRMAK_TEST_MAIN(TestManyMenus)
#include "test_many_menus.moc"
