// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, the main and info windows, and the rules every window lives by: modal
// showing, closing, the quit request and the failure box.

#include "app/about.h"
#include "app/hlf.h"
#include "app/startup.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "private_display.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <algorithm>

namespace {
using namespace win;
const QString WarningText = QStringLiteral("Chyba při otevírání souboru :\n%1");
const Window ProbeWindow{"Probe", "Probe"};

[[nodiscard]] bool writeLists() {
    return ::writeLists("a\r\n", "b\r\n", "c\r\n");
}

// A window for the modal rules: its button runs whatever the test puts in `onClick`.
class TProbe : public TForm {
  public:
    TButton *Button1 = nullptr;
    std::function<void()> onClick;
    void Button1Click(TObject *) {
        if (onClick)
            onClick();
    }
    static const FormLayout<TProbe> Layout;
};
TProbe *Probe = nullptr;
TProbe *Inner = nullptr;

const FormLayout<TProbe> TProbe::Layout = {
    .Name = "Probe",
    .Caption = "Probe",
    .ClientWidth = 200,
    .ClientHeight = 100,
    .Controls = {control(FIELD(Button1), {10, 10, 80, 25}, "Go")
                     .tab(0)
                     .on(&TButton::OnClick, &TProbe::Button1Click)}};

// A window whose layout cannot be built: its picture is not among the program's.
class TBroken : public TForm {
  public:
    TImage *Image1 = nullptr;
    static const FormLayout<TBroken> Layout;
};
TBroken *Broken = nullptr;

const FormLayout<TBroken> TBroken::Layout = {
    .Name = "Broken",
    .Caption = "Broken",
    .ClientWidth = 100,
    .ClientHeight = 100,
    .Controls = {control(FIELD(Image1), {0, 0, 50, 50}).set(&TImage::SetPicture, "missing")}};

// Scripts the way from the main window to the named one, as a person opens it.
void openFromMain(ScriptedUser &user, const QString &window) {
    user.on(Main);
    if (window == About.name)
        user.click("BitBtn1");
    if (window == Editor.name || window == Confirmations[0].name)
        user.click("Button1");
    if (window == Confirmations[0].name)
        user.on(Editor).click("Button10"); // "Vymazat vše"
    if (window == Wizard.name || window == Sheet.name)
        user.click("Button4");
    if (window == Sheet.name)
        user.on(Wizard).click("Button1").click("Button1").click("Button1").click("Button1");
    if (window == Warning.name)
        user.act([] { WarningBox("Chyba"); });
    if (window == Failure.name)
        user.act([] { Application->ShowException("Chyba"); });
}

// Where the user is: the window on top, the wizard's page, the editor's meat dishes.
QString whereTheUserIs() {
    QWidget *top = ScriptedUser::topWindow();
    if (!top)
        return QStringLiteral("no window");
    QString where = top->objectName();
    if (Pruvodce && top == Pruvodce->Widget())
        where += QStringLiteral(" page %1").arg(Pruvodce->PageControl1->ActivePageIndex());
    if (Jidla && top == Jidla->Widget())
        where += QStringLiteral(" maso %1").arg(Jidla->List(DishCategory::Maso)->Items()->Count());
    return where;
}

// Where the window sends keys: the control of ours it gives the focus, else the window
// itself. A message box is made of Qt's own parts (unnamed, or named "qt_…"): older Qt
// focuses none of them, newer Qt its button box; either way the keys are the box's.
QString keysGoTo(QWidget *window) {
    QWidget *w = window->focusWidget() ? window->focusWidget() : window;
    while (w != window && (w->objectName().isEmpty() || w->objectName().startsWith("qt_")))
        w = w->parentWidget();
    return w->objectName();
}
// What the desktop shows of a window: its caption as the title, exactly, and the program's
// icon; on X also as the window manager reads them from the window's properties.
// What the window manager is told a frame offers (the Motif hints: flags, functions,
// decorations): a window with a minimise button is moved, minimised and closed, and has a
// border, a title bar, the system menu and the button; any other is moved and closed, and
// has a border and a title bar. Neither is resized or maximised.
const QString Minimisable = "_MOTIF_WM_HINTS = 0x3, 0x2c, 0x3a, 0x0, 0x0\n";
const QString CloseBoxOnly = "_MOTIF_WM_HINTS = 0x3, 0x24, 0xa, 0x0, 0x0\n";

void showsAsItself(QWidget *window, const QString &caption, const QString &frame = {}) {
    // The properties are the window's own, set before it is mapped: what the window manager
    // makes of them (and when) is not in question here.
    QVERIFY(window->windowHandle() && window->isVisible());
    QGuiApplication::sync();
    const bool x11 = QGuiApplication::platformName() == "xcb";
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(window->windowHandle()->title(), caption);
    if (x11)
        QCOMPARE(windowProperties(window->winId(), {"_NET_WM_NAME", "WM_NAME"}),
                 "_NET_WM_NAME = \"" + caption + "\"\nWM_NAME = \"" + caption + "\"\n");
    // The icon in each size drawn: the program icon itself, and the icon theme's sizes.
    QList<QSize> sizes;
    for (const QString &file :
         QStringList{"icon.png"} + QDir(":/pictures").entryList({"icon-*.png"})) {
        const QImage drawn =
            QImage(":/pictures/" + file).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (file != "icon.png" && sizes.contains(drawn.size()))
            continue; // the theme's size of the program icon's own
        sizes << drawn.size();
        QCOMPARE(
            window->windowIcon().pixmap(drawn.size()).toImage().convertToFormat(drawn.format()),
            drawn);
    }
    const auto sorted = [](QList<QSize> l) {
        std::ranges::sort(l, {}, &QSize::width);
        return l;
    };
    QCOMPARE(sorted(window->windowIcon().availableSizes()), sorted(sizes));
    if (x11) {
        QList<QSize> carried;
        static const QRegularExpression entry(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
        for (const auto &m : entry.globalMatch(windowProperties(window->winId(), {"_NET_WM_ICON"})))
            carried << QSize(m.captured(1).toInt(), m.captured(2).toInt());
        QCOMPARE(sorted(carried), sorted(sizes));
    }
    if (x11 && !frame.isEmpty())
        QCOMPARE(windowProperties(window->winId(), {"_MOTIF_WM_HINTS"}), frame);
}

template <class F> void showsAsItself(F *&reference, const QString &caption, const QString &frame) {
    Application->CreateForm(reference);
    reference->Show();
    showsAsItself(reference->Widget(), caption, frame);
    reference->Hide();
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        removeLists();
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    void missingFilesWarnInCategoryOrderBeforeTheMainWindow() {
        ScriptedUser user;
        bool mainShownEarly = false;
        auto checkHidden = [&] { mainShownEarly |= HL_form && HL_form->Visible(); };
        user.on(Warning, WarningText.arg("maso.dat")).act(checkHidden).press("OK");
        user.on(Warning, WarningText.arg("bezmasa.dat")).act(checkHidden).press("OK");
        user.on(Warning, WarningText.arg("sladka.dat")).act(checkHidden).press("OK");
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(!mainShownEarly);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(HL_form));
    }

    // The layout itself is compared with its reference in tests/layouts.
    void focusStartsOnTheFirstControlInTabOrder() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on(Main).act(
            [] { QCOMPARE(QApplication::focusWidget(), HL_form->Button4->Widget()); });
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    void closeBoxEndsTheProgramLikeKonec() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on(Main).closeWindow();
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(Application->Terminated());
    }

