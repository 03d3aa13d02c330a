// SPDX-License-Identifier: GPL-3.0-or-later
// Radio buttons and group boxes: which user actions run a button's handler, and how
// buttons group by their parent.

#include "fixtures.h"
#include "forms/forms.h"
#include "forms/groupbox.h"
#include "forms/radiobutton.h"
#include "scripted_user.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

namespace {
// Two boxes of three buttons each, and one button directly on the window.
class TProbe : public TForm {
  public:
    TGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    TRadioButton *Buttons[2][3] = {};
    TRadioButton *Loose = nullptr;
    QStringList clicks; // names of the buttons whose handler ran, in order
    void ButtonClick(TObject *Sender) {
        clicks << QString::fromLatin1(static_cast<TControl *>(Sender)->Name().c_str());
    }
    static const FormLayout<TProbe> Layout;
};
TProbe *Probe = nullptr;
const Window ProbeWindow{"Probe", "Probe"};

const int Boxes[2] = {0, 1};
const int Rows[3] = {0, 1, 2};

const FormLayout<TProbe> TProbe::Layout = {
    .Name = "Probe",
    .Caption = "Probe",
    .ClientWidth = 300,
    .ClientHeight = 200,
    .Controls = {
        each(Boxes,
             [](int b) {
                 const Named<TProbe, TGroupBox> boxes[2] = {FIELD(GroupBox1), FIELD(GroupBox2)};
                 return control(boxes[b], {8 + 140 * b, 8, 130, 120}, b == 0 ? " Den  " : "Den")
                     .tab(b)
                     .children({each(Rows, [b](int i) {
                         const AnsiString name = "Button" + std::to_string(3 * b + i + 1);
                         return control(named<TRadioButton, TProbe>(
                                            [b, i](TProbe &f) -> TRadioButton *& {
                                                return f.Buttons[b][i];
                                            },
                                            name),
                                        {8, 20 + 30 * i, 100, 17}, name)
                             .tab(i)
                             .on(&TRadioButton::OnClick, &TProbe::ButtonClick);
                     })});
             }),
        // Checked by the layout: no handler may run for that.
        control(FIELD(Loose), {8, 150, 100, 17}, "Loose")
            .set(&TRadioButton::SetChecked, true)
            .tab(2)
            .on(&TRadioButton::OnClick, &TProbe::ButtonClick),
    }};

std::vector<TRadioButton *> allButtons() {
    std::vector<TRadioButton *> all;
    for (auto &box : Probe->Buttons)
        all.insert(all.end(), std::begin(box), std::end(box));
    all.push_back(Probe->Loose);
    return all;
}

TRadioButton *button(const QString &name) {
    for (TRadioButton *b : allButtons())
        if (QString::fromLatin1(b->Name().c_str()) == name)
            return b;
    qFatal("no button %s", qPrintable(name));
}

QStringList checkedNames() {
    QStringList names;
    for (TRadioButton *b : allButtons())
        if (b->Checked())
            names << QString::fromLatin1(b->Name().c_str());
    return names;
}
} // namespace

