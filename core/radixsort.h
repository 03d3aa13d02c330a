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

// A stable MSD radix sort of positions by their sort keys. A range of positions whose keys
// agree so far is ordered by their next key bytes, and every run of equal bytes goes on
// with the bytes after them. Ranges take eight key bytes a step: each key's next eight
// bytes are read once (one memory access, where comparing key tails pairwise takes one
// per comparison, and a byte a step one per byte) and ordered in a cache of their own.
// Only huge ones, whose cache costs 32 bytes a position, take one byte a step with a byte
// a position: names that share long beginnings make the byte steps many. Every step keeps
// the order of equal keys, and a run whose keys ended is left as it is: its keys are equal
// and its positions ascending, as they were at the start.
class RadixSort {
  public:
    RadixSort(const KeyTable &keys, std::uint32_t *items) : keys_(keys), items_(items) {}

    // Sorts items[lo, hi), whose keys agree in their first `depth` bytes and whose
    // positions ascend.
    void sort(std::size_t lo, std::size_t hi, std::size_t depth) const;

  private:
    struct Range {
        std::size_t lo, hi, depth;
    };
    struct Digit {
        std::uint64_t word;
        std::uint32_t item;
    };
    struct Scratch {
        std::vector<Digit> digits, spareDigits;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint32_t> spareItems;
    };
    // Below this, inserting costs less than the digits' set-up.
    static constexpr std::size_t SmallRange = 12;
    // Below this, inserting digits costs less than counting their bytes.
    static constexpr std::size_t SmallDigits = 64;
    // Scratch digits a thread keeps between ranges (1 MiB).
    static constexpr std::size_t KeptDigits = 65536;
    // Above this, a range is ordered byte by byte (a cache of 128 MiB).
    static constexpr std::size_t WordRange = std::size_t(1) << 22;

    const std::uint8_t *key(std::size_t at) const { return keys_[items_[at]]; }

    void byteStep(Range r, Scratch &scratch, std::vector<Range> &pending) const;

    // The depth past the bytes that every key of the range shares (at least one: the
    // range agrees in the byte at r.depth, which is not a key's end).
    std::size_t commonPrefix(const Range &r) const;

    void wordStep(const Range &r, Scratch &scratch, std::vector<Range> &pending) const;

    // Orders the digits by word, equal words keeping their order (an LSD radix sort on the
    // word's bytes that skips the bytes all digits share). Returns whether anything moved.
    static bool orderByWord(std::vector<Digit> &digits, std::vector<Digit> &spare);

    // Moves a key only past greater ones, so equal keys keep their order.
    void insertionSort(const Range &r) const;

    const KeyTable &keys_;
    std::uint32_t *items_;
};

} // namespace collation
