// SPDX-License-Identifier: GPL-3.0-or-later
// The sorted item list: positions, errors, capacity, the bulk load and what a view is told.

#include "core/collation.h"
#include "core/digest.h"
#include "core/sortedstrings.h"
#include "core/textfile.h"

#include <QTest>

#include <QFile>

#include <algorithm>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::vector<std::string> names(const TStrings &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Strings(i));
    return out;
}

AnsiString cp(const char *utf8) {
    return Utf8ToAnsi(utf8);
}

// Records what the list tells its view.
struct Recorder : TStringsObserver {
    std::vector<std::string> events;
    void StringsReset() override { events.push_back("reset"); }
    void StringInserted(int i) override { events.push_back("insert " + std::to_string(i)); }
    void StringRemoved(int i) override { events.push_back("remove " + std::to_string(i)); }
};

// Shuffled names with repeats, case variants and accents, as list file lines.
std::string shuffledFile(std::size_t n, unsigned seed) {
    const char *base[] = {"guláš",         "Guláš",         "GULÁŠ",        "chléb",
                          "Chodský koláč", "hrachová kaše", "čočka",        "Čočková polévka",
                          "řízek",         "rizoto",        "  zelí",       "žemlovka",
                          "kát",           "kat",           "ďáblův guláš", ""};
    std::mt19937 rnd(seed);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        text += cp(base[rnd() % std::size(base)]);
        if (rnd() % 2)
            text += " " + std::to_string(rnd() % 300);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string> splitCrLf(const std::string &text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}
} // namespace

class TestSortedStrings : public QObject {
    Q_OBJECT

  private slots:
    // Each name goes to its Czech place, after the names equal to it.
    void addPlacesAfterEquals() {
        TSortedStrings list;
        QCOMPARE(list.Add(cp("hrách")), 0);
        QCOMPARE(list.Add(cp("chléb")), 1);
        QCOMPARE(list.Add(cp("Guláš")), 0);
        QCOMPARE(list.Add(cp("guláš")), 1);
        QCOMPARE(list.Add(cp("GULÁŠ")), 2);
        QCOMPARE(list.Add(""), 0);
        QCOMPARE(list.Add(cp("čaj")), 1);
        const std::vector<std::string> want = {"",          cp("čaj"),   cp("Guláš"), cp("guláš"),
                                               cp("GULÁŠ"), cp("hrách"), cp("chléb")};
        QCOMPARE(names(list), want);
        QCOMPARE(list.Name(2), std::string_view(want[2]));
    }

