// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A modal session: how every modal window, box and dialog of the program runs (TForm::
// ShowModal, the warning and failure boxes, the print dialog). Only the framework's own
// sources include this.
//
// While a session lives:
// - its window is application-modal, and owned by the window that showed it (the
//   innermost modal window, else the main window): transient-for on X11, the parent on
//   Wayland;
// - every other window that was visible and enabled is disabled (its Enabled flag; input
//   is blocked by Qt's modality), and only those are enabled again at the end;
// - a click on a window it blocks, or that window's activation, restores the session's
//   window when it is minimised (the innermost session's only);
// - a window is in at most one session: a second one on the same window is a programming
//   error and aborts.
// When it ends, on every way out, a failure included: the window is hidden, the disabled
// windows are enabled, and the activation is handed back to the window that had it when
// the session began (its owner, if none had it yet), unless another of the program's
// windows has taken it meanwhile. When that window's own session is over already (it
// ends as soon as this one has), it is hidden first and the activation goes on to the
// window it would hand it to: one request, for a window that stays.

#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class TForm;

namespace forms {
// Calls back when the window it filters is hidden: a box or dialog hides itself as it ends.
class HideWatch : public QObject {
  public:
    explicit HideWatch(std::function<void()> hidden) : hidden_(std::move(hidden)) {}

  protected:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Hide)
            hidden_();
        return false;
    }

  private:
    std::function<void()> hidden_;
};

class ModalSession {
  public:
    // The caller shows the window after this, and runs the loop with Run.
    explicit ModalSession(TForm &form);
    explicit ModalSession(QDialog &dialog);
    ~ModalSession();
    ModalSession(const ModalSession &) = delete;
    ModalSession &operator=(const ModalSession &) = delete;

    // Runs the session's own event loop until done() holds; the quit request calls quit()
    // first. The session looks at done() when told (Update) and when its window is hidden,
    // and quits its loop then, once the running handler has returned.
    void Run(const std::function<bool()> &done, const std::function<void()> &quit);

    // Tells the window's session that its done() may hold now; nothing for a window in no
    // session.
    static void Update(const QWidget *window);
    // Tells every session that the quit request has arrived.
    static void UpdateAll();

    // Whether the window is in a session now.
    static bool Running(const QWidget *window);
    // Whether any session is running now.
    static bool AnyRunning();

    // The session's window.
    QWidget *Window() const { return window_; }

  private:
    explicit ModalSession(QWidget *window, TForm *form);
    static ModalSession *SessionOf(const QWidget *window);
    void Check();
    // Hides the window and enables what the session disabled; once only.
    void HideWindow();
    // A window whose own session is over already (the wizard once its sheet has shown)
    // goes with this one, as this one goes: a window manager handed the activation for a
    // window that goes a moment later falls back on a window of its own choosing, or on
    // none, and may then ignore the program's next request. Hides those windows; gives the
    // window that stays, to hand the activation to.
    QWidget *EndFinishedOwners();

    QWidget *window_;
    TForm *form_;
    QPointer<QWidget> before_;
    std::vector<TForm *> disabled_;
    QMetaObject::Connection restore_;
    QEventLoop loop_;
    std::unique_ptr<QObject> hideWatch_;          // tells the session when its window is hidden
    const std::function<bool()> *done_ = nullptr; // while Run runs
    const std::function<void()> *quit_ = nullptr; // while Run runs
    bool quitCalled_ = false;
    bool hidden_ = false;
    bool handedBack_ = false; // an inner session that ended with it has handed the activation on
};
} // namespace forms
