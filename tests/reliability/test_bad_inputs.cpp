// Bad list files through the real load: the editor is created (its creation loads the
// three files), shows what loaded, and saves with "Uložit a zavřít". For every input: the
// warning box or the names the format gives, no byte of any file changed by the load, and
// exactly the format's bytes after the save.

#include "dishes/jidla.h"
#include "faults.h"
#include "forms/collation.h"
#include "forms/forms.h"
#include "forms/sortedstrings.h"
#include "scripted_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using namespace faults;

namespace {
const QString Editor = QStringLiteral("Seznam jídel ");
const QString Warning = QStringLiteral("Chyba při otevírání souboru :\nmaso.dat");
const QByteArray Bezmasa = "knedl\xed"
                           "ky\r\n";
const QByteArray Sladka = "buchty\r\n";

enum class Kind { Bytes, Missing, Folder, Unreadable };

// The lines of a list file by the format's rules, written apart from the reader.
QByteArrayList linesOf(const QByteArray &text) {
    QByteArrayList lines;
    const qsizetype end = text.indexOf('\0') < 0 ? text.size() : text.indexOf('\0');
    qsizetype i = 0;
    while (i < end) {
        qsizetype j = i;
        while (j < end && text[j] != '\r' && text[j] != '\n')
            ++j;
        lines << text.mid(i, j - i);
        if (j < end && text[j] == '\r')
            ++j;
        if (j < end && text[j] == '\n')
            ++j;
        i = j;
    }
    return lines;
}

QByteArray junk(int bytes) {
    QRandomGenerator random(1250);
    QByteArray b(bytes, Qt::Uninitialized);
    for (char &c : b)
        c = char(random.bounded(256));
    return b;
}

QByteArray millionLines() {
    QList<int> numbers(1000000);
    std::iota(numbers.begin(), numbers.end(), 0);
    std::shuffle(numbers.begin(), numbers.end(), QRandomGenerator(7));
    QByteArray text;
    text.reserve(16 * 1000000);
    for (int n : numbers)
        text += "j\xed"
                "dlo " +
                QByteArray::number(n) + "\r\n";
    return text;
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
        TPlatform::ResetApplication();
        Application->SetTitle("Pokrmák"_cp);
        ::chmod("maso.dat", 0644);
        QFile::remove("maso.dat");
        QDir("maso.dat").removeRecursively();
    }

    void badListFile_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("warns");
        // The file after the save; null where the save must fail or the names are too many
        // to spell out (then it is checked against the lines of the input).
        QTest::addColumn<QByteArray>("saved");
        const auto add = [](const char *name, Kind kind, const QByteArray &content, bool warns,
                            const QByteArray &saved) {
            QTest::newRow(name) << int(kind) << content << warns << saved;
        };
        add("missing", Kind::Missing, {}, true, "");
        add("empty", Kind::Bytes, "", false, "");
        add("a folder", Kind::Folder, {}, true, {});
        // Root may read it; others get the warning.
        add("unreadable", Kind::Unreadable, "tajn\xe9\r\n", ::geteuid() != 0,
            ::geteuid() != 0 ? QByteArray("") : QByteArray("tajn\xe9\r\n"));
        add("binary junk", Kind::Bytes, junk(64 * 1024), false, {});
        add("undefined Windows-1250 bytes", Kind::Bytes, "\x81\r\n\x83\r\n\x88\r\n\x90\r\n\x98\r\n",
            false, "\x81\r\n\x83\r\n\x88\r\n\x90\r\n\x98\r\n");
        add("a single 50 MB line", Kind::Bytes, QByteArray(50 << 20, '\xe8'), false,
            QByteArray(50 << 20, '\xe8') + "\r\n");
        add("1,000,000 lines", Kind::Bytes, millionLines(), false, {});
        add("only line breaks", Kind::Bytes, "\r\n\r\n\n\r", false, "\r\n\r\n\r\n\r\n");
        add("zero byte first", Kind::Bytes, QByteArray("\0abc\r\ndef\r\n", 11), false, "");
        add("zero byte inside", Kind::Bytes, QByteArray("b\r\na\0c\r\n", 8), false, "a\r\nb\r\n");
        add("CR CR", Kind::Bytes, "b\r\ra", false, "\r\na\r\nb\r\n");
        add("LF CR", Kind::Bytes, "b\n\ra\n", false, "\r\na\r\nb\r\n");
    }
    void badListFile() {
        QFETCH(int, kind);
        QFETCH(QByteArray, content);
        QFETCH(bool, warns);
        QFETCH(QByteArray, saved);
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
        }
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
            user.on("Warning", Warning).press("OK");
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
                QCOMPARE(list->Count(), 0);
                return;
            }
            // The names are the file's lines, each whole, in the list's order.
            QByteArrayList names;
            for (int i = 0; i < list->Count(); ++i)
                names << QByteArray::fromStdString(list->Strings(i));
            for (int i = 1; i < names.size(); ++i)
                QVERIFY2(
                    collation::Compare(names[i - 1].toStdString(), names[i].toStdString()) <= 0,
                    qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(i - 1).arg(i)));
            QByteArrayList lines = linesOf(content);
            QCOMPARE(names.size(), lines.size());
            std::sort(names.begin(), names.end());
            std::sort(lines.begin(), lines.end());
            QVERIFY(names == lines);
            if (saved.isNull())
                saved = nameBytes(list);
        });
        user.click("Button13");
        if (Kind(kind) == Kind::Folder) {
            user.on("Pokrmák", "Cannot create file maso.dat.").press("OK");
            user.on(Editor).click("Button14");
        }
        Application->CreateForm(Jidla);
        Jidla->ShowModal();
        QVERIFY2(user.finished(), qPrintable(user.failure()));

        // The save wrote exactly the format's bytes, and the other two files as they were.
        QCOMPARE(readFile("bezmasa.dat"), Bezmasa);
        QCOMPARE(readFile("sladka.dat"), Sladka);
        if (Kind(kind) == Kind::Folder) {
            unchanged();
        } else {
            const QByteArray now = readFile("maso.dat");
            QVERIFY2(now == saved,
                     qPrintable(QStringLiteral("maso.dat holds %1 bytes, not the %2 expected")
                                    .arg(now.size())
                                    .arg(saved.size())));
        }
    }

    // As root the unreadable file above loads; another user gets the failure the
    // editor's guard turns into the warning.
    void unreadableForAnotherUser() {
        if (::geteuid() != 0)
            QSKIP("covered by the table when not root");
        QVERIFY(writeFile("maso.dat", "tajn\xe9\r\n") && ::chmod("maso.dat", 0) == 0);
        const ChildResult r = runInChild([]() -> std::string {
            if (!becomeNobody())
                return "cannot become nobody";
            TSortedStrings list;
            list.Add("z\xe1"
                     "znam");
            try {
                list.LoadFromFile("maso.dat");
            } catch (const Exception &e) {
                return e.Message + " / " + std::to_string(list.Count());
            }
            return "loaded";
        });
        QCOMPARE(QString::fromStdString(r.output), QStringLiteral("Cannot open file maso.dat / 1"));
        ::chmod("maso.dat", 0644);
        QCOMPARE(readFile("maso.dat"), QByteArray("tajn\xe9\r\n"));
    }
};

int main(int argc, char **argv) {
    TPlatform platform(argc, argv);
    TestBadInputs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_bad_inputs.moc"