    void strictPositions_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("no selection") << -1;
        QTest::newRow("one past the end") << 2;
        QTest::newRow("far beyond") << 1000;
        QTest::newRow("most negative") << INT32_MIN;
    }
    // Reading outside the list raises the list error with the position; deleting there
    // changes nothing and tells nobody.
    void strictPositions() {
        QFETCH(int, index);
        TSortedStrings list;
        list.Add("a");
        list.Add("b");
        Recorder view;
        list.AddObserver(&view);
        try {
            list.Strings(index);
            QFAIL("no error");
        } catch (const EListError &e) {
            QCOMPARE(e.Message, "List index out of bounds (" + std::to_string(index) + ")");
        }
        list.Delete(index);
        QCOMPARE(list.Count(), 2);
        QVERIFY(view.events.empty());
    }

    // A full list refuses the name with "Unable to insert a line" and stays as it was.
    void capacityLimit() {
        TSortedStrings list;
        list.SetCapacityLimit(2);
        list.Add("b");
        list.Add("a");
        Recorder view;
        list.AddObserver(&view);
        try {
            list.Add("c");
            QFAIL("no error");
        } catch (const EStringListError &e) {
            QCOMPARE(e.Message, AnsiString("Unable to insert a line"));
        }
        QCOMPARE(names(list), (std::vector<std::string>{"a", "b"}));
        QVERIFY(view.events.empty());
        list.Delete(0);
        QCOMPARE(list.Add("c"), 1);
    }

    void bulkLoadLikeAdd_data() {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("limit");
        QTest::newRow("few names") << 40 << INT32_MAX;
        QTest::newRow("many names") << 30000 << INT32_MAX;
        QTest::newRow("full after some") << 30000 << 20000;
        QTest::newRow("full at once") << 200 << 0;
        QTest::newRow("just fits") << 200 << 200;
    }
    // Loading sorts once; the result, and the error when the list gets full, must be what
    // adding the lines one by one in file order gives.
    void bulkLoadLikeAdd() {
        QFETCH(int, lines);
        QFETCH(int, limit);
        const std::string text = shuffledFile(std::size_t(lines), 3);

        TSortedStrings one;
        one.SetCapacityLimit(limit);
        bool oneFailed = false;
        try {
            for (const auto &line : splitCrLf(text))
                one.Add(line);
        } catch (const EStringListError &) {
            oneFailed = true;
        }

        TSortedStrings bulk;
        bulk.SetCapacityLimit(limit);
        bool bulkFailed = false;
        try {
            bulk.SetText(text);
        } catch (const EStringListError &) {
            bulkFailed = true;
        }
        QCOMPARE(bulkFailed, oneFailed);
        QCOMPARE(bulk.Count(), one.Count());
        for (int i = 0; i < one.Count(); ++i)
            if (bulk.Name(i) != one.Name(i))
                QFAIL(qPrintable(QStringLiteral("position %1 differs").arg(i)));
    }

    // Random inserts and deletes (long names, so deleted bytes get squeezed out) against a
    // plain vector kept in order with upper_bound.
    void editsMatchReference() {
        TSortedStrings list;
        std::vector<std::string> want;
        std::mt19937 rnd(11);
        for (int step = 0; step < 4000; ++step) {
            if (want.empty() || rnd() % 3) {
                std::string name(std::size_t(rnd() % 400), 'a' + char(rnd() % 3));
                name += std::to_string(rnd() % 100);
                if (rnd() % 2)
                    name[0] = 'A';
                auto at = std::upper_bound(want.begin(), want.end(), name,
                                           [](const std::string &a, const std::string &b) {
                                               return collation::Compare(a, b) < 0;
                                           });
                int expected = int(at - want.begin());
                want.insert(at, name);
                QCOMPARE(list.Add(name), expected);
            } else {
                int i = int(rnd() % want.size());
                want.erase(want.begin() + i);
                list.Delete(i);
            }
        }
        QCOMPARE(names(list), want);
    }

    // Outside an update every change is told as it happens; inside, nested or not, one
    // reset at the outermost end, and only if something changed; to every observer.
    void observer() {
        TSortedStrings list;
        Recorder view;
        list.AddObserver(&view);
        list.Add("b");
        list.Add("a");
        list.Delete(1);
        list.Clear();
        list.Clear();
        QCOMPARE(view.events,
                 (std::vector<std::string>{"insert 0", "insert 0", "remove 1", "reset"}));

        view.events.clear();
        list.BeginUpdate();
        list.BeginUpdate();
        list.Add("x");
        list.EndUpdate();
        list.Add("y");
        list.Delete(0);
        QVERIFY(view.events.empty());
        list.EndUpdate();
        QCOMPARE(view.events, std::vector<std::string>{"reset"});

        view.events.clear();
        list.BeginUpdate();
        list.Delete(-1);
        list.EndUpdate();
        list.EndUpdate(); // unbalanced: ignored
        QVERIFY(view.events.empty());

        list.SetText("c\r\nb\r\na\r\n");
        QCOMPARE(view.events, std::vector<std::string>{"reset"});
        QCOMPARE(names(list), (std::vector<std::string>{"a", "b", "c"}));

        // Every observer hears every change once, until it is removed.
        Recorder label;
        list.AddObserver(&label);
        list.AddObserver(&label);
        view.events.clear();
        list.Add("d");
        list.RemoveObserver(&view);
        list.Delete(0);
        QCOMPARE(view.events, std::vector<std::string>{"insert 3"});
        QCOMPARE(label.events, (std::vector<std::string>{"insert 3", "remove 0"}));
        list.RemoveObserver(&label);
    }

    // Lists loaded from the same bytes share one copy of the names; whichever changes is
    // copied first, by each kind of change, and the others keep their names.
    void bigFileLoadsInCzechOrder_data() {
        QTest::addColumn<QString>("shape");
        for (const char *shape :
             {"repeats", "distinct", "sorted", "reversed", "line ends", "zero byte"})
            QTest::newRow(shape) << QString(shape);
    }
    // A file of several MiB is read, cut and sorted on all cores: its names must come out
    // as a stable sort of its lines by their keys (the order Add gives), whatever their
    // line ends, repeats and first order; a zero byte ends the names and fails the load.
    void bigFileLoadsInCzechOrder() {
        QFETCH(QString, shape);
        std::string text = shuffledFile(400000, 11);
        if (shape == "distinct") {
            text.clear();
            const std::string goulash = cp("Guláš "), bread = cp("chléb ");
            for (int i = 0; i < 400000; ++i)
                text += (i % 3 ? goulash : bread) +
                        std::to_string(std::uint64_t(i) * 7919 % 400009) + "\r\n";
        }
        if (shape == "sorted" || shape == "reversed") {
            std::vector<std::string> lines = splitCrLf(text);
            std::vector<std::pair<std::string, std::string>> keyed;
            for (auto &line : lines)
                keyed.emplace_back(collation::SortKey(line), line);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            if (shape == "reversed")
                std::reverse(keyed.begin(), keyed.end());
            text.clear();
            for (auto &[key, line] : keyed)
                text += line + "\r\n";
        }
        if (shape == "line ends") {
            // Some CR LF become LF, CR, CR CR LF (an empty line) or LF LF; no end at the end.
            std::mt19937 rnd(5);
            std::string mixed;
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = text.find("\r\n", at);
                mixed.append(text, at, end - at);
                const char *ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\n", "\r\n\r\n"};
                mixed += ends[rnd() % std::size(ends)];
                at = end + 2;
            }
            mixed += "end";
            text = mixed;
        }
        std::string_view names = text;
        if (shape == "zero byte") {
            text[text.size() / 2] = '\0';
            names = names.substr(0, text.size() / 2);
        }
        std::vector<std::pair<std::string, std::string_view>> want;
        for (std::size_t at = 0; at < names.size();) {
            const std::size_t end = std::min(names.find_first_of("\r\n", at), names.size());
            want.emplace_back(collation::SortKey(names.substr(at, end - at)),
                              names.substr(at, end - at));
            at = end + (names.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        }
        std::stable_sort(want.begin(), want.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        writeFile("big.txt", text);

        TSortedStrings list;
        Recorder view;
        list.AddObserver(&view);
        try {
            list.LoadFromFile("big.txt");
            QVERIFY(shape != "zero byte");
        } catch (const EReadError &e) {
            QCOMPARE(shape, "zero byte");
            QCOMPARE(e.Message, AnsiString("Stream read error"));
        }
        QCOMPARE(view.events, std::vector<std::string>{"reset"});
        QCOMPARE(list.Count(), int(want.size()));
        for (int i = 0; i < list.Count(); ++i)
            if (list.Name(i) != want[std::size_t(i)].second)
                QFAIL(qPrintable(QStringLiteral("position %1 differs").arg(i)));
    }

    // A name of 16 MiB and more keeps its whole length, loaded or added.
    void longNameKeepsItsLength() {
        const std::string longName = "m" + std::string(std::size_t(17) << 20, 'a');
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "n" + std::to_string(i) + "\r\n";
        writeFile("long.txt", text + longName + "\r\n");
        TSortedStrings list;
        list.LoadFromFile("long.txt");
        QCOMPARE(list.Count(), 201);
        list.Add(longName);
        list.Add("z");
        QCOMPARE(list.Name(0).size(), longName.size());
        QCOMPARE(list.Name(1).size(), longName.size());
        QVERIFY(list.Name(0) == longName && list.Name(1) == longName);
        QCOMPARE(list.Name(202), std::string_view("z"));
    }

    void sharedLoadCopiedBeforeChange_data() {
        QTest::addColumn<QString>("change");
        for (const char *c : {"add", "delete", "clear", "set text", "many deletes"})
            QTest::newRow(c) << c;
    }
    void sharedLoadCopiedBeforeChange() {
        QFETCH(QString, change);
        const std::string text = shuffledFile(5000, 3);
        writeFile("shared.txt", text);
        TSortedStrings first, second, third;
        first.LoadFromFile("shared.txt");
        second.LoadFromFile("shared.txt");
        third.LoadFromFile("shared.txt");
        const std::vector<std::string> loaded = names(first);
        QCOMPARE(loaded.size(), std::size_t(5000));
        QVERIFY2(first.Name(0).data() == second.Name(0).data(), "the loads were not shared");

        Recorder view;
        second.AddObserver(&view);
        if (change == "add")
            second.Add("nový");
        else if (change == "delete")
            second.Delete(7);
        else if (change == "clear")
            second.Clear();
        else if (change == "set text")
            second.SetText("x\r\n");
        else
            for (int i = 0; i < 4000; ++i) // enough to squeeze the holes out
                second.Delete(0);
        QVERIFY(names(second) != loaded);
        QCOMPARE(names(first), loaded);
        QCOMPARE(names(third), loaded);
        QVERIFY(!view.events.empty());

        // A load after the change still gives the file's names, whichever list it goes to.
        TSortedStrings fourth;
        fourth.LoadFromFile("shared.txt");
        QCOMPARE(names(fourth), loaded);
        second.LoadFromFile("shared.txt");
        QCOMPARE(names(second), loaded);
    }

    // An empty file's load is shared like any other: a list that then takes many names at
    // once (the bulk paths) must not fill the names the others hold.
    void sharedEmptyLoadStaysEmpty_data() {
        QTest::addColumn<QString>("fill");
        QTest::newRow("load") << "load";
        QTest::newRow("set text") << "set text";
    }
    void sharedEmptyLoadStaysEmpty() {
        QFETCH(QString, fill);
        writeFile("empty.txt", "");
        const std::string big = shuffledFile(5000, 4);
        writeFile("big.txt", big);
        TSortedStrings first, second;
        first.LoadFromFile("empty.txt");
        second.LoadFromFile("empty.txt");
        if (fill == "load")
            first.LoadFromFile("big.txt");
        else
            first.SetText(big);
        QCOMPARE(first.Count(), 5000);
        QCOMPARE(second.Count(), 0);
        TSortedStrings third;
        third.LoadFromFile("empty.txt");
        QCOMPARE(third.Count(), 0);
    }

    // A list changed in place while it alone held the loaded names is no longer what the
    // file gives: a later load must not take it.
    void changedSoleHolderIsNotTaken() {
        writeFile("sole.txt", "b\r\na\r\n");
        TSortedStrings first;
        first.LoadFromFile("sole.txt");
        first.Add("c");
        TSortedStrings second;
        second.LoadFromFile("sole.txt");
        QCOMPARE(names(second), (std::vector<std::string>{"a", "b"}));
        QCOMPARE(names(first), (std::vector<std::string>{"a", "b", "c"}));
    }

    // A file changed since an earlier load is read again, even with the same size and
    // the same time of change; and a load stopped by a capacity limit is never shared.
    void changedFileIsNeverTakenFromEarlierLoad() {
        writeFile("changed.txt", "alfa\r\nbeta\r\n");
        TSortedStrings first;
        first.LoadFromFile("changed.txt");
        struct stat before;
        QCOMPARE(stat("changed.txt", &before), 0);
        writeFile("changed.txt", "alfa\r\nbeto\r\n");
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        QCOMPARE(utimensat(AT_FDCWD, "changed.txt", times, 0), 0);
        TSortedStrings second;
        second.LoadFromFile("changed.txt");
        QCOMPARE(names(second), (std::vector<std::string>{"alfa", "beto"}));
        QCOMPARE(names(first), (std::vector<std::string>{"alfa", "beta"}));

        TSortedStrings limited;
        limited.SetCapacityLimit(1);
        QVERIFY_THROWS_EXCEPTION(EStringListError, limited.LoadFromFile("changed.txt"));
        TSortedStrings whole;
        whole.LoadFromFile("changed.txt");
        QCOMPARE(names(whole), (std::vector<std::string>{"alfa", "beto"}));
        limited.SetCapacityLimit(5);
        limited.LoadFromFile("changed.txt");
        QCOMPARE(names(limited), (std::vector<std::string>{"alfa", "beto"}));
    }

    // A file whose times had settled when it was loaded is taken by a later load from its
    // identity, size and times alone; that must still see every change another program
    // makes (in place with the same size, or another file by the same name), and the
    // same bytes in another file are still found by their digest.
    void settledFileTakenUntilChanged() {
        const std::string text = shuffledFile(3000, 7);
        writeFile("settled.txt", text);
        waitUntilSettled("settled.txt");
        if (QTest::currentTestFailed())
            return;
        TSortedStrings first, second;
        first.LoadFromFile("settled.txt");
        second.LoadFromFile("settled.txt");
        const std::vector<std::string> loaded = names(first);
        QVERIFY2(first.Name(0).data() == second.Name(0).data(), "the loads were not shared");
        writeFile("copy.txt", text);
        TSortedStrings copy;
        copy.LoadFromFile("copy.txt");
        QVERIFY2(copy.Name(0).data() == first.Name(0).data(), "equal bytes were not shared");

        std::string other = text;
        other[0] = other[0] == 'x' ? 'y' : 'x';
        writeFile("settled.txt", other); // in place: the same file and size
        TSortedStrings inPlace;
        inPlace.LoadFromFile("settled.txt");
        QVERIFY(names(inPlace) != loaded);
        QCOMPARE(names(first), loaded);
        // The unchanged list leaves the newer text; the changed one is refused.
        first.SaveToFile("settled.txt");
        QCOMPARE(readFile("settled.txt"), other);
        second.Add("nove");
        QVERIFY_THROWS_EXCEPTION(EFCreateError, second.SaveToFile("settled.txt"));

        // Another file by the same name, with the first bytes again.
        writeFile("replacement.txt", text);
        QCOMPARE(::rename("replacement.txt", "settled.txt"), 0);
        TSortedStrings replaced;
        replaced.LoadFromFile("settled.txt");
        QCOMPARE(names(replaced), loaded);
        other[1] = other[1] == 'x' ? 'y' : 'x';
        writeFile("replacement.txt", other);
        QCOMPARE(::rename("replacement.txt", "settled.txt"), 0);
        TSortedStrings again;
        again.LoadFromFile("settled.txt");
        TSortedStrings expected;
        expected.SetText(other);
        QCOMPARE(names(again), names(expected));
    }

    // A save makes the text piece by piece on several threads: every byte must come out
    // where the names put it, whatever falls on the seams of the pieces (a line end split
    // in two, a name longer than a piece), for lists of every length. A save to the file
    // the list was read from also hashes what it wrote: a wrong hash would take the list's
    // own save for another program's change, and refuse the next save.
    void saveWritesTheNamesWhole_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("longest"); // names of 0 .. longest bytes
        QTest::addColumn<int>("giant");   // one more name of this many bytes, when not 0
        QTest::newRow("empty list") << 0 << 0 << 0;
        QTest::newRow("one empty name") << 1 << 0 << 0;
        QTest::newRow("a few names") << 3 << 10 << 0;
        QTest::newRow("many pieces, short names") << 300000 << 12 << 0;
        QTest::newRow("many pieces, long names") << 40000 << 300 << 0;
        QTest::newRow("a name longer than two pieces") << 2000 << 40 << 2500000;
    }
    void saveWritesTheNamesWhole() {
        QFETCH(int, count);
        QFETCH(int, longest);
        QFETCH(int, giant);
        std::mt19937 rnd(5);
        std::string file;
        for (int i = 0; i < count; ++i) {
            std::string name(std::size_t(rnd() % unsigned(longest + 1)), 'a' + char(rnd() % 26));
            if (!name.empty())
                name[0] = char("bCdE\xe8\xe1"[rnd() % 6]);
            file += name + "\r\n";
        }
        if (giant)
            file += "x" + std::string(std::size_t(giant), 'y') + "\r\n";
        writeFile("whole.txt", file);
        TSortedStrings list;
        list.LoadFromFile("whole.txt");
        const auto text = [&] {
            std::string t;
            for (const std::string &name : names(list))
                t += name + "\r\n";
            return t;
        };

        list.SaveToFile("other.txt");
        QVERIFY(readFile("other.txt") == text());
        list.Add("nov\xe9");
        list.SaveToFile("whole.txt");
        QVERIFY(readFile("whole.txt") == text());
        list.Add("dal\xb9\xed");
        // Checked against the hash of what the last save wrote.
        QVERIFY_THROWS_NO_EXCEPTION(list.SaveToFile("whole.txt"));
        QVERIFY(readFile("whole.txt") == text());
    }

    // Lists saved together to one file, by its name and through a link, are saved one after
    // the other as single saves are: the second then finds the file changed since it read
    // it, and the first one's save stays.
    void savesOfOneFileByTwoNames() {
        writeFile("one.txt", "a\r\n");
        ::unlink("alias.txt");
        QCOMPARE(::symlink("one.txt", "alias.txt"), 0);
        TSortedStrings first, second;
        first.LoadFromFile("one.txt");
        second.LoadFromFile("alias.txt");
        first.Add("b");
        second.Add("c");
        QVERIFY_THROWS_EXCEPTION(
            EFCreateError, TSortedStrings::SaveToFiles({{&first, "one.txt"}, {&second, "alias.txt"}}));
        QCOMPARE(readFile("one.txt"), std::string("a\r\nb\r\n"));
    }

    // Saved together, the lists stop at the first that may not be written (its file was not
    // read whole): those before it are saved, it and those after it keep their bytes.
    void saveStopsAtAFileItMayNotWrite() {
        writeFile("a.txt", "a\r\n");
        writeFile("b.txt", std::string("b\r\n\0rest", 9));
        writeFile("c.txt", "c\r\n");
        TSortedStrings a, b, c;
        a.LoadFromFile("a.txt");
        QVERIFY_THROWS_EXCEPTION(EReadError, b.LoadFromFile("b.txt"));
        c.LoadFromFile("c.txt");
        for (TSortedStrings *list : {&a, &b, &c})
            list->Add("nov\xe9");
        QVERIFY_THROWS_EXCEPTION(EFCreateError,
                                 TSortedStrings::SaveToFiles({{&a, "a.txt"}, {&b, "b.txt"}, {&c, "c.txt"}}));
        QCOMPARE(readFile("a.txt"), std::string("a\r\nnov\xe9\r\n"));
        QCOMPARE(readFile("b.txt"), std::string("b\r\n\0rest", 9));
        QCOMPARE(readFile("c.txt"), std::string("c\r\n"));
    }

    // Another program rewrites the file in place with as many bytes after a load looked at
    // it, long after the file's times had settled: its new modification time tells the
    // change, which the file's identity and size do not, and the save is refused.
    void sameSizeRewriteOfASettledFile() {
        writeFile("settled.txt", "alfa\r\n");
        const struct timespec old[2] = {{1000, 0}, {1000, 0}};
        QCOMPARE(utimensat(AT_FDCWD, "settled.txt", old, 0), 0);
        struct stat before;
        QCOMPARE(stat("settled.txt", &before), 0);
        textfile::FileStamp stamp = textfile::LookAt("settled.txt");
        // As if looked at a minute later, so that the change time counts as settled too.
        stamp.SeenAt += 60'000'000'000;
        stamp.Digest = digest::Of("alfa\r\n");
        writeFile("settled.txt", "alfo\r\n");
        struct stat after;
        QCOMPARE(stat("settled.txt", &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QVERIFY_THROWS_EXCEPTION(EFCreateError,
                                 textfile::WriteWholeFile("settled.txt", "alfa\r\nbeta\r\n", &stamp));
        QCOMPARE(readFile("settled.txt"), std::string("alfo\r\n"));
    }

  private:
    // Until the file's times lie well behind the clock, as an old list file's do (a look
    // trusts them only then).
    static void waitUntilSettled(const char *name) {
        const auto behind = [name] {
            struct stat st;
            struct timespec now;
            if (::stat(name, &st) != 0 || ::clock_gettime(CLOCK_REALTIME, &now) != 0)
                return false;
            const auto ns = [](const struct timespec &t) {
                return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
            };
            return std::max(ns(st.st_mtim), ns(st.st_ctim)) < ns(now) - 1200000000;
        };
        for (int i = 0; i < 300 && !behind(); ++i)
            QTest::qSleep(50);
        QVERIFY2(behind(), "the file's times did not fall behind the clock");
    }
    static std::string readFile(const char *name) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return "cannot read";
        return f.readAll().toStdString();
    }
    static void writeFile(const char *name, const std::string &bytes) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
};

QTEST_GUILESS_MAIN(TestSortedStrings)
#include "test_sortedstrings.moc"