class TestRadioButton : public QObject {
    Q_OBJECT
  private slots:
    void init() { freshRun(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // Each row: what the user does, one step per item ("click X", "key X Down", "space X",
    // "toggle X" for a screen reader's Toggle action, "set X" for the program's own
    // setting), then which handlers ran and what is checked.
    void userActions_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QStringList>("checked");
        QTest::newRow("nothing: the layout's check runs no handler")
            << QStringList{} << QStringList{} << QStringList{"Loose"};
        QTest::newRow("mouse on an unchecked button")
            << QStringList{"click Button2"} << QStringList{"Button2"}
            << QStringList{"Button2", "Loose"};
        QTest::newRow("mouse on the checked button again")
            << QStringList{"click Button2", "click Button2", "click Loose"}
            << QStringList{"Button2"} << QStringList{"Button2", "Loose"};
        QTest::newRow("another button of the group: only it runs")
            << QStringList{"click Button1", "click Button3"} << QStringList{"Button1", "Button3"}
            << QStringList{"Button3", "Loose"};
        QTest::newRow("groups are their parents")
            << QStringList{"click Button1", "click Button5", "click Button2"}
            << QStringList{"Button1", "Button5", "Button2"}
            << QStringList{"Button2", "Button5", "Loose"};
        QTest::newRow("a button beside the boxes is a group of its own")
            << QStringList{"clear Loose", "click Button2", "click Loose", "click Button5"}
            << QStringList{"Button2", "Loose", "Button5"}
            << QStringList{"Button2", "Button5", "Loose"};
        QTest::newRow("space on an unchecked button, then on it again")
            << QStringList{"space Button4", "space Button4"} << QStringList{"Button4"}
            << QStringList{"Button4", "Loose"};
        QTest::newRow("arrow keys move and check within the group")
            << QStringList{"click Button1", "key Button1 Down", "key Button2 Down",
                           "key Button3 Up"}
            << QStringList{"Button1", "Button2", "Button3", "Button2"}
            << QStringList{"Button2", "Loose"};
        QTest::newRow("a screen reader's Toggle runs the button it turns on")
            << QStringList{"toggle Button2", "toggle Button6"} << QStringList{"Button2", "Button6"}
            << QStringList{"Button2", "Button6", "Loose"};
        QTest::newRow("Toggle on the checked button changes nothing")
            << QStringList{"click Button1", "toggle Button1", "toggle Loose"}
            << QStringList{"Button1"} << QStringList{"Button1", "Loose"};
        QTest::newRow("the program's setting runs nothing and can clear a group")
            << QStringList{"set Button1", "set Button3", "clear Button3", "click Button3"}
            << QStringList{"Button3"} << QStringList{"Button3", "Loose"};
    }
    void userActions() {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, clicks);
        QFETCH(QStringList, checked);
        Application->CreateForm(Probe);
        ScriptedUser user;
        script(user, actions);
        user.on(ProbeWindow).act([] { Probe->Close(); });
        Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(Probe->clicks, clicks);
        QCOMPARE(checkedNames(), checked);
    }

    // Tab stops at one button of each group: the checked one, the first while none is;
    // Tab as the keyboard sends it, through the window's real focus chain.
    void tabStopsAtTheCheckedButton_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QStringList>("stops");
        QTest::newRow("none checked in the boxes")
            << QStringList{} << QStringList{"Button1", "Button4", "Loose"};
        QTest::newRow("a click") << QStringList{"click Button2"}
                                 << QStringList{"Button2", "Button4", "Loose"};
        QTest::newRow("arrows") << QStringList{"click Button4", "key Button4 Down", "key Button5 Down"}
                                << QStringList{"Button1", "Button6", "Loose"};
        QTest::newRow("the program's setting")
            << QStringList{"set Button3", "set Button5", "clear Loose"}
            << QStringList{"Button3", "Button5", "Loose"};
        QTest::newRow("a group cleared again")
            << QStringList{"set Button3", "clear Button3"}
            << QStringList{"Button1", "Button4", "Loose"};
    }
    void tabStopsAtTheCheckedButton() {
        QFETCH(QStringList, actions);
        QFETCH(QStringList, stops);
        Application->CreateForm(Probe);
        ScriptedUser user;
        script(user, actions);
        QStringList reached;
        user.on(ProbeWindow).act([&reached] {
            QVERIFY(QTest::qWaitForWindowActive(Probe->Widget(), 20000));
            for (int k = 0; k < 2 * 7; ++k) {
                QVERIFY2(QApplication::focusWidget(), "no control has the focus");
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                const QString name = QApplication::focusWidget()->objectName();
                if (!reached.contains(name))
                    reached << name;
            }
            reached.sort();
        });
        user.on(ProbeWindow).act([] { Probe->Close(); });
        Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(reached, stops);
    }

  private:
    // Adds the steps of the actions to the script.
    static void script(ScriptedUser &user, const QStringList &actions) {
        for (const QString &action : actions) {
            const QStringList w = action.split(' ');
            user.on(ProbeWindow);
            if (w[0] == "click") {
                user.click(w[1]);
            } else if (w[0] == "space") {
                user.key(w[1], Qt::Key_Space);
            } else if (w[0] == "toggle") {
                user.act([name = w[1]] {
                    QAccessibleInterface *a =
                        QAccessible::queryAccessibleInterface(button(name)->Widget());
                    QVERIFY(a && a->actionInterface());
                    a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
                });
            } else if (w[0] == "key") {
                user.key(w[1], w[2] == "Down" ? Qt::Key_Down : Qt::Key_Up);
            } else {
                const bool on = w[0] == "set";
                user.act([name = w[1], on] { button(name)->SetChecked(on); });
            }
        }
    }
};

POKRMAK_TEST_MAIN(TestRadioButton)

#include "test_radiobutton.moc"
