// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole files in one piece: the list files are read whole and written whole.

#include "core/system.h"

#include <string>
#include <string_view>

namespace textfile {

// The bytes of a file. EFOpenError "Cannot open file %s" when it cannot be opened for
// reading (missing, a folder, no right to read); EReadError "Stream read error" when the
// reading fails; EOutOfMemory "Out of memory" when it does not fit in memory.
std::string ReadWholeFile(const AnsiString &FileName);

// Whether a file may stand at FileName: a regular file, or something the process cannot
// look at. A folder or a device is no file, and neither is a dangling link, whose target
// is what a load reads and a save creates.
bool FileExists(const AnsiString &FileName);

// Replaces the content of a file by `data`, all or nothing: the bytes go to a temporary
// file in the same folder, reach the disk, and the temporary file is then renamed over
// the target, so a crash leaves either the old or the new content. A symbolic link stays a
// link and its target is replaced; an existing file keeps its permission bits (and its
// owner where the process may set it). EFCreateError "Cannot create file %s" with
// FileName as given when the file cannot be created or replaced; EWriteError "Stream
// write error" when writing fails, leaving the old file and no temporary file behind.
// A link in a sticky, world-writable folder is followed only when it is ours or the
// folder owner's. Leftover temporary files of killed saves of the same file are removed.
// Where the folder takes no new file but the file itself is writable, the file is
// rewritten in place (see writeInPlace for what that can promise).
void WriteWholeFile(const AnsiString &FileName, std::string_view data);

} // namespace textfile
