// SPDX-License-Identifier: GPL-3.0-or-later
// The list file format: how bytes are cut into names, how names are written, and how a
// load fails.

#include "core/sortedstrings.h"
#include "faults.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using Names = QList<QByteArray>;

namespace {
// A list in file order, so the cutting of lines shows as it is; it counts its updates and
// can be made to fail after a number of names.
class PlainList : public TStrings {
  public:
    std::vector<std::string> items;
    int depth = 0, updates = 0, failAfter = -1;
    int Count() const override { return int(items.size()); }
    AnsiString Strings(int i) const override { return items.at(std::size_t(i)); }
    int Add(const AnsiString &s) override {
        if (failAfter >= 0 && Count() >= failAfter)
            throw EStringListError("Unable to insert a line");
        items.push_back(s);
        return Count() - 1;
    }
    void Delete(int i) override { items.erase(items.begin() + i); }
    void Clear() override { items.clear(); }
    void BeginUpdate() override { ++depth, ++updates; }
    void EndUpdate() override { --depth; }
};

Names names(const TStrings &list) {
    Names out;
    for (int i = 0; i < list.Count(); ++i)
        out.append(QByteArray::fromStdString(list.Strings(i)));
    return out;
}

QByteArray cp(const char *utf8) {
    return QByteArray::fromStdString(Utf8ToAnsi(utf8));
}

QByteArray allHighBytes() {
    QByteArray b;
    for (int c = 0x80; c <= 0xFF; ++c)
        b.append(char(c));
    return b;
}

// Runs `load` in a child process whose address space may grow by `headroom` bytes only, and
// tells how it ended: the message of the framework's exception, "no error", "other
// exception" or "killed by signal N".
QString inChildWithMemory(std::size_t headroom, const std::function<void()> &load) {
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipefd[0]);
        faults::limitAddressSpaceGrowth(headroom);
        std::string result;
        try {
            load();
            result = "no error";
        } catch (const Exception &e) {
            result = e.Message;
        } catch (...) {
            result = "other exception";
        }
        (void)!write(pipefd[1], result.data(), result.size());
        _exit(0);
    }
    close(pipefd[1]);
    QByteArray got;
    char buf[256];
    for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    close(pipefd[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        return QStringLiteral("killed by signal %1").arg(WTERMSIG(status));
    return QString::fromLatin1(got);
}
} // namespace

class TestStrings : public QObject {
    Q_OBJECT

