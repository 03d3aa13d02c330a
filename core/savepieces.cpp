// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/savepieces.h"

#include "core/parallel.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <thread>

namespace textfile {

// Streams a text to a descriptor in fixed-size pieces, filled by several threads but written in
// order by the calling one. Pieces share a ring of slots, piece k using slot k % slots_; the mutex
// guards the counters and slot marks, while filling and writing run unlocked. When asked for, each
// piece's digest is taken as it is made.
Pieces::Pieces(const TextSource &text, bool digest, unsigned sharing)
    : text_(text), size_(text.Size()), count_(std::size_t((size_ + Piece - 1) / Piece)) {
    // Making a piece means a cache miss or more per name, as the names lie in the
    // order they were loaded: beyond this many threads the writing sets the pace.
    constexpr unsigned MostThreads = 8;
    const unsigned share = std::max(1u, parallel::UsableCores() / std::max(1u, sharing));
    helpers_ = count_ > 1 ? std::min(share, MostThreads) - 1 : 0;
    // With 4 usable cores, one save and 10 pieces: 3 helpers and 8 slots. An empty text still gets
    // one slot, so the modulo never divides by zero.
    slots_ = std::max<std::size_t>(1, std::min<std::size_t>(count_, 2 * helpers_ + 2));
    try {
        memory_.reset(new char[slots_ * Piece]);
        ready_.assign(slots_, None);
        if (digest)
            digests_.resize(count_);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory("Out of memory");
    }
}

bool Pieces::WriteTo(int fd, bool positional) {
    std::vector<std::thread> helpers;
    for (unsigned i = 0; i < helpers_; ++i) {
        try {
            helpers.emplace_back([this] { help(); });
        } catch (...) {
            break; // this thread makes their share
        }
    }
    bool ok = true;
    std::unique_lock lock(mutex_);
    for (std::size_t k = 0; k < count_ && ok; ++k) {
        while (ready_[k % slots_] != k) {
            // No helper has claimed the piece due next, so this thread makes it; the save
            // therefore finishes even with no helpers at all.
            if (next_ == k) {
                ++next_;
                lock.unlock();
                make(k);
                lock.lock();
                ready_[k % slots_] = k;
            } else {
                wanted_.wait(lock);
            }
        }
        lock.unlock();
        ok = put(fd, positional, k);
        lock.lock();
        ready_[k % slots_] = None;
        written_ = k + 1;
        wanted_.notify_all();
    }
    // After a failed write this wakes waiting helpers to leave; one busy with a piece finishes it
    // before the join returns.
    stop_ = true;
    lock.unlock();
    wanted_.notify_all();
    for (auto &t : helpers)
        t.join();
    return ok;
}

void Pieces::make(std::size_t k) {
    text_.Fill(std::uint64_t(k) * Piece, slot(k), length(k));
    if (!digests_.empty())
        digests_[k] = digest::OfPiece(std::string_view(slot(k), length(k)));
}

// A piece's slot is free once the piece that used it last is written.
void Pieces::help() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // With 8 slots and 3 pieces written, piece 10 may be claimed, but piece 11 waits: its slot
        // still holds piece 3.
        wanted_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < written_ + slots_; });
        if (stop_ || next_ >= count_)
            return;
        const std::size_t k = next_++;
        lock.unlock();
        make(k);
        lock.lock();
        ready_[k % slots_] = k;
        wanted_.notify_all();
    }
}

bool Pieces::put(int fd, bool positional, std::size_t k) const {
    const char *p = slot(k);
    std::size_t rest = length(k);
    off_t at = off_t(std::uint64_t(k) * Piece);
    while (rest > 0) {
        const ssize_t n = positional ? ::pwrite(fd, p, rest, at) : ::write(fd, p, rest);
        if (n < 0 && errno == EINTR)
            continue;
        // A short write goes round again with the rest; zero counts as failure, as retrying it
        // might never end.
        if (n <= 0)
            return false;
        p += n;
        rest -= std::size_t(n);
        at += n;
    }
    return true;
}

} // namespace textfile
