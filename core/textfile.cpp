// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a list file whole. Plain POSIX calls rather than QFile: a pipe or a device in a
// list's place must not be opened for good, links are followed by hand as root, and a big
// file is read on all cores.
#include "core/textfile.h"

#include "core/digest.h"
#include "core/journal.h"
#include "core/parallel.h"
#include "core/places.h"
#include "core/textfile_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

namespace textfile {
namespace {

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

bool FileExists(const AnsiString &FileName) {
    std::string path = systemName(FileName);
    if (!places::FollowLinks(path))
        return false;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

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

} // namespace textfile
