// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collationtable.h"

#include "core/codepage.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>

#include <map>
#include <memory>
#include <set>
#include <utility>

namespace collation {
namespace {

using Elements = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// ICU's collation elements of `text` as (primary, secondary) pairs, the two halves of a
// long element joined again; false when ICU fails.
bool elements(const UCollator *collator, const std::u16string &text, Elements &out) {
    out.clear();
    UErrorCode status = U_ZERO_ERROR;
    UCollationElements *it = ucol_openElements(
        collator, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    for (;;) {
        const int32_t ce = ucol_next(it, &status);
        if (U_FAILURE(status) || ce == UCOL_NULLORDER)
            break;
        const std::uint32_t v = std::uint32_t(ce);
        // The low byte of an element is its tertiary weight, and ICU marks a continuation by
        // setting both top bits of it. The continuation's primary fills the low 16 bits of the
        // earlier primary, and its secondary the low byte of the earlier secondary: 0x2a3b0505
        // followed by 0x4c0006c0 becomes (0x2a3b4c00, 0x0506).
        if ((v & 0xc0) == 0xc0 && !out.empty()) { // the second half of the one before
            out.back().first |= v >> 16;
            out.back().second |= v >> 8 & 0xff;
            continue;
        }
        // The tertiary byte is dropped here, so texts that differ only in it, as by letter case,
        // get equal pairs.
        out.emplace_back(v & 0xffff0000u, v & 0xff00u);
    }
    // The loop is left by break even on failure, so that the iterator is closed on both paths
    // before the status is reported.
    ucol_closeElements(it);
    return U_SUCCESS(status);
}

// Windows-1250 bytes as UTF-16 code units: what ICU compares. The undefined bytes compare
// as U+FFFD.
char16_t charOf(int byte) {
    const char32_t ch = cp1250::toUnicode(static_cast<unsigned char>(byte));
    // Byte 0 really is U+0000; for any other byte a 0 from the code page means that it is
    // undefined.
    return char16_t(byte != 0 && ch == 0 ? cp1250::Placeholder : ch);
}

// The strings that ICU reads as one unit (contractions, and characters with a prefix
// rule), as the byte pairs that spell them; false when one of them spelled in bytes is
// longer than two.
bool contractions(const UCollator *collator, std::set<std::pair<int, int>> &pairs) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<USet, void (*)(USet *)> set(uset_openEmpty(), uset_close);
    // The null skips the expansions, and true adds the strings of prefix rules to the
    // contractions.
    ucol_getContractionsAndExpansions(collator, set.get(), nullptr, true, &status);
    if (U_FAILURE(status))
        return false;
    std::vector<UChar> text(64);
    for (int32_t k = 0, items = uset_getItemCount(set.get()); k < items; ++k) {
        UChar32 start, end;
        int32_t length =
            uset_getItem(set.get(), k, &start, &end, text.data(), int32_t(text.size()), &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // ICU calls do nothing when handed a failed status, so it must be cleared before the
            // second try. The returned length is the room needed.
            status = U_ZERO_ERROR;
            text.resize(std::size_t(length) + 1);
            length = uset_getItem(set.get(), k, &start, &end, text.data(), int32_t(text.size()),
                                  &status);
        }
        if (U_FAILURE(status))
            return false;
        // A name can hold the string only when every character of it has a byte.
        std::vector<std::vector<int>> bytes(static_cast<std::size_t>(length));
        bool inCodePage = length > 0; // 0: a range of single characters
        for (int32_t c = 0; c < length && inCodePage; ++c) {
            // One character can have several bytes, since the undefined ones all compare as
            // U+FFFD, so every match is gathered and all combinations become pairs below.
            for (int b = 0; b < 256; ++b)
                if (charOf(b) == text[std::size_t(c)])
                    bytes[std::size_t(c)].push_back(b);
            inCodePage = !bytes[std::size_t(c)].empty();
        }
        if (!inCodePage)
            continue;
        // Tested only after the code page check: a longer contraction in letters that no byte
        // spells must not cost the whole table.
        if (length != 2)
            return false;
        for (int x : bytes[0])
            for (int y : bytes[1])
                pairs.emplace(x, y);
    }
    return true;
}

} // namespace

UCollator *OpenCzechCollator() {
    UErrorCode status = U_ZERO_ERROR;
    UCollator *c = ucol_open("cs", &status);
    if (U_FAILURE(status))
        return nullptr;
    ucol_setStrength(c, UCOL_SECONDARY);
    return c;
}

// Works in two passes over the units: the first collects every distinct weight, the second writes
// each weight as its rank. The ranks are known only once all units have been seen, so the passes
// cannot be merged.
std::optional<WeightTable> DeriveWeightTable(const UCollator *collator) {
    if (!collator)
        return std::nullopt;
    std::vector<std::u16string> texts;
    for (int b = 0; b < 256; ++b)
        texts.push_back(std::u16string(1, charOf(b)));
    std::set<std::pair<int, int>> pairs;
    // The unit numbers of the pairs must fit the 16 bits of Pair::unit.
    if (!contractions(collator, pairs) || 256 + pairs.size() > UINT16_MAX)
        return std::nullopt;
    WeightTable table;
    for (auto [x, y] : pairs) {
        // The number is taken before the text is added, so it is that text's index: 256 for the
        // first pair, 257 for the next. The set hands the pairs over sorted by first byte, then
        // second.
        table.pairs.push_back({std::uint8_t(x), std::uint8_t(y), std::uint16_t(texts.size())});
        texts.push_back(std::u16string{charOf(x), charOf(y)});
    }

    // Every unit's elements, then the weights ranked: a byte or two per primary, a byte
    // per secondary, in ICU's order.
    std::vector<Elements> ces(texts.size());
    std::set<std::uint32_t> primaries, secondaries;
    for (std::size_t u = 0; u < texts.size(); ++u) {
        if (!elements(collator, texts[u], ces[u]))
            return std::nullopt;
        for (auto [p, s] : ces[u]) {
            // A zero weight means that the element is ignored at that level; it gets neither a
            // rank nor a key byte.
            if (p != 0)
                primaries.insert(p);
            if (s != 0)
                secondaries.insert(s);
        }
    }
    constexpr std::size_t Digits = 254; // 2 .. 255
    // One width holds for all primaries: were one-byte and two-byte ones mixed, comparing keys
    // byte by byte would not follow the ranks.
    const bool widePrimaries = primaries.size() > Digits;
    if (primaries.size() > Digits * Digits || secondaries.size() > 255)
        return std::nullopt;
    std::map<std::uint32_t, std::size_t> primaryRank, secondaryRank;
    // The set runs in ascending order and the size is read before the insertion, so the ranks are
    // 0, 1, 2 and so on.
    for (std::uint32_t p : primaries)
        primaryRank.emplace(p, primaryRank.size());
    for (std::uint32_t s : secondaries)
        secondaryRank.emplace(s, secondaryRank.size());

    table.units.resize(texts.size());
    for (std::size_t u = 0; u < texts.size(); ++u) {
        WeightTable::Unit &unit = table.units[u];
        for (auto [p, s] : ces[u]) {
            if (p != 0) {
                const std::size_t r = primaryRank[p];
                // Two free bytes are asked for at either width, so a unit holds at most 8 wide
                // primaries or 15 narrow ones.
                if (unit.primaries + 2u > sizeof unit.primary)
                    return std::nullopt;
                // The high digit goes first, so that bytes compare as ranks do: rank 253 gives 2,
                // 255, rank 254 gives 3, 2 and rank 300 gives 3, 48.
                if (widePrimaries)
                    unit.primary[unit.primaries++] = std::uint8_t(2 + r / Digits);
                unit.primary[unit.primaries++] = std::uint8_t(2 + r % Digits);
            }
            if (s != 0) {
                if (unit.secondaries + 1u > sizeof unit.secondary)
                    return std::nullopt;
                // With at most 255 secondaries the highest rank is 254, so the sum stays within a
                // byte.
                unit.secondary[unit.secondaries++] = std::uint8_t(1 + secondaryRank[s]);
            }
        }
    }
    // The common secondary is that of a plain letter.
    const WeightTable::Unit &a = table.units['a'];
    // Byte 1 is rank 0, the least secondary of all.
    if (a.secondaries == 1 && a.secondary[0] == 1)
        table.commonSecondary = 1;
    UVersionInfo version;
    ucol_getVersion(collator, version);
    std::copy(version, version + 4, table.version.begin());
    return table;
}

std::string WeightTableSource(const std::optional<WeightTable> &table) {
    std::string s = "// Made by collationtable_gen from ICU's Czech collation; not to be edited.\n";
    auto bytes = [&](const std::uint8_t *from, std::size_t n) {
        s += "{";
        for (std::size_t i = 0; i < n; ++i)
            s += (i ? "," : "") + std::to_string(from[i]);
        s += "}";
    };
    s += "constexpr bool BuiltInTable = " + std::string(table ? "true" : "false") + ";\n";
    if (!table) {
        // The same names are defined as with a table, so code that uses them compiles either way.
        // The arrays have one element because C++ has no arrays of size zero.
        s += "constexpr std::uint8_t BuiltInVersion[4] = {};\n"
             "constexpr std::uint8_t BuiltInCommon = 0;\n"
             "constexpr WeightTable::Unit BuiltInUnits[1] = {};\n"
             "constexpr WeightTable::Pair BuiltInPairs[1] = {};\n"
             "constexpr std::size_t BuiltInUnitCount = 0, BuiltInPairCount = 0;\n";
        return s;
    }
    s += "constexpr std::uint8_t BuiltInVersion[4] = ";
    bytes(table->version.data(), 4);
    s += ";\nconstexpr std::uint8_t BuiltInCommon = " + std::to_string(table->commonSecondary) +
         ";\nconstexpr WeightTable::Unit BuiltInUnits[] = {\n";
    for (const WeightTable::Unit &u : table->units) {
        s += "    {";
        // The whole array is written, unused zeros included; the two counts after the arrays tell
        // how much is in use. The values follow the order of Unit's fields, which the aggregate
        // initialisation relies on.
        bytes(u.primary, sizeof u.primary);
        s += ", ";
        bytes(u.secondary, sizeof u.secondary);
        s += ", " + std::to_string(u.primaries) + ", " + std::to_string(u.secondaries) + "},\n";
    }
    s += "};\nconstexpr WeightTable::Pair BuiltInPairs[] = {\n";
    for (const WeightTable::Pair &p : table->pairs)
        s += "    {" + std::to_string(p.first) + ", " + std::to_string(p.second) + ", " +
             std::to_string(p.unit) + "},\n";
    s += "};\nconstexpr std::size_t BuiltInUnitCount = " + std::to_string(table->units.size()) +
         ", BuiltInPairCount = " + std::to_string(table->pairs.size()) + ";\n";
    return s;
}

} // namespace collation
