// SPDX-License-Identifier: GPL-3.0-or-later
// The plan wizard driven from the main window as a person drives it: its pages and
// buttons, the day count, the draws onto the sheet, and how a run ends.

#include "app/startup.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "forms/modal.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWindow>

#include <functional>
#include <utility>

namespace {
using namespace win;
const QString Shortage[3] = {
    QStringLiteral("Málo jídel v seznamu Maso !\nRozšiřte seznam a spusťte průvodce znovu."),
    QStringLiteral(
        "Málo jídel v seznamu Bezmasá jídla !\nRozšiřte seznam a spusťte průvodce znovu."),
    QStringLiteral(
        "Málo jídel v seznamu Sladká jídla !\nRozšiřte seznam a spusťte průvodce znovu."),
};

QString utf8(const AnsiString &s) {
    return QString::fromStdString(AnsiToUtf8(s));
}
QString caption(const TControl *c) {
    return utf8(c->Caption());
}

TStrings *runList(int kind) {
    return Jidla->List(DishCategory(kind))->Items();
}

// The names of a list in code-unit order, for comparing contents.
QStringList namesOf(const TStrings *list) {
    QStringList l;
    for (int i = 0; i < list->Count(); ++i)
        l << utf8(list->Strings(i));
    l.sort();
    return l;
}

TLabel *dishField(int day) {
    return Listek->DishField(day);
}

QString kindButton(int day, int kind) {
    return QStringLiteral("RadioButton%1").arg(3 + 3 * day + kind);
}

// The run's lists hold what the files held, less exactly what the sheet shows for the
// given days and the dishes those replaced.
using Replaced = std::vector<std::pair<int, QString>>;
void verifyDrawn(const DishLists &lists, const std::vector<std::pair<int, int>> &dayKinds,
                 const Replaced &replaced = {}) {
    QStringList expected[3] = {lists.names[0], lists.names[1], lists.names[2]};
    for (auto [day, kind] : dayKinds) {
        const QString dish = caption(dishField(day));
        QVERIFY2(expected[kind].removeOne(dish),
                 qPrintable(QStringLiteral("day %1 shows '%2', not left in list %3")
                                .arg(day)
                                .arg(dish)
                                .arg(kind)));
    }
    for (auto [kind, dish] : replaced)
        QVERIFY2(expected[kind].removeOne(dish), qPrintable(dish));
    for (int k = 0; k < 3; ++k) {
        expected[k].sort();
        QCOMPARE(namesOf(runList(k)), expected[k]);
    }
}

void verifyPageState(int page, bool backEnabled, const QString &next) {
    QCOMPARE(Pruvodce->PageControl1->ActivePageIndex(), page);
    QVERIFY(Pruvodce->PageControl1->ActivePage()->Widget()->isVisibleTo(Pruvodce->Widget()));
    QCOMPARE(Pruvodce->Button2->Widget()->isEnabled(), backEnabled);
    QCOMPARE(static_cast<QAbstractButton *>(Pruvodce->Button1->Widget())->text(), next);
}

void verifyWeekendShown(bool shown) {
    for (TGroupBox *box : {Pruvodce->So, Pruvodce->Ne}) {
        QCOMPARE(box->Visible(), shown);
        QCOMPARE(box->Enabled(), shown);
    }
    QCOMPARE(caption(Pruvodce->Label15), shown ? QString("Ne") : QString("Pá"));
    for (int day : {5, 6})
        for (TLabel *l : {Listek->DayCaption(day), Listek->DishField(day)})
            QCOMPARE(l->Visible(), shown);
}
} // namespace

