// SPDX-License-Identifier: GPL-3.0-or-later
// The dish list editor, driven as a person drives it: typing, clicking, the confirmations,
// the warnings and the failure box, with the list files on disk.

#include "app/startup.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "editor.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "scripted_user.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

namespace {
using namespace win;
using enum TJidla::Role;

// What a list shows, as Unicode.
QStringList rows(TListBox *box) {
    // The list holds Windows-1250 bytes, so each row is converted to UTF-8 and then to QString.
    // That lets the tests compare rows with ordinary Unicode literals such as "Řízek".
    QStringList r;
    for (int i = 0; i < box->Items()->Count(); ++i)
        r << QString::fromStdString(AnsiToUtf8(box->Items()->Strings(i)));
    return r;
}

// Looks the control up by object name under the editor's own window, so it can be used only once
// Jidla has been created. For that reason the tests call it inside scripted steps and not while
// they are still building the script.
QWidget *widget(const QString &name) {
    return ScriptedUser::find(Jidla->Widget(), name);
}
// The cast gives null when the control found has another class, so the W asked for must match the
// real widget, as the callers use the result unchecked.
template <class W> W *widget(const QString &name) {
    return qobject_cast<W *>(widget(name));
}
// Reads the state of a control that must exist: the pointer is used without a check.
bool enabled(const QString &name) {
    return widget(name)->isEnabled();
}

// The user's click on a row of a list.

void clickRow(ScriptedUser &user, int tab, int row) {
    // Tab and row are captured by value because the step runs later, when the editor is open and
    // this function has already returned.
    user.act([tab, row] {
        auto *view = widget<QAbstractItemView>(list(tab));
        // visualRect gives the row's place in the viewport's coordinates, so the click has to be
        // aimed at the viewport and not at the view around it.
        ScriptedUser::clickThroughWindow(view->viewport(),
                                         view->visualRect(view->model()->index(row, 0)).center());
    });
}

// Creates the editor (loading the files) and shows it until the script closes it.
void runEditor(ScriptedUser &user) {
    // The script must be complete before this call, since ShowModal returns only when a step
    // closes the editor. The check after it catches a script that stopped early. A failing
    // QVERIFY2 leaves this helper only, so the lines after the call in the test still run.
    Application->CreateForm(Jidla);
    Jidla->ShowModal();
    QVERIFY2(user.finished(), qPrintable(user.failure()));
}
} // namespace

