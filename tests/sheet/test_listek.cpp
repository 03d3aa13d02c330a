// SPDX-License-Identifier: GPL-3.0-or-later
// The meal plan sheet on screen: its layout, the weekend rows of a five-day menu, the way
// it is dismissed, and how its labels draw.

#include "fixtures.h"
#include "forms/forms.h"
#include "forms/printing.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <cmath>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <map>
#include <memory>

namespace {
using namespace win;

QWidget *widgetOf(const char *name) {
    return Listek->Widget()->findChild<QWidget *>(QString::fromLatin1(name));
}

// True when no pixel of the area differs from white.
bool blank(const QImage &image, const QRect &area) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// A wizard of the test's own making, built from a layout of its own so that nothing of the
// real wizard runs: its button does what "Dokončit" does with a filled sheet.
struct StandInWizard {
    std::unique_ptr<TPruvodce> form = std::make_unique<TPruvodce>();
    std::function<void()> fill;
    int sheetResult = -1;

    StandInWizard() {
        const FormLayout<TPruvodce> layout = {
            .Name = "Pruvodce",
            .Caption = "Průvodce vlastností pokrmáku"_cp,
            .ClientWidth = 449,
            .ClientHeight = 327,
            .BorderStyle = TBorderStyle::Single,
            .Controls = {control(Named<TPruvodce, TButton>{{}, "Button1"}, {344, 280, 97, 33},
                                 "Dokončit"_cp)
                             .tab(0)
                             .with([this](TPruvodce &, TButton &b) {
                                 b.OnClick = [this](TObject *) {
                                     if (fill)
                                         fill();
                                     sheetResult = Listek->ShowModal();
                                 };
                             })},
        };
        form->Build(layout);
        Pruvodce = form.get();
    }
    ~StandInWizard() { Pruvodce = nullptr; }
};
} // namespace

class TestListek : public QObject {
    Q_OBJECT
  private slots:
    void init() { freshSheet(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // The layout (places, texts, fonts, colours, frame, tab order) is compared with the
    // sheet's reference in tests/layouts.
    void createdHidden() {
        QVERIFY(!Listek->Visible());
        QVERIFY(!Listek->Widget()->isVisible());
    }

    // "Tisk" through a print dialog that answers as the test says (no print server): only a
    // confirmed dialog prints, one page; the buttons are away while the dialog is up, and a
    // cancelled dialog leaves the printer's choices as they were.
    void tiskPrintsOnlyWhenConfirmed_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void tiskPrintsOnlyWhenConfirmed() {
        QFETCH(bool, confirm);
        QTemporaryDir dir;
        const QString pdf = dir.filePath("sheet.pdf");
        Printer()->SetOutputFile(Utf8ToAnsi(pdf.toStdString()));
        int asked = 0;
        Application->PrintDialogRunner = [&](TPrinter &printer) {
            ++asked;
            [] { QVERIFY(!Listek->Button1->Visible() && !Listek->Button2->Visible()); }();
            printer.SetCopies(3); // as a user would pick it in the dialog
            return confirm;
        };
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Sheet).act(
            [] { QVERIFY(Listek->Button1->Visible() && Listek->Button2->Visible()); });
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(asked, 1);
        QCOMPARE(Printer()->Copies(), confirm ? 3 : 1);
        QFile file(pdf);
        QCOMPARE(file.exists(), confirm);
        if (confirm) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            QVERIFY(bytes.startsWith("%PDF"));
            QCOMPARE(bytes.count("/Type /Page\n"), 1);
        }
    }

    // A new application object starts with a new printer: nothing chosen in the old one
    // carries over.
    void freshApplicationFreshPrinter() {
        TPrinter *old = Printer();
        old->SetOutputFile("unused.pdf");
        old->SetCopies(2);
        TPlatform::ResetApplication();
        QCOMPARE(Printer()->Copies(), 1);
        QVERIFY(!Application->PrintDialogRunner);
    }

