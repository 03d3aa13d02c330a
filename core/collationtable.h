// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The weights of ICU's Czech order for every Windows-1250 byte and for every pair of bytes
// that ICU takes as one letter ("ch" in all its cases), ranked into key bytes: what our own
// sort keys are made of. Derived from the collator; the build derives it once and builds
// it in (collationtable_gen), and the program derives it again only when the ICU it runs
// with is another.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UCollator;

namespace collation {

struct WeightTable {
    // A unit's weights as key bytes: primaries 2 and up, secondaries 1 and up, so that
    // neither the level separator (1) nor the key's end (0) can be taken for a primary.
    struct Unit {
        std::uint8_t primary[16] = {};
        std::uint8_t secondary[8] = {};
        std::uint8_t primaries = 0, secondaries = 0;
    };
    struct Pair {
        std::uint8_t first, second;
        std::uint16_t unit;
    };
    std::vector<Unit> units; // 0 .. 255 the bytes, then the pairs' units
    std::vector<Pair> pairs;
    // The key byte of the common secondary when it is the least of all secondaries (so
    // that runs of it can be shortened in keys), else 0.
    std::uint8_t commonSecondary = 0;
    // The collator's version (ucol_getVersion) that the table was derived from.
    std::array<std::uint8_t, 4> version{};
};

// ICU's Czech collator at secondary strength: accents count, letter case does not. It is
// opened by name, so neither LANG nor ICU's default locale can change the order. Null
// when ICU cannot open it.
UCollator *OpenCzechCollator();

// The table of `collator`, or nothing when its data holds what a table of single bytes
// and pairs cannot express (a contraction of three letters, too many distinct weights).
std::optional<WeightTable> DeriveWeightTable(const UCollator *collator);

// The table as C++ source: the definitions that ownkeys.cpp builds in.
std::string WeightTableSource(const std::optional<WeightTable> &table);

} // namespace collation
