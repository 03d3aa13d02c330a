// SPDX-License-Identifier: GPL-3.0-or-later
// Bad list files through the real load: the editor is created (its creation loads the
// three files), shows what loaded, and saves with "Uložit a zavřít". For every input: the
// warning box or the names the format gives, no byte of any file changed by the load, and
// exactly the format's bytes after the save; a file that is there but could not be read
// whole is never saved over.

#include "core/collation.h"
#include "core/sortedstrings.h"
#include "dishes/jidla.h"
#include "editor.h"
#include "faults.h"
#include "fixtures.h"
#include "forms/forms.h"
#include "list_lines.h"
#include "scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace faults;

namespace {
using win::Editor;
const QString WarningText = QStringLiteral("Chyba při otevírání souboru :\nmaso.dat");
const QByteArray Bezmasa = "knedl\xed"
                           "ky\r\n";
const QByteArray Sladka = "buchty\r\n";

enum class Kind { Bytes, Missing, Folder, Unreadable, Sparse };
// A sparse file: its content, then a hole up to this size (nothing on the disk).
constexpr qint64 SparseSize[] = {qint64(3) << 30, qint64(100) << 30};

QByteArray junk(int bytes) {
    QRandomGenerator random(1250);
    QByteArray b(bytes, Qt::Uninitialized);
    // No zero byte: a file cut at one is a case of its own.
    for (char &c : b)
        c = char(random.bounded(1, 256));
    return b;
}

// A million names in shuffled order, and the file that holds them.
QByteArrayList millionNames() {
    QList<int> numbers(1000000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), QRandomGenerator(7));
    QByteArrayList names;
    names.reserve(numbers.size());
    for (int n : numbers)
        names << "j\xed"
                 "dlo " +
                     QByteArray::number(n);
    return names;
}
QByteArray fileOf(const QByteArrayList &names) {
    QByteArray text;
    for (const QByteArray &name : names)
        text += name + "\r\n";
    return text;
}

QByteArrayList referenceNames(const QByteArray &bytes) {
    QByteArrayList names;
    for (const std::string &name : reference::listLines(bytes.toStdString()))
        names << QByteArray::fromStdString(name);
    return names;
}

QByteArray nameBytes(TStrings *list) {
    QByteArray text;
    for (int i = 0; i < list->Count(); ++i)
        text += QByteArray::fromStdString(list->Strings(i)) + "\r\n";
    return text;
}
} // namespace

