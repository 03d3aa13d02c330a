// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace attributes {
namespace {

// Reads errno, so it must run straight after the failed call. When it gives true, names() succeeds
// and leaves the caller's list as it was, empty in CopyAll.
bool unsupported() {
    return errno == ENOTSUP || errno == ENOSYS;
}

// The names, each ending in a zero byte; false when they cannot be listed. Tried again
// when they grow between the two calls.
template <class List> bool names(List list, std::vector<std::string> &out) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = list(nullptr, 0);
        if (size < 0)
            return unsupported();
        // One byte more than asked for, so the buffer is never empty; the spare byte is not
        // offered to the call.
        std::vector<char> buffer(std::size_t(size) + 1);
        const ssize_t got = list(buffer.data(), buffer.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return unsupported();
        out.clear();
        // Steps over each name and its zero: "user.a\0user.b\0" gives got = 14, with names at 0
        // and 7.
        for (const char *p = buffer.data(); p < buffer.data() + got; p += std::strlen(p) + 1)
            out.emplace_back(p);
        return true;
    }
    return false;
}

bool isSystemLabel(const std::string &name) {
    return name.rfind("security.", 0) == 0;
}

// Asks for the size, then reads; a value that grew in between gives ERANGE and a new round, four
// at most.
bool copyOne(const std::string &from, const std::string &name, int fd) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENODATA; // gone meanwhile: nothing to keep
        std::vector<char> value(std::size_t(size) + 1);
        const ssize_t got = ::getxattr(from.c_str(), name.c_str(), value.data(), value.size() - 1);
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return errno == ENODATA;
        // Flags 0 create the attribute or replace one already there; got, not size, counts, as the
        // value may have shrunk.
        return ::fsetxattr(fd, name.c_str(), value.data(), std::size_t(got), 0) == 0;
    }
    return false;
}

} // namespace

bool CopyAll(const std::string &from, int fd) {
    std::vector<std::string> old, made;
    if (!names([&](char *b, std::size_t n) { return ::listxattr(from.c_str(), b, n); }, old) ||
        !names([&](char *b, std::size_t n) { return ::flistxattr(fd, b, n); }, made))
        return false;
    // Only names are compared here; an attribute both files have gets its value from the loop
    // below. A failure in either loop leaves earlier changes on fd.
    for (const std::string &name : made)
        if (!isSystemLabel(name) && std::find(old.begin(), old.end(), name) == old.end() &&
            ::fremovexattr(fd, name.c_str()) != 0 && errno != ENODATA)
            return false;
    for (const std::string &name : old)
        if (!isSystemLabel(name) && !copyOne(from, name, fd))
            return false;
    return true;
}

} // namespace attributes
