// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a list file safely: a new file, a replaced one with its permission bits, the
// rewrite in place where the folder takes no new file, and the leftovers of killed saves.
// Every case runs on real files, also as root. Links, refusals and failing writes, with
// the ways such faults arise, are the reliability tests' (test_save_faults). The system
// calls of a save, their order and their failures, are looked at and made under strace,
// in a process of this program's own that does one save, as root and as nobody.

#include "core/digest.h"
#include "core/journal.h"
#include "core/sortedstrings.h"
#include "core/system.h"
#include "core/textfile.h"
#include "faults.h"
#include "files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern char **environ;

namespace {

mode_t modeOf(const char *name) {
    struct stat st {};
    lstat(name, &st);
    return st.st_mode & 07777;
}

// Everything in a folder, hidden files too: a temporary file left behind shows here.
QStringList entries(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

const std::string NewText = "a\r\nb\r\n";

// The calls a save's order and faults are read from. fstat is a call of its own or a form
// of newfstatat, by the C library's version: strace's %fstat class names every form.
const char TracedCalls[] = "trace=openat,write,pwrite64,fsync,fdatasync,rename,renameat,renameat2,"
                           "ftruncate,fallocate,flock,%fstat,fchmod,fchown,fsetxattr,unlink";

// What the traced save does besides saving, set for the length of one scope: "load" reads
// the file first and saves against what it read; "race" also has another program rewrite
// the file while the save makes its new bytes.
class TracedWay {
  public:
    explicit TracedWay(const char *way) { qputenv("POKRMAK_TRACED_WAY", way); }
    ~TracedWay() { qunsetenv("POKRMAK_TRACED_WAY"); }
    TracedWay(const TracedWay &) = delete;
    TracedWay &operator=(const TracedWay &) = delete;
};
const QByteArray OtherText = "another program's\r\n";

// A POSIX ACL as the kernel keeps it (system.posix_acl_access): user 1234 may read and
// write, the group may read, the mask lets both through, others get nothing.
QByteArray aclFor1234() {
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    const std::uint32_t version = 2, none = 0xffffffff;
    const Entry entries[] = {{0x01, 6, none}, {0x02, 6, 1234}, {0x04, 4, none},
                             {0x10, 6, none}, {0x20, 0, none}};
    QByteArray acl(reinterpret_cast<const char *>(&version), sizeof version);
    acl.append(reinterpret_cast<const char *>(entries), sizeof entries);
    return acl;
}
QByteArray attribute(const QString &file, const char *name) {
    char value[512];
    const ssize_t n = ::getxattr(QFile::encodeName(file), name, value, sizeof value);
    return n < 0 ? QByteArray() : QByteArray(value, int(n));
}

// What one traced save said, and the calls strace saw, one a line, fds shown with their
// paths (-y).
struct Traced {
    QString said;
    QStringList calls;
};

// Runs this program, under strace with `options`, to save NewText as maso.dat in `lists`
// (as nobody when asked, who then owns that folder), or as each of `files` (names with
// commas between) saved together; strace writes to `traceFile`.
Traced tracedSave(const QString &lists, const QString &traceFile, const QStringList &options,
                  bool asNobody, const char *files = "maso.dat") {
    // Nobody may not reach this program where it was built (a clone in a folder that only
    // its owner enters): a copy beside the lists folder, which every user reaches, runs.
    QString program = QCoreApplication::applicationFilePath();
    if (asNobody) {
        const QString copy = QFileInfo(lists).absolutePath() + QStringLiteral("/program");
        if (!QFile::exists(copy) &&
            (!QFile::copy(program, copy) ||
             !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup |
                                              QFile::ReadOther | QFile::ExeOther)))
            return {QStringLiteral("cannot copy this program for nobody"), {}};
        program = copy;
    }
    std::vector<std::string> args = {
        "strace", "-f", "-qq", "-y", "-o", traceFile.toStdString(), "-e", TracedCalls};
    for (const QString &o : options)
        args.push_back(o.toStdString());
    args.push_back("--");
    args.push_back(program.toStdString());
    const std::string strace = QStandardPaths::findExecutable("strace").toStdString();
    const std::string folder = lists.toStdString();
    auto work = [&]() -> std::string {
        if (::chdir(folder.c_str()) != 0)
            return "cannot enter " + folder;
        ::setenv("POKRMAK_TRACED_SAVE", files, 1);
        // The leak check of the sanitizer build refuses to run under a tracer.
        const char *asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : "") + "detect_leaks=0").c_str(),
                 1);
        int out[2];
        if (::pipe(out) != 0)
            return "pipe failed";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char *> argv;
        for (std::string &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid;
        const int spawned =
            posix_spawn(&pid, strace.c_str(), &actions, nullptr, argv.data(), environ);
        ::close(out[1]);
        if (spawned != 0)
            return "cannot start strace";
        std::string said;
        char buffer[512];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, std::size_t(n));
        ::close(out[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? said : said + " [strace failed]";
    };
    const faults::ChildResult r =
        asNobody ? faults::runAsNobody(lists, work) : faults::runInChild(work);
    QFile f(traceFile);
    Traced t{QString::fromStdString(r.output), {}};
    if (f.open(QIODevice::ReadOnly))
        t.calls = QString::fromLocal8Bit(f.readAll()).split('\n', Qt::SkipEmptyParts);
    return t;
}

