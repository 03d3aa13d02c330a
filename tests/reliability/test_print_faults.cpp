// SPDX-License-Identifier: GPL-3.0-or-later
// Printing when the printer goes wrong after the dialog: removed from the print server,
// refusing jobs, or stopped; and when the print server itself falls silent. Each outcome must
// either hand the page to the spooler or reach the failure box, and the sheet must stay usable:
// both buttons back, "Tisk" opens the dialog again, "Zrušit" dismisses it.

#include "cups_server.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "forms/printing.h"
#include "pdf_reader.h"
#include "scripted_user.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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
using Clock = std::chrono::steady_clock;

qint64 msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// The print server stopped by SIGSTOP until resumeAfter has passed or the scope ends: it
// still takes connections, and answers none. Should the program wait on it for good, the
// default lets it go on after a minute, so that the test fails on what the program then
// shows rather than hanging.
class SilentServer {
  public:
    explicit SilentServer(qint64 pid, std::chrono::milliseconds resumeAfter = std::chrono::seconds(60))
        : pid_(pid_t(pid)), stoppedAt_(Clock::now()) {
        if (pid_ > 0 && ::kill(pid_, SIGSTOP) == 0)
            watchdog_ = std::thread([this, resumeAfter] {
                std::unique_lock lock(mutex_);
                wake_.wait_for(lock, resumeAfter, [this] { return over_; });
                ::kill(pid_, SIGCONT);
                resumedAt_ = Clock::now();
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
    Clock::time_point stoppedAt() const { return stoppedAt_; }
    // When it went on; now while it is still stopped.
    Clock::time_point resumedAt() {
        std::lock_guard lock(mutex_);
        return resumedAt_ == Clock::time_point() ? Clock::now() : resumedAt_;
    }

  private:
    pid_t pid_;
    Clock::time_point stoppedAt_;
    Clock::time_point resumedAt_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool over_ = false;
    std::thread watchdog_;
};

// A timer on the GUI thread, as the windows' painting needs it: while it ticks, the
// program's loops run and the windows repaint.
class GuiTicks {
  public:
    GuiTicks() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { ticks_.push_back(Clock::now()); });
        timer_.start();
    }
    // The longest stretch of [from, to] without a tick, in milliseconds.
    qint64 longestGapMs(Clock::time_point from, Clock::time_point to) const {
        Clock::time_point last = from;
        qint64 longest = 0;
        for (const Clock::time_point tick : ticks_)
            if (tick > from && tick < to) {
                longest = std::max(longest, msBetween(last, tick));
                last = tick;
            }
        return std::max(longest, msBetween(last, to));
    }

  private:
    QTimer timer_;
    std::vector<Clock::time_point> ticks_;
};

// A freeze of the windows while the server is silent: libcups' own wait for the server's
// first reply to a request is 1 s, which nothing can shorten; before the windows were kept
// going, each request froze them 3 s.
constexpr qint64 LongestFreezeMs = 2000;

const Window WaitWindow{QStringLiteral("PrintServerWait"), QStringLiteral("Pokrmák")};
const QString ServerSilent = QStringLiteral("The print server does not answer.");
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

    // A print server that answers late is waited for, whenever it keeps the program
    // waiting: as "Tisk" asks for the printer, as another printer is picked in the dialog,
    // and as the dialog is confirmed. The windows keep painting; the dialog opens and the
    // page prints on the printer chosen, and nothing is taken for a missing printer. Runs
    // first, while no dialog has chosen a printer in this process.
    void slowPrintServer_data() {
        QTest::addColumn<QString>("when");
        QTest::addColumn<int>("seconds");
        QTest::newRow("Tisk, 4 s") << "Tisk" << 4;
        QTest::newRow("Tisk, 8 s") << "Tisk" << 8;
        QTest::newRow("another printer, 4 s") << "another printer" << 4;
        QTest::newRow("Print, 4 s") << "Print" << 4;
    }
    void slowPrintServer() {
        QFETCH(QString, when);
        QFETCH(int, seconds);
        const QString pdf = server->addPdfPrinter("Slow", true);
        const QString other = server->addPdfPrinter("Slower");
        QVERIFY2(!pdf.isEmpty() && !other.isEmpty(), qPrintable(server->error()));
        QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
        QFile::remove(pdf);
        QFile::remove(other);
        const QString printer = when == "another printer" ? "Slower" : "Slow";
        GuiTicks ticks;
        std::unique_ptr<SilentServer> silence;
        auto stop = [&] {
            silence = std::make_unique<SilentServer>(server->pid(), std::chrono::seconds(seconds));
            QVERIFY(silence->stopped());
        };
        bool picked = when != "another printer";
        ScriptedUser user;
        user.on(Sheet).act([&] { if (when == "Tisk") stop(); }).click("Button1");
        user.on(Dialog).act([&] {
            if (picked)
                return;
            stop();
            auto *printers = ScriptedUser::topWindow()->findChild<QComboBox *>("printers");
            QVERIFY(printers);
            printers->setCurrentIndex(printers->findText(printer));
            QCOMPARE(printers->currentText(), printer);
            picked = true;
        });
        // Steps run inside the wait too: the next one only once the dialog has the printer.
        user.on(Dialog).waitFor([&] { return picked; }, "the printer picked");
        user.on(Dialog).act([&] { if (when == "Print") stop(); }).press("Print");
        user.on(Sheet).act([] { QVERIFY(buttonsShown()); }).click("Button2");
        Listek->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QVERIFY(silence);
        const qint64 waited = msBetween(silence->stoppedAt(), silence->resumedAt());
        const qint64 gap = ticks.longestGapMs(silence->stoppedAt(), silence->resumedAt());
        silence.reset();
        qInfo("server silent %lld ms; the longest time without a tick then: %lld ms", waited, gap);
        QVERIFY2(waited >= seconds * 1000 - 100, "the server was not silent as long as meant");
        QVERIFY2(gap < LongestFreezeMs, qPrintable(QStringLiteral("frozen %1 ms").arg(gap)));

        QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
        QCOMPARE(jobsOf(*server, printer).size(), 1);
        QCOMPARE(pdfPages(printer == "Slow" ? pdf : other), 1);
        QVERIFY2(server->removePrinter("Slow") && server->removePrinter("Slower"),
                 qPrintable(server->error()));
    }

