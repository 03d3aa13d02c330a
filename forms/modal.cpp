// SPDX-License-Identifier: GPL-3.0-or-later
#include "modal.h"

#include "forms.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace forms {
namespace {
// The windows in a session, innermost last.
std::vector<const QWidget *> &running() {
    static std::vector<const QWidget *> windows;
    return windows;
}

// Makes the window stay above the window that shows it: the innermost modal window, else
// the main window.
void attachToOwner(QWidget *window) {
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner && Application && Application->MainForm() && Application->MainForm()->Visible())
        owner = Application->MainForm()->Widget();
    if (owner == window)
        owner = nullptr;
    // A plain top-level window carries no transient-for on X11; a dialog does.
    if (owner && window->windowType() != Qt::Dialog)
        window->setWindowFlags((window->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    window->winId();
    window->windowHandle()->setTransientParent(owner ? owner->windowHandle() : nullptr);
}
} // namespace

ModalSession::ModalSession(TForm &form) : ModalSession(form.Widget(), &form) {}

ModalSession::ModalSession(QDialog &dialog) : ModalSession(&dialog, nullptr) {}

ModalSession::ModalSession(QWidget *window, TForm *form)
    : window_(window), form_(form), before_(QApplication::activeWindow()) {
    if (Running(window))
        qFatal("A modal session on window %s, which is in one already",
               qPrintable(window->objectName()));
    for (const auto &f : Application->Forms())
        if (f->Widget() != window && f->Visible() && f->FormEnabled()) {
            f->SetEnabled(false);
            disabled_.push_back(f.get());
        }
    running().push_back(window);
    attachToOwner(window);
    window->setWindowModality(Qt::ApplicationModal);
}

namespace {
// A window manager may drop an activation that comes while the window above is still going
// (openbox does under load, leaving the focus on no window at all). So for a moment the
// request is made again whenever no window of the program has the activation; it stops
// once another of its windows takes it, the window goes, or a modal window blocks it.
void keepActivating(QPointer<QWidget> window, int checksLeft) {
    QTimer::singleShot(200, qApp, [window, checksLeft] {
        if (!window || !window->isVisible() || !window->isEnabled() ||
            QApplication::activeModalWidget())
            return;
        QWidget *active = QApplication::activeWindow();
        if (active && active != window)
            return;
        if (!active)
            window->activateWindow();
        if (checksLeft > 1)
            keepActivating(window, checksLeft - 1);
    });
}
} // namespace

ModalSession::~ModalSession() {
    // No active window counts as still ours: the window system may not have told us of the
    // activation yet, or of its loss when a window above was hidden.
    QWidget *active = QApplication::activeWindow();
    const bool handBack = active == window_ || active == nullptr || active == before_;
    auto &windows = running();
    windows.erase(std::find(windows.begin(), windows.end(), window_));
    if (form_)
        form_->Hide();
    else
        window_->hide();
    window_->setWindowModality(Qt::NonModal);
    for (TForm *f : disabled_)
        f->SetEnabled(true);
    if (handBack && before_) {
        before_->activateWindow();
        QApplication::setActiveWindow(before_);
        keepActivating(before_, 10);
    }
}

void ModalSession::Run(const std::function<bool()> &done, const std::function<void()> &quit) {
    Application->RunLoop([&] {
        if (Application->Terminated())
            quit();
        return done();
    });
}

bool ModalSession::Running(const QWidget *window) {
    const auto &windows = running();
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}
} // namespace forms
