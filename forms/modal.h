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
// the session began, unless another of the program's windows has taken it meanwhile (and
// asked for again for a moment while no window of the program has it: a window manager may
// drop a request that comes while the window above is still going). The window system
// answers an activation later; the program acts as if it were at once, so that a session
// that ends meanwhile sees where the activation went.

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QDialog;
class TForm;

namespace forms {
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
    void Check();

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
};
} // namespace forms
