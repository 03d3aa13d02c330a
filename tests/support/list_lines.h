// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names a list file's bytes hold, by the file format's rules alone: a line runs to the
// next CR, LF or zero byte; after it one CR, then one LF, is skipped; a zero byte or the end
// stops reading, so a break at the very end adds no empty name. Written as a scan that
// emits a name at each break, not as the reader's loop, so that the two can disagree; the
// tests and the fuzzer take it as their oracle. Standard library only (the fuzzer has no Qt).

#include <string>
#include <string_view>
#include <vector>

namespace reference {

inline std::vector<std::string> listLines(std::string_view bytes) {
    std::vector<std::string> names;
    std::string pending;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n') {
            pending += c;
            continue;
        }
        names.push_back(pending); // CR LF is one break, any other CR or LF one each
        pending.clear();
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
    }
    if (!pending.empty())
        names.push_back(pending); // the last line, without a break
    return names;
}

} // namespace reference
