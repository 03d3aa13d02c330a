// SPDX-License-Identifier: GPL-3.0-or-later
// Plain POSIX calls rather than QFile/QSaveFile: the errors must be told apart exactly
// (cannot create versus write failure), the data must be synced before the rename, links
// and permission bits must survive, and the write bits must be checked by hand for root.
#include "core/textfile.h"

#include "core/attributes.h"
#include "core/digest.h"
#include "core/journal.h"
#include "core/parallel.h"
#include "core/places.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace textfile {
namespace {

// File names are Windows-1250 like every text; the file system takes UTF-8.
std::string systemName(const AnsiString &FileName) {
    return AnsiToUtf8(FileName);
}

[[noreturn]] void cannotOpen(const AnsiString &FileName) {
    throw EFOpenError(FormatMessage("Cannot open file %s", FileName));
}

[[noreturn]] void cannotCreate(const AnsiString &FileName) {
    throw EFCreateError(FormatMessage("Cannot create file %s", FileName));
}

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor(Descriptor &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }
    // Closing can report a late write error, so it is checked where that matters.
    bool close() {
        int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

std::int64_t nanoseconds(const struct timespec &t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::int64_t now() {
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

void describe(FileStamp &stamp, const struct stat &st, std::uint64_t size,
              const digest::Digest &digest, std::int64_t seenAt) {
    stamp.Known = stamp.Existed = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = size;
    stamp.Modified = nanoseconds(st.st_mtim);
    stamp.Changed = nanoseconds(st.st_ctim);
    stamp.SeenAt = seenAt;
    stamp.Digest = digest;
    stamp.RolledBack = false;
}

// A text that is in memory whole.
class WholeText final : public TextSource {
  public:
    explicit WholeText(std::string_view data) : data_(data) {}
    std::uint64_t Size() const override { return data_.size(); }
    void Fill(std::uint64_t from, char *out, std::size_t n) const override {
        std::memcpy(out, data_.data() + from, n);
    }

  private:
    std::string_view data_;
};

// A text written in pieces of the digest's size: helper threads make the next pieces (and
// hash them, when the digest is wanted) while this thread writes them in order, and this
// thread makes a piece itself when the helpers are behind or could not be started. A few
// pieces in turn hold them, small enough to stay in the cache between being made and
// being copied to the file, and the writes are of a size the disk takes at its pace.
class Pieces {
  public:
    // `sharing`: how many saves run at once, each with its own share of the cores.
    Pieces(const TextSource &text, bool digest, unsigned sharing)
        : text_(text), size_(text.Size()), count_(std::size_t((size_ + Piece - 1) / Piece)) {
        // Making a piece means a cache miss or more per name, as the names lie in the
        // order they were loaded: beyond this many threads the writing sets the pace.
        constexpr unsigned MostThreads = 8;
        const unsigned share = std::max(1u, parallel::UsableCores() / std::max(1u, sharing));
        helpers_ = count_ > 1 ? std::min(share, MostThreads) - 1 : 0;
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

    std::uint64_t Size() const { return size_; }

    // Writes every piece to `fd` at its position, by write or (positional) by pwrite from
    // the start of the file; false when a write fails, which stops the helpers.
    bool WriteTo(int fd, bool positional) {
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
        stop_ = true;
        lock.unlock();
        wanted_.notify_all();
        for (auto &t : helpers)
            t.join();
        return ok;
    }

    // The digest of all the bytes, once they are written.
    digest::Digest Digest() const { return digest::OfPieces(digests_, size_); }

  private:
    static constexpr std::size_t Piece = digest::Piece;
    static constexpr std::size_t None = std::size_t(-1);

    std::size_t length(std::size_t k) const {
        return std::size_t(std::min<std::uint64_t>(Piece, size_ - std::uint64_t(k) * Piece));
    }
    char *slot(std::size_t k) const { return memory_.get() + (k % slots_) * Piece; }

    void make(std::size_t k) {
        text_.Fill(std::uint64_t(k) * Piece, slot(k), length(k));
        if (!digests_.empty())
            digests_[k] = digest::OfPiece(std::string_view(slot(k), length(k)));
    }

    // A piece's slot is free once the piece that used it last is written.
    void help() {
        std::unique_lock lock(mutex_);
        for (;;) {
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

    bool put(int fd, bool positional, std::size_t k) const {
        const char *p = slot(k);
        std::size_t rest = length(k);
        off_t at = off_t(std::uint64_t(k) * Piece);
        while (rest > 0) {
            const ssize_t n = positional ? ::pwrite(fd, p, rest, at) : ::write(fd, p, rest);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            p += n;
            rest -= std::size_t(n);
            at += n;
        }
        return true;
    }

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

std::string readAll(int fd, const struct stat &st);

// What a look at a regular file sees, without its bytes' digest.
FileStamp lookOf(const struct stat &st, std::int64_t seenAt) {
    FileStamp stamp;
    stamp.Known = stamp.Existed = true;
    stamp.Device = st.st_dev;
    stamp.Inode = st.st_ino;
    stamp.Size = std::uint64_t(st.st_size);
    stamp.Modified = nanoseconds(st.st_mtim);
    stamp.Changed = nanoseconds(st.st_ctim);
    stamp.SeenAt = seenAt;
    return stamp;
}

bool sameLook(const FileStamp &a, const FileStamp &b) {
    return a.Existed && b.Existed && a.Device == b.Device && a.Inode == b.Inode &&
           a.Size == b.Size && a.Modified == b.Modified && a.Changed == b.Changed;
}

std::optional<digest::Digest> digestOfFile(const std::string &path, const FileStamp &seen);
std::optional<digest::Digest> digestOfOpenFile(int fd, struct stat &st, const FileStamp &seen);

// A file that could not be read back to tell whether it changed: what failed, and why.
struct ReadBackFailure {
    const char *step;
    int error;
};

// Whether the file at `target` (links followed) is another than the one `stamp` describes.
bool changedOnDisk(const std::string &target, const FileStamp &stamp) {
    const std::int64_t seenAt = now();
    struct stat st;
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT ? stamp.Existed : false; // no look: the save's own checks decide
    if (!stamp.Existed || !S_ISREG(st.st_mode) || std::uint64_t(st.st_size) != stamp.Size)
        return true;
    const FileStamp look = lookOf(st, seenAt);
    if (ProvenUnchanged(stamp, look))
        return false;
    // The bytes decide. A file that cannot be opened or looked at is not taken for one
    // another program changed: the save says what failed.
    Descriptor file(::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0)
        throw ReadBackFailure{"opened", errno};
    if (::fstat(file.get(), &st) != 0)
        throw ReadBackFailure{"looked at", errno};
    if (!S_ISREG(st.st_mode))
        return true;
    const std::optional<digest::Digest> bytes = digestOfOpenFile(file.get(), st, look);
    return !bytes || *bytes != stamp.Digest;
}

[[noreturn]] void changedSinceRead(const AnsiString &FileName) {
    throw EFCreateError(FormatMessage(
        "Cannot save file %s: it was changed by another program since it was read", FileName));
}

// changedOnDisk for a save of FileName, which a failure to read the file back stops with
// what failed: not knowing is no change.
bool changedSince(const AnsiString &FileName, const std::string &target, const FileStamp &stamp) {
    try {
        return changedOnDisk(target, stamp);
    } catch (const ReadBackFailure &f) {
        throw EFCreateError(FormatMessage("Cannot save file %s: it could not be ", FileName) +
                            f.step + " to check whether another program changed it (" +
                            ::strerrordesc_np(f.error) + ")");
    }
}

// Root may write anywhere, so the permission bits alone would not stop a save as root.
// A file or folder with no write bit at all is taken as read-only for every user, which is
// what its owner meant; a partly writable one is left to the kernel's own checks.
bool noWriteBit(const struct stat &st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// A write past the file size limit must fail like any other write, not end the program
// with SIGXFSZ; a handler someone else installed is left alone.
void ignoreFileSizeSignal() {
    static const bool done = [] {
        struct sigaction now {};
        if (::sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == SIG_DFL)
            std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)done;
}

// Rewrites the file itself, for a folder that takes no new file, a file with other names
// (hard links) or a file whose owner or group a new file could not have, under a journal
// (journal.h): a failure or a crash leaves the old text, never a mixture. What this cannot
// promise, unlike the replace: another program reading the file meanwhile may see part of
// the new text. Checked against `stamp` once the file is open, as late as it can be.
void writeInPlace(const AnsiString &FileName, const std::string &target, Pieces &data,
                  FileStamp *stamp) {
    // Read too: the old bytes go to the journal.
    Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        cannotCreate(FileName);
    if (stamp && stamp->Known && changedSince(FileName, target, *stamp))
        changedSinceRead(FileName);
    const int fd = file.get();
    if (!journal::Rewrite(fd, std::uint64_t(st.st_size), data.Size(),
                          [&] { return data.WriteTo(fd, true); }))
        throw EWriteError("Stream write error");
    if (stamp && ::fstat(fd, &st) == 0)
        describe(*stamp, st, data.Size(), data.Digest(), now());
    else if (stamp)
        *stamp = FileStamp{};
    if (!file.close())
        throw EWriteError("Stream write error");
}

// The bytes from `fd` to the end or to the first zero byte, which is kept as the last.
// The buffer starts at the room the file really takes on the disk, not at its size, and
// grows with what comes.
std::string readAll(int fd, const struct stat &st) {
    constexpr std::size_t Piece = 64 * 1024;
    try {
        // The size is a hint only: files under /proc say 0, a sparse file says far more
        // than it holds, and a file may grow meanwhile.
        const std::uint64_t size = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
        const std::uint64_t stored = std::uint64_t(st.st_blocks) * 512 + Piece;
        std::string text(std::size_t(std::min(size, stored)) + 1, '\0');
        std::size_t used = 0;
        for (;;) {
            if (used == text.size())
                text.resize(std::max(text.size() * 2, Piece));
            ssize_t n = ::read(fd, text.data() + used, text.size() - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EReadError("Stream read error");
            }
            if (n == 0)
                break;
            if (const void *zero = std::memchr(text.data() + used, 0, std::size_t(n))) {
                used = std::size_t(static_cast<const char *>(zero) - text.data()) + 1;
                break;
            }
            used += std::size_t(n);
        }
        text.resize(used);
        return text;
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory("Out of memory");
    } catch (const std::length_error &) {
        throw EOutOfMemory("Out of memory");
    }
}

} // namespace

bool FileExists(const AnsiString &FileName) {
    std::string path = systemName(FileName);
    if (!places::FollowLinks(path))
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

FileStamp LookAt(const AnsiString &FileName) {
    std::string path = systemName(FileName);
    if (!places::FollowLinks(path))
        return FileStamp{};
    const std::int64_t seenAt = now();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileStamp{};
    return lookOf(st, seenAt);
}

bool ChangedSince(const AnsiString &FileName, const FileStamp &stamp) {
    std::string target = systemName(FileName);
    return !places::FollowLinks(target) || changedSince(FileName, target, stamp);
}

bool Settled(const FileStamp &stamp) {
    constexpr std::int64_t Second = 1000000000;
    return stamp.Known && stamp.Existed && stamp.Modified < stamp.SeenAt - Second &&
           stamp.Changed < stamp.SeenAt - Second;
}

bool ProvenUnchanged(const FileStamp &earlier, const FileStamp &now) {
    return sameLook(earlier, now) && Settled(earlier);
}

std::optional<digest::Digest> DigestOfFile(const AnsiString &FileName, const FileStamp &seen) {
    std::string path = systemName(FileName);
    if (!places::FollowLinks(path))
        return std::nullopt;
    return digestOfFile(path, seen);
}

namespace {
std::optional<digest::Digest> digestOfFile(const std::string &path, const FileStamp &seen) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        return std::nullopt;
    return digestOfOpenFile(file.get(), st, seen);
}

// The digest of the open file `fd` (`st` its fstat) while it is the one `seen` looked at.
std::optional<digest::Digest> digestOfOpenFile(int fd, struct stat &st, const FileStamp &seen) {
    if (!S_ISREG(st.st_mode) || !sameLook(lookOf(st, seen.SeenAt), seen))
        return std::nullopt;
    const std::uint64_t size = seen.Size;
    const std::size_t count =
        std::max<std::size_t>(1, std::size_t((size + digest::Piece - 1) / digest::Piece));
    std::vector<digest::Digest> pieces(count);
    std::vector<char> done(count, 0);
    std::atomic<bool> failed = false;
    auto hash = [&](std::size_t p, std::vector<char> &buffer) {
        buffer.resize(digest::Piece);
        const std::uint64_t from = std::uint64_t(p) * digest::Piece;
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(digest::Piece, size - std::min(size, from)));
        if (ReadAt(fd, buffer.data(), want, from) != want)
            failed = true;
        else
            pieces[p] = digest::OfPiece(std::string_view(buffer.data(), want));
        done[p] = 1;
    };
    parallel::For(count, parallel::UsableCores(), [&](std::size_t p) {
        // A thread without memory for its buffer leaves the piece to this one, below: a
        // save that holds its new text in memory may have little left.
        try {
            std::vector<char> buffer;
            hash(p, buffer);
        } catch (const std::bad_alloc &) {
        }
    });
    std::vector<char> buffer;
    for (std::size_t p = 0; p < count && !failed; ++p)
        if (!done[p])
            hash(p, buffer);
    // Bytes that grew or shrank meanwhile are no longer those of the look.
    if (failed || ::fstat(fd, &st) != 0 || std::uint64_t(st.st_size) != size)
        return std::nullopt;
    return digest::OfPieces(std::move(pieces), size);
}

// Opens FileName for reading as a list file: a regular file, links followed as root may.
Descriptor openToRead(const AnsiString &FileName, FileStamp *stamp, struct stat &st,
                      std::int64_t &seenAt, bool &rolledBack) {
    std::string path = systemName(FileName);
    // As root the links are followed by hand, to refuse those another user could aim.
    if (::geteuid() == 0 && !places::FollowLinks(path))
        cannotOpen(FileName);
    seenAt = now();
    // Without O_NONBLOCK a pipe in the list's place would hold the program at its open
    // for good; only a regular file holds a list (a folder, a pipe or a device such as
    // /dev/zero, which never ends, is not opened).
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0 && errno == ENOENT && stamp) {
        *stamp = FileStamp{};
        stamp->Known = true;
        stamp->SeenAt = seenAt;
    }
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        cannotOpen(FileName);
    rolledBack = journal::RollBack(file.get(), path, std::uint64_t(st.st_size)) ==
                 journal::Found::RolledBack;
    if (rolledBack && ::fstat(file.get(), &st) != 0)
        cannotOpen(FileName);
    return file;
}

// Reads the `size` bytes a file says it has into `out` in pieces on all cores; false
// when the file turns out shorter or longer, or a read fails. `zero` becomes the first
// zero byte's position, or size.
bool readInPieces(int fd, std::size_t size, char *out, std::size_t &zero) {
    constexpr std::size_t Piece = std::size_t(1) << 20;
    const std::size_t pieces = (size + Piece - 1) / Piece;
    std::vector<std::size_t> zeros(pieces, size);
    std::atomic<bool> failed = false;
    parallel::For(pieces, parallel::UsableCores(), [&](std::size_t p) {
        const std::size_t from = p * Piece, want = std::min(Piece, size - from);
        if (ReadAt(fd, out + from, want, from) != want)
            failed = true;
        else if (const void *z = std::memchr(out + from, 0, want))
            zeros[p] = std::size_t(static_cast<const char *>(z) - out);
    });
    char extra;
    const bool ended = ReadAt(fd, &extra, 1, size) == 0;
    zero = *std::min_element(zeros.begin(), zeros.end());
    return !failed && (ended || zero < size);
}
} // namespace

std::size_t ReadAt(int fd, char *out, std::size_t want, std::uint64_t offset) {
    std::size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, out + got, want - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    return got;
}

std::string ReadWholeFile(const AnsiString &FileName, FileStamp *stamp) {
    struct stat st;
    std::int64_t seenAt;
    bool rolledBack;
    Descriptor file = openToRead(FileName, stamp, st, seenAt, rolledBack);
    std::string text = readAll(file.get(), st);
    if (stamp) {
        describe(*stamp, st, text.size(), digest::Of(text), seenAt);
        stamp->RolledBack = rolledBack;
    }
    return text;
}

Text ReadText(const AnsiString &FileName, FileStamp *stamp) {
    struct stat st;
    std::int64_t seenAt;
    bool rolledBack;
    Descriptor file = openToRead(FileName, stamp, st, seenAt, rolledBack);
    Text text;
    // Below this one read is as quick; a sparse file holds less than its size says.
    constexpr std::uint64_t Big = std::uint64_t(4) << 20;
    const std::uint64_t size = st.st_size > 0 ? std::uint64_t(st.st_size) : 0;
    bool read = false;
    if (size >= Big && size < SIZE_MAX / 2 && std::uint64_t(st.st_blocks) * 512 >= size) {
        try {
            text.bytes_.reset(new char[size]);
        } catch (const std::bad_alloc &) {
            throw EOutOfMemory("Out of memory");
        }
        std::size_t zero;
        if (readInPieces(file.get(), std::size_t(size), text.bytes_.get(), zero)) {
            // As readAll: up to the first zero byte, which is kept as the last.
            text.size_ = zero < size ? zero + 1 : std::size_t(size);
            read = true;
        }
    }
    if (!read) {
        // The file is not what its size said: read as it comes, from its start.
        if (::lseek(file.get(), 0, SEEK_SET) != 0)
            throw EReadError("Stream read error");
        const std::string all = readAll(file.get(), st);
        try {
            text.bytes_.reset(new char[std::max<std::size_t>(all.size(), 1)]);
        } catch (const std::bad_alloc &) {
            throw EOutOfMemory("Out of memory");
        }
        std::memcpy(text.bytes_.get(), all.data(), all.size());
        text.size_ = all.size();
    }
    if (stamp) {
        describe(*stamp, st, text.view().size(), digest::Of(text.view()), seenAt);
        stamp->RolledBack = rolledBack;
    }
    return text;
}

void WriteWholeFile(const AnsiString &FileName, std::string_view data, FileStamp *stamp) {
    WriteWholeFile(FileName, WholeText(data), stamp);
}

namespace {

// A temporary file that goes unless it was given the file's name.
struct Temporary {
    std::string path;
    Temporary() = default;
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;
    ~Temporary() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// A journal that an earlier rewrite in place could not roll back (the write error that
// stopped the rewrite may stop the rollback too) goes before the file is looked at: its
// trailer would pass for another program's change. Where it still cannot, the error
// stands.
void rollBackFirst(const std::string &target) {
    Descriptor file(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() >= 0 && ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) &&
        journal::RollBack(file.get(), target, std::uint64_t(st.st_size)) == journal::Found::Stuck)
        throw EWriteError("Stream write error");
}

void syncFolder(const std::string &folder) {
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

// One save under way. Made, it has checked the target and put the new bytes, synced, in
// a temporary file beside it; Commit gives them the file's name. A file that is to be
// rewritten in place is written only by Commit: its old bytes could not come back.
// Destroyed without a commit, it leaves the old file as it was and no temporary file.
class Save {
  public:
    Save(const AnsiString &FileName, const TextSource &text, FileStamp *stamp, unsigned sharing)
        : fileName_(FileName), stamp_(stamp) {
        ignoreFileSizeSignal();
        target_ = systemName(FileName);
        if (target_.empty() || !places::FollowLinks(target_))
            cannotCreate(FileName);

        struct stat old;
        const bool exists = ::stat(target_.c_str(), &old) == 0;
        if (exists) {
            device_ = old.st_dev;
            inode_ = old.st_ino;
            // Only a regular file is replaced: a folder or a device in its place is not ours.
            if (!S_ISREG(old.st_mode) || noWriteBit(old) ||
                ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
                cannotCreate(FileName);
        } else if (errno != ENOENT) {
            cannotCreate(FileName);
        }
        folder_ = places::FolderOf(target_);
        struct stat dir;
        if (::stat(folder_.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
            cannotCreate(FileName);
        if (exists && journal::MayHoldOne(std::uint64_t(old.st_size)))
            rollBackFirst(target_);
        if (stamp && stamp->Known && changedSince(FileName, target_, *stamp))
            changedSinceRead(FileName);
        data_.emplace(text, stamp != nullptr, sharing);
        // A folder that takes no new file still lets a writable list be rewritten in place;
        // so are a file with other names, which a new file would part from, and one whose
        // owner or group a new file could not keep.
        if (noWriteBit(dir) ||
            ::faccessat(AT_FDCWD, folder_.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            if (!exists)
                cannotCreate(FileName);
            inPlace_ = true;
            return;
        }
        if (exists && (old.st_nlink > 1 || !places::CanKeepOwnership(old, dir))) {
            inPlace_ = true;
            return;
        }

        // The temporary file sits beside the target (a rename cannot cross file systems)
        // and is named after it, so a leftover after a crash tells whose it was. Leftovers
        // go first: they may be what fills the disk.
        places::RemoveLeftovers(folder_, target_.substr(target_.rfind('/') + 1));
        std::string temporary;
        struct stat made;
        // Over an existing file the new one is made private, and gets the old file's bits
        // only once it has its owner: no moment in which others could open it.
        const int fd = places::CreateTemporary(target_, folder_, temporary, exists ? 0600 : 0666, made);
        if (fd < 0)
            cannotCreate(FileName);
        file_.emplace(fd);
        temporary_.path = temporary;
        if (exists &&
            (::fchown(fd, old.st_uid, old.st_gid) != 0 || ::fchmod(fd, old.st_mode & 07777) != 0))
            cannotCreate(FileName);
        // The bits' group part is an ACL's mask: without its ACL the file would grant more.
        // Where the attributes cannot be kept the file is rewritten in place instead.
        if (exists && !attributes::CopyAll(target_, fd)) {
            ::unlink(temporary_.path.c_str());
            temporary_.path.clear();
            file_.reset();
            inPlace_ = true;
            return;
        }
        // The data must be on disk before the rename makes it the file's content.
        if (!data_->WriteTo(fd, false) || ::fsync(fd) != 0)
            throw EWriteError("Stream write error");
    }

    bool InPlace() const { return inPlace_; }
    const std::string &Folder() const { return folder_; }
    // Whether both replace the same file, by its name or through a link.
    bool SameTarget(const Save &other) const {
        return target_ == other.target_ ||
               (inode_ != 0 && device_ == other.device_ && inode_ == other.inode_);
    }

    // For a replace, the folder is to be synced after this, so that the rename itself
    // reaches the disk with the folder's entry.
    void Commit() {
        if (inPlace_)
            return writeInPlace(fileName_, target_, *data_, stamp_);
        // Renamed while still locked, so no other save ever takes it for a leftover.
        giveName();
        struct stat made;
        if (stamp_ && ::fstat(file_->get(), &made) == 0)
            describe(*stamp_, made, data_->Size(), data_->Digest(), now());
        else if (stamp_)
            *stamp_ = FileStamp{};
        // The bytes are on disk already: closing has nothing left to report.
        file_->close();
    }

  private:
    // The new file takes the target's name. Over a file read before, the two swap names in
    // one step and the old one is checked against the stamp only then, so that no other
    // program's change can come between the check and the swap: a changed file gets its
    // name back. Where the file system cannot swap, the check comes just before the rename.
    void giveName() {
        const char *from = temporary_.path.c_str(), *to = target_.c_str();
        if (stamp_ && stamp_->Known && stamp_->Existed) {
            if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0) {
                bool changed;
                try {
                    changed = swappedOutChanged(temporary_.path);
                } catch (...) {
                    swapBack();
                    throw;
                }
                if (changed) {
                    swapBack();
                    changedSinceRead(fileName_);
                }
                ::unlink(from); // the old file
                temporary_.path.clear();
                return;
            }
            if (errno == ENOENT)
                changedSinceRead(fileName_); // removed since it was read
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                cannotCreate(fileName_);
        } else if (stamp_ && stamp_->Known) {
            // Read as missing: a file another program made meanwhile is not replaced.
            if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
                temporary_.path.clear();
                return;
            }
            if (errno == EEXIST)
                changedSinceRead(fileName_);
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
                cannotCreate(fileName_);
        }
        if (stamp_ && stamp_->Known && changedSince(fileName_, target_, *stamp_))
            changedSinceRead(fileName_);
        if (::rename(from, to) != 0)
            cannotCreate(fileName_);
        temporary_.path.clear();
    }
    // Whether the file just swapped out to `swapped` is another than the stamp describes.
    // The swap itself moved its change time; its identity, size and a modification time
    // settled before the look still prove it unchanged, as any write since would have moved
    // that time. Otherwise its bytes decide.
    bool swappedOutChanged(const std::string &swapped) {
        struct stat st;
        if (Settled(*stamp_) && ::lstat(swapped.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            FileStamp look = lookOf(st, now());
            look.Changed = stamp_->Changed;
            if (sameLook(*stamp_, look))
                return false;
        }
        return changedSince(fileName_, swapped, *stamp_);
    }
    // The names swapped again, after which the temporary name is the new file's; should
    // that fail, the other program's file takes its name back by a rename.
    void swapBack() {
        const char *from = temporary_.path.c_str(), *to = target_.c_str();
        if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) != 0 &&
            ::rename(from, to) == 0)
            temporary_.path.clear();
    }

    AnsiString fileName_;
    FileStamp *stamp_;
    std::string target_, folder_;
    dev_t device_ = 0;
    ino_t inode_ = 0; // 0: the target is not there yet
    bool inPlace_ = false;
    std::optional<Pieces> data_;
    std::optional<Descriptor> file_;
    Temporary temporary_; // last: it goes before the descriptor is closed
};

} // namespace

void WriteWholeFile(const AnsiString &FileName, const TextSource &text, FileStamp *stamp) {
    Save save(FileName, text, stamp, 1);
    save.Commit();
    if (!save.InPlace())
        syncFolder(save.Folder());
}

void WriteWholeFiles(const std::vector<FileSave> &saves,
                     const std::function<void(std::size_t)> &saved) {
    const std::size_t n = saves.size();
    std::vector<std::unique_ptr<Save>> ready(n);
    std::vector<std::exception_ptr> failure(n);
    parallel::For(n, unsigned(n), [&](std::size_t i) {
        try {
            ready[i] = std::make_unique<Save>(saves[i].FileName, *saves[i].Text, saves[i].Stamp,
                                              unsigned(n));
        } catch (...) {
            failure[i] = std::current_exception();
        }
    });
    // Saves of one file by two names would race each other: they go one after the other.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (ready[i] && ready[j] && ready[i]->SameTarget(*ready[j])) {
                ready.clear();
                for (std::size_t k = 0; k < n; ++k) {
                    WriteWholeFile(saves[k].FileName, *saves[k].Text, saves[k].Stamp);
                    saved(k);
                }
                return;
            }
    std::vector<std::string> folders; // of the files renamed
    const auto syncFolders = [&] {
        for (const std::string &folder : folders)
            syncFolder(folder);
    };
    for (std::size_t i = 0; i < n; ++i) {
        try {
            if (failure[i])
                std::rethrow_exception(failure[i]);
            ready[i]->Commit();
            if (!ready[i]->InPlace() &&
                std::find(folders.begin(), folders.end(), ready[i]->Folder()) == folders.end())
                folders.push_back(ready[i]->Folder());
            ready[i].reset();
        } catch (const EWriteError &) {
            // Perhaps only for want of the room that the other files' new bytes took while
            // this one was written: the later ones go, and the rest is saved one file after
            // the other, as it would have been.
            for (std::size_t j = i; j < n; ++j)
                ready[j].reset();
            syncFolders();
            if (n == 1)
                throw;
            for (std::size_t j = i; j < n; ++j) {
                WriteWholeFile(saves[j].FileName, *saves[j].Text, saves[j].Stamp);
                saved(j);
            }
            return;
        } catch (...) {
            for (std::size_t j = i; j < n; ++j)
                ready[j].reset();
            syncFolders();
            throw;
        }
        saved(i);
    }
    syncFolders();
}

} // namespace textfile
