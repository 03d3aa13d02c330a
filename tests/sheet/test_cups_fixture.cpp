// SPDX-License-Identifier: GPL-3.0-or-later
// The private print server and the PDF readers that the printing tests stand on: what Qt
// prints onto one of its queues must come back as pages, text and ink in the right places.

#include "cups_server.h"
#include "pdf_reader.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QtTest>

#include <memory>

namespace {

const QString title = QStringLiteral("Jídelní lístek");

// Printed at 600 dpi inside half-inch margins: 600 printer pixels are 72 points.
const int printerDpi = 600;
const double margin = 36;
const QRect cardPixels(600, 300, 1200, 600);
const QRectF cardPoints(margin + 72, margin + 36, 144, 72);

// One page: a black card with the title in white on it.
bool printCard(const QString &printerName, int copies, QString *why) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName);
    if (printer.printerName() != printerName) {
        *why = QStringLiteral("Qt does not know printer %1").arg(printerName);
        return false;
    }
    printer.setResolution(printerDpi);
    printer.setCopyCount(copies);
    if (!printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(margin, margin, margin, margin),
                                           QPageLayout::Point))) {
        *why = QStringLiteral("the page layout was refused");
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        *why = QStringLiteral("QPainter::begin failed on %1").arg(printerName);
        return false;
    }
    painter.fillRect(cardPixels, Qt::black);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 16));
    painter.drawText(cardPixels, Qt::AlignCenter, title);
    if (!painter.end()) {
        *why = QStringLiteral("QPainter::end failed on %1").arg(printerName);
        return false;
    }
    return true;
}

bool near(const QRectF &a, const QRectF &b, double tolerance) {
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance &&
           qAbs(a.right() - b.right()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

QString show(const QRectF &r) {
    return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestCupsFixture : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsServer> server;

    // Prints the card and waits for the server; returns the job that it made.
    CupsServer::Job printAndWait(const QString &printerName, int copies) {
        QString why;
        [&] { QVERIFY2(printCard(printerName, copies, &why), qPrintable(why)); }();
        if (QTest::currentTestFailed())
            return {};
        [&] { QVERIFY2(server->waitForJobsDone(), qPrintable(server->error())); }();
        if (QTest::currentTestFailed())
            return {};
        const QList<CupsServer::Job> done = server->completedJobs();
        if (done.isEmpty() || done.last().printer != printerName) {
            [&] {
                QFAIL(qPrintable("no finished job on " + printerName + ":\n" +
                                 CupsServer::describe(done)));
            }();
            return {};
        }
        return done.last();
    }

  private slots:
    void initTestCase() {
        // Before anything asks Qt for a printer.
        server = std::make_unique<CupsServer>();
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
        QVERIFY(qEnvironmentVariable("CUPS_SERVER") == server->socketPath());
    }

    void cleanupTestCase() { server.reset(); }

    void qtSeesOnlyThePrivateQueues() {
        QVERIFY2(!server->addPdfPrinter("Listing").isEmpty(), qPrintable(server->error()));
        QVERIFY2(!server->addPdfPrinter("Favourite", true).isEmpty(), qPrintable(server->error()));
        QCOMPARE(QPrinterInfo::availablePrinterNames(), QStringList({"Favourite", "Listing"}));
        QCOMPARE(QPrinterInfo::defaultPrinterName(), QStringLiteral("Favourite"));

        QVERIFY2(server->removePrinter("Favourite"), qPrintable(server->error()));
        QCOMPARE(QPrinterInfo::availablePrinterNames(), QStringList({"Listing"}));
        QVERIFY(QPrinterInfo::defaultPrinter().isNull());
        QVERIFY2(server->removePrinter("Listing"), qPrintable(server->error()));
    }

    void onePageComesBackAsTextAndInk() {
        const QString pdf = server->addPdfPrinter("Sheet");
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        const CupsServer::Job job = printAndWait("Sheet", 1);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(job.state == "completed", qPrintable(CupsServer::describe({job})));

        QString why;
        QCOMPARE(pdfPages(pdf, &why), 1);
        const QSizeF a4 = pdfPageSize(pdf, 1, &why);
        QVERIFY2(
            qAbs(a4.width() - 595.3) < 1 && qAbs(a4.height() - 841.9) < 1,
            qPrintable(
                QStringLiteral("page %1 x %2 pt %3").arg(a4.width()).arg(a4.height()).arg(why)));
        QCOMPARE(pdfImageCount(pdf, &why), 0);

        // The title stays text, and it sits on the card.
        const QList<PdfWord> words = pdfWords(pdf, &why);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QStringList texts;
        for (const PdfWord &word : words) {
            texts << word.text;
            QCOMPARE(word.page, 1);
            QVERIFY2(cardPoints.contains(word.box),
                     qPrintable(word.text + " at " + show(word.box)));
        }
        QCOMPARE(texts, QStringList({"Jídelní", "lístek"}));

        const int dpi = 144;
        const QImage page = renderPage(pdf, 1, dpi, &why);
        QVERIFY2(!page.isNull(), qPrintable(why));
        const QRectF ink = inkBoxPoints(page, dpi);
        QVERIFY2(near(ink, cardPoints, 1.0),
                 qPrintable("ink at " + show(ink) + ", card expected at " + show(cardPoints)));
    }

    void copiesComeOutAsPages() {
        const QString pdf = server->addPdfPrinter("Copies");
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        printAndWait("Copies", 2);
        if (QTest::currentTestFailed())
            return;
        QString why;
        QCOMPARE(pdfPages(pdf, &why), 2);
        const int dpi = 72;
        for (int n = 1; n <= 2; ++n) {
            const QImage page = renderPage(pdf, n, dpi, &why);
            QVERIFY2(!page.isNull(), qPrintable(why));
            QVERIFY2(near(inkBoxPoints(page, dpi), cardPoints, 1.5),
                     qPrintable(QStringLiteral("page %1: ink at ").arg(n) +
                                show(inkBoxPoints(page, dpi))));
        }
    }

    // A queue made unusable either refuses the job or holds it; nothing reaches the file.
    void closedQueues_data() {
        QTest::addColumn<bool>("rejecting");
        QTest::newRow("rejecting jobs") << true;
        QTest::newRow("disabled") << false;
    }
    void closedQueues() {
        QFETCH(bool, rejecting);
        const QString name = rejecting ? "Rejecting" : "Disabled";
        const QString pdf = server->addPdfPrinter(name);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        QVERIFY2(rejecting ? server->rejectJobs(name) : server->disablePrinter(name),
                 qPrintable(server->error()));

        QString why;
        printCard(name, 1, &why);
        QList<CupsServer::Job> jobs;
        for (const CupsServer::Job &job : server->allJobs())
            if (job.printer == name)
                jobs << job;
        if (rejecting) {
            QVERIFY2(jobs.isEmpty(), qPrintable(CupsServer::describe(jobs)));
        } else {
            QVERIFY2(jobs.size() == 1 && jobs[0].state == "pending",
                     qPrintable(CupsServer::describe(jobs)));
        }
        QVERIFY(!QFile::exists(pdf));
        // Removing the queue cancels what it holds, so later waits are not held up.
        QVERIFY2(server->removePrinter(name), qPrintable(server->error()));
        QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
    }
};

QTEST_MAIN(TestCupsFixture)
#include "test_cups_fixture.moc"
