// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ownkeys.h"

#include <unicode/ucol.h>

#include <optional>
#include <stdexcept>

namespace collation {
namespace {

#include "collationtable.inc"

} // namespace

std::unique_ptr<const OwnTable> OwnTable::make() {
    try {
        const UCollator *collator = czech();
        UVersionInfo version;
        ucol_getVersion(collator, version);
        if (BuiltInTable && std::equal(version, version + 4, BuiltInVersion)) {
            WeightTable table;
            table.units.assign(BuiltInUnits, BuiltInUnits + BuiltInUnitCount);
            table.pairs.assign(BuiltInPairs, BuiltInPairs + BuiltInPairCount);
            table.commonSecondary = BuiltInCommon;
            return std::make_unique<OwnTable>(table);
        }
        if (std::optional<WeightTable> table = DeriveWeightTable(collator))
            return std::make_unique<OwnTable>(*table);
    } catch (...) {
    }
    return nullptr;
}

OwnTable::OwnTable(const WeightTable &table) : units_(table.units), common_(table.commonSecondary) {
    pairRow_.fill(0);
    std::size_t widest = 0;
    for (std::size_t u = 0; u < 256; ++u)
        widest = std::max(widest, width(units_[u]));
    for (const WeightTable::Pair &pair : table.pairs) {
        // A unit of two bytes has the room of two units of one.
        widest = std::max(widest, (width(units_[pair.unit]) + 1) / 2);
        std::uint8_t &row = pairRow_[pair.first];
        if (row == 0) {
            pairs_.emplace_back();
            pairs_.back().fill(0);
            row = std::uint8_t(pairs_.size());
            if (pairs_.size() > 255)
                throw std::length_error("too many contractions");
        }
        pairs_[row - 1][pair.second] = pair.unit;
    }
    maxPerByte_ = std::max<std::size_t>(widest, 1);
    // Most bytes are one unit of one primary and the common secondary: one look-up.
    plain_.fill(0);
    for (std::size_t b = 0; b < 256; ++b) {
        const Unit &u = units_[b];
        if (common_ != 0 && pairRow_[b] == 0 && u.primaries == 1 && u.secondaries == 1 &&
            u.secondary[0] == common_ && u.primary[0] != 0)
            plain_[b] = u.primary[0];
    }
}

} // namespace collation
