// SPDX-License-Identifier: GPL-3.0-or-later
// Printing when the printer goes wrong after the dialog: removed from the print server,
// refusing jobs, or stopped; and when the print server itself falls silent. Each outcome must
// either hand the page to the spooler or reach the failure box, and the sheet must stay usable:
// both buttons back, "Tisk" opens the dialog again, "Zrušit" dismisses it.

#include "cups_server.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "forms/printing.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTest>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {
using win::Sheet;
const Window &Dialog = win::PrintDialog;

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
// The private cupsd: the child process of ours of that name.
pid_t cupsdPid() {
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(cupsd)") && rest.size() > 1 && rest[1].toInt() == ::getpid())
            return pid;
    }
    return -1;
}

// The print server stopped by SIGSTOP for the length of a scope: it still takes
// connections, and answers none. Should the program wait on it for good, a watchdog lets it
// go on after a minute, so that the test fails on what the program then shows rather than
// hanging.
class SilentServer {
  public:
    explicit SilentServer(pid_t pid) : pid_(pid) {
        if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0)
            watchdog_ = std::thread([this] {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, std::chrono::seconds(60), [this] { return over_; });
                ::kill(pid_, SIGCONT);
            });
    }
    ~SilentServer() { resume(); }
    bool stopped() const { return watchdog_.joinable(); }
    void resume() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        wake_.notify_all();
        if (watchdog_.joinable())
            watchdog_.join();
    }

  private:
    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread watchdog_;
};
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
        freshSheet();
        Listek->SetDish(0, "Sv\xed"
                           "&\xe8kov\xe1");
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    // A print server that stops answering (its cupsd stopped) never freezes the window: the
    // wait on it is bounded, then "Tisk" fails as with no printer, or, once a printer has
    // been chosen, with "Printer selected is not valid."; the buttons come back, and once
    // the server answers again printing works. Runs first, while no dialog has chosen a
    // printer in this process.
    void silentPrintServer() {
        const QString pdf = server->addPdfPrinter("Silent", true);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        const pid_t cupsd = cupsdPid();
        QVERIFY(cupsd > 0);
        std::unique_ptr<SilentServer> silence;
        auto stop = [&] {
            silence = std::make_unique<SilentServer>(cupsd);
            QVERIFY(silence->stopped());
        };
        auto resume = [&] { silence.reset(); };

        ScriptedUser user;
        // Before any dialog: the system's default printer cannot be asked for.
        user.on(Sheet).act(stop).click("Button1");
        user.on(win::Failure, "There is no default printer currently selected.")
            .act([] { QVERIFY(buttonsShown()); })
            .press("OK");
        // Answering again: a page goes out, and the printer is now chosen.
        user.on(Sheet).act(resume).click("Button1");
        user.on(Dialog).press("Print");
        user.on(Sheet).act([&] {
            QVERIFY(buttonsShown());
            QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
            QCOMPARE(jobsOf(*server, "Silent").size(), 1);
        });
        // Silent again: the chosen printer is not valid.
        user.act(stop).click("Button1");
        user.on(win::Failure, "Printer selected is not valid.")
            .act([] { QVERIFY(buttonsShown()); })
            .press("OK");
        // Falling silent while the dialog is open: the job cannot start.
        user.on(Sheet).act(resume).click("Button1");
        user.on(Dialog).act(stop).press("Print");
        user.on(win::Failure, "Printer selected is not valid.")
            .act([] { QVERIFY(buttonsShown()); })
            .press("OK");
        user.on(Sheet)
            .act([&] {
                resume();
                QVERIFY(buttonsShown() && Listek->FormEnabled());
            })
            .click("Button2");

        Listek->ShowModal();
        silence.reset();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
        QCOMPARE(jobsOf(*server, "Silent").size(), 1);
        QVERIFY2(server->removePrinter("Silent"), qPrintable(server->error()));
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
            user.on(win::Failure, "Printer selected is not valid.")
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

POKRMAK_TEST_MAIN(TestPrintFaults)

#include "test_print_faults.moc"
