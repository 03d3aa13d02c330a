// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a file is still the one a load or a save saw: its identity, size and times
// where they prove it, its bytes' digest otherwise.
#include "core/textfile.h"

#include "core/digest.h"
#include "core/parallel.h"
#include "core/places.h"
#include "core/textfile_internal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

namespace textfile {
namespace {

// A file that could not be read back to tell whether it changed: what failed, and why.
struct ReadBackFailure {
    const char *step;
    int error;
};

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

std::optional<digest::Digest> digestOfFile(const std::string &path, const FileStamp &seen) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0)
        return std::nullopt;
    return digestOfOpenFile(file.get(), st, seen);
}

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

} // namespace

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

} // namespace textfile
