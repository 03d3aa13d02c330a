// SPDX-License-Identifier: GPL-3.0-or-later
// A letter typed into a list, from the key to the frame that shows the row it found (a key
// that finds nothing new is timed to the end of its handling). Each key starts a new search,
// as keys typed further apart than the search's interval do. Run it in a folder holding the
// list files.
//
//   bench_typing list    in the editor's first tab, opened as "Seznam  jídel" opens it
//   bench_typing plain   in a plain QListView of a QStringListModel of maso.dat's names in
//                        their sorted order, of the same size (the anchor)
// Both print key_ms=<median> max_ms=… keys=…

#include "probe.h"

#include "app/hlf.h"
#include "core/sortedstrings.h"
#include "dishes/jidla.h"
#include "forms/qtbridge.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListView>
#include <QStringListModel>
#include <QStyleHints>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Letters that names of both the big and the sample lists start with, in an order that
// jumps back and forth across the list.
const QString Letters = QStringLiteral("zbvkhpsrczbvkhpsrc");

struct Typist {
    std::vector<double> keys;
    QElapsedTimer sinceKey;
    probe::Clock::time_point start;
    bool waiting = false;

    bool done() const { return !waiting && keys.size() == std::size_t(Letters.size()); }

    // Types the next letter; true when it moved the view's current row, whose frame is
    // then waited for.
    void next(QAbstractItemView *view) {
        // A new search each key: the interval is nothing, and a clear millisecond passes.
        QGuiApplication::styleHints()->setKeyboardInputInterval(0);
        while (sinceKey.isValid() && sinceKey.elapsed() < 2) {
        }
        const QString key = Letters.mid(qsizetype(keys.size()), 1);
        const int code = key.toUpper().at(0).unicode();
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, key);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, key);
        const QModelIndex before = view->currentIndex();
        probe::watchPaintOf([view] { return view; });
        start = probe::Clock::now();
        QApplication::sendEvent(view, &press);
        QApplication::sendEvent(view, &release);
        sinceKey.start();
        waiting = view->currentIndex() != before;
        if (!waiting)
            keys.push_back(probe::msSince(start));
    }
    // Notes the frame of the last key once it has been painted.
    void poll() {
        if (waiting && probe::painted()) {
            keys.push_back(probe::msSince(start));
            waiting = false;
        }
    }
    int report() const {
        std::vector<double> v = keys;
        std::sort(v.begin(), v.end());
        std::printf("key_ms=%.3f max_ms=%.3f keys=%zu\n", v.empty() ? -1.0 : v[v.size() / 2],
                    v.empty() ? -1.0 : v.back(), v.size());
        return v.size() == std::size_t(Letters.size()) ? 0 : 1;
    }
};

int plain(int argc, char **argv) {
    QApplication app(argc, argv);
    TSortedStrings list;
    list.LoadFromFile("maso.dat");
    QStringList names;
    names.reserve(list.Count());
    for (int i = 0; i < list.Count(); ++i)
        names << forms::toQt(list.Name(i));
    QStringListModel model(names);
    QWidget window;
    auto *view = new QListView(&window);
    view->setGeometry(16, 56, 345, 257);
    view->setModel(&model);
    window.resize(495, 366);
    probe::watchPaint([&window] { return &window; });
    window.show();
    while (!probe::painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Typist typist;
    while (!typist.done()) {
        if (!typist.waiting)
            typist.next(view);
        while (typist.waiting) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            typist.poll();
        }
    }
    return typist.report();
}

} // namespace

int main(int argc, char **argv) {
    if (argc >= 2 && std::strcmp(argv[1], "plain") == 0)
        return plain(argc, argv);
    if (argc < 2 || std::strcmp(argv[1], "list") != 0) {
        std::fprintf(stderr, "usage: %s list | plain\n", argv[0]);
        return 2;
    }
    TPlatform platform(argc, argv);
    // The main window as the user meets it, then the editor as its button opens it.
    TForm *hiddenEditor = probe::showMainWindow();
    probe::watchPaint([&] { return Jidla && Jidla != hiddenEditor ? Jidla->Widget() : nullptr; });
    bool open = false;
    Typist typist;
    Application->OnIdle = [&] {
        probe::failOnMessageBox();
        if (!open) {
            open = probe::painted() && Jidla && Jidla != hiddenEditor && Jidla->Modal();
            if (!open)
                return;
        }
        auto *view = qobject_cast<QAbstractItemView *>(Jidla->Tabs[0].List->Widget());
        typist.poll();
        while (!typist.waiting && !typist.done())
            typist.next(view);
        if (typist.done())
            Jidla->Close();
    };
    HL_form->Button1Click(nullptr);
    return typist.report();
}
