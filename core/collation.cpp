// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/collation.h"

#include "core/codepage.h"
#include "core/ownkeys.h"
#include "core/parallel.h"
#include "core/radixsort.h"
#include "core/system.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace collation {

const UCollator *czech() {
    static const UCollator *const collator = OpenCzechCollator();
    if (!collator)
        throw Exception("Czech collation is not available");
    return collator;
}

namespace {

// Windows-1250 bytes as UTF-16 code units. The undefined bytes compare as U+FFFD; they
// stay unchanged in the names themselves.
const std::array<char16_t, 256> &utf16Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int b = 0; b < 256; ++b) {
            char32_t ch = cp1250::toUnicode(static_cast<unsigned char>(b));
            t[b] = char16_t(b != 0 && ch == 0 ? cp1250::Placeholder : ch);
        }
        return t;
    }();
    return table;
}

void toUtf16(std::string_view s, std::u16string &out) {
    const auto &table = utf16Table();
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = table[static_cast<unsigned char>(s[i])];
}

int strcoll16(const std::u16string &a, const std::u16string &b) {
    // UCOL_LESS is -1, UCOL_EQUAL 0, UCOL_GREATER 1.
    return ucol_strcoll(czech(), reinterpret_cast<const UChar *>(a.data()), int32_t(a.size()),
                        reinterpret_cast<const UChar *>(b.data()), int32_t(b.size()));
}

// Our own key of `name` when there is a table, else ICU's, in `out`.
void keyOf(std::string_view name, std::string &out, std::u16string &scratch) {
    if (const OwnTable *own = OwnTable::get()) {
        if (name.size() < 4096) {
            out.resize(own->maxKeySize(name.size()));
            out.resize(own->write(name, reinterpret_cast<std::uint8_t *>(out.data())));
        } else {
            out.resize(own->size(name));
            own->write<OwnTable::Exact>(name, reinterpret_cast<std::uint8_t *>(out.data()));
        }
        return;
    }
    toUtf16(name, scratch);
    out.resize(std::max<std::size_t>(out.capacity(), 16));
    for (;;) {
        const int32_t length =
            ucol_getSortKey(czech(), reinterpret_cast<const UChar *>(scratch.data()),
                            int32_t(scratch.size()), reinterpret_cast<uint8_t *>(out.data()),
                            int32_t(std::min<std::size_t>(out.size(), INT32_MAX)));
        if (length <= 0)
            throw Exception("Sort key not available");
        if (std::size_t(length) <= out.size()) {
            out.resize(std::size_t(length)); // with its ending zero, as our own keys
            return;
        }
        out.resize(std::size_t(length));
    }
}

// Sort keys one after another, each ended by its zero byte. The memory is not touched
// before it is written, so a generous first size costs no resident memory; when it is
// too small after all, it grows by a copy.
class KeyArena {
  public:
    // In `capacity` bytes at `bytes`, which the arena leaves once it outgrows them.
    KeyArena(std::uint8_t *bytes, std::size_t capacity) : bytes_(bytes), capacity_(capacity) {}

    // Appends the key of `name` (our own, or ICU's without a table); returns its offset.
    std::size_t append(std::string_view name) {
        if (const OwnTable *own = OwnTable::get()) {
            if (capacity_ - used_ < own->maxKeySize(name.size())) {
                // The worst case seldom comes: the key's own size decides.
                const std::size_t need = own->size(name);
                if (capacity_ - used_ < need)
                    grow(used_ + need);
                if (capacity_ - used_ < own->maxKeySize(name.size())) {
                    const std::size_t at = used_;
                    used_ += own->write<OwnTable::Exact>(name, bytes_ + used_);
                    return at;
                }
            }
            const std::size_t at = used_;
            used_ += own->write(name, bytes_ + used_);
            return at;
        }
        toUtf16(name, text_);
        for (;;) {
            const std::size_t room = std::min<std::size_t>(capacity_ - used_, INT32_MAX);
            const int32_t length =
                ucol_getSortKey(czech(), reinterpret_cast<const UChar *>(text_.data()),
                                int32_t(text_.size()), bytes_ + used_, int32_t(room));
            if (length <= 0)
                throw Exception("Sort key not available");
            if (std::size_t(length) <= room) {
                const std::size_t at = used_;
                used_ += std::size_t(length);
                return at;
            }
            grow(used_ + std::size_t(length));
        }
    }
    const std::uint8_t *data() const { return bytes_; }
    std::size_t size() const { return used_; }

  private:
    void grow(std::size_t need) {
        const std::size_t capacity = std::max({need, capacity_ + capacity_ / 2, std::size_t(64)});
        std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[capacity]);
        if (used_ > 0)
            std::memcpy(grown.get(), bytes_, used_);
        own_ = std::move(grown);
        bytes_ = own_.get();
        capacity_ = capacity;
    }

    std::uint8_t *bytes_;
    std::unique_ptr<std::uint8_t[]> own_;
    std::size_t capacity_, used_ = 0;
    std::u16string text_;
};

// About what a key takes: a byte per letter, a few per accent, and its level separators.
std::size_t keyEstimate(std::size_t nameBytes) {
    return 2 * nameBytes + 8;
}

