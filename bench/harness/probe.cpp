// SPDX-License-Identifier: GPL-3.0-or-later
#include "probe.h"

#include "app/hlf.h"
#include "dishes/jidla.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>

namespace probe {
namespace {

// Watches the application's events to tell when a chosen window is shown and painted, so that
// probes can time it. One PaintWatch at a time sits as a filter on qApp; watchPaint and
// watchPaintOf replace it, which also resets what painted() and shownAt() report. The other
// functions stop a run on an unexpected box, count list rows and bring up the main window.
class PaintWatch : public QObject {
  public:
    PaintWatch(std::function<QWidget *()> window, bool within)
        : window_(std::move(window)), within_(within) {}
    bool painted = false;
    Clock::time_point shownAt{};

    bool eventFilter(QObject *target, QEvent *event) override {
        const bool show = event->type() == QEvent::Show && shownAt == Clock::time_point{};
        if (show || (!painted && event->type() == QEvent::Paint)) {
            auto *widget = qobject_cast<QWidget *>(target);
            QWidget *window = window_();
            if (widget && window && widget == window && show)
                shownAt = Clock::now();
            // With within_ set, only the widget and its descendants count, so a repainted button
            // beside a list is ignored; otherwise a paint anywhere in the same top-level window
            // will do.
            if (widget && window && !show &&
                (within_ ? widget == window || window->isAncestorOf(widget) : widget->window() == window))
                painted = true;
        }
        // False lets the event go on to its widget; the filter runs first, so painted turns true
        // just before the drawing.
        return false;
    }

  private:
    std::function<QWidget *()> window_;
    bool within_;
};

PaintWatch *watch = nullptr;

} // namespace

void failOnMessageBox() {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box)
        return;
    std::fprintf(stderr, "unexpected box \"%s\": %s\n", qPrintable(box->windowTitle()),
                 qPrintable(box->text()));
    std::fflush(stderr);
    // _Exit runs no destructors or exit handlers.
    std::_Exit(3);
}

void watchPaint(std::function<QWidget *()> window) {
    delete watch; // a filter is removed as it goes
    watch = new PaintWatch(std::move(window), false);
    qApp->installEventFilter(watch);
}

void watchPaintOf(std::function<QWidget *()> widget) {
    delete watch;
    watch = new PaintWatch(std::move(widget), true);
    qApp->installEventFilter(watch);
}

bool painted() {
    return watch && watch->painted;
}

Clock::time_point shownAt() {
    return watch ? watch->shownAt : Clock::time_point{};
}

int rowsShownIn(const std::string &window) {
    int rows = 0;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->objectName() != QString::fromStdString(window))
            continue;
        // The search covers all levels below the window, so lists on tabs not in front count too.
        for (auto *view : top->findChildren<QAbstractItemView *>())
            if (view->model())
                rows += view->model()->rowCount();
    }
    return rows;
}

TForm *showMainWindow() {
    Application->CreateForm(HL_form);
    Application->CreateForm(Jidla);
    // Kept because a later CreateForm(Jidla) changes the global; callers compare the two to
    // recognise the new editor.
    TForm *hiddenEditor = Jidla;
    HL_form->Show();
    watchPaint([] { return HL_form->Widget(); });
    while (!painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return hiddenEditor;
}

} // namespace probe
