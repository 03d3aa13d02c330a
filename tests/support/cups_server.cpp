// SPDX-License-Identifier: GPL-3.0-or-later
#include "cups_server.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const pdfPpd = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd";

bool keepFolders() {
    return qEnvironmentVariableIsSet("POKRMAK_KEEP_CUPS");
}

// Filters run as user lp when cupsd runs as root, so lp must be able to walk down to the
// spool and output files: every folder on the way needs o+x.
bool reachableByOthers(const QString &path) {
    QDir dir(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    for (;;) {
        struct stat st;
        if (::stat(QFile::encodeName(dir.path()).constData(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
        if (dir.isRoot())
            return true;
        dir.setPath(QFileInfo(dir.path()).path());
    }
}

bool makeOpenFolder(const QString &path) {
    if (!QDir().mkpath(path))
        return false;
    return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
}

// One folder per process, holding the socket and one subfolder per server. It outlives the
// servers so that the socket path, which libcups caches, stays the same.
QTemporaryDir *processFolder(QString *error) {
    static std::unique_ptr<QTemporaryDir> folder;
    static QString failure;
    if (!folder && failure.isEmpty()) {
        QString base = QDir::tempPath();
        if (!reachableByOthers(base))
            base = QStringLiteral("/tmp");
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/pokrmak-cups-XXXXXX"));
        if (!dir->isValid())
            failure =
                QStringLiteral("cannot create a folder in %1: %2").arg(base, dir->errorString());
        else if (::chmod(QFile::encodeName(dir->path()).constData(), 0755) != 0)
            failure = QStringLiteral("cannot chmod 0755 %1").arg(dir->path());
        else if (!reachableByOthers(dir->path()))
            failure = QStringLiteral("%1 is not reachable by user lp (a parent lacks o+x)")
                          .arg(dir->path());
        else {
            dir->setAutoRemove(!keepFolders());
            folder = std::move(dir);
        }
    }
    if (error)
        *error = failure;
    return folder.get();
}

QString findTool(const QString &name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(
            name,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"), QStringLiteral("/sbin")});
    return found.isEmpty() ? name : found;
}

bool writeFile(const QString &path, const QString &text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0 && file.flush();
}

// One row of ipptool's CSV output.
QStringList splitCsv(const QString &line) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    fields << field;
    return fields;
}

struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    bool operator==(const FileStamp &) const = default;
};

QList<FileStamp> stamps(const QStringList &paths) {
    QList<FileStamp> result;
    for (const QString &path : paths) {
        QFileInfo info(path);
        if (info.exists())
            result.append(FileStamp{true, info.size(), info.lastModified()});
        else
            result.append(FileStamp{});
    }
    return result;
}

int serverCount = 0;
bool serverRunning = false;

} // namespace

QString CupsServer::pinEnvironment() {
    QString error;
    QTemporaryDir *folder = processFolder(&error);
    if (!folder)
        return {};
    const QString socket = folder->path() + QStringLiteral("/cups.sock");
    if (qEnvironmentVariable("CUPS_SERVER") != socket)
        qputenv("CUPS_SERVER", QFile::encodeName(socket));
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    return socket;
}

qint64 CupsServer::pid() const {
    return m_cupsd ? m_cupsd->processId() : 0;
}

QString CupsServer::socketPath() const {
    QTemporaryDir *folder = processFolder(nullptr);
    return folder ? folder->path() + QStringLiteral("/cups.sock") : QString();
}

CupsServer::CupsServer() {
    QString why;
    QTemporaryDir *folder = processFolder(&why);
    if (!folder) {
        m_error = QStringLiteral("no folder for the print server: ") + why;
        return;
    }
    if (serverRunning) {
        m_error = QStringLiteral("another CupsServer of this process is still running");
        return;
    }
    pinEnvironment();
    if (socketPath().toLocal8Bit().size() >= 100) {
        m_error = QStringLiteral("socket path too long for a unix socket: ") + socketPath();
        return;
    }
    m_dir = folder->path() + QStringLiteral("/server-%1").arg(++serverCount);
    for (const char *sub : {"", "/spool", "/spool/tmp", "/cache", "/state", "/logs", "/ppd"}) {
        if (!makeOpenFolder(m_dir + QLatin1String(sub))) {
            m_error = QStringLiteral("cannot create %1").arg(m_dir + QLatin1String(sub));
            return;
        }
    }
    if (!writeConfiguration()) {
        m_error = QStringLiteral("cannot write the configuration into ") + m_dir;
        return;
    }

    m_cupsd = std::make_unique<QProcess>();
    m_cupsd->setProgram(findTool(QStringLiteral("cupsd")));
    m_cupsd->setArguments({QStringLiteral("-f"), QStringLiteral("-c"), m_dir + "/cupsd.conf",
                           QStringLiteral("-s"), m_dir + "/cups-files.conf"});
    m_cupsd->setWorkingDirectory(m_dir);
    // A test that crashes must not leave its server behind.
    m_cupsd->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_cupsd->start();
    if (!m_cupsd->waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start %1: %2 (Debian package cups-daemon)")
                      .arg(m_cupsd->program(), m_cupsd->errorString());
        m_cupsd.reset();
        return;
    }
    serverRunning = true;
    m_answering = waitUntilAnswering();
}

CupsServer::~CupsServer() {
    if (m_cupsd) {
        if (m_cupsd->state() != QProcess::NotRunning) {
            m_cupsd->terminate();
            if (!m_cupsd->waitForFinished(20000)) {
                std::fprintf(stderr, "cupsd did not stop on SIGTERM within 20 s; killing it\n");
                m_cupsd->kill();
                m_cupsd->waitForFinished(5000);
            }
        }
        serverRunning = false;
    }
    if (m_dir.isEmpty())
        return;
    if (keepFolders())
        std::fprintf(stderr, "print server folder kept: %s\n", qPrintable(m_dir));
    else
        QDir(m_dir).removeRecursively();
}

bool CupsServer::isRunning() const {
    return m_answering && m_cupsd && m_cupsd->state() == QProcess::Running;
}

bool CupsServer::writeConfiguration() {
    const QString files = QStringLiteral("ServerRoot %1\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/spool/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "AccessLog %1/logs/access_log\n"
                                         "ErrorLog %1/logs/error_log\n"
                                         "PageLog %1/logs/page_log\n"
                                         "Printcap %1/printcap\n"
                                         "FileDevice Yes\n"
                                         "SystemGroup root\n")
                              .arg(m_dir);
    // Anyone on the socket may do anything: it lives in a folder of the test's own.
    const QString server = QStringLiteral("LogLevel info\n"
                                          "MaxLogSize 0\n"
                                          "Listen %1\n"
                                          "Browsing Off\n"
                                          "BrowseLocalProtocols none\n"
                                          "WebInterface No\n"
                                          "DefaultAuthType None\n"
                                          "DefaultEncryption Never\n"
                                          "ErrorPolicy abort-job\n"
                                          "PreserveJobHistory Yes\n"
                                          "PreserveJobFiles No\n"
                                          "<Policy default>\n"
                                          "  JobPrivateAccess all\n"
                                          "  JobPrivateValues none\n"
                                          "  SubscriptionPrivateAccess all\n"
                                          "  SubscriptionPrivateValues none\n"
                                          "  <Limit All>\n"
                                          "    Order deny,allow\n"
                                          "  </Limit>\n"
                                          "</Policy>\n")
                               .arg(socketPath());
    const QString getJobs = QStringLiteral(
        "{\n"
        "  OPERATION Get-Jobs\n"
        "  GROUP operation-attributes-tag\n"
        "  ATTR charset attributes-charset utf-8\n"
        "  ATTR naturalLanguage attributes-natural-language en\n"
        "  ATTR uri printer-uri $uri\n"
        "  ATTR keyword which-jobs $which\n"
        "  ATTR keyword requested-attributes "
        "job-id,job-state,job-state-reasons,job-printer-uri,job-name,job-impressions-completed\n"
        "  DISPLAY job-id\n"
        "  DISPLAY job-state\n"
        "  DISPLAY job-printer-uri\n"
        "  DISPLAY job-name\n"
        "  DISPLAY job-impressions-completed\n"
        "  DISPLAY job-state-reasons\n"
        "}\n");
    return writeFile(m_dir + "/cups-files.conf", files) &&
           writeFile(m_dir + "/cupsd.conf", server) && writeFile(m_dir + "/get-jobs.test", getJobs);
}

bool CupsServer::waitUntilAnswering() {
    const QString lpstat = findTool(QStringLiteral("lpstat"));
    QDeadlineTimer deadline(15000);
    Result last;
    while (!deadline.hasExpired()) {
        last = run(lpstat, {QStringLiteral("-h"), socketPath(), QStringLiteral("-r")}, 5000);
        if (last.ok && last.out.contains(QLatin1String("scheduler is running")))
            return true;
        if (m_cupsd->waitForFinished(20)) {
            return fail(QStringLiteral("cupsd ended at start-up with exit code %1; its "
                                       "stderr:\n%2")
                            .arg(m_cupsd->exitCode())
                            .arg(QString::fromLocal8Bit(m_cupsd->readAllStandardError())));
        }
    }
    return fail(QStringLiteral("cupsd did not answer lpstat -r within 15 s; last answer: %1 %2")
                    .arg(last.out, last.err));
}

CupsServer::Result CupsServer::run(const QString &program, const QStringList &arguments,
                                   int timeoutMs) {
    Result result;
    QProcess process;
    process.start(program, arguments);
    const QString command = program + u' ' + arguments.join(u' ');
    if (!process.waitForStarted(10000)) {
        result.err = QStringLiteral("cannot run %1: %2").arg(command, process.errorString());
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = QStringLiteral("%1 did not end within %2 ms").arg(command).arg(timeoutMs);
        return result;
    }
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!result.ok)
        result.err = QStringLiteral("%1 ended with exit code %2: %3")
                         .arg(command)
                         .arg(process.exitCode())
                         .arg(result.err.isEmpty() ? result.out.trimmed() : result.err);
    return result;
}

bool CupsServer::fail(const QString &what) {
    m_error = what;
    const QString tail = errorLogTail();
    if (!tail.isEmpty())
        m_error += QStringLiteral("\n--- end of cupsd's error_log ---\n") + tail;
    return false;
}

bool CupsServer::admin(const QString &program, const QStringList &arguments) {
    if (!isRunning())
        return fail(QStringLiteral("the print server is not running"));
    const Result result =
        run(findTool(program), QStringList{QStringLiteral("-h"), socketPath()} + arguments);
    return result.ok || fail(result.err);
}

QString CupsServer::outputPath(const QString &name) const {
    return m_dir + u'/' + name + ".pdf";
}

QString CupsServer::addPdfPrinter(const QString &name, bool makeDefault) {
    if (!QFileInfo::exists(QLatin1String(pdfPpd))) {
        fail(QStringLiteral("%1 is missing (Debian package cups-filters)").arg(pdfPpd));
        return {};
    }
    return addQueue(name, QLatin1String(pdfPpd), makeDefault);
}

QString CupsServer::addPdfPrinter(const QString &name, const QMarginsF &margins) {
    QFile generic{QLatin1String(pdfPpd)};
    if (!generic.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1 (Debian package cups-filters)").arg(pdfPpd));
        return {};
    }
    QStringList lines = QString::fromLatin1(generic.readAll()).split(u'\n');
    // *PaperDimension NAME/Text: "width height"; *ImageableArea NAME/Text: "llx lly urx ury",
    // from the bottom-left corner.
    static const QRegularExpression entry(
        QStringLiteral("^\\*(PaperDimension|ImageableArea) ([^/:]+)[^:]*: \"([^\"]*)\""));
    QHash<QString, QStringList> papers;
    for (const QString &line : std::as_const(lines)) {
        const QRegularExpressionMatch m = entry.match(line);
        if (m.hasMatch() && m.captured(1) == QLatin1String("PaperDimension"))
            papers.insert(m.captured(2), m.captured(3).split(u' '));
    }
    for (QString &line : lines) {
        const QRegularExpressionMatch m = entry.match(line);
        const QStringList size = papers.value(m.captured(2));
        if (!m.hasMatch() || m.captured(1) != QLatin1String("ImageableArea") ||
            m.captured(2).endsWith(QLatin1String(".Fullbleed")) || size.size() != 2)
            continue;
        const double width = size[0].toDouble(), height = size[1].toDouble();
        const QString area = QStringLiteral("%1 %2 %3 %4")
                                 .arg(margins.left())
                                 .arg(margins.bottom())
                                 .arg(width - margins.right())
                                 .arg(height - margins.top());
        line.replace(m.capturedStart(3), m.capturedLength(3), area);
    }
    // Beside the server's own copies of its queues' PPDs, not among them.
    const QString ppd = m_dir + QStringLiteral("/%1-margins.ppd").arg(name);
    if (!writeFile(ppd, lines.join(u'\n'))) {
        fail(QStringLiteral("cannot write %1").arg(ppd));
        return {};
    }
    return addQueue(name, ppd, false);
}

QString CupsServer::addQueue(const QString &name, const QString &ppd, bool makeDefault) {
    const QString output = outputPath(name);
    if (!admin(QStringLiteral("lpadmin"),
               {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                QUrl::fromLocalFile(output).toString(), QStringLiteral("-P"), ppd}))
        return {};
    if (makeDefault && !setDefaultPrinter(name))
        return {};
    if (!m_outputs.contains(output))
        m_outputs << output;
    return output;
}

bool CupsServer::setDefaultPrinter(const QString &name) {
    return admin(QStringLiteral("lpadmin"), {QStringLiteral("-d"), name});
}

bool CupsServer::removePrinter(const QString &name) {
    return admin(QStringLiteral("lpadmin"), {QStringLiteral("-x"), name});
}

bool CupsServer::disablePrinter(const QString &name) {
    return admin(QStringLiteral("cupsdisable"), {name});
}

bool CupsServer::rejectJobs(const QString &name) {
    return admin(QStringLiteral("cupsreject"), {name});
}

QList<CupsServer::Job> CupsServer::jobs(const QString &which, bool *ok) {
    *ok = false;
    if (!isRunning()) {
        fail(QStringLiteral("the print server is not running"));
        return {};
    }
    const QString uri =
        QStringLiteral("ipp://%1/").arg(QString::fromLatin1(QUrl::toPercentEncoding(socketPath())));
    const Result result =
        run(findTool(QStringLiteral("ipptool")), {QStringLiteral("-c"), QStringLiteral("-d"),
                                                  "which=" + which, uri, m_dir + "/get-jobs.test"});
    if (!result.ok) {
        fail(result.err + QStringLiteral(" (ipptool is in Debian package cups-ipp-utils)"));
        return {};
    }
    QList<Job> list;
    QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("job-id")))
        lines.removeFirst();
    for (const QString &line : std::as_const(lines)) {
        const QStringList f = splitCsv(line.trimmed());
        if (f.size() < 6) {
            fail(QStringLiteral("unexpected line from ipptool: ") + line);
            return {};
        }
        Job job;
        job.id = f[0].toInt();
        job.state = f[1];
        job.printer = f[2].section(u'/', -1);
        job.name = f[3];
        bool numeric = false;
        job.pages = f[4].toInt(&numeric);
        if (!numeric)
            job.pages = -1;
        job.reasons = QStringList(f.mid(5)).join(u',');
        list << job;
    }
    std::sort(list.begin(), list.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
    *ok = true;
    return list;
}

