#include "collation.h"

#include "codepage.h"
#include "system.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace collation {
namespace {

// ICU's Czech tailoring at secondary strength: accents count, letter case does not. It is
// opened by name, so neither LANG nor ICU's default locale can change the order.
const UCollator *czech() {
    static const UCollator *const collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open("cs", &status);
        if (U_FAILURE(status))
            throw Exception(AnsiString("Czech collation is not available: ") + u_errorName(status));
        ucol_setStrength(c, UCOL_SECONDARY);
        return c;
    }();
    return collator;
}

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

// Appends the sort key of `text` at arena[used..]; returns its length.
std::size_t appendKey(const std::u16string &text, std::vector<std::uint8_t> &arena,
                      std::size_t used) {
    for (;;) {
        std::size_t room = std::min<std::size_t>(arena.size() - used, INT32_MAX);
        int32_t length = ucol_getSortKey(czech(), reinterpret_cast<const UChar *>(text.data()),
                                         int32_t(text.size()), arena.data() + used, int32_t(room));
        if (length <= 0)
            throw Exception("Sort key not available");
        if (std::size_t(length) <= room)
            return std::size_t(length);
        arena.resize(std::max(arena.size() + arena.size() / 2, used + std::size_t(length)));
    }
}

// One name during a sort: its key and its position in the input. The first eight key
// bytes are kept as a number so most comparisons touch no key memory.
struct Item {
    std::uint64_t prefix;
    const std::uint8_t *key;
    std::uint32_t length;
    std::uint32_t index;
};

std::uint64_t keyPrefix(const std::uint8_t *key, std::size_t length) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < length ? key[i] : 0);
    return p;
}

// Key order, then input position, so the order is total and a sort of it is stable. An
// ICU sort key holds its only zero byte at its end: two keys whose prefixes are equal and
// one of which is 8 bytes or shorter are the same key, and comparing the common length
// decides between longer ones.
inline bool itemLess(const Item &a, const Item &b) {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    if (a.length > 8 && b.length > 8) {
        if (int c = std::memcmp(a.key + 8, b.key + 8, std::min(a.length, b.length) - 8))
            return c < 0;
    }
    return a.index < b.index;
}

// How many items of `a` are among the first k of the stable merge of a and b.
std::size_t coRank(std::size_t k, const Item *a, std::size_t na, const Item *b, std::size_t nb) {
    std::size_t lo = k > nb ? k - nb : 0, hi = std::min(k, na);
    while (lo < hi) {
        std::size_t i = lo + (hi - lo) / 2;
        if (itemLess(a[i], b[k - i - 1]))
            lo = i + 1;
        else
            hi = i;
    }
    return lo;
}

struct MergeTask {
    const Item *a;
    std::size_t na;
    const Item *b;
    std::size_t nb;
    Item *out;
    std::size_t from, to; // the part of the output this task writes
};

// Fewer names than this per thread are not worth a thread.
constexpr std::size_t MinNamesPerThread = 4096;

} // namespace

