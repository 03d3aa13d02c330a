// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The wait on a print server that is slow to answer, for one call that asks it (the print
// dialog, the start and the end of a job). Only the framework's own sources include this.
//
// While the server keeps a request waiting the windows keep painting; after a moment a
// small window says what the program waits for and offers "Zrušit". A server that stays
// silent for ServerPatienceMs, or a person who gives the wait up, ends the call: its
// remaining requests fail at once, and Report() tells which way it ended.

#include "printdevice.h"

#include <QElapsedTimer>

#include <memory>

class QProgressDialog;

namespace forms {
class ModalSession;

// How long the server may say nothing to one request before it counts as not answering:
// well beyond a server that is merely slow, such as one busy with a large job.
inline constexpr int ServerPatienceMs = 15000;
// How long a request goes unanswered before the wait window shows.
inline constexpr int WaitShownAfterMs = 1000;
// The message of a server that does not answer.
inline constexpr const char *ServerSilentMessage = "The print server does not answer";

// Thrown by Report() when the person gave the wait up: the command ends, and nothing is
// said.
struct WaitGivenUp {};

class ServerWait final : public ServerWaiter {
  public:
    explicit ServerWait(PrintDevice &device);
    ~ServerWait();
    ServerWait(const ServerWait &) = delete;
    ServerWait &operator=(const ServerWait &) = delete;

    bool Waiting(int fd) override;
    // Whether a request was given up: the server fell silent, or the wait was cancelled.
    bool GaveUp() const { return gaveUp_; }
    // After the call: nothing when every request was answered; else EPrinter with
    // ServerSilentMessage for a silent server, WaitGivenUp for a cancelled wait.
    void Report() const;

  private:
    void ShowWindow();
    void EndWindow();

    PrintDevice &device_;
    QElapsedTimer silence_; // since the request now waiting was sent; invalid between waits
    bool gaveUp_ = false;
    bool cancelled_ = false;
    std::unique_ptr<QProgressDialog> window_;
    std::unique_ptr<ModalSession> session_;
};
} // namespace forms
