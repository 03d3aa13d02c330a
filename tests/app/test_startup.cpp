// Start-up, the main and info windows, and the rules every window lives by: modal
// showing, closing, the quit request and the failure box.

#include "app/about.h"
#include "app/hlf.h"
#include "app/startup.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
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
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstring>
#include <memory>

namespace {
const QString WarningText = QStringLiteral("Chyba při otevírání souboru :\n%1");

// Fixture helpers say whether they did it; callers QVERIFY them, so a test stops there.
[[nodiscard]] bool writeFile(const char *name, const QByteArray &bytes) {
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

[[nodiscard]] bool writeLists() {
    return writeFile("maso.dat", "a\r\n") && writeFile("bezmasa.dat", "b\r\n") &&
           writeFile("sladka.dat", "c\r\n");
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
// What the desktop shows of a window: its caption as the title, exactly, and the program's
// icon; on X also as the window manager reads them from the window's properties.
void showsAsItself(QWidget *window, const QString &caption) {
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
    const QImage icon = QImage(":/pictures/icon.png").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(window->windowIcon().pixmap(icon.size()).toImage().convertToFormat(icon.format()),
             icon);
    if (x11)
        QVERIFY2(windowProperties(window->winId(), {"_NET_WM_ICON"}).contains("Icon (32 x 32)"),
                 qPrintable(caption));
}

template <class F> void showsAsItself(F *&reference, const char *caption) {
    Application->CreateForm(reference);
    reference->Show();
    showsAsItself(reference->Widget(), QString::fromUtf8(caption));
    reference->Hide();
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        TPlatform::ResetApplication();
        for (const char *f : {"maso.dat", "bezmasa.dat", "sladka.dat"})
            QFile::remove(QString::fromLatin1(f));
    }

    void missingFilesWarnInCategoryOrderBeforeTheMainWindow() {
        ScriptedUser user;
        bool mainShownEarly = false;
        auto checkHidden = [&] { mainShownEarly |= HL_form && HL_form->Visible(); };
        user.on("Warning", WarningText.arg("maso.dat")).act(checkHidden).press("OK");
        user.on("Warning", WarningText.arg("bezmasa.dat")).act(checkHidden).press("OK");
        user.on("Warning", WarningText.arg("sladka.dat")).act(checkHidden).press("OK");
        user.on("Pokrmák").click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(!mainShownEarly);
        QCOMPARE(Application->MainForm(), static_cast<TForm *>(HL_form));
    }

    // The layout itself is compared with its reference in tests/layouts.
    void focusStartsOnTheFirstControlInTabOrder() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on("Pokrmák").act(
            [] { QCOMPARE(QApplication::focusWidget(), HL_form->Button4->Widget()); });
        user.on("Pokrmák").click("Button2");
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    void closeBoxEndsTheProgramLikeKonec() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on("Pokrmák").closeWindow();
        RunProgram();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(Application->Terminated());
    }

    void infoWindowBlocksTheMainWindowUntilClosed() {
        QVERIFY(writeLists());
        ScriptedUser user;
        user.on("Pokrmák").click("BitBtn1");
        // Konec and the close box of the main window are blocked while the info is up.
        user.on("info").act([] {
            ScriptedUser::clickThroughWindow(HL_form->Button2->Widget(), {5, 5});
            ScriptedUser::closeBox(HL_form->Widget());
            QVERIFY(!Application->Terminated());
            QVERIFY(!HL_form->FormEnabled());
            QCOMPARE(about->Widget()->size(), QSize(273, 226));
            QCOMPARE(QApplication::focusWidget(), about->Button1->Widget());
        });
        user.on("info").click("Button1");
        user.on("Pokrmák").act([] { QVERIFY(HL_form->FormEnabled()); }).click("BitBtn1");
        user.on("info").closeWindow(); // a second, new info window
        user.on("Pokrmák").click("Button2");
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
            // A window opened after Close still runs its whole loop first.
            Application->CreateForm(Inner);
            Inner->onClick = [&] { Inner->Close(); };
            Inner->ShowModal();
            events << QStringLiteral("inner done, outer %1")
                          .arg(Probe->Visible() ? "visible" : "hidden");
        };
        ScriptedUser user;
        user.on("Probe").click("Button1");
        user.on("Probe")
            .act([] { QVERIFY(!Probe->FormEnabled()); })
            .click("Button1"); // the inner one
        const int result = Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(result, int(mrCancel));
        QCOMPARE(events, QStringList({"closed, still visible", "inner done, outer visible"}));
        QVERIFY(!Probe->Visible());
        QVERIFY_THROWS_EXCEPTION(EInvalidOperation, [] {
            Probe->Show();
            Probe->ShowModal();
        }());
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
        user.on("Probe").click("Button1");
        user.on("Probe").click("Button1");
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
        Application->SetTitle("Pokrmák"_cp);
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
        user.on("Probe").click("Button1");
        user.on("Pokrmák", "Cannot create file maso.dat.")
            .act([&] {
                events << "box";
                auto *box = qobject_cast<QMessageBox *>(ScriptedUser::topWindow());
                QCOMPARE(box->icon(), QMessageBox::Critical);
                QCOMPARE(box->buttons().size(), 1);
            })
            .press("OK");
        user.on("Probe").act([] { QVERIFY(Probe->Visible()); }).closeWindow();
        Probe->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(events, QStringList({"handler ran", "handler left", "box"}));
    }

    // Every window and box is titled with its caption alone, and carries the program's icon.
    void windowsShowTheirCaptionAndIcon() {
        QVERIFY(writeLists());
        Application->SetTitle("Pokrmák"_cp);
        showsAsItself(HL_form, "Pokrmák");
        showsAsItself(about, "info");
        showsAsItself(Jidla, "Seznam jídel ");
        showsAsItself(potM, "Potvrzení");
        showsAsItself(potB, "Potvrzení");
        showsAsItself(potS, "Potvrzení");
        showsAsItself(Pruvodce, "Průvodce vlastností pokrmáku");
        showsAsItself(Listek, "Jídelní  Lístek");
        ScriptedUser user;
        user.on("Warning").act([] { showsAsItself(ScriptedUser::topWindow(), "Warning"); });
        user.on("Warning").press("OK");
        user.on("Pokrmák").act([] { showsAsItself(ScriptedUser::topWindow(), "Pokrmák"); });
        user.on("Pokrmák").press("OK");
        WarningBox("Chyba");
        Application->ShowException("Chyba");
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    void desktopCentreRule() {
        Application->CreateForm(Probe);
        ScriptedUser user;
        user.on("Probe")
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
};

int main(int argc, char **argv) {
    // "-x11" first: on an X server of the test's own, under a window manager.
    std::unique_ptr<PrivateDisplay> display;
    if (argc > 1 && std::strcmp(argv[1], "-x11") == 0) {
        display = std::make_unique<PrivateDisplay>();
        if (!display->error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(display->error()));
            return 1;
        }
        std::memmove(argv + 1, argv + 2, sizeof *argv * std::size_t(argc - 1));
        --argc;
    }
    TPlatform platform(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_startup.moc"
