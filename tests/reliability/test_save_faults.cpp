// SPDX-License-Identifier: GPL-3.0-or-later
// Saving when the world goes wrong: a write that fails midway (file size limit, full
// disk), files that cannot be created or replaced (also for root, through a read-only
// mount or as another user), symbolic links, and a process killed at random moments while
// it saves. Whatever happens, every list file holds exactly its old or its new bytes.

#include "core/journal.h"
#include "core/sortedstrings.h"
#include "dishes/jidla.h"
#include "editor.h"
#include "faults.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "scripted_user.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <thread>

using namespace faults;

namespace {
using win::Editor;

// How a file fails a save.
enum class Fault { SizeLimit, NoWriteBits, ChangedOutside };

// What a child's save reports: the failure's message, or "saved".
std::string saveIn(const std::string &folder, const QByteArray &text,
                   const AnsiString &name = "maso.dat") {
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        return "cannot enter " + folder;
    TSortedStrings list;
    list.SetText(std::string_view(text.constData(), std::size_t(text.size())));
    try {
        list.SaveToFile(name);
    } catch (const Exception &e) {
        return e.Message;
    }
    return "saved";
}

// Everything under `folder`, each entry with its type and mode bits, a file with its bytes
// and a link with its target: a save that fails must leave all of it as it was.
QStringList snapshot(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path), &st) != 0)
            continue;
        QString entry = QDir(folder).relativeFilePath(path) + ' ' + QString::number(st.st_mode, 8);
        if (S_ISREG(st.st_mode))
            entry += ' ' + QString::fromLatin1(readFile(path).toHex());
        else if (S_ISLNK(st.st_mode))
            entry += " -> " + QFile::symLinkTarget(path);
        out << entry;
    }
    out.sort();
    return out;
}

