// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of a save, made in pieces while it is written (both saves write through it).

#include "core/digest.h"
#include "core/textfile.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace textfile {

// A text written in pieces of the digest's size: helper threads make the next pieces (and
// hash them, when the digest is wanted) while this thread writes them in order, and this
// thread makes a piece itself when the helpers are behind or could not be started. A few
// pieces in turn hold them, small enough to stay in the cache between being made and
// being copied to the file, and the writes are of a size the disk takes at its pace.
class Pieces {
  public:
    // `sharing`: how many saves run at once, each with its own share of the cores.
    Pieces(const TextSource &text, bool digest, unsigned sharing);

    std::uint64_t Size() const { return size_; }

    // Writes every piece to `fd` at its position, by write or (positional) by pwrite from
    // the start of the file; false when a write fails, which stops the helpers.
    bool WriteTo(int fd, bool positional);

    // The digest of all the bytes, once they are written.
    digest::Digest Digest() const { return digest::OfPieces(digests_, size_); }

  private:
    static constexpr std::size_t Piece = digest::Piece;
    static constexpr std::size_t None = std::size_t(-1);

    std::size_t length(std::size_t k) const {
        return std::size_t(std::min<std::uint64_t>(Piece, size_ - std::uint64_t(k) * Piece));
    }
    char *slot(std::size_t k) const { return memory_.get() + (k % slots_) * Piece; }

    void make(std::size_t k);
    void help();
    bool put(int fd, bool positional, std::size_t k) const;

    const TextSource &text_;
    const std::uint64_t size_;
    const std::size_t count_;
    unsigned helpers_ = 0;
    std::size_t slots_ = 1;
    std::unique_ptr<char[]> memory_; // not zeroed: every byte is made before it is written
    std::vector<digest::Digest> digests_;

    std::mutex mutex_;
    std::condition_variable wanted_; // a piece made, a piece written, or the end
    std::vector<std::size_t> ready_; // the piece each slot holds made, or None
    std::size_t next_ = 0;           // the first piece nobody makes yet
    std::size_t written_ = 0;
    bool stop_ = false;
};

} // namespace textfile