// The usual pattern of a test here is to write the three list files, queue the user's steps, open
// the editor so that the steps run, and then read the files back. Variables that steps capture by
// reference must live until the editor or program has returned. The class is declared in a .cpp,
// so its moc output has to be included at the end.
class TestJidla : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and again before each data row, so a row starts
    // without the lists its predecessor wrote. The tests of missing files depend on that.
    void init() {
        freshRun();
        removeLists();
    }
    // Called after each test function and data row, also after a failed one, so a window left open
    // is reported against the test that left it.
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // Places, captions and states at opening are compared with the editor's reference in
    // tests/layouts; here what the opening loads and how the keyboard walks it.
    void statesAtOpening() {
        // Each file gets a different name, so a list loaded into the wrong tab would show: tab 0
        // must hold "a", tab 1 "b" and tab 2 "c", which is what 'a' + t yields below.
        QVERIFY(writeLists("a\r\n", "b\r\n", "c\r\n"));
        ScriptedUser user;
        user.on(Editor).act([] {
            QCOMPARE(Jidla->PageControl1->ActivePageIndex(), 0);
            QVERIFY(widget<QTabWidget>("PageControl1")->tabBar()->isVisible());
            for (int t = 0; t < 3; ++t)
                QCOMPARE(rows(Jidla->List(DishCategory(t))), QStringList{QString(QChar('a' + t))});
        });
        // The keyboard visits the enabled controls in tab order: "Uložit  " before
        // "Vymazat vše".
        user.on(Editor).act([] {
            widget(entry(0))->setFocus();
            QStringList visited;
            // The name is noted before Tab is pressed, so the first one is the entry itself and
            // the sixth Tab is pressed but its target not noted. "Vložit" and "Vymazat" are absent
            // from the expected names because they are disabled while nothing is typed or
            // selected.
            for (int i = 0; i < 6; ++i) {
                visited << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            QCOMPARE(visited, QStringList({entry(0), list(0), button(0, Save), button(0, ClearAll),
                                           button(0, SaveAndClose), button(0, Close)}));
        });
        user.on(Editor).click(button(0, Close));
        runEditor(user);
        QVERIFY(!Jidla->Visible());
    }

    // Keys go to the shown tab's entry when the editor opens, after "Vložit" and after a
    // change of tab: names go in one after another by keyboard alone, and the Return after
    // "Vložit" saves nothing.
    void keyboardStaysInTheEntry() {
        QVERIFY(writeLists("a\r\n", "b\r\n", "c\r\n"));
        ScriptedUser user;
        // The null test comes first because no widget has the focus while no window of the program
        // is active. A failure ends only this lambda, not the step that called it.
        auto focused = [](const QString &name) {
            QWidget *f = QApplication::focusWidget();
            QVERIFY2(f && f->objectName() == name,
                     qPrintable("the focus is on " + (f ? f->objectName() : QString("nothing")) +
                                ", not on " + name));
        };
        // Typed as the keyboard sends it: to whatever has the focus.
        auto typeKeys = [](const QString &text) {
            for (QChar ch : text) {
                // The letter travels as the event's text with an unknown key code, since letters
                // such as "Ř" have no simple key code to press. The line edit inserts the text of
                // the event.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
                // The focus is asked for anew at each event, so a focus that jumps in the middle
                // of a word sends the remaining letters elsewhere and the test fails.
                QApplication::sendEvent(QApplication::focusWidget(), &press);
                QApplication::sendEvent(QApplication::focusWidget(), &release);
            }
        };
        auto key = [](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(k), m);
        };
        // Capturing by reference is fine here: the lambdas are locals of the test and outlive
        // runEditor, during which this step runs.
        user.on(Editor).act([&] {
            // Until the window is active, QApplication::focusWidget() can be null and the keys
            // would have no receiver. The wait ends as soon as the window is active, 20 seconds at
            // the latest.
            QVERIFY(QTest::qWaitForWindowActive(Jidla->Widget(), 20000));
            focused(entry(0));
            for (const QString &name : {QStringLiteral("Řízek"), QStringLiteral("Guláš")}) {
                typeKeys(name);
                // Typing has enabled "Vložit", so it is now a stop in the tab order: the first Tab
                // goes to the list, the second to the button.
                key(Qt::Key_Tab);
                key(Qt::Key_Tab);
                focused(button(0, Insert));
                key(Qt::Key_Space);
                focused(entry(0));
                // The habit of Return after a name: nothing is saved.
                key(Qt::Key_Return);
            }
            // "Guláš" was inserted after "Řízek" but stands before it, so the list is sorted and
            // does not follow the order of typing.
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)),
                     QStringList({"a", "Guláš", "Řízek"}));
            // The file still holds only the loaded name. Had Return pressed one of the saving
            // buttons, both new names would be in it.
            QCOMPARE(readFile(ListFiles[0]), QByteArray("a\r\n"));
            // Another tab by keyboard, and by a click.
            key(Qt::Key_Tab, Qt::ControlModifier);
            QCOMPARE(Jidla->PageControl1->ActivePageIndex(), 1);
            focused(entry(1));
        });
        user.on(Editor);
        clickTab(user, 2);
        user.on(Editor).act([&] { focused(entry(2)); });
        // Each tab has its own set of buttons, so the one clicked must belong to the tab now
        // shown.
        user.on(Editor).click(button(2, Close));
        runEditor(user);
    }

    void insertGoesToItsSortedPlace_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("backspaces");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("plain") << QByteArray("houby\r\nrajská\r\n") << "guláš" << 0
                               << QStringList{"guláš", "houby", "rajská"};
        // In Czech order "ch" is a letter of its own after "h", so "chleba" goes between "hrách"
        // and "irský". A plain comparison of bytes would put it before "cibule".
        QTest::newRow("č after c, ch after h")
            << QByteArray("cibule\r\nhrách\r\nirský\r\n") << "chleba" << 0
            << QStringList{"cibule", "hrách", "chleba", "irský"};
        // A name already in the list is accepted again, and both copies stay.
        QTest::newRow("duplicate")
            << QByteArray("a\r\nb\r\n") << "b" << 0 << QStringList{"a", "b", "b"};
        // One letter typed and one Backspace leave the entry empty, yet "Vložit" is still enabled:
        // it follows the fact that the text was changed, not whether there is any. The empty name
        // then sorts first.
        QTest::newRow("typed and deleted: empty name")
            << QByteArray("a\r\n") << "x" << 1 << QStringList{"", "a"};
        QTest::newRow("blanks kept")
            << QByteArray("b\r\n") << " a  " << 0 << QStringList{" a  ", "b"};
    }
    void insertGoesToItsSortedPlace() {
        QFETCH(QByteArray, file);
        QFETCH(QString, typed);
        QFETCH(int, backspaces);
        QFETCH(QStringList, after);
        // The rows above are written in UTF-8, while the list files are in Windows-1250, so the
        // text is converted before it goes to disk.
        QByteArray bytes = QByteArray::fromStdString(Utf8ToAnsi(file.toStdString()));
        QVERIFY(writeLists(bytes, "", ""));
        ScriptedUser user;
        user.on(Editor).type(entry(0), typed);
        for (int i = 0; i < backspaces; ++i)
            user.key(entry(0), Qt::Key_Backspace);
        user.act([] { QVERIFY(enabled(button(0, Insert))); });
        user.click(button(0, Insert));
        // Inserting empties the entry and disables "Vložit" again, so a second click cannot add an
        // empty name until something is typed.
        user.act([after] {
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)), after);
            QCOMPARE(Jidla->Tabs[0].Edit->Text(), AnsiString());
            QVERIFY(!enabled(button(0, Insert)));
        });
        user.click(button(0, Close));
        runEditor(user);
        QCOMPARE(readFile("maso.dat"), bytes); // nothing written without a save
    }

    void deleteRemovesTheSelectedName() {
        QVERIFY(writeLists("a\r\nb\r\nc\r\nd\r\n", "", ""));
        ScriptedUser user;
        user.on(Editor);
        // Row 1 is "b", so a, b, c, d becomes a, c, d. The selection goes with the deleted row,
        // and "Vymazat" is disabled until another row is chosen.
        clickRow(user, 0, 1);
        user.act([] { QVERIFY(enabled(button(0, Delete))); }).click(button(0, Delete));
        user.act([] {
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)), QStringList({"a", "c", "d"}));
            QVERIFY(!enabled(button(0, Delete)));
        });
        // The keyboard selects too.
        clickRow(user, 0, 0);
        // Down moves the selection from row 0 to row 1, which is now "c", and deleting it leaves a
        // and d.
        user.key(list(0), Qt::Key_Down).act([] {
            QCOMPARE(Jidla->List(DishCategory::Maso)->ItemIndex(), 1);
        });
        user.click(button(0, Delete)).act([] {
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)), QStringList({"a", "d"}));
            QVERIFY(!enabled(button(0, Delete)));
        });
        user.click(button(0, Close));
        runEditor(user);
    }

    void eachTabKeepsItsStateAcrossSwitches() {
        QVERIFY(writeLists("a\r\nb\r\n", "c\r\nd\r\n", "e\r\n"));
        ScriptedUser user;
        // Each tab is brought into a different state: text typed in tab 0, a row selected in tab
        // 1, tab 2 untouched. A state shared between tabs would show up as a button enabled on the
        // wrong one.
        user.on(Editor).type(entry(0), "x");
        clickTab(user, 1);
        clickRow(user, 1, 1);
        clickTab(user, 2);
        user.act([] {
            QVERIFY(!Jidla->Tabs[0].Sheet->Visible() && !Jidla->Tabs[1].Sheet->Visible());
            QVERIFY(!enabled(button(2, Insert)) && !enabled(button(2, Delete)));
        });
        clickTab(user, 0);
        user.act([] {
            QCOMPARE(Jidla->Tabs[0].Edit->Text(), AnsiString("x"));
            QVERIFY(enabled(button(0, Insert)) && !enabled(button(0, Delete)));
        });
        clickTab(user, 1);
        user.act([] {
            QCOMPARE(Jidla->List(DishCategory::Bezmasa)->ItemIndex(), 1);
            // The "x" typed in tab 0 must not appear here, and the row chosen before the two
            // switches must still be selected.
            QCOMPARE(Jidla->Tabs[1].Edit->Text(), AnsiString());
            QVERIFY(!enabled(button(1, Insert)) && enabled(button(1, Delete)));
        });
        user.click(button(1, Close));
        runEditor(user);
    }

    void clearAllAsksFirst_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("names");
        QTest::newRow("Maso, Ano") << 0 << "Ano" << QByteArray("a\r\nb\r\n");
        QTest::newRow("Bezmasa, Ne") << 1 << "Ne" << QByteArray("a\r\nb\r\n");
        QTest::newRow("Sladka, close box") << 2 << "close" << QByteArray("a\r\nb\r\n");
        QTest::newRow("Sladka, Ano") << 2 << "Ano" << QByteArray("a\r\nb\r\n");
        // With no names there is no row to select, so the test skips the clicks on a row and on
        // "Vymazat", but the question must still appear.
        QTest::newRow("empty list still asks") << 1 << "Ano" << QByteArray();
    }
    void clearAllAsksFirst() {
        QFETCH(int, tab);
        QFETCH(QString, answer);
        QFETCH(QByteArray, names);
        QVERIFY(writeLists(names, names, names));
        // Only "Ano" clears the list. "Ne" and closing the window both leave it as it was.
        const bool cleared = answer == "Ano";
        // Looked up at each call and not stored, because the window does not exist yet while the
        // script is being built, and the second question must come from another one.
        auto confirmation = [tab] { return Confirmation(DishCategory(tab)); };
        TForm *first = nullptr;

        ScriptedUser user;
        user.on(Editor);
        if (tab > 0)
            clickTab(user, tab);
        // A row is selected before clearing so that the later checks can see what becomes of
        // "Vymazat" when its list is emptied.
        if (!names.isEmpty())
            clickRow(user, tab, 0);
        user.click(button(tab, ClearAll));
        // The window asking is the tab's own (its layout is compared with its reference in
        // tests/layouts), and its question fits it.
        user.on(Confirmations[tab]).act([&] {
            first = confirmation();
            QVERIFY(first && first->Visible());
            QWidget *w = first->Widget();
            QVERIFY(w->findChild<QLabel *>("Label1")->geometry().right() < w->width());
        });
        if (answer == "close")
            user.closeWindow();
        else
            user.press(answer);
        user.on(Editor).act([&] {
            // Just the asking tab may change. With tab 2 and "Ano", lists 0 and 1 must still hold
            // a and b while list 2 is empty.
            const QStringList loaded = names.isEmpty() ? QStringList() : QStringList{"a", "b"};
            for (int t = 0; t < 3; ++t)
                QCOMPARE(rows(Jidla->List(DishCategory(t))),
                         t == tab && cleared ? QStringList() : loaded);
            QVERIFY(!first->Visible());
            // Neither answer touches the state of "Vymazat": it stays enabled if a row was
            // selected before, even when the list is now empty.
            QCOMPARE(enabled(button(tab, Delete)), !names.isEmpty());
        });
        // "Vymazat" after the list was cleared under its selection removes nothing.
        if (!names.isEmpty())
            user.click(button(tab, Delete)).act([&] {
                // Without clearing, the selected first row goes and one of the two names is left.
                // After clearing there was nothing to remove and the count stays 0. Either way the
                // button ends disabled.
                QCOMPARE(rows(Jidla->List(DishCategory(tab))).size(), cleared ? 0 : 1);
                QVERIFY(!enabled(button(tab, Delete)));
            });
        // Each time a new confirmation.
        user.click(button(tab, ClearAll));
        user.on(Confirmations[tab]).act([&] { QVERIFY(confirmation() != first); }).press("Ne");
        user.on(Editor).click(button(tab, Close));
        runEditor(user);
        // Clearing changes the list in memory only. The editor was closed without a save, so all
        // three files keep their names even after "Ano".
        for (const QString &f : ListFiles)
            QCOMPARE(readFile(f), names);
    }

    // The order shows when the second file of a button's order cannot be written: the
    // first holds the new list, the other two their old ones, and the editor stays open.
    void saveWritesAllThreeInTheButtonsOrder_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("role");
        // The numbers are tabs, in the order their files are written. "Uložit" starts with its own
        // tab and takes the others in ascending order, so tab 1 gives 1, 0, 2. The button that
        // saves and closes uses 0, 1, 2 on each tab.
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("Button7") << 0 << int(Save) << QList<int>{0, 1, 2};
        QTest::newRow("Button8") << 1 << int(Save) << QList<int>{1, 0, 2};
        QTest::newRow("Button9") << 2 << int(Save) << QList<int>{2, 0, 1};
        QTest::newRow("Button13") << 0 << int(SaveAndClose) << QList<int>{0, 1, 2};
        QTest::newRow("Button15") << 1 << int(SaveAndClose) << QList<int>{0, 1, 2};
        QTest::newRow("Button17") << 2 << int(SaveAndClose) << QList<int>{0, 1, 2};
    }
    void saveWritesAllThreeInTheButtonsOrder() {
        QFETCH(int, tab);
        QFETCH(int, role);
        QFETCH(QList<int>, order);
        const QByteArray old[3] = {"a\r\n", "b\r\n", "c\r\n"};
        const QByteArray now[3] = {"a\r\nx0\r\n", "b\r\nx1\r\n", "c\r\nx2\r\n"};
        QVERIFY(writeLists(old[0], old[1], old[2]));
        const QString second = ListFiles[order[1]];
        // Read-only permission makes opening the file for writing fail. This works only for an
        // ordinary user, since root may write regardless of the mode.
        QVERIFY(::chmod(QFile::encodeName(second), 0444) == 0);

        ScriptedUser user;
        user.on(Editor).act([] {
            // The names are added straight to the lists, since how they are typed does not matter
            // here. "x0" sorts after "a", which gives the bytes expected in now[0].
            for (int t = 0; t < 3; ++t)
                Jidla->List(DishCategory(t))->Items()->Add("x" + std::to_string(t));
        });
        if (tab > 0)
            clickTab(user, tab);
        user.click(button(tab, TJidla::Role(role)));
        user.on(Failure, QStringLiteral("Cannot create file %1.").arg(second)).press("OK");
        user.on(Editor).act([&] {
            QVERIFY(Jidla->Visible());
            // For Button9 the order is 2, 0, 1: sladka.dat already has "x2", maso.dat refused the
            // write, and bezmasa.dat is still old because saving stops at the first failure.
            QCOMPARE(readFile(ListFiles[order[0]]), now[order[0]]);
            QCOMPARE(readFile(ListFiles[order[1]]), old[order[1]]);
            QCOMPARE(readFile(ListFiles[order[2]]), old[order[2]]);
            // The permission has to be restored inside the script, before the second click on the
            // same button, or that save would fail too.
            QVERIFY(::chmod(QFile::encodeName(second), 0644) == 0);
        });
        // Once the file can be written, the same button saves all three.
        user.click(button(tab, TJidla::Role(role)));
        // After "Uložit" the editor stays open and needs a separate click to close. The other
        // button closes it itself once all three files are written, so a further step would find
        // no editor.
        if (TJidla::Role(role) == Save)
            user.act([&] {
                    QVERIFY(Jidla->Visible());
                    QCOMPARE(readFile("sladka.dat"), now[2]);
                })
                .click(button(tab, Close));
        runEditor(user);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(readFile(ListFiles[c]), now[c]);
    }

    void savedListsBytesForBytes() {
        // Undefined bytes, blanks and a line over 60 characters load, show and save whole;
        // an emptied list saves as 0 bytes.
        const QByteArray longName(75, 'x');
        // The text for maso.dat mixes line endings on purpose: CR LF after the first name, LF
        // after the second, a lone CR after "b", and none after the last. All four must load as
        // separate names.
        QVERIFY(writeLists("z\x81\x98\r\n  a \nb\r" + longName, "", "x\r\n"));
        ScriptedUser user;
        user.on(Editor);
        clickTab(user, 2);
        user.click(button(2, ClearAll));
        user.on(Confirmations[2]).press("Ano");
        user.on(Editor).click(button(2, SaveAndClose));
        runEditor(user);
        // Saving writes the names in sorted order and ends each with CR LF, the last one included,
        // whatever ended it in the loaded file.
        QCOMPARE(readFile("maso.dat"), "  a \r\nb\r\n" + longName + "\r\nz\x81\x98\r\n");
        QCOMPARE(readFile("bezmasa.dat"), QByteArray());
        QCOMPARE(readFile("sladka.dat"), QByteArray());
    }

    void zavritKeepsTheFilesAndTheNextEditorShowsTheSaved() {
        QVERIFY(writeLists("maso\r\n", "", ""));
        ScriptedUser user;
        user.on(Main).click("Button1");
        // Only the first name is saved. The second is inserted afterwards and dropped by closing,
        // so the editor opened next, which reads the files again, must not show it.
        user.on(Editor).type(entry(0), "uložené").click(button(0, Insert)).click(button(0, Save));
        user.type(entry(0), "zahozené").click(button(0, Insert)).click(button(0, Close));
        user.on(Main).click("Button1");
        user.on(Editor).act([] {
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)), QStringList({"maso", "uložené"}));
        });
        user.closeWindow();
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        // In Windows-1250 "ž" is 9E and "é" is E9. The literal is split after \x9e because the
        // following "e" is a hexadecimal digit and would be taken into the escape.
        QCOMPARE(readFile("maso.dat"), QByteArray("maso\r\nulo\x9e"
                                                  "en\xe9\r\n"));
    }

    // The entry takes what Windows-1250 holds, up to 60 characters and one line, typed or
    // pasted: a pasted text is kept up to its first line break, and characters the code
    // page cannot hold are left out with the beep while the rest goes in.
    // Every way text comes into the entry meets the same rules: typed, pasted, inserted by
    // an assistive tool (AT-SPI's insertText is the accessible text insert) or committed
    // by an input method. A character outside the code page becomes its plain letter where
    // it has one, and is left out with the beep where it has none.
    void entryTakesCodePageTextUpToSixtyCharacters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("beeps");
        const QString czech = QStringLiteral("Žluťoučký kůň úpěl ďábelské ódy");
        const QString symbols = QStringLiteral("€„‰§©«»°±ŁąŚ");
        // Text beyond the limit is cut without a beep: of 70 letters the first 60 stay.
        QTest::newRow("70 typed") << QString(70, 'a') << "keys" << QString(60, 'a') << false;
        QTest::newRow("70 pasted") << QString(70, 'b') << "paste" << QString(60, 'b') << false;
        QTest::newRow("Czech typed") << czech << "keys" << czech << false;
        QTest::newRow("Czech pasted") << czech << "paste" << czech << false;
        QTest::newRow("cp1250 symbols") << symbols << "keys" << symbols << false;
        QTest::newRow("ñ typed") << QStringLiteral("ñ") << "keys" << QStringLiteral("n") << false;
        // "è" and "û" are not in Windows-1250 and lose their accents, while "é" is in it and
        // stays, hence "Creme brulée".
        QTest::newRow("Crème brûlée typed") << QStringLiteral("Crème brûlée") << "keys"
                                            << QStringLiteral("Creme brulée") << false;
        QTest::newRow("ñoquis pasted") << QStringLiteral("ñoquis") << "paste"
                                       << QStringLiteral("noquis") << false;
        QTest::newRow("Chinese typed") << QStringLiteral("中") << "keys" << QString() << true;
        QTest::newRow("emoji pasted") << QStringLiteral("😀") << "paste" << QString() << true;
        QTest::newRow("paste with ø")
            << QStringLiteral("čaj ø") << "paste" << QStringLiteral("čaj ") << true;
        // Only the characters themselves are left out. The blanks on both sides of them remain,
        // which is why two stand together around the "s".
        QTest::newRow("mixed paste") << QStringLiteral("Řízek 中文 s 😀 rýží") << "paste"
                                     << QStringLiteral("Řízek  s  rýží") << true;
        QTest::newRow("pasted LF")
            << QStringLiteral("a\nb") << "paste" << QStringLiteral("a") << false;
        QTest::newRow("pasted CR")
            << QStringLiteral("cr\ronly") << "paste" << QStringLiteral("cr") << false;
        QTest::newRow("pasted CR LF") << QStringLiteral("guláš\r\nknedlík\r\n") << "paste"
                                      << QStringLiteral("guláš") << false;
        QTest::newRow("pasted break first")
            << QStringLiteral("\nskrytý") << "paste" << QString() << false;
        // A pasted zero character is dropped with the beep and the text after it is kept, unlike a
        // zero byte in a list file, which ends the text.
        QTest::newRow("pasted zero") << QStringLiteral("a") + QChar(0) + QStringLiteral("b")
                                     << "paste" << QStringLiteral("ab") << true;
        QTest::newRow("Cyrillic by an assistive tool")
            << QStringLiteral("жаркое") << "accessible" << QString() << true;
        QTest::newRow("mixed by an assistive tool") << QStringLiteral("Crème жаркое") << "accessible"
                                                    << QStringLiteral("Creme ") << true;
        QTest::newRow("line by an assistive tool")
            << QStringLiteral("guláš\nknedlík") << "accessible" << QStringLiteral("guláš") << false;
        QTest::newRow("Cyrillic by an input method")
            << QStringLiteral("жаркое") << "input method" << QString() << true;
        QTest::newRow("ñoquis by an input method")
            << QStringLiteral("ñoquis") << "input method" << QStringLiteral("noquis") << false;
    }
    void entryTakesCodePageTextUpToSixtyCharacters() {
        QFETCH(QString, text);
        QFETCH(QString, how);
        // This local variable hides the helper entry(), so the control's name is built with
        // name(0, Entry) throughout this test.
        QFETCH(QString, entry);
        QFETCH(bool, beeps);
        QVERIFY(writeLists("", "", ""));
        // Being static, the counter can be used by the beep replacement without a capture. It also
        // keeps its value between data rows, so it is set back to 0 for each.
        static int beepCount;
        beepCount = 0;
        const auto oldBeep = SystemBeep;
        SystemBeep = [] { ++beepCount; };
        ScriptedUser user;
        user.on(Editor);
        if (how == "paste") {
            // The clipboard is filled in a step just before Ctrl+V, so the paste goes through the
            // same key handling as a person's.
            user.act([text] { QApplication::clipboard()->setText(text); })
                .key(name(0, Entry), Qt::Key_V, Qt::ControlModifier);
        } else if (how == "keys") {
            user.type(name(0, Entry), text);
        } else if (how == "accessible") {
            user.act([text] {
                QAccessibleInterface *a =
                    QAccessible::queryAccessibleInterface(widget(name(0, Entry)));
                QVERIFY(a && a->editableTextInterface());
                a->editableTextInterface()->insertText(0, text);
            });
        } else {
            user.act([text] {
                QWidget *w = widget(name(0, Entry));
                w->setFocus();
                // An input method delivers finished text as a commit string and not as key
                // presses, so this path bypasses whatever is checked on keys alone.
                QInputMethodEvent commit;
                commit.setCommitString(text);
                QApplication::sendEvent(w, &commit);
            });
        }
        user.act([entry, beeps] {
            QCOMPARE(widget<QLineEdit>(name(0, Entry))->text(), entry);
            // Only whether it beeped is compared, not how often.
            QCOMPARE(beepCount > 0, beeps);
            // A refused character is no change: "Vložit" stays as it was.
            QCOMPARE(enabled(button(0, Insert)), !entry.isEmpty());
        });
        if (!entry.isEmpty())
            user.click(button(0, Insert)).act([entry] {
                // The list was loaded empty, so the new name is at index 0. It is compared as
                // stored, in Windows-1250 bytes.
                QCOMPARE(Jidla->List(DishCategory::Maso)->Items()->Strings(0),
                         Utf8ToAnsi(entry.toStdString()));
            });
        user.click(button(0, Close));
        runEditor(user);
        // The replacement beep must not stay for the tests that follow. This line is reached even
        // if the script failed, because the check in runEditor returns from that function only.
        SystemBeep = oldBeep;
    }

    void fullListKeepsTheEntry() {
        QVERIFY(writeLists("a\r\n", "", ""));
        ScriptedUser user;
        // The limit is set after loading, when the list already holds its one name, so the next
        // insert is the one that fails.
        user.on(Editor).act([] { Jidla->List(DishCategory::Maso)->Items()->SetCapacityLimit(1); });
        user.type(entry(0), "b").click(button(0, Insert));
        user.on(Failure, "Unable to insert a line.").press("OK");
        user.on(Editor).act([] {
            // A failed insert must leave everything as it was: the list unchanged, the typed name
            // still in the entry, and "Vložit" enabled for another try.
            QCOMPARE(rows(Jidla->List(DishCategory::Maso)), QStringList{"a"});
            QCOMPARE(Jidla->Tabs[0].Edit->Text(), AnsiString("b"));
            QVERIFY(enabled(button(0, Insert)));
        });
        user.click(button(0, Close));
        runEditor(user);
    }

    // Each file loads on its own; one that cannot be opened warns and stays empty, one
    // with odd bytes loads as the format cuts it (a zero byte ends the text, with the
    // warning of a file not read whole).
    void loadingTheThreeFiles_data() {
        QTest::addColumn<QList<QByteArray>>("files"); // null: missing; "<dir>": a folder
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<QList<int>>("counts");
        const QByteArray ok("a\r\nb\r\n");
        QTest::newRow("all missing")
            << QList<QByteArray>{{}, {}, {}} << QStringList{"maso.dat", "bezmasa.dat", "sladka.dat"}
            << QList<int>{0, 0, 0};
        QTest::newRow("bezmasa missing")
            << QList<QByteArray>{ok, {}, ok} << QStringList{"bezmasa.dat"} << QList<int>{2, 0, 2};
        QTest::newRow("a folder for maso.dat")
            << QList<QByteArray>{"<dir>", ok, ok} << QStringList{"maso.dat"} << QList<int>{0, 2, 2};
        // An empty literal is not a null QByteArray, so a file of 0 bytes is created. It loads as
        // an empty list without a warning, unlike a missing one.
        QTest::newRow("0 bytes") << QList<QByteArray>{"", ok, ok} << QStringList()
                                 << QList<int>{0, 2, 2};
        // The length is given because the data contains a zero byte, at which a plain C string
        // would end. "after" is a separate literal so that its "a" is not read as part of \x00.
        QTest::newRow("binary junk") << QList<QByteArray>{ok,
                                                          QByteArray("\xff\xfe\x01"
                                                                     "z\r\r\n\x81\x00"
                                                                     "after\r\n",
                                                                     15),
                                                          ok}
                                     << QStringList{"bezmasa.dat"} << QList<int>{2, 3, 2};
    }
    void loadingTheThreeFiles() {
        QFETCH(QList<QByteArray>, files);
        QFETCH(QStringList, warnings);
        QFETCH(QList<int>, counts);
        for (int c = 0; c < 3; ++c) {
            if (files[c] == "<dir>")
                QVERIFY(QDir().mkdir(ListFiles[c]));
            else if (!files[c].isNull())
                QVERIFY(writeFile(ListFiles[c], files[c]));
        }
        ScriptedUser user;
        // The warnings are expected in the order the files are loaded, so the names in each data
        // row must follow that order too.
        for (const QString &f : warnings)
            user.on(Warning, QStringLiteral("Chyba při otevírání souboru :\n%1").arg(f))
                .press("OK");
        // Creating the form already loads the files and shows the warnings, so this test never
        // opens the editor itself.
        Application->CreateForm(Jidla);
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(Jidla->List(DishCategory(c))->Items()->Count(), counts[c]);
        // Only the row with the odd bytes expects three names in the second list, so the closer
        // look is made for that row alone.
        if (counts[1] == 3) {
            // The bytes as they were, lines cut at CR, CR LF and the zero byte, which ends
            // the text; compared in byte order, whatever order the list keeps them in.
            const TStrings *junk = Jidla->List(DishCategory::Bezmasa)->Items();
            QList<QByteArray> names;
            for (int i = 0; i < junk->Count(); ++i)
                names << QByteArray::fromStdString(junk->Strings(i));
            std::sort(names.begin(), names.end());
            QCOMPARE(names, QList<QByteArray>({"", "\x81", "\xff\xfe\x01z"}));
            // Each name counts its bytes plus two for CR LF: 4 + 2 for the first, 0 + 2 for the
            // empty one and 1 + 2 for \x81, 11 in all. The sum is the same in any order.
            QCOMPARE(junk->GetText().size(), std::size_t(4 + 2 + 0 + 2 + 1 + 2));
        }
    }
};

POKRMAK_TEST_MAIN(TestJidla)

#include "test_jidla.moc"