class TestBadInputs : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        freshRun();
        // A folder left in the file's place keeps its search bit, or only root could empty it.
        ::chmod("maso.dat", QFileInfo("maso.dat").isDir() ? 0755 : 0644);
        QFile::remove("maso.dat");
        QDir("maso.dat").removeRecursively();
    }
    void cleanup() { VERIFY_NO_WINDOW_LEFT_OPEN(); }

    void badListFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("warns");
        // The file after the save, which is also what the list holds after the load; null
        // where the save must fail or the names' order is the collation's to decide.
        QTest::addColumn<QByteArray>("saved");
        // The failure box of the save; empty when it succeeds.
        QTest::addColumn<QString>("failure");
        // Where `saved` is null: the names the load gives, in any order.
        QTest::addColumn<QByteArrayList>("names");
        // Where the load warns and still shows names: those names, as the format writes them.
        QTest::addColumn<QByteArray>("shown");
        const auto add = [](const char *name, Kind kind, const QByteArray &content, bool warns,
                            const QByteArray &saved, const QString &failure = {},
                            const QByteArrayList &names = {}, const QByteArray &shown = {}) {
            QTest::newRow(name) << int(kind) << content << warns << saved << failure << names
                                << shown;
        };
        const QString notWhole =
            QStringLiteral("Cannot save file maso.dat: it was not read whole.");
        add("missing", Kind::Missing, {}, true, "");
        add("empty", Kind::Bytes, "", false, "");
        add("a folder", Kind::Folder, {}, true, {}, "Cannot create file maso.dat.");
        // Root may read it; others get the warning, and the save leaves the file alone.
        if (::geteuid() != 0)
            add("unreadable", Kind::Unreadable, "tajn\xe9\r\n", true, "tajn\xe9\r\n",
                "Cannot save file maso.dat: it was not read whole.");
        else
            add("unreadable", Kind::Unreadable, "tajn\xe9\r\n", false, "tajn\xe9\r\n");
        add("binary junk", Kind::Bytes, junk(64 * 1024), false, {}, {},
            referenceNames(junk(64 * 1024)));
        add("undefined Windows-1250 bytes", Kind::Bytes, "\x81\r\n\x83\r\n\x88\r\n\x90\r\n\x98\r\n",
            false, "\x81\r\n\x83\r\n\x88\r\n\x90\r\n\x98\r\n");
        add("a single 50 MB line", Kind::Bytes, QByteArray(50 << 20, '\xe8'), false,
            QByteArray(50 << 20, '\xe8') + "\r\n");
        const QByteArrayList million = millionNames();
        add("1,000,000 lines", Kind::Bytes, fileOf(million), false, {}, {}, million);
        add("only line breaks", Kind::Bytes, "\r\n\r\n\n\r", false, "\r\n\r\n\r\n\r\n");
        // A zero byte ends the text: the names before it show, and the file was not read whole.
        const QByteArray zeroFirst("\0abc\r\ndef\r\n", 11), zeroInside("b\r\na\0c\r\nd\r\n", 11);
        add("zero byte first", Kind::Bytes, zeroFirst, true, zeroFirst, notWhole, {}, "");
        add("zero byte inside", Kind::Bytes, zeroInside, true, zeroInside, notWhole, {},
            "a\r\nb\r\n");
        // A huge size with two names before a hole, which reads as zero bytes: no memory for
        // the size the file claims, only for what is there.
        add("sparse 3 GB", Kind::Sparse, "b\r\na\r\n", true, {}, notWhole, {}, "a\r\nb\r\n");
        add("sparse 100 GB", Kind::Sparse, "b\r\na\r\n", true, {}, notWhole, {}, "a\r\nb\r\n");
        add("CR CR", Kind::Bytes, "b\r\ra", false, "\r\na\r\nb\r\n");
        add("LF CR", Kind::Bytes, "b\n\ra\n", false, "\r\na\r\nb\r\n");
    }
    void badListFile() {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, warns);
        QFETCH(QByteArray, saved);
        QFETCH(QString, failure);
        QFETCH(QByteArrayList, names);
        QFETCH(QByteArray, shown);
        QVERIFY(writeFile("bezmasa.dat", Bezmasa) && writeFile("sladka.dat", Sladka));
        switch (Kind(kind)) {
        case Kind::Missing:
            break;
        case Kind::Folder:
            QVERIFY(QDir().mkpath("maso.dat/inside"));
            break;
        case Kind::Unreadable:
            QVERIFY(writeFile("maso.dat", content) && ::chmod("maso.dat", 0) == 0);
            break;
        case Kind::Bytes:
            QVERIFY(writeFile("maso.dat", content));
            break;
        case Kind::Sparse:
            QVERIFY(writeFile("maso.dat", content) &&
                    ::truncate("maso.dat",
                               SparseSize[QByteArray(QTest::currentDataTag()).contains("100")]) ==
                        0);
            break;
        }
        const bool sparse = Kind(kind) == Kind::Sparse;
        // The sparse file's head, and its size.
        auto sparseFile = [] {
            QFile f("maso.dat");
            return f.open(QIODevice::ReadOnly) ? QByteArray::number(f.size()) + ' ' + f.read(64)
                                               : QByteArray();
        };
        const QByteArray sparseBefore = sparse ? sparseFile() : QByteArray();
        const bool hasFile = Kind(kind) == Kind::Bytes || Kind(kind) == Kind::Unreadable;
        auto unchanged = [&] {
            QCOMPARE(readFile("bezmasa.dat"), Bezmasa);
            QCOMPARE(readFile("sladka.dat"), Sladka);
            if (Kind(kind) == Kind::Folder)
                QVERIFY(QFileInfo("maso.dat").isDir() && QFileInfo::exists("maso.dat/inside"));
            else if (Kind(kind) == Kind::Missing)
                QVERIFY(!QFileInfo::exists("maso.dat"));
        };
        if (Kind(kind) == Kind::Unreadable)
            ::chmod("maso.dat", 0644); // read back by the test, then locked again
        if (hasFile)
            QCOMPARE(readFile("maso.dat"), content);
        if (Kind(kind) == Kind::Unreadable)
            ::chmod("maso.dat", 0);

        ScriptedUser user;
        if (warns)
            user.on(win::Warning, WarningText).press("OK");
        user.on(Editor).act([&] {
            // The load changed no byte of any file.
            unchanged();
            if (hasFile) {
                ::chmod("maso.dat", 0644);
                QVERIFY(readFile("maso.dat") == content);
            }
            TStrings *list = Jidla->List(DishCategory::Maso)->Items();
            QCOMPARE(Jidla->List(DishCategory::Bezmasa)->Items()->Count(), 1);
            QCOMPARE(Jidla->List(DishCategory::Sladka)->Items()->Count(), 1);
            if (warns) {
                QCOMPARE(nameBytes(list), shown.isNull() ? QByteArray() : shown);
                return;
            }
            // The names are the file's lines, each whole, in the list's order.
            QByteArrayList got;
            for (int i = 0; i < list->Count(); ++i)
                got << QByteArray::fromStdString(list->Strings(i));
            for (int i = 1; i < got.size(); ++i)
                QVERIFY2(
                    collation::Compare(got[i - 1].toStdString(), got[i].toStdString()) <= 0,
                    qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(i - 1).arg(i)));
            if (!saved.isNull()) {
                QVERIFY2(nameBytes(list) == saved,
                         qPrintable(QStringLiteral("the list holds %1 names, not those expected")
                                        .arg(list->Count())));
                return;
            }
            QCOMPARE(got.size(), names.size());
            std::sort(got.begin(), got.end());
            std::sort(names.begin(), names.end());
            QVERIFY(got == names);
            saved = nameBytes(list);
        });
        user.click(button(0, TJidla::Role::SaveAndClose));
        if (!failure.isEmpty()) {
            user.on(win::Failure, failure).press("OK");
            user.on(Editor).click(button(0, TJidla::Role::Close));
        }
        Application->CreateForm(Jidla);
        Jidla->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));

        // The save wrote exactly the format's bytes, and the other two files as they were.
        if (Kind(kind) == Kind::Unreadable)
            ::chmod("maso.dat", 0644);
        QCOMPARE(readFile("bezmasa.dat"), Bezmasa);
        QCOMPARE(readFile("sladka.dat"), Sladka);
        if (Kind(kind) == Kind::Folder) {
            unchanged();
        } else if (sparse) {
            QCOMPARE(sparseFile(), sparseBefore);
            QFile::remove("maso.dat");
        } else {
            const QByteArray now = readFile("maso.dat");
            QVERIFY2(now == saved,
                     qPrintable(QStringLiteral("maso.dat holds %1 bytes, not the %2 expected")
                                    .arg(now.size())
                                    .arg(saved.size())));
        }
    }

    // As root the unreadable file above loads; an ordinary user (nobody, in a folder of
    // its own that it may write, with its own file of mode 0200) gets the failure the
    // editor's guard turns into the warning, keeps what the list held, and cannot save
    // that list over the file.
    void unreadableForAnotherUser() {
        unsigned uid, gid;
        if (::geteuid() != 0 || !nobody(&uid, &gid))
            QSKIP("covered by the table when not root");
        const SharedFolder made("pokrmak-unreadable");
        QVERIFY(made.isValid());
        const QByteArray where = QFile::encodeName(made.path());
        const std::string folder = where.toStdString();
        const QString file = made.path() + "/maso.dat";
        QVERIFY(writeFile(file, "tajn\xe9\r\n"));
        QVERIFY(::chown(where, uid, gid) == 0 && ::chown(file.toLocal8Bit(), uid, gid) == 0);
        QVERIFY(::chmod(file.toLocal8Bit(), 0200) == 0);
        const ChildResult r = runInChild([&]() -> std::string {
            if (!becomeNobody() || ::chdir(folder.c_str()) != 0)
                return "cannot become nobody";
            TSortedStrings list;
            list.Add("z\xe1"
                     "znam");
            std::string said;
            try {
                list.LoadFromFile("maso.dat");
                said = "loaded";
            } catch (const Exception &e) {
                said = e.Message + " / " + std::to_string(list.Count());
            }
            try {
                list.SaveToFile("maso.dat");
                said += " / saved";
            } catch (const Exception &e) {
                said += " / " + e.Message;
            }
            return said;
        });
        QCOMPARE(QString::fromStdString(r.output),
                 QStringLiteral("Cannot open file maso.dat / 1 / Cannot save file maso.dat: it "
                                "was not read whole"));
        QCOMPARE(readFile(file), QByteArray("tajn\xe9\r\n"));
    }

    // A load that memory stops part way leaves a partial list, which is never saved over
    // its file; another list, read whole, saves as usual. The list is a million names in
    // sorted order (so that inserting one by one, once the sort's memory is refused, takes
    // no time), loaded in a child whose address space may grow by 2.2 times the file.
    void loadStoppedByTheMemoryLimit() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's shadow memory needs more address space than the limit leaves");