QList<CupsServer::Job> CupsServer::completedJobs() {
    bool ok;
    return jobs(QStringLiteral("completed"), &ok);
}

QList<CupsServer::Job> CupsServer::allJobs() {
    bool ok;
    return jobs(QStringLiteral("all"), &ok);
}

bool CupsServer::waitForJobsDone(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QList<FileStamp> previous;
    bool idleBefore = false;
    QList<Job> active;
    for (;;) {
        bool ok;
        active = jobs(QStringLiteral("not-completed"), &ok);
        if (!ok)
            return false;
        for (const Job &job : std::as_const(active)) {
            // A filter failed: the job will not move again.
            if (job.state == QLatin1String("processing-stopped"))
                return fail(
                    QStringLiteral("job %1 stopped:\n%2").arg(job.id).arg(describe(active)));
        }
        const QList<FileStamp> now = stamps(m_outputs);
        // The output must look the same on two looks in a row with nothing left to print.
        if (active.isEmpty() && idleBefore && now == previous)
            return true;
        idleBefore = active.isEmpty();
        previous = now;
        if (deadline.hasExpired())
            break;
        QThread::msleep(50);
    }
    return fail(active.isEmpty()
                    ? QStringLiteral("the output files kept changing for %1 ms").arg(timeoutMs)
                    : QStringLiteral("jobs still unfinished after %1 ms:\n%2")
                          .arg(timeoutMs)
                          .arg(describe(active)));
}

