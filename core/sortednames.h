// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a sorted list keeps its names: shared by the list's own code and its loads.

#include "core/sortedstrings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

[[noreturn]] inline void unableToInsert() {
    throw EStringListError("Unable to insert a line");
}

// An entry of a list's names: the offset of the name's first byte (high 40 bits) and its
// length (low 24 bits); a length of LongName or more is the 4 bytes before the name.
namespace listentry {
constexpr std::uint64_t LongName = 0xFFFFFF;
constexpr std::uint64_t MaxOffset = (std::uint64_t(1) << 40) - 1;
inline std::uint64_t Of(std::uint64_t offset, std::size_t length) {
    return offset << 24 | std::min<std::uint64_t>(length, LongName);
}
} // namespace listentry

// The names' bytes; entries holds, in list order, where each starts and its length. A
// load's bytes are a block that copies share (offsets below baseSize): the file's own text
// for a big load, its line ends left between the names. The names added later are this
// copy's own (offsets from baseSize on), each after its length (4 bytes, native order),
// which is what a length too long for its entry is read from. Deleted names leave holes
// that are squeezed out once they outweigh the live bytes.
struct TSortedStrings::Names {
    std::shared_ptr<const char[]> base;
    std::size_t baseSize = 0;
    std::unique_ptr<char[]> arena; // not a vector: a bulk load fills it without zeroing
    std::size_t arenaSize = 0, arenaCapacity = 0;
    std::vector<std::uint64_t> entries;
    std::size_t deadBytes = 0;
    bool remembered = false; // by loadedfile, as what a whole load read gives

    Names() = default;
    // A copy is made for a change: it shares the loaded block, and has room for a few more
    // names, so that the change itself does not grow (and copy) the names once more.
    Names(const Names &other)
        : base(other.base), baseSize(other.baseSize),
          arena(new char[other.arenaSize + CopyHeadroom]), arenaSize(other.arenaSize),
          arenaCapacity(other.arenaSize + CopyHeadroom), deadBytes(other.deadBytes) {
        entries.reserve(other.entries.size() + CopyHeadroom / 16);
        entries = other.entries;
        if (arenaSize > 0)
            std::memcpy(arena.get(), other.arena.get(), arenaSize);
    }
    static constexpr std::size_t CopyHeadroom = 64 * 1024;

    const char *bytesAt(std::uint64_t offset) const {
        return offset < baseSize ? base.get() + offset : arena.get() + (offset - baseSize);
    }

    std::string_view nameOf(std::uint64_t entry) const {
        const char *p = bytesAt(entry >> 24);
        std::size_t length = entry & listentry::LongName;
        if (length == listentry::LongName) {
            std::uint32_t prefix;
            std::memcpy(&prefix, p - sizeof prefix, sizeof prefix);
            length = prefix;
        }
        return std::string_view(p, length);
    }
};