#endif
        QByteArray big;
        big.reserve(20 * 1000000);
        for (int n = 0; n < 1000000; ++n)
            big += "j\xed"
                   "dlo " +
                   QByteArray::number(n).rightJustified(7, '0') + "\r\n";
        QVERIFY(writeFile("maso.dat", big) && writeFile("bezmasa.dat", Bezmasa));
        const QString said = loadInChild(qint64(big.size()) * 11 / 5);
        QVERIFY2(said.contains(QRegularExpression(
                     "^stopped [0-9]+ / loaded 1 / Cannot save file maso.dat: it was not "
                     "read whole / saved / $")),
                 qPrintable(said));
        QVERIFY(readFile("maso.dat") == big);
        QCOMPARE(readFile("bezmasa.dat"), Bezmasa);
        QFile::remove("bezmasa.dat");
    }

    // Where memory is too short for the sort keys but holds the names, the load takes them
    // all, in the same order as with memory to spare (names equal but for their letter
    // case in the file's order), and with the same amount of work: the child's processor
    // time is bounded far above what sorting a million names costs, and far below what
    // moving the list's tail for every name does.
    void loadWithMemoryForTheNamesOnly() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the sanitizer's shadow memory needs more address space than the limit leaves");
#endif
        QByteArrayList names = millionNames();
        for (int n = 0; n < 1000; ++n)
            names.insert(n * 997, n % 2 ? "J\xcd"
                                          "DLO " +
                                              QByteArray::number(n)
                                        : "j\xed"
                                          "dlo " +
                                              QByteArray::number(n));
        const QByteArray text = fileOf(names);
        QVERIFY(writeFile("maso.dat", text) && writeFile("bezmasa.dat", Bezmasa));
        TSortedStrings spare;
        spare.SetText(text.toStdString());
        const QString said = loadInChild(qint64(text.size()) * 10, 30);
        QCOMPARE(said, QStringLiteral("loaded %1 / loaded 1 / saved / saved / ").arg(names.size()));
        QVERIFY(readFile("maso.dat").toStdString() == spare.GetText());
        QFile::remove("bezmasa.dat");
    }

  private:
    // What the child below says; a fresh process, since a forked one would inherit this
    // one's free heap, on which the load could grow without growing the address space.
    QString loadInChild(qint64 headroom, int cpuSeconds = 0) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("POKRMAK_LOAD_UNDER_LIMIT", QString::number(headroom));
        if (cpuSeconds > 0)
            env.insert("POKRMAK_LOAD_CPU_SECONDS", QString::number(cpuSeconds));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        if (!child.waitForFinished(300000))
            return QStringLiteral("the child did not end within 300 s");
        const QString said = QString::fromLocal8Bit(child.readAllStandardOutput());
        qInfo("%s", qPrintable(said));
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
            return said +
                   QStringLiteral(" [the child ended abnormally (over its processor time?) ") +
                   QString::fromLocal8Bit(child.readAllStandardError()) + ']';
        return said;
    }
};