// The position of the first call that matches, from `from` on; -1 when there is none.
int find(const QStringList &calls, const QString &pattern, int from = 0) {
    const QRegularExpression re(pattern);
    for (int i = std::max(from, 0); i < calls.size(); ++i)
        if (re.match(calls[i]).hasMatch())
            return i;
    return -1;
}
// Where the call at `at` returned: a call that another thread's call interrupted in the
// trace ends on the line of the same thread that resumes it.
int returned(const QStringList &calls, int at) {
    if (at < 0 || !calls[at].contains("<unfinished ...>"))
        return at;
    const QString thread = calls[at].section(' ', 0, 0);
    for (int i = at + 1; i < calls.size(); ++i)
        if (calls[i].section(' ', 0, 0) == thread && calls[i].contains(" resumed>"))
            return i;
    return -1;
}
int findLast(const QStringList &calls, const QString &pattern) {
    const QRegularExpression re(pattern);
    for (int i = int(calls.size()) - 1; i >= 0; --i)
        if (re.match(calls[i]).hasMatch())
            return i;
    return -1;
}
} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

    QTemporaryDir *scratch = nullptr;
    QString home;

  private slots:
    // Each case in a fresh folder that is its current folder, as the program's is.
    void init() {
        home = QDir::currentPath();
        scratch = new QTemporaryDir(home + "/case-XXXXXX");
        QVERIFY(scratch->isValid());
        QVERIFY(chmod(scratch->path().toLocal8Bit(), 0755) == 0);
        QVERIFY(QDir::setCurrent(scratch->path()));
    }
    void cleanup() {
        QDir::setCurrent(home);
        // Give write bits back so the folder can be removed.
        for (const QString &e : entries(scratch->path()))
            chmod((scratch->path() + "/" + e).toLocal8Bit(), 0755);
        delete scratch;
        scratch = nullptr;
        shared.reset();
    }

    // A file's bytes are told by one digest however they were met: read by a load, made
    // by a save piece by piece, or read again from the file to see whether it changed.
    // Pieces of the digest that disagree at a seam would take a list's own save for
    // another program's change; a byte changed in any piece must show.
    void oneDigestWhateverTheWay_data() {
        QTest::addColumn<qint64>("size");
        const qint64 piece = qint64(digest::Piece);
        for (const qint64 size : {qint64(0), qint64(1), piece - 1, piece, piece + 1, 3 * piece + 5})
            QTest::addRow("%lld bytes", size) << size;
    }
    void oneDigestWhateverTheWay() {
        QFETCH(qint64, size);
        std::string bytes(std::size_t(size), '\0');
        std::uint32_t x = 12345;
        for (char &b : bytes) { // no zero byte, which would end a list file's text
            x = x * 1103515245 + 12345;
            b = char(1 + (x >> 16) % 255);
        }
        QVERIFY(writeFile("read.dat", QByteArray::fromStdString(bytes)));
        textfile::FileStamp read, saved;
        QVERIFY(textfile::ReadText("read.dat", &read).view() == bytes);
        textfile::WriteWholeFile("saved.dat", bytes, &saved);
        const digest::Digest want = digest::Of(bytes);
        QVERIFY(read.Digest == want);
        QVERIFY(saved.Digest == want);
        QVERIFY(textfile::DigestOfFile("read.dat", textfile::LookAt("read.dat")) == want);
        QVERIFY(!textfile::ChangedSince("read.dat", read));
        QVERIFY(!textfile::ChangedSince("saved.dat", saved));

        for (const std::size_t at : {std::size_t(0), bytes.size() / 2, bytes.size() - 1}) {
            if (bytes.empty())
                break;
            std::string other = bytes;
            other[at] = char(other[at] == 'a' ? 'b' : 'a');
            QVERIFY2(digest::Of(other) != want, qPrintable(QString("byte %1").arg(at)));
            QVERIFY(writeFile("saved.dat", QByteArray::fromStdString(other)));
            QVERIFY(textfile::ChangedSince("saved.dat", saved));
        }
        // A look that is no longer the file's (it was rewritten since) reads nothing.
        const textfile::FileStamp stale = textfile::LookAt("read.dat");
        QVERIFY(writeFile("read.dat", QByteArray::fromStdString(bytes + "x")));
        QVERIFY(!textfile::DigestOfFile("read.dat", stale));
    }

    void newFile() {
        const mode_t mask = umask(022);
        textfile::WriteWholeFile("maso.dat", NewText);
        umask(mask);
        QCOMPARE(readFile("maso.dat"), QByteArray::fromStdString(NewText));
        QCOMPARE(modeOf("maso.dat"), mode_t(0644));
        QCOMPARE(entries("."), QStringList{"maso.dat"});
    }

    // The old file is replaced whole (a new inode), with its permission bits.
    void replaceKeepsMode() {
        QVERIFY(writeFile("maso.dat", "old\r\n"));
        QVERIFY(chmod("maso.dat", 0640) == 0);
        struct stat before {
        }, after{};
        stat("maso.dat", &before);
        textfile::WriteWholeFile("maso.dat", NewText);
        stat("maso.dat", &after);
        QCOMPARE(readFile("maso.dat"), QByteArray::fromStdString(NewText));
        QCOMPARE(modeOf("maso.dat"), mode_t(0640));
        QVERIFY(before.st_ino != after.st_ino);
        QCOMPARE(entries("."), QStringList{"maso.dat"});
    }

    // A folder that takes no new file: a writable list in it is rewritten in place (the same
    // file, with its mode), shorter or longer than before, each piece of a long text at its
    // place; a new size the file size limit does not allow is refused before any byte
    // changes.
    void readOnlyFolderRewritesInPlace_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("fits");
        QTest::newRow("shorter") << QByteArray(5000, 'o') << 6 << true;
        QTest::newRow("longer") << QByteArray("old\r\n") << 3000 << true;
        QTest::newRow("longer than a few pieces") << QByteArray("old\r\n") << 3300000 << true;
        QTest::newRow("empty list") << QByteArray("old\r\n") << 0 << true;
        QTest::newRow("beyond the size limit") << QByteArray("old\r\n") << 100000 << false;
    }
    void readOnlyFolderRewritesInPlace() {
        QFETCH(QByteArray, old);
        QFETCH(int, newSize);
        QFETCH(bool, fits);
        QVERIFY(QDir().mkdir("ro"));
        QVERIFY(writeFile("ro/maso.dat", old));
        QVERIFY(chmod("ro/maso.dat", 0640) == 0 && chmod("ro", 0555) == 0);
        struct stat before {
        }, after{};
        stat("ro/maso.dat", &before);
        std::string text;
        while (int(text.size()) < newSize)
            text += "nov\xe1\r\n";
        text.resize(std::size_t(newSize));

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small{fits ? saved.rlim_cur : 8192, saved.rlim_max};
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        QString message;
        try {
            textfile::WriteWholeFile("ro/maso.dat", text);
        } catch (const EStreamError &e) {
            message = QString::fromStdString(e.Message);
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        stat("ro/maso.dat", &after);
        QCOMPARE(message, fits ? QString() : QStringLiteral("Stream write error"));
        QCOMPARE(readFile("ro/maso.dat"), fits ? QByteArray::fromStdString(text) : old);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(modeOf("ro/maso.dat"), mode_t(0640));
        QCOMPARE(entries("ro"), QStringList{"maso.dat"});
    }

    // Temporary files of saves that were killed go with the next save of the same file;
    // one that a running save holds (its lock) stays, and so does anything else that
    // only looks like one.
    void leftoversOfKilledSaves() {
        QVERIFY(writeFile("maso.dat", "old\r\n"));
        const QStringList dead = {".maso.dat.tmp-0badf00d", ".maso.dat.tmp-12345678"};
        const QStringList kept = {".maso.dat.tmp-abcdef01", // held by a running save
                                  ".bezmasa.dat.tmp-12345678", ".maso.dat.tmp-1234567",
                                  ".maso.dat.tmp-123456789",   ".maso.dat.tmp-xyzxyzxy",
                                  ".maso.dat.tmp-aaaaaaaa"}; // a link, not a file
        for (const QString &name : dead + kept.mid(0, 5))
            QVERIFY(writeFile(name, QByteArray(1000, 'x')));
        QVERIFY(symlink("maso.dat", ".maso.dat.tmp-aaaaaaaa") == 0);
        // A lock of another open file is another save's, as a process of its own would be.
        const int held = open(".maso.dat.tmp-abcdef01", O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0 && flock(held, LOCK_EX) == 0);

        textfile::WriteWholeFile("maso.dat", NewText);
        close(held);
        QCOMPARE(readFile("maso.dat"), QByteArray::fromStdString(NewText));
        QStringList expected = kept + QStringList{"maso.dat"};
        expected.sort();
        QCOMPARE(entries("."), expected);
        QCOMPARE(readFile(".maso.dat.tmp-abcdef01"), QByteArray(1000, 'x'));
    }

    // The order a power cut needs, read from the calls of a real save: the new bytes are
    // written, synced, and only then take the file's name; the folder is synced after the
    // rename, so the new name survives too. The rewrite in place (a folder that takes no
    // new file, a file with two names) writes the file itself and syncs it, renaming
    // nothing. As root and as nobody.
    void savesReachTheDiskInOrder_data() {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("asNobody");
        for (const bool asNobody : {false, true})
            for (const char *way : {"replace", "read-only folder", "two links"})
                QTest::addRow("%s, %s", way, asNobody ? "nobody" : "this user")
                    << QString::fromLatin1(way) << asNobody;
    }
    void savesReachTheDiskInOrder() {
        QFETCH(QString, way);
        QFETCH(bool, asNobody);
        const Place place = prepare(asNobody);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        if (way == "two links")
            QVERIFY(::link(QFile::encodeName(place.lists + "/maso.dat"),
                           QFile::encodeName(place.lists + "/alias.dat")) == 0);
        if (way == "read-only folder")
            QVERIFY(::chmod(QFile::encodeName(place.lists), 0555) == 0);
        const Traced t = tracedSave(place.lists, place.trace, {}, asNobody);
        ::chmod(QFile::encodeName(place.lists), 0755);
        QCOMPARE(t.said, QStringLiteral("saved"));
        QCOMPARE(readFile(place.lists + "/maso.dat"), QByteArray::fromStdString(NewText));
        const QString file = QRegularExpression::escape(place.lists + "/maso.dat");
        const QString sync = "^\\d+ +f(data)?sync\\(\\d+<";
        if (way == "replace") {
            const QString temporary = "\\.maso\\.dat\\.tmp-[0-9a-f]{8}";
            const int created = find(t.calls, "openat\\(.*" + temporary + ".*O_CREAT");
            const int written = findLast(t.calls, "^\\d+ +write\\(\\d+<[^>]*" + temporary + ">");
            const int synced = find(t.calls, sync + "[^>]*" + temporary + ">\\) = 0", written);
            const int renamed =
                find(t.calls, "rename(at2?)?\\(.*" + temporary + ".*maso\\.dat\\\"", synced);
            const int folderSynced =
                find(t.calls, sync + QRegularExpression::escape(place.lists) + ">\\) = 0", renamed);
            QVERIFY2(created >= 0 && written > created, qPrintable(t.calls.join('\n')));
            QVERIFY2(synced > written, "the new bytes are not synced after their last write");
            QVERIFY2(renamed > synced, "no rename after the sync");
            QVERIFY2(folderSynced > renamed, "the folder is not synced after the rename");
        } else {
            const int written = findLast(t.calls, "^\\d+ +pwrite64\\(\\d+<" + file + ">");
            const int synced = find(t.calls, sync + file + ">\\) = 0", written);
            QVERIFY2(written >= 0, qPrintable(t.calls.join('\n')));
            QVERIFY2(synced > written, "the file is not synced after its last write");
            QCOMPARE(find(t.calls, "rename"), -1);
            QCOMPARE(find(t.calls, "\\.tmp-"), -1);
        }
    }

    // Three files saved together: each new file is written and synced before its rename,
    // the renames come in the order given, and the folder is synced after the last.
    void threeSavesReachTheDiskInOrder() {
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const char *names[] = {"sladka.dat", "maso.dat", "bezmasa.dat"};
        const Traced t = tracedSave(place.lists, place.trace, {}, false,
                                    "sladka.dat,maso.dat,bezmasa.dat");
        QCOMPARE(t.said, QStringLiteral("saved"));
        const QString sync = "^\\d+ +f(data)?sync\\(\\d+<";
        int lastRename = -1;
        for (const char *name : names) {
            QCOMPARE(readFile(place.lists + "/" + name), QByteArray::fromStdString(NewText));
            const QString temporary =
                "\\." + QRegularExpression::escape(name) + "\\.tmp-[0-9a-f]{8}";
            const int written = findLast(t.calls, "^\\d+ +write\\(\\d+<[^>]*" + temporary + ">");
            const int synced = returned(t.calls, find(t.calls, sync + "[^>]*" + temporary + ">", written));
            const int renamed =
                find(t.calls, "rename(at2?)?\\(.*" + temporary + ".*" + QRegularExpression::escape(name) + "\\\"");
            QVERIFY2(written >= 0, qPrintable(name + (": no write\n" + t.calls.join('\n'))));
            QVERIFY2(synced > written, qPrintable(name + QStringLiteral(": not synced after its write")));
            QVERIFY2(renamed > synced, qPrintable(name + QStringLiteral(": renamed before its sync")));
            QVERIFY2(renamed > lastRename, qPrintable(name + QStringLiteral(": renamed out of order")));
            lastRename = renamed;
        }
        QVERIFY2(find(t.calls, sync + QRegularExpression::escape(place.lists) + ">", lastRename) > lastRename,
                 "the folder is not synced after the last rename");
    }

    // A call on the new file that fails fails the save, and leaves the old file, its bits
    // and its owner, and no temporary file: its locking, its look (fstat), and the old
    // file's owner and bits given to it (a failure there would leave the new file with
    // wider bits, or another owner). The failure is made by strace on the first such call
    // on the temporary file; the files are then looked at from outside.
    void failedCallOnTheNewFile_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("asNobody");
        // "%fstat": whichever form of fstat the C library makes (newfstatat, fstat, statx).
        for (const bool asNobody : {false, true})
            for (const char *call : {"flock", "%fstat", "fchown", "fchmod"})
                QTest::addRow("%s, %s", call, asNobody ? "nobody" : "this user")
                    << QString::fromLatin1(call) << asNobody;
    }
    void failedCallOnTheNewFile() {
        QFETCH(QString, call);
        QFETCH(bool, asNobody);
        const Place place = prepare(asNobody);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QByteArray path = QFile::encodeName(place.lists + "/maso.dat");
        QVERIFY(::chmod(path, 0640) == 0);
        struct stat before {};
        QVERIFY(::stat(path, &before) == 0);
        // Which call is the first on the temporary file, by its name and its count among
        // the calls of that name: the trace has other lines too, such as a signal the save
        // was sent.
        const Traced counted =
            tracedSave(place.lists, place.trace, {"-e", "trace=" + call}, asNobody);
        QCOMPARE(counted.said, QStringLiteral("saved"));
        const QRegularExpression onTheNewFile("^\\d+ +(\\w+)\\(\\d+<[^>]*\\.tmp-");
        const int first = find(counted.calls, onTheNewFile.pattern());
        QVERIFY2(first >= 0, qPrintable(counted.calls.join('\n')));
        call = onTheNewFile.match(counted.calls[first]).captured(1);
        const QRegularExpression named("^\\d+ +" + call + "\\(");
        const int nth =
            int(std::count_if(counted.calls.begin(), counted.calls.begin() + first + 1,
                              [&](const QString &line) { return named.match(line).hasMatch(); }));
        QVERIFY(writeFile(place.lists + "/maso.dat", "old\r\n"));
        QVERIFY(::chmod(path, 0640) == 0 && ::stat(path, &before) == 0);

        const Traced t = tracedSave(
            place.lists, place.trace,
            {"-e", QStringLiteral("inject=%1:error=EIO:when=%2").arg(call).arg(nth)}, asNobody);
        QCOMPARE(t.said, QStringLiteral("Cannot create file maso.dat"));
        struct stat after {};
        QVERIFY(::stat(path, &after) == 0);
        QCOMPARE(readFile(place.lists + "/maso.dat"), QByteArray("old\r\n"));
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(entries(place.lists), QStringList{"maso.dat"});
    }

    // A file with another name (a hard link) is rewritten in place, so both names show the
    // new text; a file with one name is replaced. Either way its bits stay.
    void linksAndModes_data() {
        QTest::addColumn<int>("links");
        QTest::addColumn<int>("mode");
        for (const int links : {1, 2})
            for (const int mode : {0600, 0640, 0664})
                QTest::addRow("%d link%s, %o", links, links > 1 ? "s" : "", mode) << links << mode;
    }
    void linksAndModes() {
        QFETCH(int, links);
        QFETCH(int, mode);
        QVERIFY(writeFile("maso.dat", "old\r\n") && chmod("maso.dat", mode_t(mode)) == 0);
        if (links > 1)
            QVERIFY(::link("maso.dat", "alias.dat") == 0);
        struct stat before {
        }, after{};
        stat("maso.dat", &before);
        textfile::WriteWholeFile("maso.dat", NewText);
        stat("maso.dat", &after);
        QCOMPARE(readFile("maso.dat"), QByteArray::fromStdString(NewText));
        QCOMPARE(modeOf("maso.dat"), mode_t(mode));
        QCOMPARE(after.st_ino == before.st_ino, links > 1);
        if (links > 1)
            QCOMPARE(readFile("alias.dat"), QByteArray::fromStdString(NewText));
        const QStringList names =
            links > 1 ? QStringList{"alias.dat", "maso.dat"} : QStringList{"maso.dat"};
        QCOMPARE(entries("."), names);
    }

    // Root's save of another user's list in yet another group replaces the file, and the
    // new file has the old one's owner and group both.
    void replaceKeepsOwnerAndGroup() {
        unsigned uid, gid;
        if (::geteuid() != 0 || !faults::nobody(&uid, &gid))
            QSKIP("another owner needs root and the user nobody");
        QVERIFY(writeFile("maso.dat", "old\r\n"));
        QVERIFY(::chown("maso.dat", uid, gid) == 0 && ::chmod("maso.dat", 0664) == 0);
        struct stat before {}, after{};
        QVERIFY(::stat("maso.dat", &before) == 0);
        textfile::WriteWholeFile("maso.dat", NewText);
        QVERIFY(::stat("maso.dat", &after) == 0);
        QVERIFY(after.st_ino != before.st_ino);
        QCOMPARE(after.st_uid, uid_t(uid));
        QCOMPARE(after.st_gid, gid_t(gid));
        QCOMPARE(after.st_mode & 07777, mode_t(0664));
    }

    // A list another user may write through its group or its bits: a save by nobody keeps
    // the file's owner and group, which a new file of nobody's could not have, by
    // rewriting it in place.
    void ownerAndGroupKept_data() {
        QTest::addColumn<bool>("nobodysFile"); // else root's, in nobody's group
        QTest::newRow("another user's file, in the saver's group") << false;
        QTest::newRow("the saver's file, in a group the saver is not in") << true;
    }
    void ownerAndGroupKept() {
        QFETCH(bool, nobodysFile);
        unsigned uid, gid;
        if (::geteuid() != 0 || !faults::nobody(&uid, &gid))
            QSKIP("another user needs root and the user nobody");
        shared = std::make_unique<faults::SharedFolder>("pokrmak-group");
        QVERIFY(shared->isValid());
        const QString lists = shared->path() + "/lists";
        const QByteArray file = QFile::encodeName(lists + "/maso.dat");
        QVERIFY(QDir().mkdir(lists) && ::chmod(QFile::encodeName(lists), 0777) == 0);
        QVERIFY(writeFile(lists + "/maso.dat", "old\r\n"));
        const uid_t owner = nobodysFile ? uid : 0;
        const gid_t group = nobodysFile ? 0 : gid;
        QVERIFY(::chown(file, owner, group) == 0 && ::chmod(file, nobodysFile ? 0644 : 0664) == 0);
        struct stat before {
        }, after{};
        QVERIFY(::stat(file, &before) == 0);
        const faults::ChildResult r = faults::runAsNobody(lists, [] {
            try {
                textfile::WriteWholeFile("maso.dat", NewText);
                return std::string("saved");
            } catch (const Exception &e) {
                return e.Message;
            }
        });
        QCOMPARE(QString::fromStdString(r.output), QStringLiteral("saved"));
        QVERIFY(::stat(file, &after) == 0);
        QCOMPARE(readFile(lists + "/maso.dat"), QByteArray::fromStdString(NewText));
        QCOMPARE(after.st_uid, owner);
        QCOMPARE(after.st_gid, group);
        QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(entries(lists), QStringList{"maso.dat"});
    }

    // A rewrite in place (a file with a second name) cut short at each of its calls in
    // turn, killed there or failed there: the next load finds the old or the new text,
    // rolls a journal left behind back and says so, and leaves nothing but the two names.
    // A failed save says it failed and leaves the old text; one that says it saved left the
    // new. Where the file system has no fallocate the save still succeeds.
    void rewriteCutShort_data() {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("fault");
        for (const char *call : {"fallocate", "pwrite64", "fsync", "ftruncate", "flock"})
            for (const char *fault : {"signal=SIGKILL", "error=EIO"})
                QTest::addRow("%s, %s", call, fault) << call << fault;
        QTest::newRow("pwrite64, error=ENOSPC") << "pwrite64" << "error=ENOSPC";
        QTest::newRow("fallocate unsupported") << "fallocate" << "error=EOPNOTSUPP";
    }
    void rewriteCutShort() {
        QFETCH(QString, call);
        QFETCH(QString, fault);
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QString file = place.lists + "/maso.dat";
        // Longer than the new text, so that a new text over it is no prefix of the old.
        const QByteArray old = faults::manyNames(3000, "star\xe9 j\xed" "dlo %1");
        QVERIFY(writeFile(file, old));
        QVERIFY(::link(QFile::encodeName(file), QFile::encodeName(place.lists + "/alias.dat")) == 0);
        const Traced counted = tracedSave(place.lists, place.trace, {"-e", "trace=" + call}, false);
        QCOMPARE(counted.said, QStringLiteral("saved"));
        const int calls = int(counted.calls.filter(QRegularExpression("^\\d+ +" + call + "\\(")).size());
        QVERIFY2(calls > 0, qPrintable(counted.calls.join('\n')));
        int rolledBack = 0, failed = 0;
        for (int nth = 1; nth <= calls; ++nth) {
            const QString at = QStringLiteral("%1, call %2: ").arg(call).arg(nth);
            QVERIFY(writeFile(file, old));
            const Traced t = tracedSave(
                place.lists, place.trace,
                {"-e", QStringLiteral("inject=%1:%2:when=%3").arg(call, fault).arg(nth)}, false);
            const bool killed = fault.startsWith("signal");
            const QByteArray left = readFile(file);
            if (!killed) {
                QVERIFY2(t.said == "saved" || t.said == "Stream write error", qPrintable(at + t.said));
                QVERIFY2(left == (t.said == "saved" ? QByteArray::fromStdString(NewText) : old),
                         qPrintable(at + "the file holds what the save did not say"));
                failed += t.said != "saved";
            }
            textfile::FileStamp stamp;
            const std::string loaded = textfile::ReadWholeFile(file.toStdString(), &stamp);
            QVERIFY2(loaded == old.toStdString() || loaded == NewText,
                     qPrintable(at + QStringLiteral("%1 bytes of neither text").arg(loaded.size())));
            QCOMPARE(stamp.RolledBack, left != readFile(file));
            QCOMPARE(readFile(file), QByteArray::fromStdString(loaded));
            QCOMPARE(readFile(place.lists + "/alias.dat"), QByteArray::fromStdString(loaded));
            QCOMPARE(entries(place.lists), (QStringList{"alias.dat", "maso.dat"}));
            rolledBack += stamp.RolledBack;
        }
        if (fault == "error=EOPNOTSUPP")
            QCOMPARE(failed, 0);
        // The kills between the journal and the new text's last sync leave a journal.
        if (fault == "signal=SIGKILL" && (call == "fsync" || call == "ftruncate"))
            QVERIFY2(rolledBack > 0, "no kill left a journal to roll back");
        if (fault == "error=EIO" && call == "pwrite64")
            QVERIFY2(failed > 0, "no failed write failed the save");
    }

    // Writes that keep failing once the journal is there: putting the old text back fails
    // too, and the journal stays. The save of two lists, tried again one file at a time,
    // rolls that journal back first or reports the write error, never the journal's
    // trailer as another program's change; the next load puts the old text back.
    void writesKeepFailingInPlace() {
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QByteArray old = faults::manyNames(3000, "star\xe9 j\xed" "dlo %1");
        for (const char *name : {"maso.dat", "bezmasa.dat"}) {
            const QString file = place.lists + "/" + name;
            QVERIFY(writeFile(file, old));
            QVERIFY(::link(QFile::encodeName(file), QFile::encodeName(file + ".kopie")) == 0);
        }
        // The first two are the trailer and the journal of maso.dat.
        const TracedWay load("load");
        const Traced t =
            tracedSave(place.lists, place.trace, {"-e", "inject=pwrite64:error=EIO:when=3+"}, false,
                       "maso.dat,bezmasa.dat");
        QCOMPARE(t.said, QStringLiteral("Stream write error"));
        QVERIFY(readFile(place.lists + "/maso.dat") != old); // the journal is still there
        textfile::FileStamp stamp;
        QCOMPARE(textfile::ReadWholeFile((place.lists + "/maso.dat").toStdString(), &stamp),
                 old.toStdString());
        QVERIFY(stamp.RolledBack);
        QCOMPARE(readFile(place.lists + "/maso.dat"), old);
        QCOMPARE(readFile(place.lists + "/bezmasa.dat"), old);
        QCOMPARE(entries(place.lists),
                 (QStringList{"bezmasa.dat", "bezmasa.dat.kopie", "maso.dat", "maso.dat.kopie"}));
    }

    // A journal whose old bytes are all there is rolled back by a load as root and by one
    // as another user who may write the file; one who may only read it gets the
    // text as it is, which ends before the journal's first byte, and the file keeps it for
    // a load that can roll it back.
    void loadRollsBackAsWhoMayWrite() {
        const QByteArray old = "star\xe9\r\n", mixed = "nov\xe9";
        QVERIFY(writeFile("maso.dat", old));
        const faults::ChildResult cut = faults::runInChild([&] {
            const int fd = ::open("maso.dat", O_RDWR | O_CLOEXEC);
            journal::Rewrite(fd, std::uint64_t(old.size()), 9, [&] {
                // Killed after part of the new text.
                if (::pwrite(fd, mixed.constData(), std::size_t(mixed.size()), 0) == mixed.size())
                    ::raise(SIGKILL);
                return false;
            });
            return std::string("not killed");
        });
        QVERIFY2(!cut.exited, cut.output.c_str());
        const QByteArray hot = readFile("maso.dat");
        QVERIFY(hot.startsWith(mixed) && hot.size() > old.size());
        QVERIFY(::chmod("maso.dat", 0444) == 0);
        if (::geteuid() != 0) {
            textfile::FileStamp stamp;
            const std::string read = textfile::ReadWholeFile("maso.dat", &stamp);
            QVERIFY(!stamp.RolledBack);
            QCOMPARE(read.back(), '\0'); // not read whole, and so never saved over
            QCOMPARE(readFile("maso.dat"), hot);
        }
        QVERIFY(::chmod("maso.dat", 0644) == 0);
        TSortedStrings list;
        list.LoadFromFile("maso.dat");
        QVERIFY(list.RolledBackAtLoad());
        QCOMPARE(list.GetText(), old.toStdString());
        QCOMPARE(readFile("maso.dat"), old);
        QCOMPARE(entries("."), QStringList{"maso.dat"});
        list.LoadFromFile("maso.dat");
        QVERIFY(!list.RolledBackAtLoad());
    }

    // Another program rewrites the file after the save checked it and before the new file
    // takes its name: the save is refused and the other program's text stays, whether the
    // names are swapped and the old file checked after, or (a file system that cannot
    // swap) the file is checked just before the rename.
    void otherWriterDuringTheSave_data() {
        QTest::addColumn<QString>("inject");
        QTest::newRow("names swapped") << QString();
        QTest::newRow("no swap") << QStringLiteral("inject=renameat2:error=EINVAL");
    }
    void otherWriterDuringTheSave() {
        QFETCH(QString, inject);
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const TracedWay racing("race");
        const Traced t = tracedSave(place.lists, place.trace,
                                    inject.isEmpty() ? QStringList() : QStringList{"-e", inject},
                                    false);
        QCOMPARE(t.said, QStringLiteral("Cannot save file maso.dat: it was changed by another "
                                        "program since it was read"));
        QCOMPARE(readFile(place.lists + "/maso.dat"), OtherText);
        QCOMPARE(entries(place.lists), QStringList{"maso.dat"});
    }

    // The file cannot be opened again to tell whether another program changed it: the save
    // is refused with what failed, not taken for a change. Its times lie ahead, so that
    // only its bytes can tell.
    void readBackFails_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("EMFILE") << "EMFILE" << "Too many open files";
        QTest::newRow("EIO") << "EIO" << "Input/output error";
    }
    void readBackFails() {
        QFETCH(QString, error);
        QFETCH(QString, reason);
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QByteArray file = QFile::encodeName(place.lists + "/maso.dat");
        const struct timespec ahead[2] = {{::time(nullptr) + 3600, 0}, {::time(nullptr) + 3600, 0}};
        QVERIFY(::utimensat(AT_FDCWD, file, ahead, 0) == 0);
        const TracedWay load("load");
        const Traced counted = tracedSave(place.lists, place.trace, {"-e", "trace=openat"}, false);
        QCOMPARE(counted.said, QStringLiteral("saved"));
        // The second open of the list for reading: the first is the load's.
        const QRegularExpression opened("^\\d+ +openat\\(.*maso\\.dat\", O_RDONLY");
        int nth = 0, seen = 0;
        for (int i = 0; i < counted.calls.size() && seen < 2; ++i) {
            nth += counted.calls[i].contains(QRegularExpression("^\\d+ +openat\\("));
            seen += opened.match(counted.calls[i]).hasMatch();
        }
        QVERIFY2(seen == 2, qPrintable(counted.calls.join('\n')));
        QVERIFY(writeFile(place.lists + "/maso.dat", "old\r\n") &&
                ::utimensat(AT_FDCWD, file, ahead, 0) == 0);
        const Traced t = tracedSave(
            place.lists, place.trace,
            {"-e", QStringLiteral("inject=openat:error=%1:when=%2").arg(error).arg(nth)}, false);
        QCOMPARE(t.said, "Cannot save file maso.dat: it could not be opened to check whether "
                         "another program changed it (" + reason + ")");
        QCOMPARE(readFile(place.lists + "/maso.dat"), QByteArray("old\r\n"));
        QCOMPARE(entries(place.lists), QStringList{"maso.dat"});
    }

    // A replaced file keeps its POSIX ACL and its other extended attributes, so its bits
    // grant no more than before (their group part is the ACL's mask), and gets none from
    // the folder's default ACL; where they cannot be given to a new file, the file is
    // rewritten in place and keeps them so.
    void attributesKept_data() {
        QTest::addColumn<QString>("inject");
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("replaced") << QString() << false;
        QTest::newRow("cannot be given") << QStringLiteral("inject=fsetxattr:error=EPERM") << true;
    }
    void attributesKept() {
        QFETCH(QString, inject);
        QFETCH(bool, inPlace);
        const Place place = prepare(false);
        if (!place.why.isEmpty())
            QSKIP(qPrintable(place.why));
        const QString file = place.lists + "/maso.dat";
        const QByteArray path = QFile::encodeName(file), acl = aclFor1234();
        QVERIFY(::chmod(path, 0640) == 0);
        if (::setxattr(path, "system.posix_acl_access", acl.constData(), std::size_t(acl.size()),
                       0) != 0 ||
            ::setxattr(path, "user.note", "kept", 4, 0) != 0)
            QSKIP("this file system keeps no ACL or user attribute");
        // What a new file in the folder inherits: an entry for user 1234.
        QVERIFY(::setxattr(QFile::encodeName(place.lists), "system.posix_acl_default",
                           acl.constData(), std::size_t(acl.size()), 0) == 0);
        const QByteArray other = QFile::encodeName(place.lists + "/bezmasa.dat");
        QVERIFY(writeFile(place.lists + "/bezmasa.dat", "old\r\n") && ::chmod(other, 0600) == 0 &&
                ::removexattr(other, "system.posix_acl_access") == 0);
        struct stat before {}, after{}, otherAfter{};
        QVERIFY(::stat(path, &before) == 0);
        QCOMPARE(before.st_mode & 07777, mode_t(0660)); // the mask shows as the group's bits
        const Traced t = tracedSave(place.lists, place.trace,
                                    inject.isEmpty() ? QStringList() : QStringList{"-e", inject},
                                    false, "maso.dat,bezmasa.dat");
        QCOMPARE(t.said, QStringLiteral("saved"));
        QVERIFY(::stat(path, &after) == 0 && ::stat(other, &otherAfter) == 0);
        QCOMPARE(readFile(file), QByteArray::fromStdString(NewText));
        QCOMPARE(attribute(file, "system.posix_acl_access"), acl);
        QCOMPARE(attribute(file, "user.note"), QByteArray("kept"));
        QCOMPARE(after.st_mode & 07777, mode_t(0660));
        QCOMPARE(after.st_ino == before.st_ino, inPlace);
        QCOMPARE(attribute(place.lists + "/bezmasa.dat", "system.posix_acl_access"), QByteArray());
        QCOMPARE(otherAfter.st_mode & 07777, mode_t(0600));
    }

  private:
    // A lists folder with an old maso.dat in a folder every user reaches, owned by nobody
    // when the save runs as nobody; the trace goes beside the lists folder. `why` says
    // why it cannot be had.
    struct Place {
        QString lists, trace, why;
    };
    std::unique_ptr<faults::SharedFolder> shared;
    Place prepare(bool asNobody) {
        Place place;
        if (QStandardPaths::findExecutable("strace").isEmpty()) {
            place.why = QStringLiteral("strace is missing (make deps installs it)");
            return place;
        }
        unsigned uid = 0, gid = 0;
        if (asNobody && (::geteuid() != 0 || !faults::nobody(&uid, &gid))) {
            place.why = QStringLiteral("another user needs root and the user nobody; as this "
                                       "user the other rows run");
            return place;
        }
        shared = std::make_unique<faults::SharedFolder>("pokrmak-traced");
        if (!shared->isValid()) {
            place.why = QStringLiteral("no folder for the traced save");
            return place;
        }
        place.lists = shared->path() + "/lists";
        place.trace = shared->path() + "/trace.txt";
        if (!QDir().mkdir(place.lists) || !writeFile(place.lists + "/maso.dat", "old\r\n") ||
            !writeFile(place.trace, {}) ||
            (asNobody && (::chown(QFile::encodeName(place.lists), uid, gid) != 0 ||
                          ::chown(QFile::encodeName(place.lists + "/maso.dat"), uid, gid) != 0 ||
                          ::chown(QFile::encodeName(place.trace), uid, gid) != 0)))
            place.why = QStringLiteral("cannot prepare the lists folder");
        return place;
    }
};

