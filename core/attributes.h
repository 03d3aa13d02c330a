// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The extended attributes of a file, its POSIX ACL among them (system.posix_acl_access),
// carried over to the new file that replaces it, as `cp --preserve=all` does.

#include <string>

namespace attributes {

// Gives the open file `fd` the extended attributes of the file at `from`, and takes from it
// those `from` has not (a default ACL of the folder that a new file inherits); labels the
// system gives every file (security.*) are the system's. False when one of them could not
// be given or taken away: the file would then grant other rights than the old one. A file
// system without extended attributes has none to keep.
bool CopyAll(const std::string &from, int fd);

} // namespace attributes