void ParallelFor(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)> &fn) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto worker = [&] {
        for (;;) {
            std::size_t t = next.fetch_add(1);
            if (t >= tasks)
                return;
            try {
                fn(t);
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!error)
                    error = std::current_exception();
                next = tasks;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        std::size_t extra = std::min<std::size_t>(threads, tasks);
        pool.reserve(extra);
        for (std::size_t i = 1; i < extra; ++i)
            pool.emplace_back(worker);
    } catch (...) {
    }
    worker();
    for (auto &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

int Compare(std::string_view a, std::string_view b) {
    std::u16string ua, ub;
    toUtf16(a, ua);
    toUtf16(b, ub);
    return strcoll16(ua, ub);
}

Probe::Probe(std::string_view name) {
    toUtf16(name, text_);
}

int Probe::CompareTo(std::string_view other) const {
    toUtf16(other, scratch_);
    return strcoll16(text_, scratch_);
}

std::string SortKey(std::string_view name) {
    std::u16string text;
    toUtf16(name, text);
    std::vector<std::uint8_t> arena(name.size() * 3 + 8);
    std::size_t length = appendKey(text, arena, 0);
    return std::string(reinterpret_cast<const char *>(arena.data()), length);
}

std::vector<std::uint32_t> StableOrder(std::span<const std::string_view> names, unsigned threads) {
    const std::size_t n = names.size();
    if (n > UINT32_MAX)
        throw std::bad_alloc();
    if (threads == 0)
        threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t chunks =
        std::clamp<std::size_t>(n / MinNamesPerThread, 1, std::max(1u, threads));
    czech(); // opened here, not racing in the workers

    // Each chunk builds the keys of its names in an arena of its own and sorts itself.
    // Left uninitialised: the threads touch their own parts first, so the page faults of
    // fresh memory are spread over all of them.
    std::unique_ptr<Item[]> items(new Item[n]), spare(new Item[n]);
    std::vector<std::vector<std::uint8_t>> arenas(chunks);
    std::vector<std::size_t> bounds(chunks + 1);
    for (std::size_t c = 0; c <= chunks; ++c)
        bounds[c] = n * c / chunks;
    ParallelFor(chunks, unsigned(chunks), [&](std::size_t c) {
        auto &arena = arenas[c];
        std::size_t bytes = 0;
        for (std::size_t i = bounds[c]; i < bounds[c + 1]; ++i)
            bytes += names[i].size() * 2 + 8;
        arena.resize(bytes);
        std::u16string text;
        std::size_t used = 0;
        for (std::size_t i = bounds[c]; i < bounds[c + 1]; ++i) {
            toUtf16(names[i], text);
            std::size_t length = appendKey(text, arena, used);
            if (length > UINT32_MAX)
                throw std::bad_alloc();
            items[i] = Item{used, nullptr, std::uint32_t(length), std::uint32_t(i)};
            used += length;
        }
        // The arena no longer moves: turn offsets into pointers.
        for (std::size_t i = bounds[c]; i < bounds[c + 1]; ++i) {
            Item &it = items[i];
            it.key = arena.data() + it.prefix;
            it.prefix = keyPrefix(it.key, it.length);
        }
        std::sort(items.get() + bounds[c], items.get() + bounds[c + 1], itemLess);
    });

    // Merge neighbouring runs pairwise; every round is cut into pieces of about n / threads
    // items so that all threads work until the last round.
    std::vector<std::size_t> runs = bounds;
    const std::size_t piece = std::max<std::size_t>(n / std::max(1u, threads), MinNamesPerThread);
    Item *src = items.get(), *dst = spare.get();
    while (runs.size() > 2) {
        std::vector<MergeTask> tasks;
        std::vector<std::size_t> merged{0};
        for (std::size_t r = 0; r + 1 < runs.size(); r += 2) {
            // An odd run out merges with nothing: it is copied.
            std::size_t a = runs[r], mid = runs[r + 1];
            std::size_t end = r + 2 < runs.size() ? runs[r + 2] : mid;
            std::size_t total = end - a;
            std::size_t parts = std::max<std::size_t>(1, (total + piece - 1) / piece);
            for (std::size_t p = 0; p < parts; ++p)
                tasks.push_back(MergeTask{src + a, mid - a, src + mid, end - mid, dst + a,
                                          total * p / parts, total * (p + 1) / parts});
            merged.push_back(end);
        }
        ParallelFor(tasks.size(), threads, [&](std::size_t t) {
            const MergeTask &m = tasks[t];
            std::size_t i0 = coRank(m.from, m.a, m.na, m.b, m.nb);
            std::size_t i1 = coRank(m.to, m.a, m.na, m.b, m.nb);
            std::merge(m.a + i0, m.a + i1, m.b + (m.from - i0), m.b + (m.to - i1), m.out + m.from,
                       itemLess);
        });
        runs = std::move(merged);
        std::swap(src, dst);
    }

    std::vector<std::uint32_t> order(n);
    for (std::size_t i = 0; i < n; ++i)
        order[i] = src[i].index;
    return order;
}

} // namespace collation