    // Showing the sheet closes the wizard, which stays behind it until the sheet goes;
    // "Zrušit" and the close box dismiss it alike, and the focus starts on "Tisk".
    void dismissingEndsTheWizard_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Zrušit") << false;
        QTest::newRow("close box") << true;
    }
    void dismissingEndsTheWizard() {
        QFETCH(bool, closeBox);
        StandInWizard wizard;
        ScriptedUser user;
        user.on(Wizard).click("Button1");
        user.on(Sheet).act([&] {
            QCOMPARE(Pruvodce->ModalResult(), int(mrCancel));
            QVERIFY(Pruvodce->Visible());
            QVERIFY(Pruvodce->Modal());
            // The control that has the focus once the window is active.
            QCOMPARE(Listek->Widget()->focusWidget(), Listek->Button1->Widget());
        });
        if (closeBox)
            user.closeWindow();
        else
            user.click("Button2");
        const int result = Pruvodce->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(wizard.sheetResult, int(mrCancel));
        QCOMPARE(result, int(mrCancel));
        QVERIFY(!Listek->Visible());
        QVERIFY(!Pruvodce->Visible());
    }

    // A five-day menu hides both fields of Saturday and Sunday and moves nothing else.
    void fiveDayMenuHidesTheWeekend() {
        StandInWizard wizard;
        wizard.fill = [] {
            Listek->SetValidFrom("1. 3."_cp);
            Listek->SetValidTo("5. 3."_cp);
            for (int day = 0; day < 7; ++day)
                Listek->SetDish(day, "Svíčková na smetaně"_cp);
            Listek->ShowWeekend(false);
        };
        ScriptedUser user;
        user.on(Wizard).click("Button1");
        user.on(Sheet).act([&] {
            QWidget *w = Listek->Widget();
            QCOMPARE(w->size(), QSize(632, 436));
            for (const char *name : {"Label11", "Label12", "Label18", "Label19"})
                QVERIFY2(widgetOf(name)->isHidden(), name);
            QCOMPARE(widgetOf("Label17")->pos(), QPoint(96, 280));
            QCOMPARE(widgetOf("Label19")->pos(), QPoint(96, 360));
            const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY(blank(shot, QRect(0, 318, 632, 80)));
            QVERIFY(!blank(shot, QRect(0, 278, 632, 20)));
        });
        user.on(Sheet).click("Button2");
        Pruvodce->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // The window's own captions: "&" marks the next character, "&&" stands for one "&".
    // Dishes and dates show as typed, "&" and all, on the screen and to a screen reader.
    void mnemonics_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("underlined");
        QTest::newRow("caption plain") << "Label6" << "Knedlík" << "Knedlík" << false;
        QTest::newRow("caption marked") << "Label6" << "&Knedlík" << "Knedlík" << true;
        QTest::newRow("caption doubled") << "Label6" << "Vepřo && zelo" << "Vepřo & zelo" << false;
        QTest::newRow("dish with &") << "Label13" << "Koláče & buchty" << "Koláče & buchty" << false;
        QTest::newRow("dish with &&") << "Label14" << "A&&B" << "A&&B" << false;
        QTest::newRow("dish with &K") << "Label19" << "&Knedlík" << "&Knedlík" << false;
        QTest::newRow("date with &") << "Label4" << "1.&2. března" << "1.&2. března" << false;
        QTest::newRow("date with &&") << "Label5" << "7.&&8." << "7.&&8." << false;
    }
    void mnemonics() {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        QFETCH(bool, underlined);
        Listek->ShowWeekend(true);
        const std::map<QString, TLabel *> labels = {
            {"Label4", Listek->Label4},   {"Label5", Listek->Label5},
            {"Label6", Listek->Label6},   {"Label13", Listek->Label13},
            {"Label14", Listek->Label14}, {"Label19", Listek->Label19}};
        labels.at(label)->SetCaption(Utf8ToAnsi(caption.toStdString()));
        QWidget *w = widgetOf(qPrintable(label));
        const QFontMetrics fm(w->font());
        QVERIFY2(qAbs(w->width() - fm.horizontalAdvance(shown)) <= 1,
                 qPrintable(QString("%1 wide for %2").arg(w->width()).arg(fm.horizontalAdvance(shown))));
        // The shown text drawn plainly on white: the same picture unless underlined.
        QImage plain(w->size(), QImage::Format_RGB32);
        plain.fill(Qt::white);
        QPainter p(&plain);
        p.setFont(w->font());
        p.setPen(Qt::black);
        p.drawText(plain.rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
        p.end();
        const QImage drawn = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(drawn != plain, underlined);
        // A screen reader gets the text as typed and shown.
        if (caption == shown)
            QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), shown);
    }

    // Each label paints its own white rectangle, later ones over earlier ones: a long first
    // date covers "do".
    void laterLabelsCoverEarlierOnes() {
        Listek->Label4->SetCaption("od pondělí 1. března do neděle"_cp);
        QWidget *w = Listek->Widget();
        const QRect doArea = widgetOf("Label3")->geometry();
        QVERIFY(widgetOf("Label4")->geometry().contains(doArea));
        const QImage covered = w->grab(doArea).toImage();
        Listek->Label3->SetVisible(false);
        QCOMPARE(w->grab(doArea).toImage(), covered);
    }
};

POKRMAK_TEST_MAIN(TestListek)
#include "test_listek.moc"
