// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ordering positions by their sort keys (collation.cpp builds the keys).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace collation {

// Where each position's key lies: a 4-byte offset into the arena of its part, the parts
// holding 2^shift positions each in input order (half the size of a pointer per name).
class KeyTable {
  public:
    KeyTable(std::size_t n, unsigned shift, std::size_t parts)
        : offsets_(new std::uint32_t[n]), bases_(parts), shift_(shift) {}
    const std::uint8_t *operator[](std::size_t i) const {
        return bases_[i >> shift_] + offsets_[i];
    }
    // Asks for where position i's key lies, ahead of operator[].
    void prefetchOffset(std::size_t i) const { __builtin_prefetch(&offsets_[i]); }
    // Throws std::bad_alloc for a part whose keys outgrow 4 GiB.
    void setOffset(std::size_t i, std::size_t offset) {
        if (offset > UINT32_MAX)
            throw std::bad_alloc();
        offsets_[i] = std::uint32_t(offset);
    }
    std::size_t offset(std::size_t i) const { return offsets_[i]; }
    void setBase(std::size_t part, const std::uint8_t *base) { bases_[part] = base; }

  private:
    std::unique_ptr<std::uint32_t[]> offsets_;
    std::vector<const std::uint8_t *> bases_;
    unsigned shift_;
};

// Sorts items[lo, hi), positions whose keys (in `keys`) agree in their first `depth` bytes
// and which ascend, by their keys, stably: a stable MSD radix sort (radixsort.cpp).
void SortByKeys(const KeyTable &keys, std::uint32_t *items, std::size_t lo, std::size_t hi,
                std::size_t depth);

} // namespace collation
