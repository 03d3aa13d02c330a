// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Our own Czech sort keys, for collation.cpp: the key maker over the table of ICU's weights.

#include "core/collationtable.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace collation {

// ICU's Czech tailoring (OpenCzechCollator); Exception when ICU has none.
const UCollator *czech();

// Our own sort keys, made from the table of ICU's weights (collationtable.h): the lists
// hold single bytes, so ICU's work per letter (finding the weights, compressing the key)
// is a table look-up here. A key is the primary weights of the name's units, 01, their
// secondary weights, then 00; both levels compare as sequences, as ICU compares them.
// The table built in is taken when the collator is the one it was derived from; else it
// is derived again, and where it cannot be, ICU makes the keys.
class OwnTable {
  public:
    // Null when there is no table for the collator.
    static const OwnTable *get() {
        static const std::unique_ptr<const OwnTable> table = make();
        return table.get();
    }
    explicit OwnTable(const WeightTable &table);

    // The room write needs for a name of `bytes` bytes: its longest key, and the slack of
    // copying a unit's weights whole.
    std::size_t maxKeySize(std::size_t bytes) const {
        return bytes * maxPerByte_ + 4 + sizeof(Unit::primary) + sizeof(Unit::secondary);
    }

    // Writes the key of `name` at `out`, which has room for maxKeySize (Exact: for the
    // key's own size; Count: writes nothing); returns the key's size.
    enum Mode { Fast, Exact, Count };
    template <Mode M = Fast> std::size_t write(std::string_view name, std::uint8_t *out) const {
        Key<M> key{out};
        const auto *s = reinterpret_cast<const unsigned char *>(name.data());
        const std::size_t n = name.size();
        // The primaries as they come; of the secondaries, when the common one is shortened,
        // only the others are noted, each with the count of commons before it, so that
        // the name is read once.
        Mark marks[Marks];
        std::size_t marked = 0, commons = 0;
        for (std::size_t i = 0; i < n;) {
            if (const std::uint8_t q = plain_[s[i]]) {
                key.putByte(q);
                ++i;
                ++commons;
                continue;
            }
            const Unit &u = units_[unitAt(s, n, i)];
            key.put(u.primary, u.primaries, sizeof u.primary);
            for (std::size_t k = 0; k < u.secondaries; ++k) {
                const std::uint8_t w = u.secondary[k];
                if (w == common_) {
                    ++commons;
                } else {
                    if (marked < Marks)
                        marks[marked] = Mark{commons, w};
                    ++marked;
                    commons = 0;
                }
            }
        }
        key.putByte(1);
        if (common_ != 0 && marked <= Marks) {
            for (std::size_t m = 0; m < marked; ++m)
                key.putWeightAfter(marks[m].commons, marks[m].weight);
            key.putLastRun(commons);
        } else if (common_ == 0) {
            for (std::size_t i = 0; i < n;) {
                const Unit &u = units_[unitAt(s, n, i)];
                key.put(u.secondary, u.secondaries, sizeof u.secondary);
            }
        } else {
            putSecondariesAgain(s, n, key); // too many to note
        }
        key.putByte(0);
        return key.size(out);
    }

    // The size of the key of `name`.
    std::size_t size(std::string_view name) const { return write<Count>(name, nullptr); }

  private:
    using Unit = WeightTable::Unit;
    // The longest run of common secondaries one key byte stands for.
    static constexpr std::size_t Run = 127;

    // A secondary other than the common one, with the count of commons before it.
    struct Mark {
        std::size_t commons;
        std::uint8_t weight;
    };
    static constexpr std::size_t Marks = 64;

    // The key as it is written (Fast: copying a unit's weights whole, Count: only counting).
    template <Mode M> struct Key {
        std::uint8_t *p;
        void put(const std::uint8_t *from, std::size_t n, std::size_t whole) {
            if constexpr (M == Fast)
                std::memcpy(p, from, whole);
            else if constexpr (M == Exact)
                std::memcpy(p, from, n);
            p += n;
        }
        void putByte(std::uint8_t b) {
            if constexpr (M != Count)
                *p = b;
            ++p;
        }
        // Runs of the common secondary, the least of all, shortened to a byte that orders
        // as the run would: a run ended by a greater weight goes after a longer one, a run
        // ended by the key's end before it and before every run ended by a weight. A run
        // of Run commons is one byte between the two kinds.
        std::size_t putWholeRuns(std::size_t commons) {
            for (; commons >= Run; commons -= Run)
                putByte(Run + 1);
            return commons;
        }
        void putWeightAfter(std::size_t commons, std::uint8_t weight) {
            putByte(std::uint8_t(2 * Run + 1 - putWholeRuns(commons)));
            putByte(weight);
        }
        void putLastRun(std::size_t commons) { putByte(std::uint8_t(1 + putWholeRuns(commons))); }
        std::size_t size(const std::uint8_t *out) const { return std::size_t(p - out); }
    };

    // The shortened secondaries of a name with more than Marks to note, read again.
    template <Mode M>
    void putSecondariesAgain(const unsigned char *s, std::size_t n, Key<M> &key) const {
        std::size_t run = 0;
        for (std::size_t i = 0; i < n;) {
            const Unit &u = units_[unitAt(s, n, i)];
            for (std::size_t k = 0; k < u.secondaries; ++k) {
                const std::uint8_t w = u.secondary[k];
                if (w != common_) {
                    key.putWeightAfter(run, w);
                    run = 0;
                } else {
                    ++run;
                }
            }
        }
        key.putLastRun(run);
    }

    static std::unique_ptr<const OwnTable> make();

    // What a unit can add to a key: its primaries, and two bytes per secondary.
    static std::size_t width(const Unit &u) { return u.primaries + 2 * std::size_t(u.secondaries); }

    // The unit starting at s[i]; moves i past it.
    std::size_t unitAt(const unsigned char *s, std::size_t n, std::size_t &i) const {
        const unsigned char b = s[i++];
        const std::uint8_t row = pairRow_[b];
        if (row != 0 && i < n) {
            const std::uint16_t unit = pairs_[row - 1][s[i]];
            if (unit != 0) {
                ++i;
                return unit;
            }
        }
        return b;
    }

    std::vector<Unit> units_;
    std::uint8_t common_;
    std::array<std::uint8_t, 256> pairRow_;             // 1 + row in pairs_, or 0
    std::vector<std::array<std::uint16_t, 256>> pairs_; // the unit of a pair, or 0
    std::size_t maxPerByte_ = 1;
    std::array<std::uint8_t, 256> plain_; // the primary of a plain byte, else 0
};

} // namespace collation