// The child of loadStoppedByTheMemoryLimit: loads maso.dat and bezmasa.dat with the
// address space allowed to grow by the given number of bytes, then saves both.
int loadUnderLimit(rlim_t headroom) {
    TSortedStrings warmUp; // collation's own set-up is not what is measured
    warmUp.SetText("b\r\na\r\n");
    if (const char *seconds = std::getenv("POKRMAK_LOAD_CPU_SECONDS")) {
        const rlim_t cpu = rlim_t(std::strtoull(seconds, nullptr, 10));
        const rlimit limit{cpu, cpu + 5};
        ::setrlimit(RLIMIT_CPU, &limit);
    }
    faults::limitAddressSpaceGrowth(headroom);
    std::string said;
    TSortedStrings lists[2];
    const char *names[2] = {"maso.dat", "bezmasa.dat"};
    for (int c = 0; c < 2; ++c) {
        try {
            lists[c].LoadFromFile(names[c]);
            said += "loaded ";
        } catch (const std::exception &) {
            said += "stopped ";
        }
        said += std::to_string(lists[c].Count()) + " / ";
    }
    for (int c = 0; c < 2; ++c) {
        try {
            lists[c].SaveToFile(names[c]);
            said += "saved / ";
        } catch (const Exception &e) {
            said += e.Message + " / ";
        }
    }
    std::fputs(said.c_str(), stdout);
    return 0;
}

int main(int argc, char **argv) {
    if (const char *headroom = std::getenv("POKRMAK_LOAD_UNDER_LIMIT"))
        return loadUnderLimit(rlim_t(std::strtoull(headroom, nullptr, 10)));
    return runTests<TestBadInputs>(argc, argv);
}

#include "test_bad_inputs.moc"
