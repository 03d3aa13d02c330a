// SPDX-License-Identifier: GPL-3.0-or-later
// Filling a sorted list: from its file, from a big text where it lies, from lines. A few
// names go in one by one (Add); many are ordered by one stable sort on all cores and
// taken at once (adopt); with too little memory for the sort keys they are appended and
// sorted where they are.
#include "core/sortedstrings.h"

#include "core/collation.h"
#include "core/loadedfile.h"
#include "core/parallel.h"
#include "core/sortednames.h"
#include "core/textfile.h"

#include <algorithm>
#include <cstring>
#include <malloc.h>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Below this a bulk load inserts name by name; the sort's set-up would cost more.
constexpr std::size_t BulkThreshold = 64;

// The end of the line from p: its first CR or LF, or `end`.
inline const char *lineEnd(const char *p, const char *end) {
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; end - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        if (const int m =
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))))
            return p + __builtin_ctz(unsigned(m));
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// Calls line(begin, end) for each line of `text` that starts in [from, to): a line ends at
// CR, LF or CR LF (as TStrings::SetText cuts them), so the parts of a text cut anywhere
// together give each of its lines once.
template <class Line>
void linesStartingIn(std::string_view text, std::size_t from, std::size_t to, Line line) {
    const char *const begin = text.data(), *const end = begin + text.size();
    auto after = [&](const char *e) { // where the line ended by e's break goes on
        return e + 1 + (*e == '\r' && e + 1 < end && e[1] == '\n');
    };
    const char *p = begin + from;
    if (from > 0) {
        const char *e = lineEnd(p - 1, end);
        if (e == end)
            return;
        p = after(e);
    }
    for (const char *const stop = begin + std::min(to, text.size()); p < stop;) {
        const char *e = lineEnd(p, end);
        line(p, e);
        if (e == end)
            return;
        p = after(e);
    }
}

// glibc serves blocks below its mmap threshold from the heap, and raises that threshold to
// the size of any mapped block that is freed. After the first big load the next loads'
// line tables and sort keys would then land in the heap around the lists' long-lived
// tables, and their holes stay resident (about 35 MB more peak with three lists of a
// million names). Fixing the threshold at its default keeps every large block mapped, and
// given back when it is freed.
void keepLargeBlocksMapped() {
#ifdef __GLIBC__
    static const int fixed = mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    (void)fixed;
#endif
}

// A big text's lines, counted in parts on all cores: where each part's lines start among
// all of them (the number of lines last), and the longest line's length.
struct LineCount {
    std::vector<std::size_t> firstLine;
    std::size_t longest = 0;
};
LineCount countLines(std::string_view text, std::size_t parts, unsigned threads) {
    std::vector<std::size_t> longest(parts, 0);
    LineCount count;
    count.firstLine = parallel::Starts<std::size_t>(parts, threads, [&](std::size_t p) {
        auto [from, to] = parallel::Part(text.size(), parts, p);
        std::size_t lines = 0, longestHere = 0;
        linesStartingIn(text, from, to, [&](const char *b, const char *e) {
            ++lines;
            longestHere = std::max(longestHere, std::size_t(e - b));
        });
        longest[p] = longestHere;
        return lines;
    });
    count.longest = *std::max_element(longest.begin(), longest.end());
    return count;
}

// The entries of the text's lines in the text's order, as the text is their names' block.
std::vector<std::uint64_t> lineEntries(std::string_view text, const LineCount &count,
                                       unsigned threads) {
    const std::size_t parts = count.firstLine.size() - 1;
    std::vector<std::uint64_t> entries(count.firstLine.back());
    parallel::For(parts, threads, [&](std::size_t p) {
        auto [from, to] = parallel::Part(text.size(), parts, p);
        std::size_t k = count.firstLine[p];
        linesStartingIn(text, from, to, [&](const char *b, const char *e) {
            entries[k++] = listentry::Of(std::uint64_t(b - text.data()), std::size_t(e - b));
        });
    });
    return entries;
}

// The text's lines in the order `order` gives, in parts on all cores.
std::vector<std::uint64_t> inOrder(const std::vector<std::uint64_t> &lineEntries,
                                   const std::vector<std::uint32_t> &order, std::size_t parts,
                                   unsigned threads) {
    std::vector<std::uint64_t> entries(lineEntries.size());
    parallel::For(parts, threads, [&](std::size_t p) {
        constexpr std::size_t Ahead = 16;
        for (auto [k, to] = parallel::Part(entries.size(), parts, p); k < to; ++k) {
            if (k + Ahead < to)
                __builtin_prefetch(&lineEntries[order[k + Ahead]]);
            entries[k] = lineEntries[order[k]];
        }
    });
    return entries;
}

