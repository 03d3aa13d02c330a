// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverwait.h"

#include "forms.h"
#include "modal.h"
#include "qtbridge.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>

#include <algorithm>
#include <functional>

namespace forms {
namespace {
// Once the wait window shows, libcups looks at the connection again at least this often.
constexpr int LookAgainMs = 500;
} // namespace

ServerWait::ServerWait(PrintDevice &device) : device_(device) {
    device_.WaitThrough(this);
}

ServerWait::~ServerWait() {
    EndWindow();
    if (gaveUp_)
        device_.DropServerConnection();
    else
        device_.WaitThrough(nullptr);
}

bool ServerWait::Waiting(int fd) {
    // Nothing may leave this function through libcups.
    try {
        if (gaveUp_) {
            // The call goes on without the server: each of its other requests fails as soon
            // as libcups asks, after its own wait of a second for the server's first reply,
            // which nothing can shorten. The windows paint between them.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return false;
        }
        if (!silence_.isValid())
            silence_.start();
        const auto silentMs = [this] {
            return silence_.elapsed() + qint64(ServerSilentAfter * 1000);
        };
        // libcups waits either to send (the server takes no more of a job) or for the
        // answer; the connection could do the one it waits for when libcups last looked.
        pollfd now{fd, POLLOUT, 0};
        const bool sending = ::poll(&now, 1, 0) == 0;
        bool answered = false;
        QSocketNotifier readable(fd, sending ? QSocketNotifier::Write : QSocketNotifier::Read);
        if (!window_) {
            // A moment without the window, and without the person's input, which waits
            // for the loop that takes it: most slow answers come within it.
            QEventLoop loop;
            QObject::connect(&readable, &QSocketNotifier::activated, &loop, [&] {
                answered = true;
                loop.quit();
            });
            const qint64 left = WaitShownAfterMs - silentMs();
            if (left > 0) {
                QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
                loop.exec(QEventLoop::ExcludeUserInputEvents);
            }
            if (!answered)
                ShowWindow();
        }
        if (!answered) {
            bool lookAgain = false;
            QTimer tick;
            tick.setSingleShot(true);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                lookAgain = true;
                ModalSession::Update(window_.get());
            });
            QObject::connect(&readable, &QSocketNotifier::activated, [&] {
                answered = true;
                ModalSession::Update(window_.get());
            });
            tick.start(int(std::clamp<qint64>(ServerPatienceMs - silentMs(), 0, LookAgainMs)));
            const std::function<bool()> done = [&] {
                return answered || lookAgain || cancelled_ || !window_->isVisible();
            };
            const std::function<void()> quit = [this] { cancelled_ = true; };
            session_->Run(done, quit);
            // Closed by its close box or Escape: given up as by "Zrušit".
            if (!answered && !window_->isVisible())
                cancelled_ = true;
        }
        if (answered) {
            EndWindow();
            silence_.invalidate();
            return true;
        }
        if (!cancelled_ && silentMs() < ServerPatienceMs)
            return true;
    } catch (...) {
    }
    gaveUp_ = true;
    EndWindow();
    // A dialog that waits in its loop for what it asked looks again, and ends.
    ModalSession::UpdateAll();
    return false;
}

void ServerWait::ShowWindow() {
    window_ = std::make_unique<QProgressDialog>();
    window_->setObjectName(QStringLiteral("PrintServerWait"));
    window_->setWindowTitle(toQt(Application->Title()));
    window_->setLabelText(QStringLiteral("Čekám na odpověď tiskového serveru…"));
    window_->setCancelButtonText(QStringLiteral("Zrušit"));
    window_->setRange(0, 0); // no end known: a busy bar
    window_->setAutoReset(false);
    window_->setAutoClose(false);
    QObject::connect(window_.get(), &QProgressDialog::canceled, [this] {
        cancelled_ = true;
        ModalSession::Update(window_.get());
    });
    session_ = std::make_unique<ModalSession>(static_cast<QDialog &>(*window_));
    window_->show();
}

void ServerWait::EndWindow() {
    session_.reset();
    window_.reset();
}

void ServerWait::Report() const {
    if (!gaveUp_)
        return;
    if (cancelled_)
        throw WaitGivenUp{};
    throw EPrinter(ServerSilentMessage);
}
} // namespace forms
