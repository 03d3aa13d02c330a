// Plain POSIX calls rather than QFile/QSaveFile: the errors must be told apart exactly
// (cannot create versus write failure), the data must be synced before the rename, links
// and permission bits must survive, and the write bits must be checked by hand for root.
#include "textfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// The file a save really replaces: links are followed to their final target, which may not
// exist yet. Returns false when the chain cannot be followed (a loop, an unreadable link).
bool followLinks(std::string &path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            return errno == ENOENT;
        if (!S_ISLNK(st.st_mode))
            return true;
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

} // namespace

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
    if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode) || noWriteBit(dir))
        cannotCreate(FileName);

    // The temporary file sits beside the target (a rename cannot cross file systems) and
    // is named after it, so a leftover after a crash tells whose it was. O_EXCL with a
    // random suffix instead of mkstemp, so that a new file gets 0666 less the umask.
    const std::string base = target.substr(target.rfind('/') + 1);
    std::string temporary;
    int fd = -1;
    std::random_device random;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        temporary = (target.find('/') == std::string::npos ? "" : folder + "/") + "." + base +
                    ".tmp-" + suffix;
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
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
    if (!writeAll(fd, data) || ::fsync(fd) != 0 || !file.close()) {
        discard();
        throw EWriteError("Stream write error");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        discard();
        cannotCreate(FileName);
    }
    // The rename itself reaches the disk with the folder's entry.
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() >= 0)
        ::fsync(folderFd.get());
}

} // namespace textfile
