// SPDX-License-Identifier: GPL-3.0-or-later
#include "modal.h"

#include "forms.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace forms {
namespace {
// The sessions running, innermost last.
std::vector<ModalSession *> &running() {
    static std::vector<ModalSession *> sessions;
    return sessions;
}

// Makes the window stay above the window that shows it: the innermost modal window, else
// the main window.
QWidget *attachToOwner(QWidget *window) {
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
    return owner;
}

// The innermost modal window, shown again if it is minimised.
void restoreInnermost() {
    if (running().empty())
        return;
    QWidget *window = running().back()->Window();
    if (!(window->windowState() & Qt::WindowMinimized))
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

// Qt drops a click on a blocked window before any event is made of it, and a window
// manager need not activate a window that has a modal one: the click is seen here, as
// the X server delivers it.
class BlockedWindowClicks : public QAbstractNativeEventFilter {
  public:
    BlockedWindowClicks() { qApp->installNativeEventFilter(this); }

  private:
    // The XInput extension's major opcode on the display, or -1.
    static int inputOpcode() {
        static const int opcode = [] {
            auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            if (!x11 || !x11->connection())
                return -1;
            static constexpr char name[] = "XInputExtension";
            xcb_connection_t *c = x11->connection();
            xcb_query_extension_reply_t *r = xcb_query_extension_reply(
                c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
            const int found = r && r->present ? r->major_opcode : -1;
            std::free(r);
            return found;
        }();
        return opcode;
    }

  public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t" || running().empty())
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        xcb_window_t target = 0;
        if ((event->response_type & 0x7f) == XCB_BUTTON_PRESS) {
            target = static_cast<const xcb_button_press_event_t *>(message)->event;
        } else if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            // Qt takes the pointer through XInput 2: its button press names the window
            // 24 bytes in (the layout of XIDeviceEvent on the wire).
            const auto *ge = static_cast<const xcb_ge_generic_event_t *>(message);
            constexpr std::uint16_t XIButtonPress = 4;
            if (ge->extension != inputOpcode() || ge->event_type != XIButtonPress)
                return false;
            std::memcpy(&target, static_cast<const char *>(message) + 24, sizeof target);
        } else {
            return false;
        }
        for (QWindow *w : QGuiApplication::topLevelWindows())
            if (w->handle() && w->winId() == target && w != running().back()->Window()->windowHandle()) {
                restoreInnermost();
                break;
            }
        return false;
    }
};
} // namespace

ModalSession::ModalSession(TForm &form) : ModalSession(form.Widget(), &form) {}

ModalSession::ModalSession(QDialog &dialog) : ModalSession(&dialog, nullptr) {}

ModalSession::ModalSession(QWidget *window, TForm *form)
    : window_(window), form_(form) {
    if (Running(window))
        qFatal("A modal session on window %s, which is in one already",
               qPrintable(window->objectName()));
    for (const auto &f : Application->Forms())
        if (f->Widget() != window && f->Visible() && f->FormEnabled()) {
            f->SetEnabled(false);
            disabled_.push_back(f.get());
        }
    running().push_back(this);
    hideWatch_ = std::make_unique<HideWatch>([this] {
        // A box or dialog hides itself as it ends (a minimised window stays visible).
        if (!window_->isVisible() && done_ && (*done_)())
            EndFinishedOwners();
        Check();
    });
    window->installEventFilter(hideWatch_.get());
    // Before the window system has told of the activation there is no active window: the
    // activation then goes back to the owner.
    QWidget *owner = attachToOwner(window);
    before_ = QApplication::activeWindow() ? QApplication::activeWindow() : owner;
    window->setWindowModality(Qt::ApplicationModal);
    // A click on a window this one blocks, or its activation, brings a minimised modal
    // window back: without a task bar there would be no other way to it.
    static BlockedWindowClicks clicks;
    restore_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window,
                                [window](QWindow *focused) {
                                    if (focused && focused != window->windowHandle())
                                        restoreInnermost();
                                });
}

ModalSession *ModalSession::SessionOf(const QWidget *window) {
    for (ModalSession *s : running())
        if (s->window_ == window)
            return s;
    return nullptr;
}

QWidget *ModalSession::EndFinishedOwners() {
    QWidget *target = before_;
    while (ModalSession *owner = SessionOf(target)) {
        if (owner == this || !owner->done_ || !(*owner->done_)())
            break;
        owner->HideWindow();
        owner->handedBack_ = true;
        target = owner->before_;
    }
    return target;
}

void ModalSession::HideWindow() {
    if (hidden_)
        return;
    hidden_ = true;
    QObject::disconnect(restore_);
    window_->removeEventFilter(hideWatch_.get());
    if (form_)
        form_->Hide();
    else
        window_->hide();
    window_->setWindowModality(Qt::NonModal);
    for (TForm *f : disabled_)
        f->SetEnabled(true);
    disabled_.clear();
}

ModalSession::~ModalSession() {
    // No active window, or a hidden one, counts as still ours: the window system tells of
    // an activation, and of its loss when a window above is hidden, only a while later.
    QWidget *active = QApplication::activeWindow();
    const bool handBack = !handedBack_ && (!active || !active->isVisible() ||
                                           active == window_ || active == before_);
    auto &sessions = running();
    sessions.erase(std::find(sessions.begin(), sessions.end(), this));
    QWidget *target = EndFinishedOwners();
    HideWindow();
    if (handBack && target && target->isVisible())
        target->activateWindow();
}

void ModalSession::Run(const std::function<bool()> &done, const std::function<void()> &quit) {
    done_ = &done;
    quit_ = &quit;
    if (Application->Terminated()) {
        quitCalled_ = true;
        quit();
    }
    if (!done())
        loop_.exec(QEventLoop::DialogExec);
    done_ = nullptr;
    quit_ = nullptr;
}

void ModalSession::Check() {
    if (!done_)
        return;
    if (Application->Terminated() && !quitCalled_) {
        quitCalled_ = true;
        (*quit_)();
    }
    if ((*done_)())
        loop_.quit();
}

void ModalSession::Update(const QWidget *window) {
    if (ModalSession *s = SessionOf(window))
        s->Check();
}

void ModalSession::UpdateAll() {
    const auto sessions = running(); // a quit may end a session
    for (ModalSession *s : sessions)
        s->Check();
}

bool ModalSession::Running(const QWidget *window) {
    return SessionOf(window) != nullptr;
}

bool ModalSession::AnyRunning() {
    return !running().empty();
}
} // namespace forms
