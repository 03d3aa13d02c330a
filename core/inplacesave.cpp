// SPDX-License-Identifier: GPL-3.0-or-later
// The save that rewrites a list file where it is, when it cannot be replaced.
#include "core/journal.h"
#include "core/savepieces.h"
#include "core/textfile_internal.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace textfile {

// Rewrites the file itself, for a folder that takes no new file, a file with other names
// (hard links) or a file whose owner or group a new file could not have, under a journal
// (journal.h): a failure or a crash leaves the old text, never a mixture. What this cannot
// promise, unlike the replace: another program reading the file meanwhile may see part of
// the new text. Checked against `stamp` once the file is open, as late as it can be.
void writeInPlace(const AnsiString &FileName, const std::string &target, Pieces &data,
                  FileStamp *stamp) {
    // Read too: the old bytes go to the journal.
    Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode))
        cannotCreate(FileName);
    if (stamp && stamp->Known && changedSince(FileName, target, *stamp))
        changedSinceRead(FileName);
    const int fd = file.get();
    if (!journal::Rewrite(fd, std::uint64_t(st.st_size), data.Size(),
                          [&] { return data.WriteTo(fd, true); }))
        throw EWriteError("Stream write error");
    if (stamp && ::fstat(fd, &st) == 0)
        describe(*stamp, st, data.Size(), data.Digest(), now());
    else if (stamp)
        *stamp = FileStamp{};
    if (!file.close())
        throw EWriteError("Stream write error");
}

} // namespace textfile
