// SPDX-License-Identifier: GPL-3.0-or-later
#include "listboxsearch.h"

#include "qtbridge.h"

#include "core/parallel.h"

#include <algorithm>
#include <cstring>

namespace forms_listbox {

namespace {
// The character each byte shows as, and its case-folded form.
struct ByteChars {
    char16_t shown[256], folded[256];
    ByteChars() {
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            shown[b] = forms::toQt(std::string_view(&byte, 1)).at(0).unicode();
            folded[b] = QChar(shown[b]).toCaseFolded().unicode();
        }
    }
};
} // namespace

PrefixOfBytes::PrefixOfBytes(const QString &text, bool caseSensitive, std::size_t shown)
    : shown_(shown) {
    // The table is built once, at the first search text, and shared by later ones, so its 256
    // conversions are not repeated for each search.
    static const ByteChars chars;
    const char16_t *key = caseSensitive ? chars.shown : chars.folded;
    wanted_.reserve(std::size_t(text.size()));
    for (const QChar c : text)
        wanted_.push_back(caseSensitive ? c.unicode() : c.toCaseFolded().unicode());
    // Both cases of a letter can share a key: without case, the text "ab" puts the bytes of "A"
    // and "a" in firstBytes_. An empty text leaves firstBytes_ empty, so next() finds no row for
    // it.
    for (int b = 0; b < 256; ++b) {
        key_[b] = key[b];
        if (!wanted_.empty() && key[b] == wanted_[0])
            firstBytes_.push_back(static_cast<unsigned char>(b));
        // A text of one character sets no condition on the second byte, so every byte passes.
        secondKey_[b] = wanted_.size() < 2 || key[b] == wanted_[1];
    }
}

bool PrefixOfBytes::startsOf(std::string_view name) const {
    const std::size_t n = wanted_.size();
    // A text longer than the shown part cannot match, even if the whole name goes on with it. The
    // check also keeps the loop inside the name.
    if (n > name.size() || n > shown_)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (key_[static_cast<unsigned char>(name[i])] != wanted_[i])
            return false;
    return true;
}

void NameHeads::make(const TSortedStrings &list) {
    if (made_)
        return;
    const int n = list.Count();
    // Both vectors get their full size before the cores start, so each part writes only its own
    // rows and nothing is reallocated meanwhile.
    first_.resize(std::size_t(n));
    second_.resize(std::size_t(n));
    // The names lie apart in memory: a name's bytes are asked for well before they are
    // read, and a long list is read on every core.
    constexpr int Part = 1 << 16, Ahead = 32;
    // Rounded up: 100000 names make two parts, rows 0 to 65535 and 65536 to 99999. An empty list
    // makes none.
    const int parts = (n + Part - 1) / Part;
    parallel::For(std::size_t(parts), parallel::UsableCores(), [&](std::size_t p) {
        const int from = int(p) * Part, to = std::min(n, from + Part);
        for (int row = from; row < to; ++row) {
            if (row + Ahead < to)
                __builtin_prefetch(list.Name(row + Ahead).data());
            set(std::size_t(row), list.Name(row));
        }
    });
    made_ = true;
}

// Each byte a matching name can start with is looked for by itself; the nearest row is
// read whole, and the next of its byte looked for when it does not match.
int NameHeads::next(const TSortedStrings &list, const PrefixOfBytes &prefix, int from,
                    int to) const {
    const std::vector<unsigned char> &firsts = prefix.firstBytes();
    std::vector<int> nearestOf(firsts.size());
    for (std::size_t i = 0; i < firsts.size(); ++i)
        nearestOf[i] = find(firsts[i], from, to);
    for (;;) {
        const auto nearest = std::min_element(nearestOf.begin(), nearestOf.end());
        // With no first bytes min_element gives end(), which must be tested before it is read.
        if (nearest == nearestOf.end() || *nearest >= to)
            return to;
        const int row = *nearest;
        // The second byte spares most reads of the name itself. If "a" is nearest at row 4 and "A"
        // at row 7, row 4 is tried first; when it fails, only "a" is looked for again, from row 5.
        if (prefix.maySecond(second_[std::size_t(row)]) && prefix.startsOf(list.Name(row)))
            return row;
        *nearest = find(firsts[std::size_t(nearest - nearestOf.begin())], row + 1, to);
    }
}

int NameHeads::find(unsigned char byte, int from, int to) const {
    // The search after the last row comes here with from equal to to.
    if (from >= to)
        return to;
    const void *at = std::memchr(first_.data() + from, byte, std::size_t(to - from));
    return at ? int(static_cast<const unsigned char *>(at) - first_.data()) : to;
}

void NameHeads::inserted(const TSortedStrings &list, int row) {
    if (!made_)
        return;
    // The zeros only make room; set() then reads the name from the list, which must hold it at
    // this row already.
    first_.insert(first_.begin() + row, 0);
    second_.insert(second_.begin() + row, 0);
    set(std::size_t(row), list.Name(row));
}

void NameHeads::removed(int row) {
    if (!made_)
        return;
    first_.erase(first_.begin() + row);
    second_.erase(second_.begin() + row);
}

void NameHeads::forget() {
    made_ = false;
    first_ = {};
    second_ = {};
}

void NameHeads::set(std::size_t row, std::string_view name) {
    // A 0 may be a missing byte or a real one, so the heads only narrow the search and startsOf()
    // decides by the name's length.
    first_[row] = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    second_[row] = name.size() < 2 ? 0 : static_cast<unsigned char>(name[1]);
}

} // namespace forms_listbox
