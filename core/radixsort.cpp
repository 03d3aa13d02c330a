// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/radixsort.h"

#include <cstring>
#include <utility>

namespace collation {
namespace {

// Eight key bytes from `key` as one number that orders like them; bytes past the key's
// end count as 0. An ICU key's only zero byte is its end, so the last of the eight bytes
// is 0 exactly when the key ends within them.
inline std::uint64_t keyWord(const std::uint8_t *key) {
    std::uint64_t word = 0;
    for (int i = 0; i < 8; ++i) {
        word = word << 8 | key[i];
        if (key[i] == 0)
            return word << 8 * (7 - i);
    }
    return word;
}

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
    void sort(std::size_t lo, std::size_t hi, std::size_t depth) const {
        thread_local Scratch scratch; // kept for the thread's next range
        std::vector<Range> pending{{lo, hi, depth}};
        while (!pending.empty()) {
            const Range r = pending.back();
            pending.pop_back();
            if (r.hi - r.lo > WordRange)
                byteStep(r, scratch, pending);
            else
                wordStep(r, scratch, pending);
        }
        // What a huge range took goes back; the usual few hundred KiB stay for the next.
        if (scratch.digits.capacity() > KeptDigits || scratch.bytes.capacity() > KeptDigits)
            scratch = Scratch{};
    }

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

    void byteStep(Range r, Scratch &scratch, std::vector<Range> &pending) const {
        const std::size_t n = r.hi - r.lo;
        std::vector<std::uint8_t> &bytes = scratch.bytes;
        bytes.resize(n);
        for (;;) {
            std::size_t count[256] = {};
            for (std::size_t i = 0; i < n; ++i)
                ++count[bytes[i] = key(r.lo + i)[r.depth]];
            const std::uint8_t first = bytes[0];
            if (count[first] != n)
                break;
            if (first == 0)
                return; // all keys ended: equal, and in order already
            r.depth = commonPrefix(r);
        }
        std::size_t count[256] = {};
        for (std::size_t i = 0; i < n; ++i)
            ++count[bytes[i]];
        std::size_t next[256];
        for (std::size_t b = 0, at = 0; b < 256; at += count[b++])
            next[b] = at;
        std::vector<std::uint32_t> &spare = scratch.spareItems;
        spare.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            spare[next[bytes[i]]++] = items_[r.lo + i];
        std::memcpy(items_ + r.lo, spare.data(), n * sizeof *items_);
        // The keys that ended here are equal and done; the others go on after this byte.
        for (std::size_t b = 1, at = r.lo + count[0]; b < 256; at += count[b++])
            if (count[b] > 1)
                pending.push_back({at, at + count[b], r.depth + 1});
    }

    // The depth past the bytes that every key of the range shares (at least one: the
    // range agrees in the byte at r.depth, which is not a key's end).
    std::size_t commonPrefix(const Range &r) const {
        const std::uint8_t *first = key(r.lo);
        std::size_t end = r.depth + std::strlen(reinterpret_cast<const char *>(first + r.depth));
        for (std::size_t i = r.lo + 1; i < r.hi && end > r.depth + 1; ++i) {
            const std::uint8_t *k = key(i);
            std::size_t d = r.depth + 1;
            while (d < end && k[d] == first[d])
                ++d;
            end = d;
        }
        return end;
    }

    void wordStep(const Range &r, Scratch &scratch, std::vector<Range> &pending) const {
        const std::size_t n = r.hi - r.lo;
        if (n < 2)
            return;
        if (n <= SmallRange)
            return insertionSort(r);
        std::vector<Digit> &digits = scratch.digits;
        digits.resize(n);
        // The keys lie all over memory: each is asked for well before it is read (its
        // offset first, then its bytes), so that the misses overlap.
        constexpr std::size_t Ahead = 16;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 2 * Ahead < n)
                keys_.prefetchOffset(items_[r.lo + i + 2 * Ahead]);
            if (i + Ahead < n)
                __builtin_prefetch(keys_[items_[r.lo + i + Ahead]] + r.depth);
            const std::uint32_t item = items_[r.lo + i];
            digits[i] = Digit{keyWord(keys_[item] + r.depth), item};
        }
        if (orderByWord(digits, scratch.spareDigits))
            for (std::size_t i = 0; i < n; ++i)
                items_[r.lo + i] = digits[i].item;
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i + 1;
            while (j < n && digits[j].word == digits[i].word)
                ++j;
            if (j - i > 1 && (digits[i].word & 0xff) != 0)
                pending.push_back({r.lo + i, r.lo + j, r.depth + 8});
            i = j;
        }
    }

    // Orders the digits by word, equal words keeping their order (an LSD radix sort on the
    // word's bytes that skips the bytes all digits share). Returns whether anything moved.
    static bool orderByWord(std::vector<Digit> &digits, std::vector<Digit> &spare) {
        const std::size_t n = digits.size();
        if (n <= SmallDigits) {
            bool moved = false;
            for (std::size_t i = 1; i < n; ++i) {
                const Digit d = digits[i];
                std::size_t j = i;
                for (; j > 0 && d.word < digits[j - 1].word; --j)
                    digits[j] = digits[j - 1];
                digits[j] = d;
                moved |= j != i;
            }
            return moved;
        }
        std::uint32_t count[8][256] = {};
        for (const Digit &d : digits)
            for (int b = 0; b < 8; ++b)
                ++count[b][d.word >> 8 * b & 0xff];
        bool moved = false;
        for (int b = 0; b < 8; ++b) {
            std::uint32_t *c = count[b];
            if (c[digits[0].word >> 8 * b & 0xff] == n)
                continue;
            std::uint32_t at = 0;
            for (int v = 0; v < 256; ++v)
                at += std::exchange(c[v], at);
            spare.resize(n);
            for (const Digit &d : digits)
                spare[c[d.word >> 8 * b & 0xff]++] = d;
            digits.swap(spare);
            moved = true;
        }
        return moved;
    }

    // Moves a key only past greater ones, so equal keys keep their order.
    void insertionSort(const Range &r) const {
        for (std::size_t i = r.lo + 1; i < r.hi; ++i) {
            const std::uint32_t item = items_[i];
            const char *k = reinterpret_cast<const char *>(keys_[item] + r.depth);
            std::size_t j = i;
            for (;
                 j > r.lo &&
                 std::strcmp(k, reinterpret_cast<const char *>(keys_[items_[j - 1]] + r.depth)) < 0;
                 --j)
                items_[j] = items_[j - 1];
            items_[j] = item;
        }
    }

    const KeyTable &keys_;
    std::uint32_t *items_;
};

} // namespace

void SortByKeys(const KeyTable &keys, std::uint32_t *items, std::size_t lo, std::size_t hi,
                std::size_t depth) {
    RadixSort(keys, items).sort(lo, hi, depth);
}

} // namespace collation
