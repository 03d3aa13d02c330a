// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/places.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace places {
namespace {

// Whether a link may be followed, by the rule the kernel applies with fs.protected_symlinks
// (whether or not this machine turns it on): in a sticky folder anyone may write to, only a
// link of our own or of the folder's owner is followed, so a link planted there by another
// user cannot turn our save onto a file of theirs choosing.
bool mayFollow(const struct stat &link, const struct stat &dir) {
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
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

} // namespace

std::string FolderOf(const std::string &path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a load reads or a save replaces: links are followed to their final target,
// which may not exist yet. Returns false when the chain cannot or may not be followed (a
// loop, an unreadable link, a link planted by another user). Root may go anywhere, so a
// link in a folder of another user would let that user aim root's save at any file: root
// follows such a link only to a file of that same user (or, for a file not there yet,
// into a folder of theirs), as systemd refuses its "unsafe transitions"; a file with
// more than one name (a hard link) in such a folder must be that user's too.
bool FollowLinks(std::string &path) {
    const bool root = ::geteuid() == 0;
    bool bound = false; // the last link lay in another user's folder: its target is theirs
    uid_t owner = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return false;
            struct stat dir;
            return !bound || (::stat(FolderOf(path).c_str(), &dir) == 0 && dir.st_uid == owner);
        }
        if (bound && st.st_uid != owner)
            return false;
        struct stat dir;
        // A second name of a file is a link too, and the same rule holds for it, whether
        // the kernel's fs.protected_hardlinks would have let it be made or it is older.
        if (S_ISREG(st.st_mode) && st.st_nlink > 1 && root)
            return ::stat(FolderOf(path).c_str(), &dir) == 0 &&
                   (dir.st_uid == 0 || dir.st_uid == st.st_uid);
        if (!S_ISLNK(st.st_mode))
            return true;
        if (::stat(FolderOf(path).c_str(), &dir) != 0 || !mayFollow(st, dir))
            return false;
        bound = root && dir.st_uid != 0;
        owner = dir.st_uid;
        std::string target(std::size_t(st.st_size > 0 ? st.st_size : 256), '\0');
        ssize_t got;
        while ((got = ::readlink(path.c_str(), target.data(), target.size())) >= 0 &&
               std::size_t(got) == target.size())
            target.resize(target.size() * 2);
        if (got <= 0)
            return false;
        target.resize(std::size_t(got));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    return false;
}

// A save holds a lock on its temporary file from its creation to its rename, so a
// temporary file of NAME that nobody holds is a leftover of a save that was killed, and
// goes. The lock is taken while the file is removed: a save that created it meanwhile
// finds it unlinked once it gets the lock, and starts over with another name.
void RemoveLeftovers(const std::string &folder, const std::string &base) {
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
        if (fd < 0)
            continue;
        // Still the file that was locked, not one that took its name meanwhile.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates the locked temporary file beside `target` with the given bits (less the umask);
// -1 when the folder takes no new file or the new file cannot be locked, which leaves no
// file behind.
int CreateTemporary(const std::string &target, const std::string &folder, std::string &temporary,
                    mode_t mode, struct stat &made) {
    const std::string base = target.substr(target.rfind('/') + 1);
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", unsigned(random()));
        temporary = (target.find('/') == std::string::npos ? "" : folder + "/") + "." + base +
                    ".tmp-" + suffix;
        // O_EXCL with a random suffix instead of mkstemp, so that a new file gets 0666
        // less the umask.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        int locked;
        while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (locked != 0 || ::fstat(fd, &made) != 0) {
            ::close(fd);
            ::unlink(temporary.c_str());
            return -1;
        }
        if (made.st_nlink > 0)
            return fd;
        // Taken for a leftover and removed before the lock was ours: another name.
        ::close(fd);
    }
    return -1;
}

// Whether a new file made by this process can be given the old file's owner and group:
// root can give any; another user only their own ownership, with a group they belong to.
bool CanKeepOwnership(const struct stat &old, const struct stat &dir) {
    const uid_t me = ::geteuid();
    if (me == 0)
        return true;
    if (old.st_uid != me)
        return false;
    const gid_t given = (dir.st_mode & S_ISGID) ? dir.st_gid : ::getegid();
    if (old.st_gid == given)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, old.st_gid) != groups.begin() + got;
}

} // namespace places