QString CupsServer::describe(const QList<Job> &jobs) {
    QStringList lines;
    for (const Job &job : jobs)
        lines << QStringLiteral("%1 %2 %3 %4 pages \"%5\" (%6)")
                     .arg(job.id)
                     .arg(job.printer, job.state)
                     .arg(job.pages)
                     .arg(job.name, job.reasons);
    return lines.isEmpty() ? QStringLiteral("(no jobs)") : lines.join(u'\n');
}

QString CupsServer::errorLogTail(int lines) const {
    if (m_dir.isEmpty())
        return {};
    QFile file(m_dir + QStringLiteral("/logs/error_log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList all = QString::fromLocal8Bit(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Failures come as E and W lines and as the D lines that cupsd replays from a failed
    // job's history; the I lines, and the environment and arguments of each filter, say
    // little and would crowd the rest out of a test's failure message.
    all.removeIf([](const QString &line) {
        return line.startsWith(QLatin1String("I ")) || line.contains(QLatin1String("] envp[")) ||
               line.contains(QLatin1String("] argv["));
    });
    // Without the time stamps, so that more of it fits into a test's failure message.
    static const QRegularExpression stamp(QStringLiteral("^(\\w) \\[[^]]*\\] "));
    for (QString &line : all)
        line.replace(stamp, QStringLiteral("\\1 "));
    if (all.size() > lines)
        all = all.mid(all.size() - lines);
    return all.join(u'\n');
}
