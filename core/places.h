// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a list file lies: the file its name leads to, by the rules for following links
// that keep another user from aiming a save, and the temporary files a save makes beside
// it.

#include <sys/stat.h>

#include <string>

namespace places {

// The folder of `path`: "." for a bare name.
std::string FolderOf(const std::string &path);

// Follows the links of `path` to the file a load reads or a save replaces, which may not
// exist yet; false when they cannot or may not be followed.
bool FollowLinks(std::string &path);

// Removes the temporary files of killed saves of `base` in `folder`: those nobody holds.
void RemoveLeftovers(const std::string &folder, const std::string &base);

// Creates the locked temporary file beside `target`, its name in `temporary`; -1 when it
// cannot be had.
int CreateTemporary(const std::string &target, const std::string &folder, std::string &temporary,
                    mode_t mode, struct stat &made);

// Whether a new file made by this process can have the owner and group of `old`.
bool CanKeepOwnership(const struct stat &old, const struct stat &dir);

} // namespace places
