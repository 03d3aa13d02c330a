// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the list file's units share (reading, the stamps, the two saves); not for use
// outside core's file code: textfile.h is the interface.

#include "core/textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <utility>

namespace textfile {

// File names are Windows-1250 like every text; the file system takes UTF-8.
inline std::string systemName(const AnsiString &FileName) {
    return AnsiToUtf8(FileName);
}

[[noreturn]] inline void cannotOpen(const AnsiString &FileName) {
    throw EFOpenError(FormatMessage("Cannot open file %s", FileName));
}

[[noreturn]] inline void cannotCreate(const AnsiString &FileName) {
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

inline std::int64_t nanoseconds(const struct timespec &t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

inline std::int64_t now() {
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    return nanoseconds(t);
}

inline void describe(FileStamp &stamp, const struct stat &st, std::uint64_t size,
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

// What a look at a regular file sees, without its bytes' digest.
FileStamp lookOf(const struct stat &st, std::int64_t seenAt);
// The same identity, size and times.
bool sameLook(const FileStamp &a, const FileStamp &b);

[[noreturn]] void changedSinceRead(const AnsiString &FileName);
// Whether the file at `target` (links followed) is another than the one `stamp` describes,
// for a save of FileName, which a failure to read the file back stops with what failed:
// not knowing is no change.
bool changedSince(const AnsiString &FileName, const std::string &target, const FileStamp &stamp);

class Pieces;
// Rewrites the file at `target` itself, under a journal (inplacesave.cpp).
void writeInPlace(const AnsiString &FileName, const std::string &target, Pieces &data,
                  FileStamp *stamp);

} // namespace textfile
