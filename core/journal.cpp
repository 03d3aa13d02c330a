// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/journal.h"

#include "core/digest.h"
#include "core/textfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace journal {
namespace {

// The trailer, the last bytes of a file under rewrite. It starts with a zero byte, so a
// reader that knows nothing of it still sees the text end before it.
constexpr char Magic[16] = {'\0', 'P', 'o', 'k', 'r', 'm', 'a', 'k', ' ',
                            'j',  'o', 'u', 'r', 'n', 'a', 'l'};
constexpr std::size_t TrailerSize = 128, Sector = 512, Piece = digest::Piece;
// The trailer's own digest covers its bytes up to here (the old text's digest ends there).
constexpr std::size_t SelfAt = 40 + sizeof(digest::Digest);

struct Trailer {
    std::uint64_t oldSize = 0, journalAt = 0, end = 0;
    digest::Digest journal{}; // of the old bytes, as the journal holds them
};

using Bytes = std::array<char, TrailerSize>;

// The trailer's own fields come with their digest: a sector that is not all ours is no
// trailer.
Bytes encode(const Trailer &t) {
    Bytes b{};
    std::memcpy(b.data(), Magic, sizeof Magic);
    std::memcpy(b.data() + 16, &t.oldSize, 8);
    std::memcpy(b.data() + 24, &t.journalAt, 8);
    std::memcpy(b.data() + 32, &t.end, 8);
    std::memcpy(b.data() + 40, t.journal.data(), t.journal.size());
    const digest::Digest self = digest::OfPiece({b.data(), SelfAt});
    std::memcpy(b.data() + SelfAt, self.data(), self.size());
    return b;
}

bool decode(const Bytes &b, std::uint64_t size, Trailer &t) {
    digest::Digest self;
    std::memcpy(self.data(), b.data() + SelfAt, self.size());
    if (std::memcmp(b.data(), Magic, sizeof Magic) != 0 ||
        digest::OfPiece({b.data(), SelfAt}) != self)
        return false;
    std::memcpy(&t.oldSize, b.data() + 16, 8);
    std::memcpy(&t.journalAt, b.data() + 24, 8);
    std::memcpy(&t.end, b.data() + 32, 8);
    std::memcpy(t.journal.data(), b.data() + 40, t.journal.size());
    return t.end == size && t.journalAt > t.oldSize && t.journalAt <= t.end &&
           t.oldSize <= t.end - t.journalAt - TrailerSize;
}

std::uint64_t roundUp(std::uint64_t n, std::uint64_t to) {
    return (n + to - 1) / to * to;
}

bool writeAt(int fd, const char *p, std::size_t n, std::uint64_t at) {
    while (n > 0) {
        const ssize_t put = ::pwrite(fd, p, n, off_t(at));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= std::size_t(put);
        at += std::uint64_t(put);
    }
    return true;
}

bool lock(int fd) {
    int locked;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return locked == 0;
}

// Reads `n` bytes at `from` in pieces, hands each to `use` (its offset from `from`, its
// bytes); false when a read or `use` fails.
template <class Use> bool eachPiece(int fd, std::uint64_t from, std::uint64_t n, Use use) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[Piece]);
    if (!buffer)
        return false;
    for (std::uint64_t done = 0; done < n;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(Piece, n - done));
        if (textfile::ReadAt(fd, buffer.get(), want, from + done) != want ||
            !use(done, buffer.get(), want))
            return false;
        done += want;
    }
    return true;
}

bool digestOf(int fd, std::uint64_t from, std::uint64_t n, digest::Digest &digest) {
    std::vector<digest::Digest> pieces;
    if (!eachPiece(fd, from, n, [&](std::uint64_t, const char *p, std::size_t k) {
            pieces.push_back(digest::OfPiece({p, k}));
            return true;
        }))
        return false;
    digest = digest::OfPieces(std::move(pieces), n);
    return true;
}

bool copy(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t n) {
    return eachPiece(fd, from, n, [&](std::uint64_t at, const char *p, std::size_t k) {
        return writeAt(fd, p, k, to + at);
    });
}

