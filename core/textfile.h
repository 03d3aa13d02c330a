// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole files in one piece: the list files are read whole and written whole.

#include "core/digest.h"
#include "core/system.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textfile {

// What a load saw of a file, so that a later save can tell whether another program
// changed the file since: its identity and times for a quick look, a digest of its bytes
// for a sure one.
struct FileStamp {
    bool Known = false;   // a load or a save filled it in
    bool Existed = false; // the file was there
    std::uint64_t Device = 0, Inode = 0, Size = 0;
    std::int64_t Modified = 0, Changed = 0; // nanoseconds since the epoch
    std::int64_t SeenAt = 0;                // when it was looked at, on the same clock
    digest::Digest Digest{};                // of the bytes read or written
    bool RolledBack = false; // the load found a save cut short and put the old text back
};

// The bytes of a file, read in pieces as they come (a sparse file's size says nothing of
// what it holds). The first zero byte ends a list file's text: the bytes up to it are
// returned with that zero byte last, and the rest is not read. EFOpenError "Cannot open
// file %s" when it cannot be opened for reading (missing, a folder, no right to read, a
// link root may not follow); EReadError "Stream read error" when the reading fails;
// EOutOfMemory "Out of memory" when it does not fit in memory. `stamp`, when given, is
// filled in also when the file is missing. A file whose rewrite in place was cut short
// (journal.h) gets its old text back first, where the process may write it.
std::string ReadWholeFile(const AnsiString &FileName, FileStamp *stamp = nullptr);

// The same bytes as ReadWholeFile, for a big list: a file that says its size truthfully
// is read on all cores straight into a buffer that nothing fills first.
class Text {
  public:
    std::string_view view() const { return {bytes_.get(), size_}; }
    // The bytes, for their new owner to keep (view() stays valid as long as they live).
    std::unique_ptr<char[]> release() { return std::move(bytes_); }

  private:
    friend Text ReadText(const AnsiString &, FileStamp *);
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};
Text ReadText(const AnsiString &FileName, FileStamp *stamp = nullptr);

// Reads `want` bytes at `offset` of the open file `fd` into `out`, as many calls as it
// takes; returns how many it got, fewer only at the file's end or when a read fails.
std::size_t ReadAt(int fd, char *out, std::size_t want, std::uint64_t offset);

// Whether a file may stand at FileName: a regular file, or something the process cannot
// look at. A folder or a device is no file, and neither is a dangling link, whose target
// is what a load reads and a save creates, nor a link the process may not follow.
bool FileExists(const AnsiString &FileName);

// The stamp of the regular file at FileName without its digest, for a load that gets its
// bytes' digest elsewhere; not Known when there is no such file or its links may not be
// followed.
FileStamp LookAt(const AnsiString &FileName);

// Whether the file at FileName is no longer the one `stamp` describes: there or missing
// as it was, and with the same bytes. Its bytes are read only when its identity, size and
// times cannot prove it (ProvenUnchanged).
bool ChangedSince(const AnsiString &FileName, const FileStamp &stamp);

// Whether a later look at a file (`now`, as LookAt gives it) proves it unchanged since
// `earlier` without reading it: the same identity, size and times, and those times well
// before the earlier look (Settled). A file's times come from a clock that ticks every few
// milliseconds, so a change in the same tick as the earlier look would leave them the same.
bool ProvenUnchanged(const FileStamp &earlier, const FileStamp &now);
bool Settled(const FileStamp &stamp);

// The digest of the bytes of the file at FileName, read in pieces on all cores: nothing
// when it is no longer the file the look `seen` describes (identity, size, times), or
// cannot be read whole.
std::optional<digest::Digest> DigestOfFile(const AnsiString &FileName, const FileStamp &seen);

// The bytes of a save, made piece by piece as they are written, so that the whole text is
// never in memory: Size() bytes in all, and Fill(from, out, n) puts bytes from .. from+n-1
// at `out`. Fill is called from several threads at once, for pieces that do not overlap.
class TextSource {
  public:
    virtual ~TextSource() = default;
    virtual std::uint64_t Size() const = 0;
    virtual void Fill(std::uint64_t from, char *out, std::size_t n) const = 0;
};

// Replaces the content of a file by `data`, all or nothing: the bytes go to a temporary
// file in the same folder, reach the disk, and the temporary file is then renamed over
// the target, so a crash leaves either the old or the new content. A symbolic link stays a
// link and its target is replaced; an existing file keeps its permission bits, owner and
// group, or the save fails. EFCreateError "Cannot create file %s" with FileName as given
// when the file cannot be created or replaced; EWriteError "Stream write error" when
// writing fails, leaving the old file and no temporary file behind.
// A link in a sticky, world-writable folder is followed only when it is ours or the
// folder owner's; as root, a link in a folder of another user only to a file of that
// user. Leftover temporary files of killed saves of the same file are removed.
// Where the folder takes no new file, where the file has other names (hard links), or
// where a new file could not keep its owner and group, the file is rewritten in place
// instead (see writeInPlace for what that can promise).
// With a known `stamp`, a file changed since (ChangedSince) is not written: EFCreateError
// "Cannot save file %s: it was changed by another program since it was read"; after a
// save the stamp describes the file written.
void WriteWholeFile(const AnsiString &FileName, std::string_view data, FileStamp *stamp = nullptr);
// The same for a text made while it is written: other threads make the next pieces while
// this one writes. EOutOfMemory "Out of memory", before anything is written, when there is
// no room for the pieces.
void WriteWholeFile(const AnsiString &FileName, const TextSource &text, FileStamp *stamp = nullptr);

struct FileSave {
    AnsiString FileName;
    const TextSource *Text;
    FileStamp *Stamp; // may be null
};
// Saves each of `saves` as WriteWholeFile would, in their order, and calls saved(i) once
// the ith is saved: a failure stops at its file, whose error is thrown once the files
// before it are saved; it and those after it keep their old content. The new bytes of
// all are written and synced at the same time, before the first rename; a file rewritten
// in place is written in its turn. A write that fails while other files' new bytes were
// on the disk is tried again without them, as they may be what took its room.
void WriteWholeFiles(const std::vector<FileSave> &saves,
                     const std::function<void(std::size_t)> &saved);

} // namespace textfile