    // A print server that never answers is told as such, wherever it falls silent, once the
    // wait has run out; a person may give the wait up before that, which ends the command
    // quietly. The windows paint throughout, the buttons come back, and once the server
    // answers again printing works.
    void silentPrintServer() {
        const QString pdf = server->addPdfPrinter("Silent", true);
        QVERIFY2(!pdf.isEmpty(), qPrintable(server->error()));
        GuiTicks ticks;
        qint64 longestGap = 0;
        std::unique_ptr<SilentServer> silence;
        auto stop = [&] {
            silence = std::make_unique<SilentServer>(server->pid());
            QVERIFY(silence->stopped());
        };
        auto resume = [&] {
            if (!silence)
                return;
            silence->resume();
            longestGap = std::max(longestGap,
                                  ticks.longestGapMs(silence->stoppedAt(), silence->resumedAt()));
            silence.reset();
        };
        // The wait window says what the program waits for and can be given up; once it has
        // shown long enough, the failure comes.
        auto waitShown = [] {
            QWidget *window = ScriptedUser::topWindow();
            QVERIFY(window->findChild<QLabel *>());
            QCOMPARE(window->findChild<QLabel *>()->text(),
                     QStringLiteral("Čekám na odpověď tiskového serveru…"));
            QVERIFY(!buttonsShown() && !Listek->FormEnabled());
        };
        auto aWhile = [&] {
            return silence && msBetween(silence->stoppedAt(), Clock::now()) > 10000;
        };
        auto failed = [] { QVERIFY(buttonsShown()); };

        ScriptedUser user;
        // Before any dialog: the system's default printer cannot be asked for.
        user.on(Sheet).act(stop).click("Button1");
        user.on(WaitWindow).act(waitShown).waitFor(aWhile, "10 s of silence");
        user.on(win::Failure, ServerSilent).act(failed).press("OK");
        // Answering again: a page goes out, and the printer is now chosen.
        user.on(Sheet).act(resume).click("Button1");
        user.on(Dialog).press("Print");
        user.on(Sheet).act([&] {
            QVERIFY(buttonsShown());
            QVERIFY2(server->waitForJobsDone(), qPrintable(server->error()));
            QCOMPARE(jobsOf(*server, "Silent").size(), 1);
        });
        // Silent as the dialog is confirmed: no job.
        user.on(Sheet).click("Button1");
        user.on(Dialog).act(stop).press("Print");
        user.on(WaitWindow).waitFor(aWhile, "10 s of silence");
        user.on(win::Failure, ServerSilent).act(failed).press("OK");
        // Given up by "Zrušit": no message, and the sheet as before.
        user.on(Sheet).act(resume).act(stop).click("Button1");
        user.on(WaitWindow).press("Zrušit");
        user.on(Sheet)
            .act([&] {
                resume();
                QVERIFY(buttonsShown() && Listek->FormEnabled());
            })
            .click("Button2");

        Listek->ShowModal();
        resume();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        qInfo("the longest time without a tick while the server was silent: %lld ms", longestGap);
        QVERIFY2(longestGap < LongestFreezeMs,
                 qPrintable(QStringLiteral("frozen %1 ms").arg(longestGap)));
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
