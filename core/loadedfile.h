// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list files as loads left them: for each set of bytes a load read, the digest of
// those bytes, the looks at files that held them (identity, size and times) and the
// sorted names they gave. A load of a file that is still as one of those looks saw it, or
// that holds the same bytes, takes those names, shared, instead of reading and sorting
// them again and keeping a second copy. The names stay shared until a list changes them
// (the list copies them first), and an entry lives only while some list holds its names.
//
// Whether a file is still as a look saw it is decided as a save decides it
// (textfile::ProvenUnchanged): by its identity, size and times where those prove it, and
// otherwise by the digest of its bytes, never by size or time alone.

#include "core/textfile.h"

#include <memory>

namespace loadedfile {

// The names an earlier load of the file's present bytes left, while a list holds them;
// null otherwise, or when the file cannot be read. `seen` is the look at the file the
// load took first (textfile::LookAt); on success it gets the bytes' digest. The file is
// read only when no earlier look proves it unchanged, and not at all when no entry has its
// size.
std::shared_ptr<void> Find(const AnsiString &FileName, textfile::FileStamp &seen);
// Remembers the names a load gave, with the stamp of the bytes it read (their digest and
// the look at the file).
void Remember(const textfile::FileStamp &stamp, const std::shared_ptr<void> &names);
// Forgets `names`, which their only holder is about to change.
void Forget(const void *names);

} // namespace loadedfile
