// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rewrite of a file in place that a crash cannot tear: a rollback journal, as SQLite
// keeps one. Before any old byte is overwritten, the old bytes are copied, with a trailer
// that describes them, behind everything the new text will take, and synced; once the new
// text is synced the file is cut to its new length, which drops the journal. The journal
// lives in the file itself because a file is rewritten in place exactly where no file can
// be made beside it (a folder that takes no new file) or a new one would not be the same
// file (other names, an owner a new file could not have).
//
// A crash leaves one of: the old bytes alone; the old bytes and a trailer whose journal
// is not whole yet (nothing was overwritten); a whole journal behind a text part old and
// part new; or the new text alone. The next load rolls the middle two back (RollBack),
// so every file is found either old or new. Before the trailer, nothing is added: it is
// the first byte written past the old end and lies within one 512-byte sector.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace journal {

// Rewrites the open file `fd` (opened for reading and writing) of `oldSize` bytes with the
// `newSize` bytes that `writeNew` puts at their places from the start. Room for all of it
// is reserved first, so a full disk or the size limit fails it before any byte changes.
// False when it fails: the file then holds its old bytes again, or, where even putting
// them back failed, a hot journal the next load rolls back.
bool Rewrite(int fd, std::uint64_t oldSize, std::uint64_t newSize,
             const std::function<bool()> &writeNew);

// What RollBack found: no journal, one it rolled back, or one it could not (no right to
// write the file, or the writing failed).
enum class Found { None, RolledBack, Stuck };

// For a load: when the file open as `fd` (of `size` bytes) at `path` ends in the journal
// of a rewrite that did not finish, waits for a rewrite still under way, and otherwise
// puts the old bytes back and cuts the journal off.
Found RollBack(int fd, const std::string &path, std::uint64_t size);

// Whether a file of `size` bytes may end in a journal: only those are looked at.
bool MayHoldOne(std::uint64_t size);

} // namespace journal