// The first two key bytes as one digit; a key that ends after one byte has 0 as its second.
inline std::size_t leadingDigit(const std::uint8_t *key) {
    return key[0] == 0 ? 0 : std::size_t(key[0]) << 8 | key[1];
}

// Fewer names than this per thread are not worth a thread.
constexpr std::size_t MinNamesPerThread = 4096;
// Keys are built in parts of at least 2^MinPartShift names.
constexpr unsigned MinPartShift = 12;

} // namespace

int Compare(std::string_view a, std::string_view b) {
    if (OwnTable::get()) {
        thread_local std::string ka, kb;
        thread_local std::u16string scratch;
        keyOf(a, ka, scratch);
        keyOf(b, kb, scratch);
        return ka.compare(kb);
    }
    return IcuCompare(a, b);
}

int IcuCompare(std::string_view a, std::string_view b) {
    std::u16string ua, ub;
    toUtf16(a, ua);
    toUtf16(b, ub);
    return strcoll16(ua, ub);
}

bool OwnKeys() {
    return OwnTable::get() != nullptr;
}

Probe::Probe(std::string_view name) {
    keyOf(name, key_, scratch16_);
}

int Probe::CompareTo(std::string_view other) const {
    keyOf(other, scratch_, scratch16_);
    return key_.compare(scratch_);
}

Comparer::Comparer(std::size_t longest) {
    a_.reserve(longest);
    b_.reserve(longest);
}

int Comparer::operator()(std::string_view a, std::string_view b) const {
    toUtf16(a, a_);
    toUtf16(b, b_);
    return strcoll16(a_, b_);
}

std::string SortKey(std::string_view name) {
    std::string key;
    std::u16string scratch;
    keyOf(name, key, scratch);
    return key;
}

std::vector<std::uint32_t> StableOrder(std::span<const std::string_view> names, unsigned threads) {
    const NameList list{names.size(), &names, [](const void *c, std::size_t i) {
                            return (*static_cast<const std::span<const std::string_view> *>(c))[i];
                        }};
    return StableOrder(list, threads);
}

namespace {

inline int keyCompare(const std::uint8_t *a, const std::uint8_t *b) {
    return std::strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
}

// 1 when the keys ascend in input order (equal ones allowed), -1 when they descend, else 0.
int monotoneOrder(const KeyTable &keys, std::size_t n, unsigned threads) {
    const std::size_t slices = std::clamp<std::size_t>(n / MinNamesPerThread, 1, 4 * threads);
    std::atomic<bool> up = true, down = true;
    parallel::For(slices, threads, [&](std::size_t s) {
        const std::size_t from = n * s / slices, to = std::min(n, n * (s + 1) / slices + 1);
        for (std::size_t i = from + 1; i < to && (up || down); ++i) {
            const int c = keyCompare(keys[i - 1], keys[i]);
            if (c > 0)
                up = false;
            else if (c < 0)
                down = false;
        }
    });
    return up ? 1 : down ? -1 : 0;
}

// The keys are built in parts of 2^shift names, about four per thread so that a thread
// held up by other work leaves its share to the others.
unsigned partShift(std::size_t n, unsigned threads) {
    unsigned shift = MinPartShift;
    while (shift < 31 && (n >> (shift + 1)) >= 4 * std::size_t(threads))
        ++shift;
    return shift;
}

// The sort keys of a list's names, built in parts on `threads` threads.
struct ListKeys {
    ListKeys(const NameList &list, unsigned threads);

