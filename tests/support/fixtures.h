// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window tests' fixture kit: one main, the fresh start of every test and the check
// after it, the program's windows by name, the list files, the way into the wizard and the
// sheet the printing tests start from.
//
//   class TestX : public QObject {
//       Q_OBJECT
//     private slots:
//       void init() { freshRun(); }
//       void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }
//       ...
//   };
//   POKRMAK_TEST_MAIN(TestX)

#include "files.h"
#include "scripted_user.h"

#include <QStringList>
#include <QTest>

#include <functional>

// The program's windows as the scripted user finds them, with the titles they show.
namespace win {
inline const Window Main{QStringLiteral("HL_form"), QStringLiteral("Pokrmák")};
inline const Window About{QStringLiteral("about"), QStringLiteral("info")};
inline const Window Editor{QStringLiteral("Jidla"), QStringLiteral("Seznam jídel ")};
// The confirmations before a list is cleared, in category order.
inline const Window Confirmations[3] = {{QStringLiteral("potM"), QStringLiteral("Potvrzení")},
                                        {QStringLiteral("potB"), QStringLiteral("Potvrzení")},
                                        {QStringLiteral("potS"), QStringLiteral("Potvrzení")}};
inline const Window Wizard{QStringLiteral("Pruvodce"),
                           QStringLiteral("Průvodce vlastností pokrmáku")};
inline const Window Sheet{QStringLiteral("Listek"), QStringLiteral("Jídelní  Lístek")};
inline const Window Warning{QStringLiteral("WarningBox"), QStringLiteral("Warning")};
inline const Window Information{QStringLiteral("InformationBox"), QStringLiteral("Information")};
// The failure box carries the program's title, as the main window does.
inline const Window Failure{QStringLiteral("FailureBox"), QStringLiteral("Pokrmák")};
// The system's print dialog, opened by the sheet's "Tisk"; its title is Qt's, translated.
inline const Window PrintDialog{QStringLiteral("PrintDialog1"), QStringLiteral("Print")};
} // namespace win

// Runs the test object in a process set up as every test's: "-x11" first puts it on an X
// server of its own under a window manager; the print server is pinned to the test's own,
// so no test ever sees the machine's printers.
int runTests(int argc, char **argv, const std::function<int(int argc, char **argv)> &run);
template <class Test> int runTests(int argc, char **argv) {
    return runTests(argc, argv, [](int c, char **v) {
        Test test;
        return QTest::qExec(&test, c, v);
    });
}
#define POKRMAK_TEST_MAIN(Test)                                                                    \
    int main(int argc, char **argv) {                                                              \
        return runTests<Test>(argc, argv);                                                         \
    }

// A fresh start for the next test: a new application object (the windows of the last test
// gone, every window's reference cleared), titled as the program titles it.
void freshRun();

// The windows still on the screen, one a line; empty when none is. A program that has
// ended (its quit request arrived) has its windows destroyed first, as its process would.
QString windowsLeftOpen();
// After a window test no window is left open: a loop that never ended or a window never
// hidden would show here.
#define VERIFY_NO_WINDOW_LEFT_OPEN()                                                               \
    do {                                                                                           \
        const QString open_ = windowsLeftOpen();                                                   \
        QVERIFY2(open_.isEmpty(), qPrintable(QStringLiteral("left open: ") + open_));              \
    } while (false)

extern const QStringList ListFiles; // maso.dat, bezmasa.dat, sladka.dat, in category order
// Writes the three list files as they are given; false when one cannot be written.
[[nodiscard]] bool writeLists(const QByteArray &maso, const QByteArray &bezmasa,
                              const QByteArray &sladka);
// Removes the three list files (and a folder in a file's place).
void removeLists();

// The three lists as names, and the bytes of their files (Windows-1250, CR LF), kept to
// show that a run leaves the files as they were.
struct DishLists {
    QStringList names[3];
    QByteArray bytes[3];

    DishLists(const QStringList &maso, const QStringList &bezmasa, const QStringList &sladka);
    [[nodiscard]] bool write() const;
    // Each file still holds its bytes.
    void verifyUnchanged() const;
    // "stem 1" .. "stem count".
    static QStringList numbered(const QString &stem, int count);
};

// The way into the wizard on a fresh run: writes the lists, and the script clicks
// "Vytvoř pokrmák" on the main window; its next steps run on the wizard's first page.
// Start the run with RunProgram().
[[nodiscard]] bool openWizard(ScriptedUser &user, const DishLists &lists);

// The days (0 is Monday) and the kinds of dish, in the wizard's order and as it names them.
extern const QStringList WizardDays, WizardKinds;
// The wizard keeps each day's three kind buttons by day and kind (RadioButton3 .. 23 in
// day and kind order, each in its day's box). Empty when the button of `day` (0 is
// Monday) and `kind` is in its place; else what is wrong, by the buttons' names. A button
// bound to another place leaves its own empty: a test checks the place before it touches
// the button, and fails saying so instead of crashing.
QString misplacedKindButton(int day, int kind);
#define VERIFY_KIND_BUTTON(day, kind)                                                              \
    do {                                                                                           \
        const QString why_ = misplacedKindButton(day, kind);                                       \
        QVERIFY2(why_.isEmpty(), qPrintable(why_));                                                \
    } while (false)

// The printing tests' start: the sheet alone, made afresh, with no wizard behind it.
void freshSheet();