    void infoWindowBlocksTheMainWindowUntilClosed() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on(Main).click("BitBtn1");
        // Konec and the close box of the main window are blocked while the info is up.
        user.on(About).act([] {
            ScriptedUser::clickThroughWindow(HL_form->Button2->Widget(), {5, 5});
            ScriptedUser::closeBox(HL_form->Widget());
            QVERIFY(!Application->Terminated());
            QVERIFY(!HL_form->FormEnabled());
            QCOMPARE(about->Widget()->size(), QSize(273, 226));
            QCOMPARE(QApplication::focusWidget(), about->Button1->Widget());
        });
        user.on(About).click("Button1");
        user.on(Main).act([] { QVERIFY(HL_form->FormEnabled()); }).click("BitBtn1");
        user.on(About).closeWindow(); // a second, new info window
        user.on(Main).click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        int infos = 0;
        for (const auto &f : Application->Forms())
            infos += dynamic_cast<Tabout *>(f.get()) != nullptr;
        QCOMPARE(infos, 2);
    }

    // The notice names the licence in three lines that stay inside the panel's bevel.
    void infoNoticeFitsItsPanel() {
        Application->CreateForm(about);
        QWidget *panel = about->Panel1->Widget();
        const QRect inside = panel->rect().adjusted(1, 1, -1, -1);
        QStringList text;
        for (TLabel *l : {about->Label5, about->Label6, about->Label7}) {
            auto *label = qobject_cast<QLabel *>(l->Widget());
            QVERIFY(label && label->parentWidget() == panel);
            const QRect ink = label->fontMetrics().boundingRect(label->text());
            QVERIFY2(inside.contains(label->geometry()) && ink.width() <= label->width(),
                     qPrintable(label->text()));
            text << label->text();
        }
        const QString notice = text.join(' ');
        QVERIFY2(notice.contains("GNU GPL") && notice.contains("verze 3"), qPrintable(notice));
    }

    void modalCloseTakesEffectAfterTheHandlerReturns() {
        Application->CreateForm(Probe);
        QStringList events;
        Probe->onClick = [&] {
            Probe->Close();
            events
                << QStringLiteral("closed, still %1").arg(Probe->Visible() ? "visible" : "hidden");
            // A window opened after Close still runs its whole loop first, and the closed
            // window goes with it.
            Application->CreateForm(Inner);
            Inner->onClick = [&] { Inner->Close(); };
            Inner->ShowModal();
            events << QStringLiteral("inner done, outer %1")
                          .arg(Probe->Visible() ? "visible" : "hidden");
        };
        ScriptedUser user;
        user.on(ProbeWindow).click("Button1");
        user.on(ProbeWindow)
            .act([] { QVERIFY(!Probe->FormEnabled()); })
            .click("Button1"); // the inner one
        const int result = Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(events, QStringList({"closed, still visible", "inner done, outer hidden"}));
        QVERIFY(!Probe->Visible());
        QVERIFY_THROWS_EXCEPTION(EInvalidOperation, [] {
            Probe->Show();
            Probe->ShowModal();
        }());
        Probe->Hide();
    }

    void terminateEndsNestedModalLoops() {
        Application->CreateForm(Probe);
        TProbe *outer = Probe;
        int innerResult = -1;
        outer->onClick = [&] {
            Application->CreateForm(Inner);
            Inner->onClick = [] { Application->Terminate(); };
            innerResult = Inner->ShowModal();
        };
        ScriptedUser user;
        user.on(ProbeWindow).click("Button1");
        user.on(ProbeWindow).click("Button1");
        const int outerResult = outer->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(innerResult, int(mrCancel));
        QCOMPARE(outerResult, int(mrCancel));
        Application->Run(); // the quit flag ends the main loop at once
        QVERIFY(Application->Terminated());
    }

    void failureBoxText_data() {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("letter") << QByteArray("Cannot create file maso.dat")
                                << QByteArray("Cannot create file maso.dat.");
        QTest::newRow("full stop") << QByteArray("Done.") << QByteArray("Done.");
        QTest::newRow("blank") << QByteArray("ends in blank ") << QByteArray("ends in blank ");
        QTest::newRow("exclamation") << QByteArray("Stop!") << QByteArray("Stop!");
        QTest::newRow("comma") << QByteArray("a,") << QByteArray("a,");
        QTest::newRow("hyphen") << QByteArray("a-") << QByteArray("a-");
        QTest::newRow("slash") << QByteArray("a/") << QByteArray("a/.");
        QTest::newRow("digit") << QByteArray("(5) 5") << QByteArray("(5) 5.");
        QTest::newRow("parenthesis") << QByteArray("(5)") << QByteArray("(5)");
        QTest::newRow("Czech letter") << QByteArray("chyb\xec") << QByteArray("chyb\xec.");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void failureBoxText() {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(FailureText(message.toStdString())), shown);
    }

    void failureInAHandlerShowsTheBoxAndTheWindowGoesOn() {
        Application->CreateForm(Probe);
        // The handler runs once, is left (its locals destroyed) at the failure, and only
        // then the box comes; what it did before the failure stays done.
        QStringList events;
        Probe->onClick = [&] {
            events << "handler ran";
            struct Leaving {
                QStringList &events;
                ~Leaving() { events << "handler left"; }
            } leaving{events};
            throw EFCreateError("Cannot create file maso.dat");
        };
        ScriptedUser user;
        user.on(ProbeWindow).click("Button1");
        user.on(Failure, "Cannot create file maso.dat.")
            .act([&] {
                events << "box";
                auto *box = qobject_cast<QMessageBox *>(ScriptedUser::topWindow());
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->buttons().size(), 1);
            })
            .press("OK");
        user.on(ProbeWindow).act([] { QVERIFY(Probe->Visible()); }).closeWindow();
        Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(events, QStringList({"handler ran", "handler left", "box"}));
    }

    // Every window and box is titled with its caption alone, and carries the program's icon.
    void windowsShowTheirCaptionAndIcon() {
        QVERIFY(writeLists());
        showsAsItself(HL_form, Main.title, Minimisable);
        showsAsItself(about, About.title, CloseBoxOnly);
        showsAsItself(Jidla, Editor.title, Minimisable);
        showsAsItself(potM, Confirmations[0].title, CloseBoxOnly);
        showsAsItself(potB, Confirmations[1].title, CloseBoxOnly);
        showsAsItself(potS, Confirmations[2].title, CloseBoxOnly);
        showsAsItself(Pruvodce, Wizard.title, Minimisable);
        showsAsItself(Listek, Sheet.title, Minimisable);
        ScriptedUser user;
        user.on(Warning).act([] { showsAsItself(ScriptedUser::topWindow(), Warning.title); });
        user.on(Warning).press("OK");
        user.on(Failure).act([] { showsAsItself(ScriptedUser::topWindow(), Failure.title); });
        user.on(Failure).press("OK");
        WarningBox("Chyba");
        Application->ShowException("Chyba");
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    void desktopCentreRule() {
        Application->CreateForm(Probe);
        ScriptedUser user;
        user.on(ProbeWindow)
            .act([] {
                const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
                const QRect frame = Probe->Widget()->frameGeometry();
                QCOMPARE(frame.x(), (desk.width() - frame.width()) / 2);
                QCOMPARE(frame.y(), (desk.height() - frame.height()) / 2);
            })
            .closeWindow();
        Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // A window whose reference has moved on to a new one lives to the end; while the user
    // can reach it, it stays whole, and once hidden the main loop empties it.
    void supersededWindowIsEmptiedOnceHidden() {
        Application->CreateForm(Inner); // the main window
        Application->CreateForm(Probe);
        TProbe *first = Probe;
        int clicks = 0;
        first->onClick = [&] { ++clicks; };
        first->Show();
        Application->CreateForm(Probe);
        ScriptedUser user;
        user.on(Window{}).act([&] {
            QCOMPARE(first->Controls().size(), std::size_t(1));
            ScriptedUser::clickThroughWindow(first->Button1->Widget(), {5, 5});
            QCOMPARE(clicks, 1);
            first->Hide();
        });
        user.on(Window{})
            .waitFor([&] { return first->Controls().empty(); }, "the hidden window emptied")
            .act([&] {
                QVERIFY(first->Widget()->children().isEmpty());
                QVERIFY(!first->Visible());
                QVERIFY(std::ranges::any_of(Application->Forms(),
                                            [&](const auto &f) { return f.get() == first; }));
                QCOMPARE(Probe->Controls().size(), std::size_t(1));
                Application->Terminate();
            });
        Application->Run();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        Inner->Hide();
    }

    // CreateForm failing while the layout is built: the reference is cleared, no window is
    // kept, and the failure passes on to the caller (no failure box).
    void createFormFailsOnAMissingPicture() {
        ScriptedUser user;
        user.on(Failure).press("OK"); // must not be needed
        try {
            Application->CreateForm(Broken);
            QFAIL("CreateForm built a window without its picture");
        } catch (const Exception &e) {
            QCOMPARE(e.Message, AnsiString("Picture missing not found"));
        }
        QCOMPARE(user.stepsDone(), std::size_t(0));
        QCOMPARE(Broken, nullptr);
        QVERIFY(Application->Forms().empty());
        QCOMPARE(Application->MainForm(), nullptr);
        // The next window is made as usual, and becomes the main one.
        Application->CreateForm(Probe);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(Probe));
    }

    // A disabled window cannot be shown modally; the others stay as they were.
    void showModalOnADisabledWindowFails() {
        Application->CreateForm(Inner);
        Inner->Show();
        Application->CreateForm(Probe);
        Probe->SetEnabled(false);
        ScriptedUser user;
        user.on(ProbeWindow).closeWindow(); // must not be needed
        try {
            Probe->ShowModal();
            QFAIL("a disabled window was shown modally");
        } catch (const EInvalidOperation &e) {
            QCOMPARE(e.Message, AnsiString("Cannot make a visible window modal"));
        }
        QCOMPARE(user.stepsDone(), std::size_t(0));
        QVERIFY(!Probe->Visible() && !Probe->Widget()->isVisible());
        QVERIFY(Inner->FormEnabled());
        Inner->Hide();
    }

    // The quit request while a message box is open ends the box's loop and every loop
    // under it; the handler that opened the box runs to its end.
    void terminateEndsAMessageBox_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("warning") << Warning.name;
        QTest::newRow("failure") << Failure.name;
    }
    void terminateEndsAMessageBox() {
        QFETCH(QString, box);
        Application->CreateForm(Probe);
        bool handlerDone = false;
        Probe->onClick = [&] {
            if (box == Warning.name)
                WarningBox("Chyba");
            else
                Application->ShowException("Chyba");
            handlerDone = true;
        };
        ScriptedUser user;
        user.on(ProbeWindow).click("Button1");
        user.on(Window{box, {}}).act([] { Application->Terminate(); });
        // A box that outlives the request for a few rounds of the loop never ends by it.
        for (int round = 0; round < 3; ++round)
            user.act([] {});
        user.press("OK");
        const int result = Probe->ShowModal();
        QVERIFY2(!user.finished(), "the box outlived the quit request");
        QVERIFY(handlerDone);
        QCOMPARE(result, int(mrCancel));
        Application->Run(); // the quit flag ends the main loop at once
        QVERIFY(Application->Terminated());
    }

    // What Escape and Enter do in each window as it opens, sent as the keyboard sends them.
    // No window has a default or a cancel button: Enter presses the focused button, Escape
    // does nothing; a message box's OK is both.
    void escapeAndEnter_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("focus"); // where it sends keys as it opens
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after"); // where the user is then
        auto row = [](const Window &w, const char *focus, Qt::Key key, const QString &after) {
            QTest::addRow("%s, %s", qPrintable(w.name), key == Qt::Key_Escape ? "Escape" : "Enter")
                << w.name << QString::fromUtf8(focus) << int(key) << after;
        };
        row(Main, "Button4", Qt::Key_Escape, Main.name);
        row(Main, "Button4", Qt::Key_Return, Wizard.name + " page 0");
        row(About, "Button1", Qt::Key_Escape, About.name);
        row(About, "Button1", Qt::Key_Return, Main.name);
        // The editor opens with its entry focused, ready for a name.
        row(Editor, "Edit1", Qt::Key_Escape, Editor.name + " maso 1");
        row(Editor, "Edit1", Qt::Key_Return, Editor.name + " maso 1");
        row(Confirmations[0], "Button1", Qt::Key_Escape, Confirmations[0].name);
        row(Confirmations[0], "Button1", Qt::Key_Return, Editor.name + " maso 0"); // "Ano"
        row(Wizard, "Button1", Qt::Key_Escape, Wizard.name + " page 0");
        row(Wizard, "Button1", Qt::Key_Return, Wizard.name + " page 1");
        row(Sheet, "Button1", Qt::Key_Escape, Sheet.name);
        row(Sheet, "Button1", Qt::Key_Return, Failure.name); // no printer here
        row(Warning, "WarningBox", Qt::Key_Escape, Main.name);
        row(Warning, "WarningBox", Qt::Key_Return, Main.name);
        row(Failure, "FailureBox", Qt::Key_Escape, Main.name);
        row(Failure, "FailureBox", Qt::Key_Return, Main.name);
    }
    void escapeAndEnter() {
        QFETCH(QString, window);
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, after);
        QVERIFY(writeLists());
        ScriptedUser user;
        openFromMain(user, window);
        QString focused, reached;
        user.on(Window{window, {}}).act([&, key] {
            focused = keysGoTo(ScriptedUser::topWindow());
            QTest::keyClick(ScriptedUser::topWindow()->windowHandle(), Qt::Key(key));
        });
        // The next idle moment, wherever the key led: look, then leave the program.
        user.on(Window{}).act([&] {
            reached = whereTheUserIs();
            Application->Terminate();
        });
        RunProgram();
        QCOMPARE(focused, focus);
        QCOMPARE(reached, after);
    }

    // Message boxes are centred on the desktop by their outer frame, as the windows are.
    void messageBoxesAreCentred_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("warning") << Warning.name;
        QTest::newRow("failure") << Failure.name;
    }
    void messageBoxesAreCentred() {
        QFETCH(QString, box);
        ScriptedUser user;
        user.on(Window{box, {}})
            .act([] {
                const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
                const QRect frame = ScriptedUser::topWindow()->frameGeometry();
                QCOMPARE(frame.x(), (desk.width() - frame.width()) / 2);
                QCOMPARE(frame.y(), (desk.height() - frame.height()) / 2);
            })
            .press("OK");
        if (box == Warning.name)
            WarningBox("Chyba při otevírání souboru :\nmaso.dat");
        else
            Application->ShowException("Cannot create file maso.dat");
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Each kind of message box: its name, title, icon and buttons, and what each way out
    // answers.
    void messageBoxKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QString>("answer"); // a button's text, "close" or "Escape"
        QTest::addColumn<bool>("yes");
        const QStringList ok{"OK"}, yesNo{"No", "Yes"};
        const auto row = [](const char *tag, TMessageKind kind, const char *name, const char *title,
                            QMessageBox::Icon icon, const QStringList &buttons, const char *answer,
                            bool yes) {
            QTest::newRow(tag) << int(kind) << name << title << int(icon) << buttons << answer
                               << yes;
        };
        using enum TMessageKind;
        row("information", Information, "InformationBox", "Information", QMessageBox::Information,
            ok, "OK", true);
        row("warning", Warning, "WarningBox", "Warning", QMessageBox::Warning, ok, "OK", true);
        row("error", Error, "ErrorBox", "Error", QMessageBox::Critical, ok, "OK", true);
        row("error, Escape", Error, "ErrorBox", "Error", QMessageBox::Critical, ok, "Escape", true);
        row("confirmation, Yes", Confirmation, "ConfirmationBox", "Confirm", QMessageBox::Question,
            yesNo, "Yes", true);
        row("confirmation, No", Confirmation, "ConfirmationBox", "Confirm", QMessageBox::Question,
            yesNo, "No", false);
        row("confirmation, Escape", Confirmation, "ConfirmationBox", "Confirm",
            QMessageBox::Question, yesNo, "Escape", false);
        row("confirmation, close box", Confirmation, "ConfirmationBox", "Confirm",
            QMessageBox::Question, yesNo, "close", false);
    }
    void messageBoxKinds() {
        QFETCH(int, kind);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(QStringList, buttons);
        QFETCH(QString, answer);
        QFETCH(bool, yes);
        ScriptedUser user;
        user.on(Window{name, {}}, QStringLiteral("Seznam je prázdný.\nDoplňte ho.")).act([&] {
            auto *box = qobject_cast<QMessageBox *>(ScriptedUser::topWindow());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), title);
            QCOMPARE(int(box->icon()), icon);
            QStringList shown;
            for (QAbstractButton *b : box->buttons())
                shown << b->text();
            shown.sort();
            QCOMPARE(shown, buttons);
        });
        if (answer == "close")
            user.closeWindow();
        else if (answer == "Escape")
            user.act([] { QTest::keyClick(ScriptedUser::topWindow(), Qt::Key_Escape); });
        else
            user.press(answer);
        const bool said = MessageBox(TMessageKind(kind), "Seznam je prázdný.\rDoplňte ho."_cp);
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(said, yes);
    }
};

POKRMAK_TEST_MAIN(TestStartup)

#include "test_startup.moc"