// The file size limit for this process, lowered for the length of one scope.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};
} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT
    bool mounts = false;
    QString noMounts;
    QString base;

  private slots:
    void initTestCase() {
        mounts = privateMounts(&noMounts);
        // Collation is opened here once rather than in every child.
        TSortedStrings warmUp;
        warmUp.SetText("b\r\na\r\n");
        base = QDir::currentPath();
    }

    // Every case in an empty folder of its own, so that anything a save leaves shows.
    void init() {
        freshRun();
        QString name = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            name += '-' + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString folder = base + '/' + name;
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder) && QDir::setCurrent(folder));
    }
    void cleanup() {
        QDir::setCurrent(base);
        VERIFY_NO_WINDOW_LEFT_OPEN();
    }

    // A write that fails midway reports "Stream write error" and leaves the old file and
    // no temporary file: by a file size limit (whose signal must not end the process) or
    // by a full file system; also in a folder that takes no new file, where the list is
    // rewritten in place and the new size is reserved before any byte changes.
    void writeFailsMidway_data() {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<bool>("lockedFolder");
        QTest::newRow("file size limit") << false << false;
        QTest::newRow("full tmpfs") << true << false;
        QTest::newRow("file size limit, read-only folder") << false << true;
        QTest::newRow("full tmpfs, read-only folder") << true << true;
    }
    void writeFailsMidway() {
        QFETCH(bool, fullDisk);
        QFETCH(bool, lockedFolder);
        const QString folder = QDir::current().absoluteFilePath("lists");
        if (fullDisk) {
            if (!mounts)
                QSKIP(qPrintable(noMounts));
            QString why;
            QVERIFY2(mountTmpfs(folder, 64 * 1024, &why), qPrintable(why));
        } else {
            QVERIFY(QDir().mkpath(folder));
        }
        const QByteArray old = "star\xe9 j\xed"
                               "dlo\r\n";
        QVERIFY(writeFile(folder + "/maso.dat", old));
        if (lockedFolder)
            QVERIFY(::chmod(folder.toLocal8Bit(), 0555) == 0);
        const QByteArray big = manyNames(20000, "nov\xe9 j\xed"
                                                "dlo %1"); // about 340 kB

        ChildResult r = runInChild([&] {
            if (!fullDisk) {
                rlimit limit{64 * 1024, RLIM_INFINITY};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 64 * 1024;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            return saveIn(folder.toStdString(), big);
        });
        QVERIFY2(r.exited, r.output.c_str());
        QCOMPARE(QString::fromStdString(r.output), QStringLiteral("Stream write error"));
        QCOMPARE(readFile(folder + "/maso.dat"), old);
        QCOMPARE(strayFiles(folder, {"maso.dat"}), QStringList());

        // The same folder takes the next save that fits.
        r = runInChild([&] { return saveIn(folder.toStdString(), "mal\xe9\r\n"); });
        QCOMPARE(QString::fromStdString(r.output), QStringLiteral("saved"));
        QCOMPARE(readFile(folder + "/maso.dat"), QByteArray("mal\xe9\r\n"));
        QCOMPARE(strayFiles(folder, {"maso.dat"}), QStringList());
        ::chmod(folder.toLocal8Bit(), 0755);
        if (fullDisk)
            QVERIFY(unmount(folder));
    }

    // Three lists saved at once need room for their three new files beside the old ones;
    // saved one after the other, for one at a time. Where only that much is free the save
    // still succeeds, and leaves nothing behind.
    void threeSavesWhereOneFitsAtATime() {
        if (!mounts)
            QSKIP(qPrintable(noMounts));
        const QString folder = QDir::current().absoluteFilePath("lists");
        QString why;
        // Each file about 100 kB: the three old ones and one new one fit, not three new ones.
        QVERIFY2(mountTmpfs(folder, 512 * 1024, &why), qPrintable(why));
        TSortedStrings lists[3];
        std::vector<std::pair<const TSortedStrings *, AnsiString>> saves;
        for (int c = 0; c < 3; ++c) {
            const QByteArray old = manyNames(6000, "star\xe9 j\xed"
                                                   "dlo %1");
            QVERIFY(writeFile(folder + "/" + ListFiles[c], old));
            const QByteArray fresh = manyNames(6000, "nov\xe9 j\xed"
                                                     "dlo %1");
            lists[c].SetText(std::string_view(fresh.constData(), std::size_t(fresh.size())));
            saves.emplace_back(&lists[c], (folder + "/" + ListFiles[c]).toStdString());
        }
        QVERIFY_THROWS_NO_EXCEPTION(TSortedStrings::SaveToFiles(saves));
        for (int c = 0; c < 3; ++c)
            QCOMPARE(readFile(folder + "/" + ListFiles[c]),
                     QByteArray::fromStdString(lists[c].GetText()));
        QCOMPARE(strayFiles(folder, ListFiles), QStringList());
        QVERIFY(unmount(folder));
    }

    // The real editor: a save that fails at one file shows the failure and stops there; the
    // files before it in the button's order hold the new lists, the failing one and those
    // after it their old bytes, and the editor stays open. The failing file's new list is
    // too big for the file size limit, or the file has no write bits (which refuses root
    // too), or another program changed the file since the editor read it.
    void editorSaveStopsAtTheFailingFile_data() {
        QTest::addColumn<int>("tab");         // of the button
        QTest::addColumn<int>("role");        // Save or SaveAndClose
        QTest::addColumn<int>("failing");     // category whose file fails
        QTest::addColumn<QString>("written"); // categories that end with their new lists
        QTest::addColumn<int>("fault");
        for (const Fault fault : {Fault::SizeLimit, Fault::NoWriteBits, Fault::ChangedOutside}) {
            const auto row = [fault](int tab, TJidla::Role role, int failing, const char *written) {
                QTest::addRow("%s fails at %s, %s", qPrintable(button(tab, role)),
                              qPrintable(ListFiles[failing].chopped(4)),
                              fault == Fault::SizeLimit     ? "file size limit"
                              : fault == Fault::NoWriteBits ? "no write bits"
                                                            : "changed by another program")
                    << tab << int(role) << failing << QString::fromLatin1(written) << int(fault);
            };
            using enum TJidla::Role;
            row(0, Save, 1, "m");
            row(1, Save, 1, "");
            row(2, Save, 1, "sm");
            row(2, Save, 2, "");
            row(0, SaveAndClose, 2, "mb");
            row(1, SaveAndClose, 0, "");
            row(2, SaveAndClose, 1, "m");
        }
    }
    void editorSaveStopsAtTheFailingFile() {
        QFETCH(int, tab);
        QFETCH(int, role);
        QFETCH(int, failing);
        QFETCH(QString, written);
        QFETCH(int, fault);
        const bool sizeLimit = Fault(fault) == Fault::SizeLimit;
        const char letters[] = "mbs";
        QByteArray fresh[3], old[3];
        for (int c = 0; c < 3; ++c) {
            fresh[c] = c == failing && sizeLimit ? manyNames(20000, "nov\xe1 %1")
                                                 : QByteArray("nov\xe1\r\n");
            old[c] = QByteArray("star\xe1 ") + letters[c] + "\r\n";
            QVERIFY(writeFile(ListFiles[c], old[c]));
        }
        Application->CreateForm(Jidla);
        // The new lists, as edits in the editor.
        for (int c = 0; c < 3; ++c)
            Jidla->List(DishCategories[c])->Items()->SetText(fresh[c].toStdString());
        if (Fault(fault) == Fault::NoWriteBits)
            QVERIFY(::chmod(QFile::encodeName(ListFiles[failing]), 0444) == 0);
        if (Fault(fault) == Fault::ChangedOutside) {
            // As a text editor saves: the same file, the same size, other bytes.
            old[failing][0] = 'S';
            QVERIFY(writeFile(ListFiles[failing], old[failing]));
        }
        const QString failure =
            Fault(fault) == Fault::NoWriteBits ? "Cannot create file " + ListFiles[failing] + '.'
            : sizeLimit                        ? QStringLiteral("Stream write error.")
                                               : "Cannot save file " + ListFiles[failing] +
                              ": it was changed by another program since it was read.";

        std::unique_ptr<FileSizeLimit> limit;
        ScriptedUser user;
        // The button's own tab first, as a person would.
        user.on(Editor);
        clickTab(user, tab);
        user.act([&] {
                if (sizeLimit)
                    limit = std::make_unique<FileSizeLimit>(64 * 1024);
            })
            .click(button(tab, TJidla::Role(role)));
        user.on(win::Failure, failure).act([&] { limit.reset(); }).press("OK");
        user.on(Editor).act([&] {
            QVERIFY(Jidla->Visible());
            for (int c = 0; c < 3; ++c) {
                const QByteArray now = readFile(ListFiles[c]);
                const bool isNew = written.contains(letters[c]);
                QVERIFY2(now == (isNew ? fresh[c] : old[c]),
                         qPrintable(QStringLiteral("%1 should hold its %2 %3 bytes, holds %4")
                                        .arg(ListFiles[c], isNew ? "new" : "old")
                                        .arg((isNew ? fresh[c] : old[c]).size())
                                        .arg(now.size())));
            }
            QCOMPARE(strayFiles(".", ListFiles), QStringList());
        });
        user.click(button(tab, TJidla::Role::Close));
        Jidla->ShowModal();
        limit.reset();
        ::chmod(QFile::encodeName(ListFiles[failing]), 0644);
        QVERIFY2(user.finished(), qPrintable(user.failure()));
    }

    // Two writers of one list: this editor and another copy of the program (which saves
    // by a new file), or a text editor (which rewrites the file itself, with bytes of the
    // same length or more). A file changed since this editor read it is not written over:
    // an unchanged list leaves the newer text as it is, a changed one is refused. With
    // nobody else writing, the list is saved. As root and as an ordinary user.
    void twoWriters_data() {
        QTest::addColumn<QString>("other");
        QTest::addColumn<bool>("listChanged");
        QTest::addColumn<bool>("asNobody");
        for (const bool asNobody : {false, true})
            for (const char *other :
                 {"nobody else", "another copy", "text editor, same size", "text editor, longer"})
                for (const bool listChanged : {true, false})
                    QTest::addRow("%s, list %s, %s", other, listChanged ? "changed" : "unchanged",
                                  asNobody ? "nobody" : "this user")
                        << QString::fromLatin1(other) << listChanged << asNobody;
    }
    void twoWriters() {
        QFETCH(QString, other);
        QFETCH(bool, listChanged);
        QFETCH(bool, asNobody);
        unsigned uid = 0, gid = 0;
        if (asNobody && (::geteuid() != 0 || !nobody(&uid, &gid)))
            QSKIP("another user needs root and the user nobody; as this user the other rows run");
        const SharedFolder made("pokrmak-writers");
        QVERIFY(made.isValid());
        const std::string folder = QFile::encodeName(made.path()).toStdString();
        if (asNobody)
            QVERIFY(::chown(folder.c_str(), uid, gid) == 0);
        auto work = [&]() -> std::string {
            if (::chdir(folder.c_str()) != 0)
                return "cannot enter the folder";
            const std::string alfa = "alfa\r\n";
            if (::truncate("maso.dat", 0) != 0) {
                FILE *f = std::fopen("maso.dat", "wb");
                if (!f || std::fwrite(alfa.data(), 1, alfa.size(), f) != alfa.size() ||
                    std::fclose(f) != 0)
                    return "cannot write maso.dat";
            }
            TSortedStrings mine, theirs;
            mine.LoadFromFile("maso.dat");
            std::string expected;
            if (other == "another copy") {
                theirs.LoadFromFile("maso.dat");
                theirs.Add("odA");
                theirs.SaveToFile("maso.dat");
                expected = theirs.GetText();
            } else if (other != "nobody else") {
                expected = other.endsWith("longer") ? "alfa\r\nzvenku\r\n" : "beta\r\n";
                const int fd = ::open("maso.dat", O_WRONLY | O_TRUNC);
                if (fd < 0 ||
                    ::write(fd, expected.data(), expected.size()) != ssize_t(expected.size()) ||
                    ::close(fd) != 0)
                    return "cannot rewrite maso.dat";
            }
            if (listChanged)
                mine.Add("odB");
            std::string said;
            try {
                mine.SaveToFile("maso.dat");
                said = "saved";
            } catch (const Exception &e) {
                said = e.Message;
            }
            if (expected.empty())
                expected = mine.GetText();
            FILE *f = std::fopen("maso.dat", "rb");
            std::string now(4096, '\0');
            now.resize(f ? std::fread(now.data(), 1, now.size(), f) : 0);
            if (f)
                std::fclose(f);
            return said + " / " + (now == expected ? "as expected" : "holds " + now);
        };
        const ChildResult r = asNobody ? runAsNobody(made.path(), work) : runInChild(work);
        const bool refused = listChanged && other != "nobody else";
        QCOMPARE(QString::fromStdString(r.output),
                 QString(refused ? "Cannot save file maso.dat: it was changed by another program "
                                   "since it was read / as expected"
                                 : "saved / as expected"));
        QCOMPARE(strayFiles(made.path(), {"maso.dat"}), QStringList());
    }

    // A file that cannot be created or replaced: "Cannot create file" with the name as the
    // save was given it, and nothing under the folder changed (the file, whatever stands in
    // its place, no file left behind). Root may write anywhere but where the file or folder
    // has no write bits, so for root the other refusals come from a read-only mount or from
    // a child that becomes nobody, in a folder it can reach wherever the test runs.
    void cannotCreateOrReplace_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("name"); // the name given to the save
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<bool>("needsMount");
        const auto row = [](const char *tag, const char *fault, const char *name = "maso.dat",
                            bool asNobody = false, bool needsMount = false) {
            QTest::newRow(tag) << QString::fromLatin1(fault) << QString::fromUtf8(name) << asNobody
                               << needsMount;
        };
        row("folder in its place", "folder");
        row("pipe in its place", "fifo");
        row("file without write bits", "readonly-file");
        row("file without write bits, Czech name", "readonly-file", "sladká.dat");
        row("link to a file without write bits", "link-to-readonly");
        row("new file in a folder without write bits", "readonly-folder", "ro/maso.dat");
        row("no such folder", "none", "nosuch/maso.dat");
        row("another user's file in a shared folder", "foreign-file", "maso.dat", true);
        row("another user's file in their folder", "foreign-file-own-folder", "maso.dat", true);
        row("new file in another user's folder", "foreign-folder", "maso.dat", true);
        row("file on a read-only mount", "ro-mount-file", "maso.dat", false, true);
        row("new file on a read-only mount", "ro-mount-new", "maso.dat", false, true);
    }
    void cannotCreateOrReplace() {
        QFETCH(QString, fault);
        QFETCH(QString, name);
        QFETCH(bool, asNobody);
        QFETCH(bool, needsMount);
        if (asNobody && ::geteuid() != 0)
            QSKIP("changing to another user needs root");
        if (needsMount && !mounts)
            QSKIP(qPrintable(noMounts));
        const SharedFolder reachable("pokrmak-cannot-create");
        QVERIFY(reachable.isValid());
        const QString folder = (asNobody ? reachable.path() : QDir::currentPath()) + "/lists";
        const QString file = folder + '/' + name;
        QVERIFY(QDir().mkpath(folder));
        const QByteArray old = "star\xe9\r\n";
        QString why;
        if (fault == "folder") {
            QVERIFY(QDir().mkpath(file + "/inside"));
        } else if (fault == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(file), 0644) == 0);
        } else if (fault == "readonly-file") {
            QVERIFY(writeFile(file, old) && ::chmod(QFile::encodeName(file), 0444) == 0);
        } else if (fault == "link-to-readonly") {
            QVERIFY(writeFile(folder + "/real.dat", old));
            QVERIFY(::chmod(QFile::encodeName(folder + "/real.dat"), 0444) == 0);
            QVERIFY(::symlink("real.dat", QFile::encodeName(file)) == 0);
        } else if (fault == "readonly-folder") {
            QVERIFY(QDir().mkdir(folder + "/ro") &&
                    ::chmod(QFile::encodeName(folder + "/ro"), 0555) == 0);
        } else if (fault == "foreign-file") {
            // Root's file, writable only by root, in a folder anyone may write.
            QVERIFY(writeFile(file, old) && ::chmod(QFile::encodeName(folder), 0777) == 0);
        } else if (fault == "foreign-file-own-folder") {
            QVERIFY(writeFile(file, old)); // root's, 0644, in root's 0755 folder
        } else if (fault.startsWith("ro-mount")) {
            QVERIFY2(mountTmpfs(folder, 1 << 20, &why), qPrintable(why));
            if (fault == "ro-mount-file")
                QVERIFY(writeFile(file, old));
            QVERIFY2(remountReadOnly(folder, &why), qPrintable(why));
        } // "none", "foreign-folder": nothing there
        const QStringList before = snapshot(folder);

        const AnsiString given = Utf8ToAnsi(name.toStdString());
        const std::string where = QFile::encodeName(folder).toStdString();
        const ChildResult r =
            asNobody ? runAsNobody(folder, [&] { return saveIn({}, "nov\xe9\r\n", given); })
                     : runInChild([&] { return saveIn(where, "nov\xe9\r\n", given); });
        QVERIFY2(r.exited, r.output.c_str());
        QCOMPARE(QByteArray::fromStdString(r.output),
                 QByteArray::fromStdString("Cannot create file " + given));
        QCOMPARE(snapshot(folder), before);

        if (needsMount)
            QVERIFY(unmount(folder));
        ::chmod(QFile::encodeName(folder + "/ro"), 0755);
        ::chmod(QFile::encodeName(folder), 0755);
    }

    // A list file that is a symbolic link stays one; the save replaces the file it points
    // to, through any chain of links, and creates it when it is missing. A link into a
    // folder that takes no new file rewrites its target there in place.
    void symbolicLinks_data() {
        QTest::addColumn<QString>("link");   // where maso.dat points
        QTest::addColumn<QString>("target"); // the file finally written, relative to cwd
        QTest::addColumn<bool>("targetExists");
        QTest::addColumn<bool>("locked");
        QTest::newRow("same folder") << "real.dat"
                                     << "real.dat" << true << false;
        QTest::newRow("relative") << "lists/maso.dat"
                                  << "lists/maso.dat" << true << false;
        QTest::newRow("absolute") << "@/lists/maso.dat"
                                  << "lists/maso.dat" << true << false;
        QTest::newRow("chain of two") << "lists/alias.dat"
                                      << "lists/maso.dat" << true << false;
        QTest::newRow("dangling") << "lists/maso.dat"
                                  << "lists/maso.dat" << false << false;
        QTest::newRow("into a read-only folder") << "locked/maso.dat"
                                                 << "locked/maso.dat" << true << true;
    }
    void symbolicLinks() {
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(bool, targetExists);
        QFETCH(bool, locked);
        for (const char *d : {"lists", "locked"})
            QVERIFY(QDir().mkpath(d));
        if (link.startsWith('@'))
            link = QDir::currentPath() + link.mid(1);
        const QByteArray old = "star\xe9\r\n";
        if (targetExists)
            QVERIFY(writeFile(target, old));
        QVERIFY(::chmod(target.toLocal8Bit(), 0640) == 0 || !targetExists);
        if (link.endsWith("alias.dat"))
            QVERIFY(QFile::link("maso.dat", "lists/alias.dat"));
        QVERIFY(::symlink(link.toLocal8Bit(), "maso.dat") == 0);
        if (locked)
            QVERIFY(::chmod("locked", 0555) == 0);

        TSortedStrings list;
        list.SetText("nov\xe9\r\nb\r\na");
        QString message;
        try {
            list.SaveToFile("maso.dat");
        } catch (const Exception &e) {
            message = QString::fromStdString(e.Message);
        }
        ::chmod("locked", 0755);
        QCOMPARE(message, QString());
        QVERIFY(QFileInfo("maso.dat").isSymLink());
        QCOMPARE(QFileInfo("maso.dat").canonicalFilePath(), QFileInfo(target).canonicalFilePath());
        char buffer[4096];
        const ssize_t n = ::readlink("maso.dat", buffer, sizeof buffer);
        QCOMPARE(QByteArray(buffer, int(n)), link.toLocal8Bit());
        QCOMPARE(readFile(target), QByteArray("a\r\nb\r\nnov\xe9\r\n"));
        if (targetExists) {
            struct stat st;
            QVERIFY(::stat(target.toLocal8Bit(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0640));
        }
        // No temporary file left, beside the target (a rename never crosses folders) or here.
        const QString targetFolder = QFileInfo(target).path();
        QStringList expected{QFileInfo(target).fileName()};
        if (link.endsWith("alias.dat"))
            expected << "alias.dat";
        QStringList here{"maso.dat", "lists", "locked"};
        if (targetFolder == ".")
            here += expected;
        else
            QCOMPARE(strayFiles(targetFolder, expected), QStringList());
        QCOMPARE(strayFiles(".", here), QStringList());
    }

    // A link planted in a shared folder: followed only where the kernel's protection of
    // links (fs.protected_symlinks) would follow it: the link is ours, or the folder is not
    // sticky and world-writable, or the link's owner owns the folder. And root, who may
    // write anywhere, follows a link in another user's folder only to a file of that user:
    // otherwise that user could aim root's load and save at any file. Neither the load nor
    // the save goes through a refused link. A hard link (made by root here, as one made
    // before fs.protected_hardlinks or without it) follows root's rule for a folder of
    // another user. The other user is nobody, in a folder of its own under /tmp that
    // nobody can reach.
    void plantedLinks_data() {
        QTest::addColumn<bool>("hard");
        QTest::addColumn<bool>("nobodysLink");
        QTest::addColumn<bool>("nobodysFolder");
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<bool>("nobodysTarget");
        QTest::addColumn<bool>("followed");
        // hard link, nobody's link, nobody's folder, folder mode, nobody's target, followed
        const struct {
            const char *name;
            bool hard, nobodysLink, nobodysFolder;
            int folderMode;
            bool nobodysTarget, followed;
        } rows[] = {
            {"another user's link, sticky shared folder", false, true, false, 01777, false, false},
            {"own link, sticky shared folder", false, false, false, 01777, false, true},
            {"link of the sticky folder's owner, to root's file", false, true, true, 01777, false,
             false},
            {"link of the sticky folder's owner, to its own file", false, true, true, 01777, true,
             true},
            {"another user's link, shared folder not sticky", false, true, false, 0777, false, true},
            {"another user's folder, to root's file", false, true, true, 0755, false, false},
            {"another user's folder, to its own file", false, true, true, 0755, true, true},
            {"root's own folder", false, false, false, 0755, false, true},
            {"hard link in another user's folder, to root's file", true, false, true, 0755, false,
             false},
            {"hard link in another user's folder, to its own file", true, false, true, 0755, true,
             true},
            {"hard link in root's own folder", true, false, false, 0755, false, true},
        };
        for (const auto &r : rows)
            QTest::newRow(r.name) << r.hard << r.nobodysLink << r.nobodysFolder << r.folderMode
                                  << r.nobodysTarget << r.followed;
    }
    void plantedLinks() {
        QFETCH(bool, hard);
        QFETCH(bool, nobodysLink);
        QFETCH(bool, nobodysFolder);
        QFETCH(int, folderMode);
        QFETCH(bool, nobodysTarget);
        QFETCH(bool, followed);
        unsigned uid, gid;
        if (::geteuid() != 0 || !nobody(&uid, &gid))
            QSKIP("two users need root and the user nobody");
        const SharedFolder made("pokrmak-links");
        QVERIFY(made.isValid());
        const QString root = made.path();
        const QString shared = root + "/shared", victim = root + "/victim.dat";
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(shared.toLocal8Bit(), mode_t(folderMode)) == 0);
        if (nobodysFolder)
            QVERIFY(::chown(shared.toLocal8Bit(), uid, gid) == 0);
        const QByteArray precious = "ciz\xed\r\n";
        QVERIFY(writeFile(victim, precious));
        if (nobodysTarget)
            QVERIFY(::chown(victim.toLocal8Bit(), uid, gid) == 0);
        const std::string link = (shared + "/maso.dat").toStdString();
        if (hard) {
            QVERIFY(::link(victim.toLocal8Bit(), link.c_str()) == 0);
        } else if (nobodysLink) {
            const ChildResult r = runInChild([&]() -> std::string {
                if (!becomeNobody())
                    return "cannot become nobody";
                return ::symlink(victim.toLocal8Bit(), link.c_str()) == 0 ? "planted"
                                                                          : "cannot plant";
            });
            QCOMPARE(QString::fromStdString(r.output), QStringLiteral("planted"));
        } else {
            QVERIFY(::symlink(victim.toLocal8Bit(), link.c_str()) == 0);
        }

        // The load reads through the link only where the save may write through it; a link
        // it may not follow is no file that was not read whole, but one it cannot open.
        std::string said;
        {
            TSortedStrings list;
            try {
                list.LoadFromFile(link);
                said = "loaded " + list.GetText();
            } catch (const Exception &e) {
                said = e.Message;
            }
            try {
                list.Add("nov\xe9");
                list.SaveToFile(link);
                said += " / saved";
            } catch (const Exception &e) {
                said += " / " + e.Message;
            }
        }
        QCOMPARE(QByteArray::fromStdString(said),
                 followed ? "loaded " + precious + " / saved"
                          : QByteArray::fromStdString("Cannot open file " + link +
                                                      " / Cannot create file " + link));
        QCOMPARE(readFile(victim), followed ? QByteArray("ciz\xed\r\nnov\xe9\r\n") : precious);
        QCOMPARE(QFileInfo(QString::fromStdString(link)).isSymLink(), !hard);
        QCOMPARE(strayFiles(shared, {"maso.dat"}), QStringList());
        QCOMPARE(strayFiles(root, {"shared", "victim.dat"}), QStringList());
        if (followed) {
            struct stat st;
            QVERIFY(::stat(victim.toLocal8Bit(), &st) == 0);
            QCOMPARE(unsigned(st.st_uid), nobodysTarget ? uid : 0u);
        }
    }

    // A rewrite in place killed half way leaves its journal behind: the editor's next
    // start puts the old text back, says so, shows the old names, and leaves no journal;
    // its next save writes the file as usual.
    void cutShortRewriteRolledBackAtStart() {
        const QByteArray old = "star\xe9 j\xed"
                               "dlo\r\n";
        QVERIFY(writeFile("maso.dat", old) && writeFile("bezmasa.dat", "b\r\n") &&
                writeFile("sladka.dat", "s\r\n"));
        const ChildResult cut = runInChild([&] {
            const int fd = ::open("maso.dat", O_RDWR | O_CLOEXEC);
            journal::Rewrite(fd, std::uint64_t(old.size()), 40, [fd] {
                if (::pwrite(fd, "NOV", 3, 0) == 3)
                    ::raise(SIGKILL);
                return false;
            });
            return std::string("not killed");
        });
        QVERIFY2(!cut.exited, cut.output.c_str());
        QVERIFY(readFile("maso.dat").startsWith("NOV"));

        ScriptedUser user;
        user.on(win::Information, "File maso.dat was recovered: a save of it did not finish, so "
                                  "it holds its text from before that save.")
            .press("OK");
        user.on(Editor).act([&] {
            QCOMPARE(readFile("maso.dat"), old);
            QCOMPARE(Jidla->List(DishCategory::Maso)->Items()->GetText(), old.toStdString());
            Jidla->List(DishCategory::Maso)->Items()->Add("nov\xe9");
        });
        user.click(button(0, TJidla::Role::SaveAndClose));
        Application->CreateForm(Jidla);
        Jidla->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));
        QCOMPARE(readFile("maso.dat"), QByteArray("nov\xe9\r\n") + old);
        QCOMPARE(strayFiles(".", ListFiles), QStringList());
    }

    // A child saves the three lists again and again (200,000 names in maso.dat) and is
    // killed at a random moment, many times over. After every kill each file holds exactly
    // one of the two versions: the one its last finished save wrote, unless the kill fell in
    // that file's own save, whose rename may or may not have happened. A killed save's
    // temporary file goes with the next save of that file, so there is never more than one
    // per file, and none after normal saves. The child reports each finished save, and each
    // kill lands a random time after a random number of them, so that the kills reach both
    // sides of a rename whatever the fork costs.
    void killedWhileSaving() {
        const int Rounds = 200;
        struct Version {
            TSortedStrings lists[3];
            std::string bytes[3];
        } versions[2];
        const char *patterns[2][3] = {{"j\xed"
                                       "dlo A %1",
                                       "bezmas\xe9 A %1", "sladk\xe9 A %1"},
                                      {"J\xcd"
                                       "DLO B %1",
                                       "bezmas\xe9 B %1", "sladk\xe9 B %1"}};
        for (int v = 0; v < 2; ++v)
            for (int c = 0; c < 3; ++c) {
                const QByteArray text = manyNames(c == 0 ? 200000 : 2000, patterns[v][c]);
                versions[v].lists[c].SetText(
                    std::string_view(text.constData(), std::size_t(text.size())));
                versions[v].bytes[c] = versions[v].lists[c].GetText();
            }
        for (int c = 0; c < 3; ++c)
            versions[0].lists[c].SaveToFile(ListFiles[c].toStdString());

        // One save of all three, to spread the kills over its length.
        const auto start = std::chrono::steady_clock::now();
        for (int c = 0; c < 3; ++c)
            versions[0].lists[c].SaveToFile(ListFiles[c].toStdString());
        const auto cycle = std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();

        int held[3] = {0, 0, 0}; // the version each file holds
        int seen[2] = {0, 0}, roundsWithLeftovers = 0;
        QRandomGenerator random(20260101);
        for (int round = 0; round < Rounds; ++round) {
            int reports[2];
            QVERIFY(::pipe(reports) == 0);
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                ::close(reports[0]);
                for (int v = 1;; v ^= 1)
                    for (int c = 0; c < 3; ++c) {
                        versions[v].lists[c].SaveToFile(ListFiles[c].toStdString());
                        const char file = char(c);
                        if (::write(reports[1], &file, 1) != 1)
                            ::_exit(1);
                    }
            }
            ::close(reports[1]);
            // Saves go maso, bezmasa, sladka, over and over; the first of each file writes B.
            int finished[3] = {0, 0, 0}, reported = 0;
            const auto readReport = [&] {
                char file;
                ssize_t n;
                while ((n = ::read(reports[0], &file, 1)) < 0 && errno == EINTR) {
                }
                if (n == 1)
                    ++finished[int(file)], ++reported;
                return n == 1;
            };
            const int after = int(random.bounded(6));
            bool alive = true;
            while (alive && reported < after)
                alive = readReport();
            std::this_thread::sleep_for(
                std::chrono::microseconds(random.bounded(qint64(cycle + 1))));
            ::kill(pid, SIGKILL);
            int status;
            // Killed by us, not ended by a failure of its own.
            QVERIFY(::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
                    WTERMSIG(status) == SIGKILL);
            while (readReport()) {
            }
            ::close(reports[0]);

            const int interrupted = reported % 3; // the save under way, or done but unreported
            for (int c = 0; c < 3; ++c) {
                QFile f(ListFiles[c]);
                QVERIFY(f.open(QIODevice::ReadOnly));
                const QByteArray now = f.readAll();
                const std::string_view bytes(now.constData(), std::size_t(now.size()));
                const int which = bytes == versions[0].bytes[c]   ? 0
                                  : bytes == versions[1].bytes[c] ? 1
                                                                  : -1;
                QVERIFY2(which >= 0,
                         qPrintable(QStringLiteral("round %1: %2 holds %3 bytes of neither version")
                                        .arg(round)
                                        .arg(ListFiles[c])
                                        .arg(now.size())));
                const int saved = finished[c] == 0 ? held[c] : finished[c] % 2;
                QVERIFY2(which == saved || c == interrupted,
                         qPrintable(QStringLiteral("round %1: %2 holds version %3 after %4 "
                                                   "finished saves of it, which wrote %5")
                                        .arg(round)
                                        .arg(ListFiles[c])
                                        .arg(QChar('A' + which))
                                        .arg(finished[c])
                                        .arg(QChar('A' + saved))));
                held[c] = which;
                if (c == 0)
                    ++seen[which];
            }
            const QStringList stray = strayFiles(".", ListFiles);
            for (const QString &name : stray)
                QVERIFY2(name.startsWith('.') && name.contains(".dat.tmp-"), qPrintable(name));
            for (const QString &list : ListFiles)
                QVERIFY2(stray.filter('.' + list + ".tmp-").size() <= 1,
                         qPrintable(QStringLiteral("round %1: leftovers pile up: %2")
                                        .arg(round)
                                        .arg(stray.join(' '))));
            if (!stray.isEmpty())
                ++roundsWithLeftovers;
        }
        qInfo("%d kills: maso.dat held version A %d times, version B %d times; after %d kills a "
              "temporary file was there; one save of the three files took %lld us",
              Rounds, seen[0], seen[1], roundsWithLeftovers, static_cast<long long>(cycle));
        // Both sides of the rename were reached, or the rounds proved nothing.
        QVERIFY2(seen[0] > 0 && seen[1] > 0, "every kill left maso.dat with the same version");

        // The files load as one of the versions and take a normal save.
        for (int c = 0; c < 3; ++c) {
            TSortedStrings loaded;
            loaded.LoadFromFile(ListFiles[c].toStdString());
            const std::string text = loaded.GetText();
            QVERIFY(text == versions[0].bytes[c] || text == versions[1].bytes[c]);
            loaded.Add("posledn\xed");
            loaded.SaveToFile(ListFiles[c].toStdString());
            QVERIFY(readFile(ListFiles[c]).toStdString() == loaded.GetText());
        }
        QCOMPARE(strayFiles(".", ListFiles), QStringList());
    }
};

POKRMAK_TEST_MAIN(TestSaveFaults)

#include "test_save_faults.moc"
