#pragma once
// Whole files in one piece: the list files are read whole and written whole.

#include "system.h"

#include <string>
#include <string_view>

namespace textfile {

// The bytes of a file. EFOpenError "Cannot open file %s" when it cannot be opened for
// reading (missing, a folder, no right to read); EReadError "Stream read error" when the
// reading fails; EOutOfMemory "Out of memory" when it does not fit in memory.
std::string ReadWholeFile(const AnsiString &FileName);

// Replaces the content of a file by `data`, all or nothing: the bytes go to a temporary
// file in the same folder, reach the disk, and the temporary file is then renamed over
// the target, so a crash leaves either the old or the new content. A symbolic link stays a
// link and its target is replaced; an existing file keeps its permission bits (and its
// owner where the process may set it). EFCreateError "Cannot create file %s" with
// FileName as given when the file cannot be created or replaced; EWriteError "Stream
// write error" when writing fails, leaving the old file and no temporary file behind.
void WriteWholeFile(const AnsiString &FileName, std::string_view data);

} // namespace textfile
