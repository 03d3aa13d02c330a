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
    if (text.size() < PartBytes || text.size() > Names::MaxOffset)
        return false;
    keepLargeBlocksMapped();
    try {
        const std::size_t parts = std::min<std::size_t>(text.size() / PartBytes, 4096);
        auto partRange = [&](std::size_t p) {
            return std::pair(text.size() * p / parts, text.size() * (p + 1) / parts);
        };
        struct Part {
            std::size_t lines = 0, longest = 0;
        };
        std::vector<Part> part(parts + 1);
        const unsigned threads = parallel::UsableCores();
        parallel::For(parts, threads, [&](std::size_t p) {
            auto [from, to] = partRange(p);
            Part &counted = part[p + 1];
            linesStartingIn(text, from, to, [&](const char *b, const char *e) {
                ++counted.lines;
                counted.longest = std::max(counted.longest, std::size_t(e - b));
            });
        });
        std::size_t longest = 0;
        for (std::size_t p = 0; p < parts; ++p) {
            longest = std::max(longest, part[p + 1].longest);
            part[p + 1].lines += part[p].lines;
        }
        const std::size_t lines = part[parts].lines;
        if (lines < BulkThreshold || lines > std::size_t(capacityLimit_) ||
            longest >= Names::LongName)
            return false;
        std::vector<std::uint64_t> lineEntries(lines);
        parallel::For(parts, threads, [&](std::size_t p) {
            auto [from, to] = partRange(p);
            std::size_t k = part[p].lines;
            linesStartingIn(text, from, to, [&](const char *b, const char *e) {
                lineEntries[k++] =
                    Names::entryOf(std::uint64_t(b - text.data()), std::size_t(e - b));
            });
        });
        struct Lines {
            const char *text;
            const std::vector<std::uint64_t> &entries;
        } block{text.data(), lineEntries};
        const collation::NameList names{lines, &block, [](const void *c, std::size_t i) {
                                            const Lines &l = *static_cast<const Lines *>(c);
                                            const std::uint64_t e = l.entries[i];
                                            return std::string_view(l.text + (e >> 24),
                                                                    e & Names::LongName);
                                        }};
        const std::vector<std::uint32_t> order = collation::StableOrder(names, threads);
        std::vector<std::uint64_t> entries(lines);
        parallel::For(parts, threads, [&](std::size_t p) {
            constexpr std::size_t Ahead = 16;
            for (std::size_t k = lines * p / parts, to = lines * (p + 1) / parts; k < to; ++k) {
                if (k + Ahead < to)
                    __builtin_prefetch(&lineEntries[order[k + Ahead]]);
                entries[k] = lineEntries[order[k]];
            }
        });
        BeginUpdate();
        Clear();
        Names &d = *names_; // new and empty
        d.baseSize = read.view().size();
        d.base = std::shared_ptr<const char[]>(read.release());
        d.entries.swap(entries);
        d.deadBytes = 0;
        reset();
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
            const std::vector<std::uint32_t> order = collation::StableOrder(accepted);
            // Copied in parts on all cores: each part first sums its bytes, then writes
            // its offsets and names from where the parts before it end.
            const std::size_t parts =
                std::clamp<std::size_t>(take / 16384, 1, parallel::UsableCores());
            std::vector<std::size_t> partStart(parts + 1, 0);
            auto partRange = [&](std::size_t p) {
                return std::pair(take * p / parts, take * (p + 1) / parts);
            };
            parallel::For(parts, unsigned(parts), [&](std::size_t p) {
                auto [from, to] = partRange(p);
                std::size_t bytes = 0;
                for (std::size_t k = from; k < to; ++k)
                    bytes += sizeof(std::uint32_t) + accepted[order[k]].size();
                partStart[p + 1] = bytes;
            });
            for (std::size_t p = 0; p < parts; ++p)
                partStart[p + 1] += partStart[p];
            const std::size_t total = partStart[parts];
            std::unique_ptr<char[]> arena(new char[std::max<std::size_t>(total, 1)]);
            std::vector<std::uint64_t> entries(take);
            parallel::For(parts, unsigned(parts), [&](std::size_t p) {
                auto [from, to] = partRange(p);
                std::size_t at = partStart[p];
                // The names are read in sorted order, from all over the text: their lines
                // and bytes are asked for ahead, so that the misses overlap.
                constexpr std::size_t Ahead = 16;
                for (std::size_t k = from; k < to; ++k) {
                    if (k + 2 * Ahead < to)
                        __builtin_prefetch(&accepted[order[k + 2 * Ahead]]);
                    if (k + Ahead < to)
                        __builtin_prefetch(accepted[order[k + Ahead]].data());
                    std::string_view name = accepted[order[k]];
                    std::uint32_t length = std::uint32_t(name.size());
                    entries[k] = Names::entryOf(at + sizeof length, length);
                    std::memcpy(arena.get() + at, &length, sizeof length);
                    std::memcpy(arena.get() + at + sizeof length, name.data(), name.size());
                    at += sizeof length + name.size();
                }
            });
            Names &d = *names_; // new and empty: Clear came first
            d.base = std::shared_ptr<const char[]>(arena.release());
            d.baseSize = total;
            d.entries.swap(entries);
            d.deadBytes = 0;
            reset();
        } catch (const std::bad_alloc &) {
            // The sort keys did not fit: the names are taken in the file's order as far as
            // memory allows, then sorted where they are.
            take = loadWithLittleMemory(accepted);
        }
    }
    if (take < lines.size())
        unableToInsert();
}
