// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the sheet through the real print dialog onto a print server of the test's own,
// and reading the pages back: the dialog's outcomes, the jobs, and what lands on paper.

#include "cups_server.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "forms/printing.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace {
using namespace win;
const Window &Dialog = PrintDialog;
const QString NoPrinter = QStringLiteral("There is no default printer currently selected.");

// The margins of the generic PDF queue on A4 and Letter alike (its PPD's ImageableArea: 18 pt
// at either side, 36 pt at the top and the bottom), and of a queue with four different ones,
// on which a page turned the wrong way starts elsewhere.
const QMarginsF GenericMargins(18, 36, 18, 36);
const QMarginsF FourMargins(12, 48, 30, 24);
// Where the printable area starts on the page, in the page's own orientation: turned a
// quarter, the upright paper's bottom edge is the page's left one, its left edge the top.
QPointF printableOrigin(const QMarginsF &upright, bool turned) {
    return turned ? QPointF(upright.bottom(), upright.left())
                  : QPointF(upright.left(), upright.top());
}
// 632 x 436 pixels at 96 per inch, in points.
const QSizeF PictureSize(632 * 72.0 / 96, 436 * 72.0 / 96);

QString show(const QRectF &r) {
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool near(const QRectF &a, const QRectF &b, double tolerance) {
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance &&
           qAbs(a.right() - b.right()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

// The dialog offers no file output and no choice of pages; copies it does.
void wholeDocumentOnly() {
    QWidget *dialog = ScriptedUser::topWindow();
    for (auto *b : dialog->findChildren<QAbstractButton *>())
        if (b->text() == "&Options >>")
            b->click();
    auto named = [dialog](const char *name) { return dialog->findChild<QWidget *>(name); };
    QVERIFY(named("printAll") && named("printRange") && named("copies"));
    QVERIFY(qobject_cast<QAbstractButton *>(named("printAll"))->isChecked());
    for (const char *name : {"printRange", "pagesRadioButton", "pageSetCombo"})
        QVERIFY2(!named(name)->isEnabled() || !named(name)->isVisibleTo(dialog), name);
    for (const char *name : {"printSelection", "printCurrentPage", "collate"})
        QVERIFY2(!named(name)->isVisibleTo(dialog), name);
    QVERIFY(named("copies")->isEnabled() && named("copies")->isVisibleTo(dialog));
    const auto *printers = dialog->findChild<QComboBox *>("printers");
    for (int i = 0; i < printers->count(); ++i)
        QVERIFY2(!printers->itemText(i).contains("File"), qPrintable(printers->itemText(i)));
}

bool buttonsShown() {
    return Listek->Button1->Visible() && Listek->Button2->Visible();
}
bool buttonsHidden() {
    return !Listek->Button1->Visible() && !Listek->Button2->Visible();
}

// The sheet is the active window, as a desktop makes a window that is shown; only then does
// hiding the focused "Tisk" hand the focus on.
void activated() {
    QVERIFY(QTest::qWaitForWindowActive(Listek->Widget(), 20000));
    QCOMPARE(QApplication::focusWidget(), Listek->Button1->Widget());
}

// Enter as the keyboard sends it: to whichever control of the sheet has the focus.
void pressEnter() {
    QCOMPARE(Listek->Widget()->focusWidget(), Listek->Button1->Widget());
    QTest::keyClick(Listek->Widget()->windowHandle(), Qt::Key_Return);
}

// Picks a printer and a copy count in the open dialog.
void choose(const QString &printer, int copies) {
    QWidget *dialog = ScriptedUser::topWindow();
    auto *printers = dialog->findChild<QComboBox *>("printers");
    auto *count = dialog->findChild<QSpinBox *>("copies");
    QVERIFY(printers && count);
    printers->setCurrentIndex(printers->findText(printer));
    QCOMPARE(printers->currentText(), printer);
    count->setValue(copies);
}

// The open dialog starts from this printer and copy count.
void dialogStartsWith(const QString &printer, int copies) {
    QWidget *dialog = ScriptedUser::topWindow();
    QCOMPARE(dialog->findChild<QComboBox *>("printers")->currentText(), printer);
    QCOMPARE(dialog->findChild<QSpinBox *>("copies")->value(), copies);
}

void fillSheet() {
    Listek->SetValidFrom("1. března"_cp);
    Listek->SetValidTo("7.&8. března"_cp);
    const char *dishes[] = {"Svíčková", "Koláče & buchty", "A&&B", "Buchtičky", "Čočka", "Kuře", "Žemlovka"};
    for (int d = 0; d < 7; ++d)
        Listek->SetDish(d, Utf8ToAnsi(dishes[d]));
}
} // namespace

class TestListekPrint : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsServer> server;

    // A PDF queue of the private server (made again if it is there already); its file.
    QString queue(const QString &name, bool makeDefault) {
        return server->addPdfPrinter(name, makeDefault);
    }

    bool jobsDone() {
        const bool done = server->waitForJobsDone();
        if (!done)
            qWarning("%s", qPrintable(server->error()));
        return done;
    }

  private slots:
    void initTestCase() {
        // Before anything asks Qt for a printer, so that the machine's own never show.
        server = std::make_unique<CupsServer>();
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
    }
    void cleanupTestCase() { server.reset(); }

    void init() { freshSheet(); }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // Without any printer "Tisk" shows the failure and no dialog; the buttons are back by the
    // time the failure shows, and "Tisk" has the focus after it.
    void noCurrentPrinter() {
        ScriptedUser user;
        user.on(Sheet).act(activated).click("Button1");
        user.on(Failure, NoPrinter).act([] { QVERIFY(buttonsShown()); }).press("OK");
        // "Tisk" has the focus again: Enter tries once more instead of dismissing the sheet.
        user.on(Sheet).act([] { QVERIFY(buttonsShown()); }).act(pressEnter);
        user.on(Failure, NoPrinter).press("OK");
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Printers but none the default: the dialog opens on the first the server lists, and
    // the job goes where the user confirms.
    void noDefaultPrinterOffersTheFirst() {
        const QString second = queue("Second", false), first = queue("First", false);
        QVERIFY2(!first.isEmpty() && !second.isEmpty(), qPrintable(server->error()));
        QVERIFY(jobsDone());
        QFile::remove(first);
        QFile::remove(second);
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] {
            dialogStartsWith("First", 1);
            const auto *printers = ScriptedUser::topWindow()->findChild<QComboBox *>("printers");
            QVERIFY2(printers->findText("Second") >= 0, "the other printer is not offered");
        });
        user.on(Dialog).press("Print");
        user.on(Sheet).act([&] {
            QVERIFY(jobsDone());
            QCOMPARE(pdfPages(first), 1);
            QVERIFY(!QFile::exists(second));
        });
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY2(server->removePrinter("First") && server->removePrinter("Second"),
                 qPrintable(server->error()));
    }

    // A cancelled dialog prints nothing; the buttons are away while it is open, and "Tisk"
    // has the focus again after it: Enter opens the dialog again.
    void cancelledDialogPrintsNothing() {
        QVERIFY2(!queue("Sheet", true).isEmpty(), qPrintable(server->error()));
        const int jobsBefore = server->allJobs().size();
        ScriptedUser user;
        user.on(Sheet).act(activated);
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] {
            QVERIFY(buttonsHidden());
            QVERIFY(!Listek->FormEnabled());
            wholeDocumentOnly();
        });
        user.on(Dialog).press("Cancel");
        user.on(Sheet).act([] {
            QVERIFY(buttonsShown());
            QVERIFY(Listek->FormEnabled());
        });
        user.on(Sheet).act(pressEnter);
        user.on(Dialog).press("Cancel");
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(server->allJobs().size(), jobsBefore);
    }

    // Two confirmed prints make two jobs of one page each, with no document name.
    void twoPrintsTwoJobs() {
        const QString pdf = queue("Sheet", true);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        QVERIFY(jobsDone());
        const int doneBefore = server->completedJobs().size();
        QList<int> pages;
        auto printed = [&] {
            QVERIFY(buttonsShown());
            QVERIFY(jobsDone());
            pages << pdfPages(pdf);
            QFile::remove(pdf);
        };
        ScriptedUser user;
        for (int n = 0; n < 2; ++n) {
            user.on(Sheet).click("Button1");
            user.on(Dialog).press("Print");
            user.on(Sheet).act(printed);
        }
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(pages, QList<int>({1, 1}));
        const QList<CupsServer::Job> jobs = server->completedJobs().mid(doneBefore);
        QCOMPARE(jobs.size(), 2);
        for (const CupsServer::Job &job : jobs) {
            QVERIFY2(job.state == "completed" && job.printer == "Sheet",
                     qPrintable(CupsServer::describe(jobs)));
            QCOMPARE(job.name, QString());
        }
    }

    // The page holds the window's picture alone, at its size on a 96-dpi screen, from the
    // printable area's top-left corner in the page's own orientation; its texts stay text.
    void printedPage_data() {
        QTest::addColumn<int>("paper");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QMarginsF>("margins");
        const int portrait = QPageLayout::Portrait, landscape = QPageLayout::Landscape;
        const int a4 = QPageSize::A4, letter = QPageSize::Letter;
        QTest::newRow("A4 portrait") << a4 << portrait << GenericMargins;
        QTest::newRow("A4 landscape") << a4 << landscape << GenericMargins;
        QTest::newRow("Letter portrait") << letter << portrait << GenericMargins;
        QTest::newRow("Letter landscape") << letter << landscape << GenericMargins;
        QTest::newRow("A4 portrait, four margins") << a4 << portrait << FourMargins;
        QTest::newRow("A4 landscape, four margins") << a4 << landscape << FourMargins;
    }
    void printedPage() {
        QFETCH(int, paper);
        QFETCH(int, orientation);
        QFETCH(QMarginsF, margins);
        // The same queue either way, so that it stays the printer later tests start from.
        const QString pdf = margins == GenericMargins ? queue("Sheet", true)
                                                      : server->addPdfPrinter("Sheet", margins);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        const QPointF origin = printableOrigin(margins, orientation == QPageLayout::Landscape);
        fillSheet();
        Listek->ShowWeekend(false);
        // Grey instead of white, so the picture's extent shows as ink.
        Listek->SetColor(RGB(192, 192, 192));
        const QPageSize size{QPageSize::PageSizeId(paper)};
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        // The paper and its orientation, in the dialog's properties.
        user.on(Dialog).click("properties");
        user.on(Window{}).act([&] {
            QWidget *properties = ScriptedUser::topWindow();
            auto *papers = properties->findChild<QComboBox *>("pageSizeCombo");
            QVERIFY(papers);
            int at = -1;
            for (int i = 0; i < papers->count(); ++i)
                if (at < 0 && papers->itemData(i).value<QPageSize>().id() == size.id())
                    at = i; // the first: the others are the borderless kinds
            QVERIFY2(at >= 0, qPrintable(size.name()));
            papers->setCurrentIndex(at);
            auto *turn = properties->findChild<QAbstractButton *>(
                orientation == QPageLayout::Landscape ? "landscape" : "portrait");
            QVERIFY(turn);
            turn->click();
        });
        user.on(Window{}).press("OK");
        user.on(Dialog).press("Print");
        user.on(Sheet).click("Button2");
        QFile::remove(pdf);
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(jobsDone());

        QString why;
        QCOMPARE(pdfPages(pdf, &why), 1);
        const QSizeF upright = size.size(QPageSize::Point);
        // The queue hands a turned page on upright, its content turned a quarter the other
        // way: the turned page's left edge is the upright bottom.
        const QSizeF sheet = pdfPageSize(pdf, 1, &why);
        QCOMPARE(sheet, upright);
        QCOMPARE(pdfImageCount(pdf, &why), 0);

        const int dpi = 144;
        const QImage image = renderPage(pdf, 1, dpi, &why);
        QVERIFY2(!image.isNull(), qPrintable(why));
        QRectF ink = inkBoxPoints(image, dpi);
        if (orientation == QPageLayout::Landscape)
            ink = QRectF(sheet.height() - ink.bottom(), ink.left(), ink.height(), ink.width());
        const QRectF expected(origin, PictureSize);
        QVERIFY2(near(ink, expected, 1.0),
                 qPrintable("picture at " + show(ink) + ", expected " + show(expected)));

        QStringList texts;
        QRectF title;
        for (const PdfWord &word : pdfWords(pdf, &why)) {
            texts << word.text;
            if (word.text == "Jídelní")
                title = orientation == QPageLayout::Landscape
                            ? QRectF(sheet.height() - word.box.bottom(), word.box.left(),
                                     word.box.height(), word.box.width())
                            : word.box;
        }
        QVERIFY2(why.isEmpty(), qPrintable(why));
        for (const char *shown :
             {"Jídelní", "lístek", "od", "do", "března", "Pondělí", "Pátek", "Svíčková", "Čočka",
              "Koláče", "&", "buchty", "A&&B", "7.&8."})
            QVERIFY2(texts.contains(QString::fromUtf8(shown)), qPrintable(texts.join(' ')));
        for (const char *absent : {"Tisk", "Zrušit", "Sobota", "Neděle", "Kuře", "Žemlovka"})
            QVERIFY2(!texts.contains(QString::fromUtf8(absent)), qPrintable(texts.join(' ')));
        // The title's left edge: its place in the window, in points, from the printable area.
        QVERIFY2(qAbs(title.left() - (origin.x() + 232 * 0.75)) < 0.5,
                 qPrintable(show(title)));
    }

    // The dialog's choices stay with the application's printer: the next dialog starts with the
    // printer and copy count chosen last, and the driver makes the copies.
    void choicesCarryOver() {
        QVERIFY2(!queue("Sheet", true).isEmpty(), qPrintable(server->error()));
        const QString other = queue("Other", false);
        QVERIFY2(!other.isEmpty(), qPrintable(server->error()));
        QVERIFY(jobsDone());
        QFile::remove(other);
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] {
            QWidget *dialog = ScriptedUser::topWindow();
            auto *printers = dialog->findChild<QComboBox *>("printers");
            auto *copies = dialog->findChild<QSpinBox *>("copies");
            QVERIFY(printers && copies);
            QCOMPARE(printers->currentText(), QStringLiteral("Sheet"));
            printers->setCurrentIndex(printers->findText("Other"));
            copies->setValue(2);
            wholeDocumentOnly();
        });
        user.on(Dialog).press("Print");
        user.on(Sheet).act([&] {
            QVERIFY(jobsDone());
            QCOMPARE(pdfPages(other), 2);
            QCOMPARE(AnsiToUtf8(Printer()->PrinterName()), std::string("Other"));
            QCOMPARE(Printer()->Copies(), 2);
        });
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] {
            QWidget *dialog = ScriptedUser::topWindow();
            QCOMPARE(dialog->findChild<QComboBox *>("printers")->currentText(),
                     QStringLiteral("Other"));
            QCOMPARE(dialog->findChild<QSpinBox *>("copies")->value(), 2);
        });
        user.on(Dialog).press("Cancel");
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // A cancelled dialog changes nothing: another printer and copy count picked in it are
    // forgotten, whether the printer is the default one or one a confirmed dialog chose.
    void cancelledDialogKeepsThePrinter() {
        QVERIFY2(!queue("Sheet", true).isEmpty(), qPrintable(server->error()));
        QVERIFY2(!queue("Other", false).isEmpty(), qPrintable(server->error()));
        QVERIFY(jobsDone());
        // The printer of this test's application: the server's default one.
        const QString start = QString::fromStdString(AnsiToUtf8(Printer()->PrinterName()));
        const QString elsewhere = start == "Sheet" ? "Other" : "Sheet";
        const int copies = Printer()->Copies();
        // The printable area before a dialog, which a cancelled one must not change.
        QSize page;
        auto remember = [&] { page = QSize(Printer()->PageWidth(), Printer()->PageHeight()); };
        auto printerIs = [&](const QString &name, int count) {
            QCOMPARE(QString::fromStdString(AnsiToUtf8(Printer()->PrinterName())), name);
            QCOMPARE(Printer()->Copies(), count);
        };
        auto unchanged = [&](const QString &name, int count) {
            printerIs(name, count);
            QCOMPARE(QSize(Printer()->PageWidth(), Printer()->PageHeight()), page);
        };
        ScriptedUser user;
        user.on(Sheet).act(remember).click("Button1");
        user.on(Dialog).act([&] { choose(elsewhere, copies + 2); }).press("Cancel");
        user.on(Sheet).act([&] { unchanged(start, copies); }).click("Button1");
        user.on(Dialog).act([&] {
            dialogStartsWith(start, copies);
            choose(elsewhere, 2);
        });
        user.on(Dialog).press("Print");
        user.on(Sheet).act([&] {
            QVERIFY(jobsDone());
            printerIs(elsewhere, 2);
            remember();
        });
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([&] { choose(start, 4); }).press("Cancel");
        user.on(Sheet).act([&] { unchanged(elsewhere, 2); }).click("Button1");
        user.on(Dialog).act([&] { dialogStartsWith(elsewhere, 2); }).press("Cancel");
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // In a Czech session Qt's dialog speaks Czech; the program's own texts stay as they are.
    void czechDialog() {
        if (QLocale().language() != QLocale::Czech)
            QSKIP("runs in a Czech session (test_listek_print_cs)");
        QVERIFY2(!queue("Sheet", true).isEmpty(), qPrintable(server->error()));
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] {
            QCOMPARE(ScriptedUser::topWindow()->windowTitle(), QStringLiteral("Tisk"));
            QStringList texts;
            for (auto *b : ScriptedUser::topWindow()->findChildren<QAbstractButton *>())
                if (b->isVisible())
                    texts << b->text().remove('&');
            QVERIFY2(texts.contains("Tisk") && texts.contains("Zrušit"),
                     qPrintable(texts.join('|')));
        });
        user.on(Dialog).press("Zrušit");
        user.on(Sheet).act([] {
            QCOMPARE(Listek->Button1->Caption(), "Tisk"_cp);
            QCOMPARE(Listek->Button2->Caption(), "Zrušit"_cp);
            QCOMPARE(Listek->Label1->Caption(), "Jídelní  lístek"_cp);
        });
        user.on(Sheet).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // The quit request while the print dialog is open ends the dialog's loop and the
    // sheet's: nothing is printed.
    void terminateEndsThePrintDialog() {
        QVERIFY2(!queue("Sheet", true).isEmpty(), qPrintable(server->error()));
        QVERIFY(jobsDone());
        const int jobsBefore = server->allJobs().size();
        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([] { Application->Terminate(); });
        // A dialog that outlives the request for a few rounds of the loop never ends by it.
        for (int round = 0; round < 3; ++round)
            user.act([] {});
        user.press("Cancel");
        const int result = Listek->ShowModal();
        QVERIFY2(!user.finished(), "the dialog outlived the quit request");
        QCOMPARE(result, int(mrCancel));
        QVERIFY(!Listek->Visible());
        QCOMPARE(server->allJobs().size(), jobsBefore);
    }
};

POKRMAK_TEST_MAIN(TestListekPrint)
#include "test_listek_print.moc"