// The traced save: one save of NewText, or one to each of several files (names with commas
// between) together; its failure's message or "saved" on the output.
int tracedSave(const char *names) {
    struct Text : textfile::TextSource {
        std::uint64_t Size() const override { return NewText.size(); }
        void Fill(std::uint64_t from, char *out, std::size_t n) const override {
            std::memcpy(out, NewText.data() + from, n);
        }
    } text;
    const QByteArray way = qgetenv("POKRMAK_TRACED_WAY");
    // Another program rewrites the file once while the save makes its bytes.
    struct Racing : Text {
        std::string file;
        mutable std::atomic<bool> raced = false;
        void Fill(std::uint64_t from, char *out, std::size_t n) const override {
            if (!raced.exchange(true)) {
                const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
                if (fd < 0 || ::write(fd, OtherText.constData(), std::size_t(OtherText.size())) !=
                                  OtherText.size())
                    std::abort();
                ::close(fd);
            }
            Text::Fill(from, out, n);
        }
    } racing;
    racing.file = names;
    try {
        const QStringList files = QString::fromLocal8Bit(names).split(',');
        std::vector<textfile::FileStamp> stamps(std::size_t(files.size()));
        std::vector<textfile::FileSave> saves;
        for (const QString &name : files) {
            textfile::FileStamp *stamp = &stamps[saves.size()];
            if (!way.isEmpty())
                textfile::ReadWholeFile(name.toStdString(), stamp);
            saves.push_back({name.toStdString(), &text, way.isEmpty() ? nullptr : stamp});
        }
        textfile::FileStamp &read = stamps[0];
        if (saves.size() == 1)
            textfile::WriteWholeFile(names, way == "race" ? racing : text,
                                     way.isEmpty() ? nullptr : &read);
        else
            textfile::WriteWholeFiles(saves, [](std::size_t) {});
        std::fputs("saved", stdout);
    } catch (const Exception &e) {
        std::fputs(e.Message.c_str(), stdout);
    }
    return 0;
}

int main(int argc, char **argv) {
    if (const char *name = std::getenv("POKRMAK_TRACED_SAVE"))
        return tracedSave(name);
    QCoreApplication app(argc, argv);
    TestTextFile test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_textfile.moc"
