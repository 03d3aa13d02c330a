// SPDX-License-Identifier: GPL-3.0-or-later
// The save that replaces a list file: the new bytes in a temporary file beside it, synced,
// then renamed over it. Plain POSIX calls rather than QSaveFile: the errors must be told
// apart exactly (cannot create versus write failure), links and permission bits must
// survive, and the write bits must be checked by hand for root.
#include "core/textfile.h"

#include "core/attributes.h"
#include "core/journal.h"
#include "core/parallel.h"
#include "core/places.h"
#include "core/savepieces.h"
#include "core/textfile_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace textfile {
namespace {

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

void WriteWholeFile(const AnsiString &FileName, std::string_view data, FileStamp *stamp) {
    WriteWholeFile(FileName, WholeText(data), stamp);
}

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
