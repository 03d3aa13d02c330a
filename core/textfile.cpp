// SPDX-License-Identifier: GPL-3.0-or-later
// Plain POSIX calls rather than QFile/QSaveFile: the errors must be told apart exactly
// (cannot create versus write failure), the data must be synced before the rename, links
// and permission bits must survive, and the write bits must be checked by hand for root.
#include "core/textfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <random>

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

std::string folderOf(const std::string &path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a link may be followed, by the rule the kernel applies with fs.protected_symlinks
// (whether or not this machine turns it on): in a sticky folder anyone may write to, only a
// link of our own or of the folder's owner is followed, so a link planted there by another
// user cannot turn our save onto a file of theirs choosing.
bool mayFollow(const struct stat &link, const std::string &folder) {
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// The file a save really replaces: links are followed to their final target, which may not
// exist yet. Returns false when the chain cannot or may not be followed (a loop, an
// unreadable link, a link planted by another user).
bool followLinks(std::string &path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return true;
        if (!mayFollow(st, folderOf(path)))
            return false;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 256), '\0');
        ssize_t got;
        while ((got = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
               std::size_t(got) == target.size())
            target.resize(target.size() * 2);
        if (got < 0)
            return false;
        target.resize(std::size_t(got));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return false;
}

// Root may write anywhere, so the permission bits alone would not stop a save as root.
// A file or folder with no write bit at all is taken as read-only for every user, which is
// what its owner meant; a partly writable one is left to the kernel's own checks.
bool noWriteBit(const struct stat &st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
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

// A save's temporary file is ".NAME.tmp-" and eight hex digits, beside NAME.
bool isTemporaryOf(const char *entry, const std::string &base) {
    const std::string prefix = "." + base + ".tmp-";
    if (std::strncmp(entry, prefix.c_str(), prefix.size()) != 0)
        return false;
    const char *suffix = entry + prefix.size();
    if (std::strlen(suffix) != 8)
        return false;
    for (const char *p = suffix; *p; ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return false;
    return true;
}

// A save holds a lock on its temporary file from its creation to its rename, so a
// temporary file of NAME that nobody holds is a leftover of a save that was killed, and
// goes. The lock is taken while the file is removed: a save that created it meanwhile
// finds it unlinked once it gets the lock, and starts over with another name.
void removeLeftovers(const std::string &folder, const std::string &base) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        if (!isTemporaryOf(entry->d_name, base))
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat held, named;
        // Nothing but a plain file is opened: a device may act on being opened.
        if (::lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        // A lock needs an open file; a leftover keeps the list's bits, which may allow
        // only writing.
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(path.c_str(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_WRONLY | flags);
        Descriptor leftover(fd);
        if (leftover.get() < 0 || ::fstat(leftover.get(), &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(leftover.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked, not one that took its name meanwhile.
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Creates the locked temporary file beside `target`; -1 when the folder takes no new file.
int createTemporary(const std::string &target, const std::string &folder, std::string &temporary) {
    const std::string base = target.substr(target.rfind('/') + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        temporary = (target.find('/') == std::string::npos ? "" : folder + "/") + "." + base +
                    ".tmp-" + suffix;
        // O_EXCL with a random suffix instead of mkstemp, so that a new file gets 0666
        // less the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        struct stat st;
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0)
            return fd;
        // Taken for a leftover and removed before the lock was ours: another name.
        ::close(fd);
    }
    return -1;
}

// Rewrites the file itself, for a folder that takes no new file. The new size is reserved
// first, so a full disk or the size limit is reported before any byte changes. What this
// cannot promise, unlike the replace: a write that fails after that (an I/O error, or a
// copy-on-write file system such as btrfs, which needs new room even for bytes it
// overwrites) or a crash during it leaves the file part new and part old, and another
// program reading it meanwhile may see that mixture.
void writeInPlace(const AnsiString &FileName, const std::string &target, std::string_view data) {
    Descriptor file(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        cannotCreate(FileName);
    const int fd = file.get();
    if (!data.empty()) {
        const int reserved = ::posix_fallocate(fd, 0, off_t(data.size()));
        if (reserved != 0) {
            // The emulation of file systems without fallocate may have grown the file.
            if (::ftruncate(fd, st.st_size) != 0) {
                // Nothing more to undo: the old bytes were never touched.
            }
            throw EWriteError("Stream write error");
        }
    }
    std::string_view rest = data;
    off_t at = 0;
    while (!rest.empty()) {
        const ssize_t n = ::pwrite(fd, rest.data(), rest.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw EWriteError("Stream write error");
        rest.remove_prefix(std::size_t(n));
        at += n;
    }
    if (::ftruncate(fd, off_t(data.size())) != 0 || ::fsync(fd) != 0 || !file.close())
        throw EWriteError("Stream write error");
}

} // namespace

bool FileExists(const AnsiString &FileName) {
    struct stat st;
    if (::stat(systemName(FileName).c_str(), &st) == 0)
        return S_ISREG(st.st_mode);
    return errno != ENOENT && errno != ENOTDIR;
}

std::string ReadWholeFile(const AnsiString &FileName) {
    // Without O_NONBLOCK a pipe in the list's place would hold the program at its open
    // for good; only a regular file holds a list (a folder, a pipe or a device such as
    // /dev/zero, which never ends, is not opened).
    Descriptor file(::open(systemName(FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        cannotOpen(FileName);
    try {
        // The size is a hint only: files under /proc say 0, and a file may grow meanwhile.
        std::string text(std::size_t(st.st_size > 0 ? st.st_size : 0) + 1, '\0');
        std::size_t used = 0;
        for (;;) {
            if (used == text.size())
                text.resize(text.size() * 2);
            ssize_t n = ::read(file.get(), text.data() + used, text.size() - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw EReadError("Stream read error");
            }
            if (n == 0)
                break;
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

void WriteWholeFile(const AnsiString &FileName, std::string_view data) {
    ignoreFileSizeSignal();
    std::string target = systemName(FileName);
    if (target.empty() || !followLinks(target))
        cannotCreate(FileName);

    struct stat old;
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        // Only a regular file is replaced: a folder or a device in its place is not ours.
        if (!S_ISREG(old.st_mode) || noWriteBit(old) ||
            ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
            cannotCreate(FileName);
    } else if (errno != ENOENT) {
        cannotCreate(FileName);
    }
    const std::string folder = folderOf(target);
    struct stat dir;
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode))
        cannotCreate(FileName);
    // A folder that takes no new file still lets a writable list be rewritten in place.
    if (noWriteBit(dir) || ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        if (!exists)
            cannotCreate(FileName);
        return writeInPlace(FileName, target, data);
    }

    // The temporary file sits beside the target (a rename cannot cross file systems) and
    // is named after it, so a leftover after a crash tells whose it was. Leftovers go
    // first: they may be what fills the disk.
    removeLeftovers(folder, target.substr(target.rfind('/') + 1));
    std::string temporary;
    const int fd = createTemporary(target, folder, temporary);
    if (fd < 0)
        cannotCreate(FileName);
    Descriptor file(fd);
    auto discard = [&] { ::unlink(temporary.c_str()); };

    if (exists) {
        // Best effort: an owner other than us can only be kept by root.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // The new file stays ours; its bits below still match the old file.
        }
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The data must be on disk before the rename makes it the file's content.
    if (!writeAll(fd, data) || ::fsync(fd) != 0) {
        discard();
        throw EWriteError("Stream write error");
    }
    // Renamed while still locked, so no other save ever takes it for a leftover.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        discard();
        cannotCreate(FileName);
    }
    // The bytes are on disk already: closing has nothing left to report.
    file.close();
    // The rename itself reaches the disk with the folder's entry.
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

} // namespace textfile
