// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A print server of the test's own: a private cupsd with PDF printers whose output lands in
// files the test can read back.
//
// The process talks to it through CUPS_SERVER. libcups reads that variable once per thread,
// the first time anything asks for the server (QPrinter, QPrinterInfo, QPrintDialog), and
// keeps the answer for good. So:
//   * create the first CupsServer, or call CupsServer::pinEnvironment(), before the process
//     first touches a printer; initTestCase() is early enough, QApplication does not touch
//     CUPS;
//   * the socket path is fixed for the life of the process, so a test may stop one server and
//     start another and Qt finds the new one at the same place;
//   * at most one server runs in a process at a time.
//
// Every operation that can fail returns false (or an empty value) and leaves an explanation in
// error(), meant for QVERIFY2: the command that failed, its output, and the tail of cupsd's
// error_log.

#include <QList>
#include <QMarginsF>
#include <QString>
#include <QStringList>

#include <memory>

class QProcess;

class CupsServer {
  public:
    struct Job {
        int id = 0;
        QString printer; // queue name
        QString name;    // the job's document name
        QString state;   // as IPP names it: pending, pending-held, processing,
                         // processing-stopped, canceled, aborted, completed
        QString reasons; // job-state-reasons, comma separated
        int pages = -1;  // job-impressions-completed; -1 when the server gave none
    };

    // Starts cupsd and waits until it answers. Check isRunning() and error().
    CupsServer();
    // Stops cupsd with SIGTERM and waits for it; removes its folder unless
    // POKRMAK_KEEP_CUPS is set in the environment (then the folder's path goes to stderr).
    ~CupsServer();
    CupsServer(const CupsServer &) = delete;
    CupsServer &operator=(const CupsServer &) = delete;

    // Sets CUPS_SERVER to this process's socket path and unsets PRINTER and LPDEST, which
    // would override the server's default printer. Idempotent; returns the socket path.
    static QString pinEnvironment();

    bool isRunning() const;
    QString error() const { return m_error; }
    QString socketPath() const;
    QString folder() const { return m_dir; }
    // cupsd's process id (0 when it does not run), for tests that stop it for a while.
    qint64 pid() const;

    // A queue that turns every job into a PDF at the returned path; each job overwrites the
    // file. Returns an empty string on failure.
    QString addPdfPrinter(const QString &name, bool makeDefault = false);
    // The same with a printable area of its own on every paper but the borderless ones:
    // these margins in points at the upright paper's left, top, right and bottom.
    QString addPdfPrinter(const QString &name, const QMarginsF &margins);
    // The output file of a printer made by addPdfPrinter.
    QString outputPath(const QString &name) const;
    bool setDefaultPrinter(const QString &name);
    bool removePrinter(const QString &name);
    // The queue keeps accepting jobs but prints none of them: they stay pending.
    bool disablePrinter(const QString &name);
    // The queue refuses new jobs.
    bool rejectJobs(const QString &name);

    // Waits until no job is pending, held or processing and the output files have stopped
    // changing. False on time-out, with the unfinished jobs in error(); false at once when a
    // job has stopped because a filter failed.
    bool waitForJobsDone(int timeoutMs = 30000);
    // Jobs that have ended (completed, canceled or aborted), oldest first.
    QList<Job> completedJobs();
    // Every job the server knows, oldest first.
    QList<Job> allJobs();

    // One line per job ("7 Sheet completed 2 pages \"name\""), for failure messages.
    static QString describe(const QList<Job> &jobs);

    // The last warnings, errors and failed jobs' histories in cupsd's error_log.
    QString errorLogTail(int lines = 12) const;

  private:
    struct Result {
        bool ok = false;
        QString out;
        QString err;
    };
    Result run(const QString &program, const QStringList &arguments, int timeoutMs = 15000);
    bool admin(const QString &program, const QStringList &arguments);
    bool fail(const QString &what);
    QList<Job> jobs(const QString &which, bool *ok);
    QString addQueue(const QString &name, const QString &ppd, bool makeDefault);
    bool writeConfiguration();
    bool waitUntilAnswering();

    QString m_dir;
    QString m_error;
    QStringList m_outputs;
    bool m_answering = false;
    std::unique_ptr<QProcess> m_cupsd;
};
