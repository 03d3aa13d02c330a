// Printing when the printer goes wrong after the dialog: removed from the print server,
// refusing jobs, or stopped. Each outcome must either hand the page to the spooler or
// reach the failure box, and the sheet must stay usable: both buttons back, "Tisk" opens
// the dialog again, "Zrušit" dismisses it.

#include "cups_server.h"
#include "forms/forms.h"
#include "forms/printing.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QComboBox>
#include <QFile>
#include <QTest>

#include <memory>

namespace {
const QString Sheet = QStringLiteral("Jídelní  Lístek");
const QString Dialog = QStringLiteral("Print");

bool buttonsShown() {
    return Listek->Button1->Visible() && Listek->Button2->Visible();
}

QList<CupsServer::Job> jobsOf(CupsServer &server, const QString &printer) {
    QList<CupsServer::Job> jobs;
    for (const CupsServer::Job &job : server.allJobs())
        if (job.printer == printer)
            jobs << job;
    return jobs;
}
} // namespace

class TestPrintFaults : public QObject {
    Q_OBJECT
    std::unique_ptr<CupsServer> server;

  private slots:
    void initTestCase() {
        // Before anything asks Qt for a printer, so that the machine's own never show.
        server = std::make_unique<CupsServer>();
        QVERIFY2(server->isRunning(), qPrintable(server->error()));
    }
    void cleanupTestCase() { server.reset(); }

    void init() {
        TPlatform::ResetApplication();
        Application->SetTitle("Pokrmák"_cp);
        Pruvodce = nullptr;
        Application->CreateForm(Listek);
        Listek->SetDish(0, "Sv\xed"
                           "&\xe8kov\xe1");
    }

    // The printer changes between the confirmed dialog and the job. A page the server
    // keeps (a stopped queue holds it) is no failure; a job the server refuses is one the
    // user must be told about.
    void printerChangesAfterTheDialog_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("fails");
        QTest::newRow("removed") << "removed" << true;
        QTest::newRow("rejecting jobs") << "rejecting" << true;
        QTest::newRow("stopped") << "stopped" << false;
    }
    void printerChangesAfterTheDialog() {
        QFETCH(QString, change);
        QFETCH(bool, fails);
        const QString queue = QStringLiteral("Fault-%1").arg(change);
        const QString pdf = server->addPdfPrinter(queue, true);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));

        ScriptedUser user;
        user.on(Sheet).click("Button1");
        user.on(Dialog).act([&] {
            // The queue is picked as the user picks it: an earlier case's choice stays.
            auto *printers = ScriptedUser::topWindow()->findChild<QComboBox *>("printers");
            QVERIFY(printers && printers->findText(queue) >= 0);
            printers->setCurrentIndex(printers->findText(queue));
            const bool done = change == "removed"     ? server->removePrinter(queue)
                              : change == "rejecting" ? server->rejectJobs(queue)
                                                      : server->disablePrinter(queue);
            QVERIFY2(done, qPrintable(server->error()));
        });
        user.press("Print");
        if (fails)
            user.on("Pokrmák", "Printer selected is not valid.")
                .act([] { QVERIFY(buttonsShown()); })
                .press("OK");
        // Usable afterwards: the dialog opens again, and the sheet can be dismissed.
        user.on(Sheet).act([] { QVERIFY(buttonsShown()); }).click("Button1");
        user.on(Dialog).press("Cancel");
        user.on(Sheet)
            .act([] { QVERIFY(buttonsShown() && Listek->FormEnabled()); })
            .click("Button2");

        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));

        const QList<CupsServer::Job> jobs = jobsOf(*server, queue);
        if (fails) {
            // Nothing was printed, and nothing is waiting to print.
            QVERIFY2(jobs.isEmpty(), qPrintable(CupsServer::describe(jobs)));
            QVERIFY(!QFile::exists(pdf));
        } else {
            // The page waits in the stopped queue: handed over, not lost.
            QVERIFY2(jobs.size() == 1 && jobs[0].state == "pending",
                     qPrintable(CupsServer::describe(jobs)));
        }
        if (change != "removed")
            QVERIFY2(server->removePrinter(queue), qPrintable(server->error()));
        QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
    }
};

int main(int argc, char **argv) {
    TPlatform platform(argc, argv);
    TestPrintFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_print_faults.moc"
