// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader is told about the windows' controls: a role and a name for each,
// where the caption alone would not do.

#include "app/hlf.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QAccessible>
#include <QFile>
#include <QTabBar>
#include <QTest>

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