class TestPruvodce : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        removeLists();
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // The pages' layout is compared with the wizard's reference in tests/layouts. Creating
    // the wizard touches neither the sheet nor the editor (not made yet).
    void opensOnTheFirstPageInTheSevenDayState() {
        Application->CreateForm(Pruvodce);
        verifyPageState(0, false, "Další");
        QVERIFY(Pruvodce->RadioButton2->Checked());
        QVERIFY(!Pruvodce->RadioButton1->Checked());
        for (int day = 0; day < 7; ++day)
            for (int kind = 0; kind < 3; ++kind) {
                VERIFY_KIND_BUTTON(day, kind);
                QVERIFY(!Pruvodce->KindButtons[day][kind]->Checked());
            }
        QVERIFY(Pruvodce->So->Visible() && Pruvodce->Ne->Visible());
        QCOMPARE(caption(Pruvodce->Label15), QString("Ne"));
    }

    // Until the wizard is first needed its page control has no tab widget: the page it is
    // turned to and its hidden tabs are kept, and the tab widget made later shows them.
    void pagesWaitForTheTabWidget() {
        Application->CreateForm(Pruvodce);
        TPageControl *pages = Pruvodce->PageControl1;
        QVERIFY(pages->WidgetWaits());
        QCOMPARE(pages->ActivePageIndex(), 0);
        pages->SetActivePageIndex(2);
        pages->SetActivePageIndex(9);
        QCOMPARE(pages->ActivePageIndex(), 2);
        for (int i = 0; i < pages->PageCount(); ++i)
            QCOMPARE(pages->Pages(i)->Visible(), i == 2);

        auto *tabs = qobject_cast<QTabWidget *>(pages->Widget());
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), pages->PageCount());
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(tabs->currentWidget(), pages->Pages(2)->Widget());
        QCOMPARE(tabs->tabText(1), caption(pages->Pages(1)));
        QVERIFY(tabs->tabBar()->isHidden());
        QCOMPARE(tabs->focusPolicy(), Qt::NoFocus);
    }

    // With every tab hidden the pages turn by themselves: the strip's tab stays where it
    // is (its move would tell screen readers of a tab the hidden strip does not offer) and
    // catches up, with no change reported, once a tab shows again.
    void pagesTurnUnderTheHiddenStrip() {
        Application->CreateForm(Pruvodce);
        TPageControl *pages = Pruvodce->PageControl1;
        auto *tabs = qobject_cast<QTabWidget *>(pages->Widget());
        QVERIFY(tabs);
        int changes = 0;
        pages->OnChange = [&](TObject *) { ++changes; };
        QSignalSpy stripMoves(tabs->tabBar(), &QTabBar::currentChanged);
        for (int page : {1, 3, 2}) {
            pages->SetActivePageIndex(page);
            QCOMPARE(pages->ActivePageIndex(), page);
            QCOMPARE(tabs->currentWidget(), pages->Pages(page)->Widget());
            for (int i = 0; i < pages->PageCount(); ++i)
                QCOMPARE(pages->Pages(i)->Visible(), i == page);
        }
        pages->SetActivePageIndex(9);
        QCOMPARE(pages->ActivePageIndex(), 2);
        QCOMPARE(stripMoves.count(), 0);

        pages->Pages(2)->SetTabVisible(true);
        QVERIFY(!tabs->tabBar()->isHidden());
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(pages->ActivePageIndex(), 2);
        QCOMPARE(tabs->currentWidget(), pages->Pages(2)->Widget());
        QCOMPARE(changes, 0);
    }

    // Next (N) and Back (B) from the opening page; the buttons read as the page wants,
    // the page-switching keys go nowhere, and the close box ends the run without the
    // sheet on any page.
    void nextAndBack_data() {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("next");
        QTest::newRow("opening") << "" << 0 << false << "Další";
        QTest::newRow("N") << "N" << 1 << true << "Další";
        QTest::newRow("NN") << "NN" << 2 << true << "Další";
        QTest::newRow("NNN") << "NNN" << 3 << true << "Dokončit";
        QTest::newRow("NB") << "NB" << 0 << false << "Další";
        QTest::newRow("NNB") << "NNB" << 1 << true << "Další";
        QTest::newRow("NNNB") << "NNNB" << 2 << true << "Další";
        QTest::newRow("NNNBB") << "NNNBB" << 1 << true << "Další";
        QTest::newRow("NNNBBB") << "NNNBBB" << 0 << false << "Další";
        QTest::newRow("NNNBN") << "NNNBN" << 3 << true << "Dokončit";
        QTest::newRow("Back on the first page is disabled") << "BNB" << 0 << false << "Další";
    }
    void nextAndBack() {
        QFETCH(QString, presses);
        QFETCH(int, page);
        QFETCH(bool, back);
        QFETCH(QString, next);
        const DishLists lists({"a"}, {"b"}, {"c"});
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        for (QChar p : presses)
            user.click(p == 'N' ? "Button1" : "Button2");
        user.act([=] { verifyPageState(page, back, next); });
        user.key("PageControl1", Qt::Key_Tab, Qt::ControlModifier);
        user.act([=] { verifyPageState(page, back, next); });
        user.key("PageControl1", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        user.act([=] { verifyPageState(page, back, next); });
        user.closeWindow();
        user.on(Main).act([] { QVERIFY(!Pruvodce->Visible()); }).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Tab walks the page on show and the two buttons, round and round; the hidden tab
    // strip takes no turn.
    void tabWalksThePageAndTheButtons() {
        const DishLists lists({"a"}, {"b"}, {"c"});
        QStringList visited;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1").click("Button1");
        user.act([&] {
            Pruvodce->Edit1->SetFocus();
            for (int i = 0; i < 4; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget()->objectName();
            }
        });
        user.closeWindow();
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(visited, QStringList({"Edit2", "Button1", "Button2", "Edit1"}));
    }

    // Seven days of three kinds, the dates, and the finish: the sheet comes up over the
    // still visible, disabled wizard, which is gone once the sheet is dismissed.
    void fullMenuAndFinish() {
        const DishLists lists({"Guláš", "Svíčková", "Řízek", "Pečeně", "Ptáček", "Sekaná",
                               "Žebírka", "Kuře", "Kachna", "Karbanátek"},
                              DishLists::numbered("Bezmasé", 10),
                              DishLists::numbered("Sladké", 10));
        std::vector<std::pair<int, int>> menu;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1");
        for (int d = 0; d < 7; ++d) {
            menu.push_back({d, d % 3});
            user.click(kindButton(d, d % 3));
        }
        user.act([&] { verifyDrawn(lists, menu); });
        user.click("Button1");
        user.type("Edit1", "1. června").type("Edit2", "7. června").key("Edit2", Qt::Key_Backspace);
        user.act([] {
            QCOMPARE(caption(Listek->Label4), QString("1. června"));
            QCOMPARE(caption(Listek->Label5), QString("7. červn"));
        });
        user.click("Button1");
        user.on(Sheet).act([&] {
            QVERIFY(Pruvodce->Visible() && Pruvodce->Widget()->isVisible());
            QVERIFY(!Pruvodce->FormEnabled());
            verifyPageState(3, true, "Dokončit"); // moves on only once the sheet is gone
            verifyDrawn(lists, menu);
            for (int d = 0; d < 7; ++d)
                QVERIFY(dishField(d)->Visible());
        });
        user.press("Zrušit");
        user.on(Main).act([&] {
            QVERIFY(!Pruvodce->Visible() && !Pruvodce->Widget()->isVisible());
            QVERIFY(!Listek->Visible());
            verifyPageState(0, false, "Další");
            lists.verifyUnchanged();
        });
        user.click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Each of the 21 kind buttons draws its own kind for its own day and nothing else,
    // whatever was drawn before: a day's three in turn, Monday to Sunday.
    void everyKindButtonDrawsItsKindForItsDay() {
        const DishLists lists(DishLists::numbered("Maso", 7), DishLists::numbered("Bezmasé", 7),
                              DishLists::numbered("Sladké", 7));
        auto sheet = [] {
            QStringList fields;
            for (int d = 0; d < 7; ++d)
                fields << caption(dishField(d));
            return fields;
        };
        QStringList before;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1");
        for (int day = 0; day < 7; ++day)
            for (int kind = 0; kind < 3; ++kind) {
                user.act([&] { before = sheet(); });
                user.click(kindButton(day, kind));
                user.act([&, day, kind] {
                    const QStringList after = sheet();
                    QStringList did;
                    for (int d = 0; d < 7; ++d)
                        if (after[d] != before[d])
                            did << QStringLiteral("'%1' for %2").arg(after[d], WizardDays[d]);
                    const bool right = did.size() == 1 && after[day] != before[day] &&
                                       lists.names[kind].contains(after[day]);
                    QVERIFY2(right, qPrintable(QStringLiteral("%1 (%2 %3) drew %4")
                                                   .arg(kindButton(day, kind), WizardDays[day],
                                                        WizardKinds[kind],
                                                        did.isEmpty() ? QStringLiteral("nothing")
                                                                      : did.join(", "))));
                    VERIFY_KIND_BUTTON(day, kind);
                    QVERIFY(Pruvodce->KindButtons[day][kind]->Checked());
                });
            }
        user.act([&] {
            for (int k = 0; k < 3; ++k)
                QCOMPARE(runList(k)->Count(), 0);
        });
        user.closeWindow();
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Seven Maso names for seven Maso days empty the run's list; the eighth Maso draw
    // warns and ends the wizard without the sheet, keeping what was drawn before.
    void eighthDrawFromSevenWarnsAndEndsTheRun() {
        const DishLists lists(DishLists::numbered("Maso", 7), {"Bramboráky", "Rizoto"},
                              {"Lívance"});
        std::vector<std::pair<int, int>> menu;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1");
        for (int d = 0; d < 7; ++d) {
            menu.push_back({d, 0});
            user.click(kindButton(d, 0));
        }
        user.act([&] {
            verifyDrawn(lists, menu);
            QCOMPARE(runList(0)->Count(), 0);
        });
        Replaced replaced;
        user.act([&] { replaced.push_back({0, caption(dishField(0))}); });
        user.click(kindButton(0, 1)); // Monday to Bezmasa still draws
        user.act([&] {
            menu[0] = {0, 1};
            verifyDrawn(lists, menu, replaced);
        });
        user.click(kindButton(0, 0)); // and back to Maso: nothing left
        user.on(Warning, Shortage[0]).press("OK");
        user.on(Main).act([&] {
            QVERIFY(!Pruvodce->Visible());
            VERIFY_KIND_BUTTON(0, 0);
            VERIFY_KIND_BUTTON(0, 1);
            QVERIFY(Pruvodce->KindButtons[0][0]->Checked());
            QVERIFY(!Pruvodce->KindButtons[0][1]->Checked());
            verifyDrawn(lists, menu, replaced); // Monday keeps its Bezmasa dish
            lists.verifyUnchanged();
        });
        user.click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // A day's kind changed by mouse and by keyboard draws again; a replaced dish does not
    // return; the checked button does nothing; the next run has full lists again.
    void changingAKindDrawsAgain() {
        const DishLists lists({"Guláš", "Řízek"}, {"Bramboráky", "Rizoto", "Halušky"}, {"Lívance"});
        QString first;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1");
        user.click(kindButton(0, 0));
        user.act([&] {
            verifyDrawn(lists, {{0, 0}});
            first = caption(dishField(0));
        });
        user.key(kindButton(0, 0), Qt::Key_Down); // the arrow checks Bezmasa and draws
        user.act([&] {
            VERIFY_KIND_BUTTON(0, 1);
            QVERIFY(Pruvodce->KindButtons[0][1]->Checked());
            QCOMPARE(runList(0)->Count(), 1);
            QCOMPARE(runList(1)->Count(), 2);
            QVERIFY(lists.names[1].contains(caption(dishField(0))));
        });
        user.click(kindButton(0, 0));
        user.act([&] {
            QCOMPARE(runList(0)->Count(), 0); // the first Maso dish stayed out
            QCOMPARE(runList(1)->Count(), 2);
            QVERIFY(lists.names[0].contains(caption(dishField(0))));
            QVERIFY(caption(dishField(0)) != first);
        });
        // Clicking the checked button again: no draw (an empty list would warn).
        user.click(kindButton(0, 0)).key(kindButton(0, 0), Qt::Key_Space);
        user.key(kindButton(0, 0), Qt::Key_Tab, Qt::ControlModifier);
        user.act([&] {
            QCOMPARE(runList(0)->Count(), 0);
            QVERIFY(lists.names[0].contains(caption(dishField(0))));
            QCOMPARE(Pruvodce->PageControl1->ActivePageIndex(), 2);
        });
        user.closeWindow();
        user.on(Main).click("Button4");
        user.on(Wizard).act([&] {
            for (int k = 0; k < 3; ++k) {
                QStringList all = lists.names[k];
                all.sort();
                QCOMPARE(namesOf(runList(k)), all);
            }
            QCOMPARE(caption(dishField(0)), QString());
        });
        user.closeWindow();
        user.on(Main).act([&] { lists.verifyUnchanged(); }).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Five days hide the weekend on both windows, seven bring it back with its dishes;
    // nothing goes back into the lists.
    void fiveDaysHideTheWeekendAndSevenRestoreIt() {
        const DishLists lists(DishLists::numbered("Maso", 5), DishLists::numbered("Bezmasé", 5),
                              {"Lívance"});
        const std::vector<std::pair<int, int>> weekend = {{5, 0}, {6, 1}};
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.click("Button1").click("Button1");
        user.click(kindButton(5, 0)).click(kindButton(6, 1));
        user.click("Button2").click("RadioButton1");
        user.act([&] {
            verifyWeekendShown(false);
            verifyDrawn(lists, weekend);
        });
        user.click("RadioButton1").click("Button1"); // checked already: nothing
        user.act([&] {
            verifyWeekendShown(false);
            QVERIFY(!Pruvodce->So->Widget()->isVisible());
        });
        user.click("Button2").key("RadioButton1", Qt::Key_Down); // seven days by keyboard
        user.act([&] {
            QVERIFY(Pruvodce->RadioButton2->Checked());
            verifyWeekendShown(true);
            verifyDrawn(lists, weekend);
        });
        user.closeWindow();
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // A kind with no names: its first draw shows that kind's warning and ends the run.
    // A missing file is reported when the run's editor loads it, before the wizard shows.
    void emptyListWarns_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("missing");
        QTest::newRow("Maso, empty file") << 0 << false;
        QTest::newRow("Bezmasa, empty file") << 1 << false;
        QTest::newRow("Sladka, empty file") << 2 << false;
        QTest::newRow("Maso, no file") << 0 << true;
    }
    void emptyListWarns() {
        QFETCH(int, kind);
        QFETCH(bool, missing);
        QStringList names[3] = {{"Guláš"}, {"Rizoto"}, {"Lívance"}};
        names[kind].clear();
        const DishLists lists(names[0], names[1], names[2]);
        QVERIFY(lists.write());
        const QString loadWarning =
            QStringLiteral("Chyba při otevírání souboru :\n") + ListFiles[kind];
        if (missing)
            QFile::remove(ListFiles[kind]);
        ScriptedUser user;
        if (missing)
            user.on(Warning, loadWarning).press("OK"); // the start-up editor
        user.on(Main).click("Button4");
        if (missing)
            user.on(Warning, loadWarning).act([] { QVERIFY(!Pruvodce->Visible()); }).press("OK");
        user.on(Wizard).click("Button1").click("Button1").click(kindButton(2, kind));
        user.on(Warning, Shortage[kind]).press("OK");
        user.on(Main).act([&] {
            QVERIFY(!Pruvodce->Visible());
            VERIFY_KIND_BUTTON(2, kind);
            QVERIFY(Pruvodce->KindButtons[2][kind]->Checked());
            QCOMPARE(caption(dishField(2)), QString());
        });
        user.click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        if (missing)
            QVERIFY(!QFile::exists(ListFiles[kind]));
    }

    // The two ways a run ends with a window over the wizard: the wizard goes with that
    // window, and only then is the activation handed on, once, to the main window. A window
    // manager handed the wizard for the moment before it goes may leave no window active.
    void runEndsWithTheMainWindowActiveOnce_data() {
        QTest::addColumn<bool>("sheet");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("sheet dismissed")
            << true << QStringList({"wizard hidden", "top hidden", "HL_formWindow active"});
        // A box hides itself as it is answered; the wizard follows at once.
        QTest::newRow("draw warns")
            << false << QStringList({"top hidden", "wizard hidden", "HL_formWindow active"});
    }
    void runEndsWithTheMainWindowActiveOnce() {
        QFETCH(bool, sheet);
        QFETCH(QStringList, order);
        const DishLists lists({"Guláš"}, {"Rizoto"}, {});
        QStringList events;
        forms::HideWatch wizardGoes([&] { events << "wizard hidden"; });
        forms::HideWatch topGoes([&] {
            events << "top hidden";
            QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &topGoes,
                             [&](QWindow *w) {
                                 if (w)
                                     events << w->objectName() + " active";
                             });
        });
        auto watch = [&] {
            QApplication::activeModalWidget()->installEventFilter(&topGoes);
            Pruvodce->Widget()->installEventFilter(&wizardGoes);
        };
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        if (sheet) {
            user.click("Button1").click("Button1").click("Button1").click("Button1");
            user.on(Sheet).act(watch).press("Zrušit");
        } else {
            user.click("Button1").click("Button1").click(kindButton(0, 2));
            user.on(Warning, Shortage[2]).act(watch).press("OK");
        }
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY2(events == order, qPrintable(events.join(", ")));
    }

    // Only a list that has run out is a shortage: a draw that fails otherwise (here out of
    // memory as the drawn dish leaves the list) reaches the failure box and the wizard stays.
    void otherDrawFailureIsNoShortage() {
        const DishLists lists({"Guláš"}, {"Rizoto"}, {"Lívance"});
        // Told once the dish has left the list; outlives the editor that holds the list.
        static struct : TStringsObserver {
            bool armed = false;
            void StringsReset() override {}
            void StringInserted(int) override {}
            void StringRemoved(int) override {
                if (std::exchange(armed, false))
                    throw std::bad_alloc();
            }
        } failing;
        ScriptedUser user;
        QVERIFY(openWizard(user, lists));
        user.act([] {
            failing.armed = true;
            Jidla->List(DishCategory::Maso)->Items()->AddObserver(&failing);
        });
        user.click("Button1").click("Button1").click(kindButton(0, 0));
        user.on(Failure, "Out of memory.").press("OK");
        user.on(Wizard).act([] {
            QVERIFY(Pruvodce->Visible());
            QVERIFY(!failing.armed);
            QCOMPARE(caption(dishField(0)), QString("Guláš"));
            Pruvodce->Close();
        });
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }
};

POKRMAK_TEST_MAIN(TestPruvodce)

#include "test_pruvodce.moc"