  private slots:
    void cutting_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Names>("expected");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << Names{"a", "b"};
        QTest::newRow("lone LF") << QByteArray("a\nb\n") << Names{"a", "b"};
        QTest::newRow("lone CR") << QByteArray("a\rb\r") << Names{"a", "b"};
        QTest::newRow("mixed ends") << QByteArray("a\r\nb\nc\rd\r\n") << Names{"a", "b", "c", "d"};
        QTest::newRow("LF CR") << QByteArray("a\n\rb") << Names{"a", "", "b"};
        QTest::newRow("CR CR") << QByteArray("a\r\rb") << Names{"a", "", "b"};
        QTest::newRow("LF LF") << QByteArray("a\n\nb") << Names{"a", "", "b"};
        QTest::newRow("last line without break") << QByteArray("a\r\nb") << Names{"a", "b"};
        QTest::newRow("one break") << QByteArray("\r\n") << Names{""};
        QTest::newRow("empty lines") << QByteArray("\r\n\na\r\n") << Names{"", "", "a"};
        QTest::newRow("empty file") << QByteArray() << Names{};
        QTest::newRow("zero byte ends the text")
            << QByteArray("a\r\nb\0c\r\n", 8) << Names{"a", "b"};
        QTest::newRow("zero byte first") << QByteArray("\0a\r\n", 4) << Names{};
        QTest::newRow("zero byte after CR") << QByteArray("a\r\0b", 4) << Names{"a"};
        QTest::newRow("blanks kept") << QByteArray("  a \t\r\n \r\n") << Names{"  a \t", " "};
        QTest::newRow("control bytes kept")
            << QByteArray("\x01\x1f\x7f\n") << Names{"\x01\x1f\x7f"};
        QTest::newRow("high bytes unchanged") << allHighBytes() + "\r\n" << Names{allHighBytes()};
        QTest::newRow("long line") << QByteArray(70, 'x') + "\n" << Names{QByteArray(70, 'x')};
    }
    void cutting() {
        QFETCH(QByteArray, text);
        QFETCH(Names, expected);
        PlainList list;
        list.items = {"old"};
        list.SetText(text.toStdString());
        QCOMPARE(names(list), expected);
        QCOMPARE(list.depth, 0);
        QCOMPARE(list.updates, 1);
    }

    void writing_data() {
        QTest::addColumn<Names>("items");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty list") << Names{} << QByteArray();
        QTest::newRow("two names") << Names{"a", "b"} << QByteArray("a\r\nb\r\n");
        QTest::newRow("empty name") << Names{""} << QByteArray("\r\n");
        QTest::newRow("blanks and high bytes")
            << Names{" x ", allHighBytes()} << " x \r\n" + allHighBytes() + "\r\n";
    }
    void writing() {
        QFETCH(Names, items);
        QFETCH(QByteArray, bytes);
        PlainList list;
        for (const auto &s : items)
            list.items.push_back(s.toStdString());
        QCOMPARE(QByteArray::fromStdString(list.GetText()), bytes);
        list.SaveToFile("out.dat");
        QCOMPARE(readFile("out.dat"), bytes);
    }

    // The sorted list through the files: any order and any line ends in, sorted CR LF out.
    void sortedRoundTrip() {
        QVERIFY(writeFile("maso.dat", cp("pstruh\nguláš\r\rGuláš\r\n  zelí\n\rchléb")));
        TSortedStrings list;
        list.LoadFromFile("maso.dat");
        list.SaveToFile("maso.dat");
        QCOMPARE(readFile("maso.dat"),
                 cp("\r\n\r\n  zelí\r\nguláš\r\nGuláš\r\nchléb\r\npstruh\r\n"));
    }

    void cannotOpen_data() {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        QTest::newRow("no right to read") << "unreadable";
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("endless device") << "device";
    }
    // The list is left untouched, and the update is closed again.
    void cannotOpen() {
        QFETCH(QString, setup);
        const QString name = "list-" + setup + ".dat";
        const std::string file = name.toStdString();
        // What the load said, what the list then holds, and whether its update is closed.
        const auto load = [file]() -> std::string {
            PlainList list;
            list.items = {"keep"};
            std::string said = "no error";
            try {
                list.LoadFromFile(file);
            } catch (const EFOpenError &e) {
                said = e.Message;
            }
            for (const std::string &item : list.items)
                said += " / " + item;
            return said + " / depth " + std::to_string(list.depth);
        };
        const QString expected = "Cannot open file " + name + " / keep / depth 0";
        QFile::remove(name);
        QDir().rmdir(name);
        if (setup == "unreadable" && geteuid() == 0) {
            // Root reads every file, so the reader is a child that becomes another user
            // (nobody), in a folder it can reach.
            const faults::SharedFolder made("pokrmak-unreadable");
            QVERIFY(made.isValid());
            QVERIFY(writeFile(made.path() + '/' + name, "a\r\n"));
            QVERIFY(chmod(QFile::encodeName(made.path() + '/' + name), 0600) == 0);
            const faults::ChildResult r = faults::runAsNobody(made.path(), load);
            QVERIFY2(r.exited, r.output.c_str());
            QCOMPARE(QString::fromStdString(r.output), expected);
            return;
        }
        if (setup == "folder") {
            QVERIFY(QDir().mkdir(name));
        } else if (setup == "pipe") {
            QVERIFY(mkfifo(name.toLocal8Bit(), 0644) == 0);
        } else if (setup == "device") {
            QVERIFY(QFile::link("/dev/zero", name));
        } else if (setup == "unreadable") {
            QVERIFY(writeFile(name, "a\r\n"));
            QVERIFY(chmod(name.toLocal8Bit(), 0) == 0);
        }
        QCOMPARE(QString::fromStdString(load()), expected);
    }

    // A file that opens but cannot be read (the process's own memory from address 0).
    void readFails() {
        PlainList list;
        list.items = {"keep"};
        try {
            list.LoadFromFile("/proc/self/mem");
            QFAIL("no error");
        } catch (const EReadError &e) {
            QCOMPARE(e.Message, AnsiString("Stream read error"));
        }
        QCOMPARE(names(list), Names{"keep"});
    }

    // The names inserted before a failure stay, and the update is closed.
    void insertFails() {
        QVERIFY(writeFile("three.dat", "a\nb\nc\n"));
        PlainList list;
        list.failAfter = 2;
        QVERIFY_THROWS_EXCEPTION(EStringListError, list.LoadFromFile("three.dat"));
        QCOMPARE(names(list), (Names{"a", "b"}));
        QCOMPARE(list.depth, 0);
    }

    // A 50 MB line loads and saves whole.
    void hugeLine() {
        const QByteArray line(50 << 20, 'x');
        QVERIFY(writeFile("huge.dat", "b\r\n" + line + "\r\na\r\n"));
        TSortedStrings list;
        list.LoadFromFile("huge.dat");
        QCOMPARE(list.Count(), 3);
        QCOMPARE(list.Name(2).size(), std::size_t(line.size()));
        list.SaveToFile("huge.dat");
        QCOMPARE(readFile("huge.dat"), "a\r\nb\r\n" + line + "\r\n");
        QFile::remove("huge.dat");
    }

    void outOfMemory_data() {
        QTest::addColumn<int>("headroomMb");
        QTest::addColumn<QString>("message");
        QTest::newRow("no room to read") << 20 << "Out of memory";
        QTest::newRow("no room to insert") << 80 << "Unable to insert a line";
    }
    // Running out of memory on a 50 MB line is an error the load's guard catches, never a
    // crash.
    void outOfMemory() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's shadow memory needs more address space than the limit leaves");
#endif
        QFETCH(int, headroomMb);
        QFETCH(QString, message);
        QVERIFY(writeFile("huge.dat", QByteArray(50 << 20, 'x')));
        QString outcome = inChildWithMemory(std::size_t(headroomMb) << 20, [] {
            TSortedStrings list;
            list.LoadFromFile("huge.dat");
        });
        QFile::remove("huge.dat");
        QCOMPARE(outcome, message);
    }
};

QTEST_GUILESS_MAIN(TestStrings)
#include "test_strings.moc"