// Names copied in `order` into one block of their own, each after its length, on all
// cores: each part first sums its bytes, then writes its names from where the parts before
// it end.
struct Copied {
    std::unique_ptr<char[]> block;
    std::size_t size = 0;
    std::vector<std::uint64_t> entries;
};
Copied copyInOrder(std::span<const std::string_view> names,
                   const std::vector<std::uint32_t> &order) {
    const std::size_t parts =
        std::clamp<std::size_t>(names.size() / 16384, 1, parallel::UsableCores());
    const std::vector<std::size_t> partStart =
        parallel::Starts<std::size_t>(parts, unsigned(parts), [&](std::size_t p) {
            std::size_t bytes = 0;
            for (auto [k, to] = parallel::Part(names.size(), parts, p); k < to; ++k)
                bytes += sizeof(std::uint32_t) + names[order[k]].size();
            return bytes;
        });
    Copied copied;
    copied.size = partStart[parts];
    copied.block.reset(new char[std::max<std::size_t>(copied.size, 1)]);
    copied.entries.resize(names.size());
    char *const block = copied.block.get();
    std::uint64_t *const entries = copied.entries.data();
    parallel::For(parts, unsigned(parts), [&](std::size_t p) {
        std::size_t at = partStart[p];
        // The names are read in sorted order, from all over the text: their lines and
        // bytes are asked for ahead, so that the misses overlap.
        constexpr std::size_t Ahead = 16;
        for (auto [k, to] = parallel::Part(names.size(), parts, p); k < to; ++k) {
            if (k + 2 * Ahead < to)
                __builtin_prefetch(&names[order[k + 2 * Ahead]]);
            if (k + Ahead < to)
                __builtin_prefetch(names[order[k + Ahead]].data());
            std::string_view name = names[order[k]];
            std::uint32_t length = std::uint32_t(name.size());
            entries[k] = listentry::Of(at + sizeof length, length);
            std::memcpy(block + at, &length, sizeof length);
            std::memcpy(block + at + sizeof length, name.data(), name.size());
            at += sizeof length + name.size();
        }
    });
    return copied;
}
} // namespace

void TSortedStrings::LoadFromFile(const AnsiString &FileName) {
    notReadWhole_.clear();
    readFrom_.clear();
    stamp_ = textfile::FileStamp{};
    try {
        // Looked at before its bytes are read, so that a change meanwhile shows at the save.
        textfile::FileStamp seen = textfile::LookAt(FileName);
        if (std::shared_ptr<Names> earlier =
                std::static_pointer_cast<Names>(loadedfile::Find(FileName, seen));
            earlier && earlier->entries.size() <= std::size_t(capacityLimit_)) {
            if (earlier != names_) {
                BeginUpdate();
                Clear();
                names_ = std::move(earlier);
                reset();
                EndUpdate();
            }
            readFrom_ = FileName;
            stamp_ = seen;
            edited_ = false;
            return;
        }
        textfile::Text read;
        try {
            // Read first: a file that cannot be opened or read leaves the list untouched.
            read = textfile::ReadText(FileName, &seen);
        } catch (const EFOpenError &) {
            // A missing file is remembered as missing: one that appears meanwhile is
            // another program's.
            if (seen.Known && !seen.Existed) {
                readFrom_ = FileName;
                stamp_ = seen;
                edited_ = false;
            }
            throw;
        }
        const std::string_view text = read.view(); // the list's own bytes once it takes them
        if (!loadText(read))
            SetText(text);
        // The text ends at a zero byte: what follows it is not in the list.
        if (!text.empty() && text.back() == '\0')
            throw EReadError("Stream read error");
        // Only a whole load is remembered: a capacity limit that stopped it depends on the
        // list, not on the bytes.
        names_->remembered = true;
        loadedfile::Remember(seen, names_);
        readFrom_ = FileName;
        stamp_ = seen;
        edited_ = false;
    } catch (...) {
        if (textfile::FileExists(FileName))
            notReadWhole_ = FileName;
        throw;
    }
}

