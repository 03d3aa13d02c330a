// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told about the windows' controls: a role and a name for each,
// where the caption alone would not do.

#include "app/hlf.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <optional>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {
// What a screen reader is told while one lives, as lines: "active TITLE" for a window's
// activation, "focus NAME", "says TEXT" for a notification that appears. It turns the
// platform's accessibility on, as a screen reader's arrival does, and off at its end.
struct Listener {
    static inline QStringList told;
    static void record(QAccessibleEvent *e) {
        QAccessibleInterface *a = e->accessibleInterface();
        const QString name = a ? a->text(QAccessible::Name) : QString();
        if (e->type() == QAccessible::StateChanged &&
            static_cast<QAccessibleStateChangeEvent *>(e)->changedStates().active)
            told << QStringLiteral("active ") + name;
        else if (e->type() == QAccessible::Focus)
            told << QStringLiteral("focus ") + name;
        else if (e->type() == QAccessible::ObjectShow && a &&
                 a->role() == QAccessible::Notification)
            told << QStringLiteral("says ") + name;
    }
    static QPlatformAccessibility *platform() {
        return QGuiApplicationPrivate::platformIntegration()->accessibility();
    }
    Listener() {
        told.clear();
        QAccessible::installUpdateHandler(record);
        platform()->setActive(true);
    }
    ~Listener() {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(nullptr);
    }
};
} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        // Lists to load, or the editor would stop at its warnings.
        QVERIFY(writeLists({}, {}, {}));
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    void controlsHaveRolesAndNames_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        auto row = [](const char *window, const char *control, QAccessible::Role role,
                      const QString &name) {
            QTest::addRow("%s.%s", window, control)
                << QString(window) << QString(control) << int(role) << name;
        };
        row("HL_form", "HL_form", QAccessible::Window, "Pokrmák");
        row("HL_form", "Button4", QAccessible::Button, "Vytvoř pokrmák");
        row("HL_form", "BitBtn1", QAccessible::Button, "Info");
        row("Jidla", "Edit1", QAccessible::EditableText, "Maso");
        row("Jidla", "ListBox2", QAccessible::List, "Bezmasá jídla");
        row("Jidla", "Edit3", QAccessible::EditableText, "Sladká jídla");
        row("Pruvodce", "RadioButton1", QAccessible::RadioButton, "5 dní     Po - Pá");
        // A day's buttons by their row; the day is their group's name.
        row("Pruvodce", "RadioButton3", QAccessible::RadioButton, "Maso");
        row("Pruvodce", "RadioButton13", QAccessible::RadioButton, "Bezmasá");
        row("Pruvodce", "RadioButton23", QAccessible::RadioButton, "Sladká");
        row("Pruvodce", "Ct", QAccessible::Grouping, "Čt   ");
        row("Pruvodce", "Edit1", QAccessible::EditableText, "Po");
        row("Pruvodce", "Edit2", QAccessible::EditableText, "Ne");
        row("Listek", "Label6", QAccessible::StaticText, "Pondělí   :");
    }
    void controlsHaveRolesAndNames() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        Application->CreateForm(HL_form);
        Application->CreateForm(Pruvodce);
        Application->CreateForm(Listek);
        Application->CreateForm(Jidla);
        QWidget *top = nullptr;
        for (const auto &f : Application->Forms())
            if (f->Widget()->objectName() == window)
                top = f->Widget();
        QVERIFY(top);
        QWidget *w = top->objectName() == control ? top : top->findChild<QWidget *>(control);
        QVERIFY(w);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), name);
    }

    // Only tabs the user can see are in the tree: the editor's three, none of the wizard's
    // hidden steps (a screen reader's Press on one would jump pages).
    void onlyShownTabsAreReachable() {
        Application->CreateForm(Pruvodce);
        Application->CreateForm(Listek);
        Application->CreateForm(Jidla);
        auto tabs = [](TForm *form) {
            QStringList names;
            std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *a) {
                if (a->role() == QAccessible::PageTab)
                    names << a->text(QAccessible::Name);
                for (int i = 0; i < a->childCount(); ++i)
                    if (QAccessibleInterface *c = a->child(i))
                        walk(c);
            };
            walk(QAccessible::queryAccessibleInterface(form->Widget()));
            return names;
        };
        QCOMPARE(tabs(Jidla), (QStringList{"Maso", "Bezmasá jídla", "Sladká jídla"}));
        QCOMPARE(tabs(Pruvodce), QStringList{});
        QWidget *strip = Pruvodce->PageControl1->Widget()->findChild<QTabBar *>();
        QVERIFY(strip);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(strip);
        QVERIFY(a);
        QCOMPARE(a->childCount(), 0);
        QVERIFY(!a->actionInterface());
    }

    // A screen reader whose link comes up after the main window was activated and its
    // first button focused (a busy machine) is told of both once the link is there, as
    // one there before is told of them as they happen: once.
    void theStartIsToldOnce_data() {
        QTest::addColumn<bool>("readerFirst");
        QTest::addRow("reader late") << false;
        QTest::addRow("reader first") << true;
    }
    void theStartIsToldOnce() {
        QFETCH(bool, readerFirst);
        QVERIFY(Listener::platform());
        std::optional<Listener> reader;
        if (readerFirst)
            reader.emplace();
        Application->CreateForm(HL_form);
        HL_form->Show();
        QVERIFY(QTest::qWaitForWindowActive(HL_form->Widget()));
        QTRY_VERIFY(QApplication::focusWidget());
        if (!readerFirst)
            reader.emplace();
        const QStringList start{"active Pokrmák", "focus Vytvoř pokrmák"};
        QTRY_COMPARE(Listener::told, start);
        QTest::qWait(50);
        QCOMPARE(Listener::told, start);
        HL_form->Hide();
    }

    // What Vložit put in and Vymazat took out is said with the list's new count; a
    // Vymazat with nothing selected removes nothing and says nothing.
    void editorSaysWhatWentInAndOut() {
        QVERIFY(writeLists("Guláš\r\nŘízek\r\n"_cp.c_str(), {}, {}));
        Application->CreateForm(Jidla);
        Jidla->Show();
        QVERIFY(QTest::qWaitForWindowExposed(Jidla->Widget()));
        TJidla::Tab &maso = Jidla->Tabs[0];
        Listener reader;
        auto said = [] {
            QStringList s;
            for (const QString &t : Listener::told)
                if (t.startsWith(QLatin1String("says ")))
                    s << t.mid(5);
            return s;
        };
        maso.Edit->SetText("Kuře"_cp);
        Jidla->Button1Click(nullptr);
        maso.Edit->SetText({});
        Jidla->Button1Click(nullptr);
        maso.List->SetItemIndex(0);
        Jidla->Button2Click(nullptr);
        maso.List->SetItemIndex(-1);
        Jidla->Button2Click(nullptr);
        // "Vymazat vše" says that the list went once "Ano" has emptied it; "Ne", or a
        // list that was empty already, says nothing.
        auto clearAll = [](void (TConfirmationForm::*answer)(TObject *)) {
            QTimer::singleShot(0, [answer] { (potM->*answer)(nullptr); });
            Jidla->Button10Click(nullptr);
        };
        clearAll(&TConfirmationForm::Button2Click);
        clearAll(&TConfirmationForm::Button1Click);
        clearAll(&TConfirmationForm::Button1Click);
        QCOMPARE(said(), (QStringList{"Vloženo: Kuře. Počet jídel: 3.",
                                      "Vloženo: prázdný název. Počet jídel: 4.",
                                      "Vymazáno: prázdný název. Počet jídel: 3.",
                                      "Vymazáno vše. Počet jídel: 0."}));
        Jidla->Hide();
    }

    // The sheet is read as a whole, line by line, with only what shows; the wizard's other
    // windows are not (their sentences are read by themselves).
    void sheetReadsAsText() {
        Application->CreateForm(Pruvodce);
        Application->CreateForm(Listek);
        Listek->SetValidFrom("1. 3."_cp);
        Listek->SetDish(0, "Guláš"_cp);
        Listek->ShowWeekend(false);
        auto description = [](TForm *f) {
            return QAccessible::queryAccessibleInterface(f->Widget())
                ->text(QAccessible::Description);
        };
        QCOMPARE(description(Listek), QStringLiteral("Jídelní  lístek\nod 1. 3. do\n"
                                                     "Pondělí   : Guláš\nÚterý     :\n"
                                                     "Středa    :\nČtvrtek  :\nPátek     :"));
        QCOMPARE(description(Pruvodce), QString());
    }
};

POKRMAK_TEST_MAIN(TestAccessibility)

#include "test_accessibility.moc"