// Zeros written where a file system without fallocate would otherwise find no room only
// once old bytes are overwritten.
bool writeZeros(int fd, std::uint64_t from, std::uint64_t to) {
    static const std::vector<char> zeros(Piece, '\0');
    for (std::uint64_t at = from; at < to;) {
        const std::size_t k = std::size_t(std::min<std::uint64_t>(Piece, to - at));
        if (!writeAt(fd, zeros.data(), k, at))
            return false;
        at += k;
    }
    return true;
}

// The old bytes back from a whole journal, synced, and the journal cut off.
bool restore(int fd, const Trailer &t) {
    return copy(fd, t.journalAt, 0, t.oldSize) && ::fsync(fd) == 0 &&
           ::ftruncate(fd, off_t(t.oldSize)) == 0 && ::fsync(fd) == 0;
}

// The room a rewrite takes, reserved without growing the file: the trailer must be the
// first thing past the old end. False when there is no room; `reserved` is false where the
// file system cannot reserve (FUSE file systems among them), whose writes then reserve.
bool reserve(int fd, std::uint64_t end, bool &reserved) {
    int r;
    while ((r = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(end))) != 0 && errno == EINTR) {
    }
    reserved = r == 0;
    return reserved || errno == EOPNOTSUPP || errno == ENOSYS;
}

// The trailer at the end of a file of `size` bytes, when there is one.
bool trailerOf(int fd, std::uint64_t size, Trailer &t) {
    Bytes b;
    return MayHoldOne(size) &&
           textfile::ReadAt(fd, b.data(), TrailerSize, size - TrailerSize) == TrailerSize &&
           decode(b, size, t);
}

} // namespace

bool Rewrite(int fd, std::uint64_t oldSize, std::uint64_t newSize,
             const std::function<bool()> &writeNew) {
    // Another rewrite of the same file, or a load rolling one back, waits for this one.
    if (!lock(fd))
        return false;
    Trailer t;
    t.oldSize = oldSize;
    // Past the longer text, after at least one zero byte that ends the old one for a reader.
    t.journalAt = roundUp(std::max(oldSize, newSize) + 1, 4096);
    t.end = roundUp(t.journalAt + oldSize + TrailerSize, Sector);
    bool reserved;
    if (!reserve(fd, t.end, reserved) || !digestOf(fd, 0, oldSize, t.journal))
        return false;
    const Bytes trailer = encode(t);
    // Until the journal is synced no old byte changes: a failure only cuts off what was added.
    const bool journalled = writeAt(fd, trailer.data(), TrailerSize, t.end - TrailerSize) &&
                            (reserved || writeZeros(fd, oldSize, t.journalAt)) &&
                            copy(fd, 0, t.journalAt, oldSize) && ::fsync(fd) == 0;
    if (!journalled) {
        if (::ftruncate(fd, off_t(oldSize)) == 0)
            ::fsync(fd);
        return false;
    }
    if (!writeNew() || ::fsync(fd) != 0 || ::ftruncate(fd, off_t(newSize)) != 0) {
        restore(fd, t);
        return false;
    }
    // The new text is on the disk and the file holds it; should the cut not last, a crash
    // brings the old text back whole, and the load says so.
    ::fsync(fd);
    return true;
}


bool MayHoldOne(std::uint64_t size) {
    return size >= TrailerSize && size % Sector == 0;
}

Found RollBack(int fd, const std::string &path, std::uint64_t size) {
    Trailer t;
    if (!trailerOf(fd, size, t))
        return Found::None;
    // Written through a descriptor of its own, which must be the same file.
    const int w = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (w < 0)
        return Found::Stuck;
    struct stat a, o;
    Found found = Found::Stuck;
    if (::fstat(w, &a) == 0 && ::fstat(fd, &o) == 0 && a.st_dev == o.st_dev &&
        a.st_ino == o.st_ino && lock(w) && ::fstat(w, &a) == 0) {
        digest::Digest journal;
        // A rewrite that was under way may have finished meanwhile.
        if (!trailerOf(w, std::uint64_t(a.st_size), t))
            found = Found::None;
        // A journal that is not whole was never used: no old byte was overwritten yet.
        else if (digestOf(w, t.journalAt, t.oldSize, journal) && journal == t.journal
                     ? restore(w, t)
                     : ::ftruncate(w, off_t(t.oldSize)) == 0 && ::fsync(w) == 0)
            found = Found::RolledBack;
    }
    ::close(w);
    return found;
}

} // namespace journal