// Far less memory than the sort keys: the names one after another, as Add would take
// them, and then one sort without keys that needs no memory of its own. Their offsets grow
// in the file's order, so ordering equal names by offset keeps them in that order, as the
// stable sort and Add do. Returns how many names fitted.
std::size_t TSortedStrings::loadWithLittleMemory(std::span<const std::string_view> names) {
    Clear();
    std::size_t taken = 0, longest = 0;
    try {
        for (auto name : names) {
            insertAt(names_->entries.size(), name);
            longest = std::max(longest, name.size());
            ++taken;
        }
    } catch (const std::bad_alloc &) {
    }
    try {
        const collation::Comparer compare(longest);
        const Names &d = *names_;
        const auto nameAt = [&d](std::uint64_t entry) { return d.nameOf(entry); };
        std::sort(names_->entries.begin(), names_->entries.end(),
                  [&](std::uint64_t a, std::uint64_t b) {
                      const int order = compare(nameAt(a), nameAt(b));
                      return order < 0 || (order == 0 && a < b);
                  });
    } catch (const std::bad_alloc &) {
        // Not even room to compare: an unsorted list is no list.
        Clear();
        taken = 0;
    }
    reset();
    return taken;
}

// A big text's lines, found on all cores and sorted where they are: the text itself
// becomes the block of names, its line ends left between them (no table of the lines, no
// copy of the names). False, with the list and the text untouched, where SetText's general
// way must decide (few lines, a capacity limit that stops the load, a line too long for an
// entry, memory too short for the sort keys). The text ends at its first zero byte, if any.
bool TSortedStrings::loadText(textfile::Text &read) {
    std::string_view text = read.view();
    if (!text.empty() && text.back() == '\0')
        text.remove_suffix(1);
    constexpr std::size_t PartBytes = 256 * 1024;
    if (text.size() < PartBytes || text.size() > listentry::MaxOffset)
        return false;
    keepLargeBlocksMapped();
    try {
        const std::size_t parts = std::min<std::size_t>(text.size() / PartBytes, 4096);
        const unsigned threads = parallel::UsableCores();
        const LineCount count = countLines(text, parts, threads);
        const std::size_t lines = count.firstLine.back();
        if (lines < BulkThreshold || lines > std::size_t(capacityLimit_) ||
            count.longest >= listentry::LongName)
            return false;
        const std::vector<std::uint64_t> inText = lineEntries(text, count, threads);
        struct Lines {
            const char *text;
            const std::vector<std::uint64_t> &entries;
        } block{text.data(), inText};
        const collation::NameList names{lines, &block, [](const void *c, std::size_t i) {
                                            const Lines &l = *static_cast<const Lines *>(c);
                                            const std::uint64_t e = l.entries[i];
                                            return std::string_view(l.text + (e >> 24),
                                                                    e & listentry::LongName);
                                        }};
        std::vector<std::uint64_t> entries =
            inOrder(inText, collation::StableOrder(names, threads), parts, threads);
        const std::size_t size = read.view().size();
        BeginUpdate();
        Clear();
        adopt(std::shared_ptr<const char[]>(read.release()), size, entries);
        EndUpdate();
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

void TSortedStrings::AssignLines(const std::vector<std::string_view> &lines) {
    struct Update {
        TSortedStrings &list;
        explicit Update(TSortedStrings &l) : list(l) { list.BeginUpdate(); }
        ~Update() { list.EndUpdate(); }
    } update(*this);
    Clear();

    // One by one, Add would stop at the first name the list cannot take: the bulk load
    // takes the same names and then fails the same way.
    std::size_t take = std::min(lines.size(), std::size_t(capacityLimit_));
    for (std::size_t i = 0; i < take; ++i)
        if (lines[i].size() > UINT32_MAX)
            take = i;
    const std::span<const std::string_view> accepted(lines.data(), take);

    if (take < BulkThreshold) {
        for (auto line : accepted)
            Add(AnsiString(line));
    } else {
        keepLargeBlocksMapped();
        try {
            // One stable sort equals inserting at the upper bound one by one.
            Copied copied = copyInOrder(accepted, collation::StableOrder(accepted));
            adopt(std::shared_ptr<const char[]>(copied.block.release()), copied.size,
                  copied.entries);
        } catch (const std::bad_alloc &) {
            // The sort keys did not fit: the names are taken in the file's order as far as
            // memory allows, then sorted where they are.
            take = loadWithLittleMemory(accepted);
        }
    }
    if (take < lines.size())
        unableToInsert();
}

// Clear came first: the names are new and empty, and take `block` (`size` bytes) as their
// loaded block, with `entries`, in list order, into it.
void TSortedStrings::adopt(std::shared_ptr<const char[]> block, std::size_t size,
                           std::vector<std::uint64_t> &entries) {
    // Names of their own: Clear() keeps empty names as they are, and empty names may be an
    // empty file's load that other lists share.
    names_ = std::make_shared<Names>();
    Names &d = *names_;
    d.base = std::move(block);
    d.baseSize = size;
    d.entries.swap(entries);
    d.deadBytes = 0;
    reset();
}