    const unsigned shift;
    const std::size_t parts;
    KeyTable table;
    std::unique_ptr<std::uint8_t[]> block; // every part's keys
    std::vector<std::unique_ptr<KeyArena>> arenas;
};

ListKeys::ListKeys(const NameList &list, unsigned threads)
    : shift(partShift(list.size, threads)), parts(((list.size - 1) >> shift) + 1),
      table(list.size, shift, parts) {
    const std::size_t n = list.size;
    const auto names = [&list](std::size_t i) { return list.at(list.context, i); };
    // All parts' keys in one block, each part at the room its estimate gives: one mapping
    // of fresh memory, not one per part (a mapping stalls every thread's page faults).
    const std::vector<std::size_t> room =
        parallel::Starts<std::size_t>(parts, threads, [&](std::size_t p) {
            std::size_t estimate = 0;
            for (std::size_t i = p << shift, to = std::min(n, (p + 1) << shift); i < to; ++i)
                estimate += keyEstimate(names(i).size());
            return estimate;
        });
    block.reset(new std::uint8_t[std::max<std::size_t>(room[parts], 1)]);
    arenas.resize(parts);
    parallel::For(parts, threads, [&](std::size_t p) {
        const std::size_t from = p << shift, to = std::min(n, (p + 1) << shift);
        arenas[p] = std::make_unique<KeyArena>(block.get() + room[p], room[p + 1] - room[p]);
        // A name repeated within the part shares the key of its first copy: a hash table
        // costs less than one key. The table is the thread's own, kept for its next part.
        std::size_t mask = 1;
        while (mask < 2 * (to - from))
            mask <<= 1;
        thread_local std::vector<std::uint32_t> seen; // 1 + a position in the part, 0 if empty
        seen.assign(mask--, 0);
        for (std::size_t i = from; i < to; ++i) {
            std::size_t slot = std::hash<std::string_view>{}(names(i)) & mask;
            while (seen[slot] != 0 && names(from + seen[slot] - 1) != names(i))
                slot = (slot + 1) & mask;
            if (seen[slot] != 0) {
                table.setOffset(i, table.offset(from + seen[slot] - 1));
                continue;
            }
            seen[slot] = std::uint32_t(i - from + 1);
            table.setOffset(i, arenas[p]->append(names(i)));
        }
        table.setBase(p, arenas[p]->data());
    });
}

// The order of keys that are in order already (`monotone` 1) or in reverse order (-1).
void orderMonotone(const KeyTable &keys, int monotone, std::vector<std::uint32_t> &order) {
    const std::size_t n = order.size();
    if (monotone > 0) {
        for (std::size_t i = 0; i < n; ++i)
            order[i] = std::uint32_t(i);
        return;
    }
    // Runs of equal keys, last run first, each in input order.
    std::size_t k = 0;
    for (std::size_t end = n; end > 0;) {
        std::size_t begin = end - 1;
        while (begin > 0 && keyCompare(keys[begin - 1], keys[begin]) == 0)
            --begin;
        for (std::size_t i = begin; i < end; ++i)
            order[k++] = std::uint32_t(i);
        end = begin;
    }
}

// How many values a leading digit (the first two key bytes) takes.
constexpr std::size_t Digits = 1 << 16;

// The positions put in `order` by their first two key bytes, distributed by a few slices
// at once: each slice counts its own names, and writes them after the same digits of the
// slices before it, so the result stays in input order within a digit. Returns where each
// digit's positions begin, and their end last.
std::vector<std::size_t> byLeadingDigit(const KeyTable &keys, unsigned threads,
                                        std::vector<std::uint32_t> &order) {
    const std::size_t n = order.size();
    const std::size_t slices =
        std::clamp<std::size_t>(n / MinNamesPerThread, 1, std::min(threads, 4u));
    std::vector<std::uint32_t> counts(slices * Digits);
    parallel::For(slices, unsigned(slices), [&](std::size_t s) {
        std::uint32_t *count = counts.data() + s * Digits;
        for (auto [i, to] = parallel::Part(n, slices, s); i < to; ++i)
            ++count[leadingDigit(keys[i])];
    });
    std::vector<std::size_t> bucketBegin(Digits + 1);
    std::size_t total = 0;
    for (std::size_t d = 0; d < Digits; ++d) {
        bucketBegin[d] = total;
        for (std::size_t s = 0; s < slices; ++s)
            total += std::exchange(counts[s * Digits + d], std::uint32_t(total));
    }
    bucketBegin[Digits] = total;
    parallel::For(slices, unsigned(slices), [&](std::size_t s) {
        std::uint32_t *next = counts.data() + s * Digits;
        for (auto [i, to] = parallel::Part(n, slices, s); i < to; ++i)
            order[next[leadingDigit(keys[i])]++] = std::uint32_t(i);
    });
    return bucketBegin;
}

// The order of list's names by their keys, equal keys in input order.
std::vector<std::uint32_t> orderOf(const NameList &list, unsigned threads) {
    const std::size_t n = list.size;
    const ListKeys built(list, threads);
    const KeyTable &keys = built.table;

    // Input already in order, or in reverse order, needs no sort: one pass of comparisons
    // tells, and stops early for the rest.
    std::vector<std::uint32_t> order(n);
    if (const int monotone = monotoneOrder(keys, n, threads)) {
        orderMonotone(keys, monotone, order);
        return order;
    }
    const std::vector<std::size_t> bucketBegin = byLeadingDigit(keys, threads, order);

    // Then each digit's names on their own, the largest first so that no thread is left
    // with a big one at the end. A digit whose second byte is 0 holds keys that ended:
    // equal, and in input order already.
    std::vector<std::size_t> open;
    for (std::size_t d = 0; d < Digits; ++d)
        if ((d & 0xff) != 0 && bucketBegin[d + 1] - bucketBegin[d] > 1)
            open.push_back(d);
    std::sort(open.begin(), open.end(), [&](std::size_t a, std::size_t b) {
        return bucketBegin[a + 1] - bucketBegin[a] > bucketBegin[b + 1] - bucketBegin[b];
    });
    parallel::For(open.size(), threads, [&](std::size_t t) {
        SortByKeys(keys, order.data(), bucketBegin[open[t]], bucketBegin[open[t] + 1], 2);
    });
    return order;
}

} // namespace

std::vector<std::uint32_t> StableOrder(const NameList &list, unsigned threads) {
    const std::size_t n = list.size;
    if (n > UINT32_MAX)
        throw std::bad_alloc();
    if (n == 0)
        return {};
    if (threads == 0)
        threads = parallel::UsableCores();
    if (!OwnTable::get()) // made here, not racing in the workers
        czech();
    return orderOf(list, threads);
}

} // namespace collation
