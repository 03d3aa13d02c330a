// SPDX-License-Identifier: GPL-3.0-or-later
// Writing a list file safely: a new file, a replaced one with its permission bits, the
// rewrite in place where the folder takes no new file, and the leftovers of killed saves.
// Every case runs on real files, also as root. Links, refusals and failing writes, with
// the ways such faults arise, are the reliability tests' (test_save_faults).

#include "core/system.h"
#include "core/textfile.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // file, with its mode), shorter or longer than before; a new size the file size limit
    // does not allow is refused before any byte changes.
    void readOnlyFolderRewritesInPlace_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("newSize");
        QTest::addColumn<bool>("fits");
        QTest::newRow("shorter") << QByteArray(5000, 'o') << 6 << true;
        QTest::newRow("longer") << QByteArray("old\r\n") << 3000 << true;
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
        rlimit small{8192, saved.rlim_max};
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
};

QTEST_GUILESS_MAIN(TestTextFile)
#include "test_textfile.moc"
