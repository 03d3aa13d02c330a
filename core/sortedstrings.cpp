// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/sortedstrings.h"

#include "core/collation.h"
#include "core/loadedfile.h"
#include "core/parallel.h"
#include "core/textfile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <malloc.h>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Below this a bulk load inserts name by name; the sort's set-up would cost more.
constexpr std::size_t BulkThreshold = 64;
// Holes of deleted names smaller than this are never worth squeezing out.
constexpr std::size_t CompactionFloor = 64 * 1024;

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

[[noreturn]] void unableToInsert() {
    throw EStringListError("Unable to insert a line");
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

// A list's text as a save writes it, made straight from the names piece by piece, so that
// a million names never need a copy of the whole text: the offset of the first byte of
// every block of names lets a piece find its first name without counting from the start.
class ListText final : public textfile::TextSource {
  public:
    explicit ListText(const TSortedStrings &list) : list_(list) {
        const std::size_t names = std::size_t(list.Count());
        const std::size_t blocks = (names + Block - 1) / Block;
        try {
            starts_.assign(blocks + 1, 0);
        } catch (const std::bad_alloc &) {
            throw EOutOfMemory("Out of memory");
        }
        parallel::For(blocks, parallel::UsableCores(), [&](std::size_t b) {
            std::uint64_t bytes = 0;
            for (std::size_t i = b * Block; i < std::min(names, (b + 1) * Block); ++i)
                bytes += lineLength(i);
            starts_[b + 1] = bytes;
        });
        for (std::size_t b = 0; b < blocks; ++b)
            starts_[b + 1] += starts_[b];
    }

    std::uint64_t Size() const override { return starts_.back(); }

    void Fill(std::uint64_t from, char *out, std::size_t n) const override {
        const std::size_t block =
            std::size_t(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
        std::size_t i = block * Block;
        std::uint64_t at = starts_[block];
        while (at + lineLength(i) <= from)
            at += lineLength(i++);
        // The bytes of line i from `skip` on: its name, then CR LF.
        const std::size_t count = std::size_t(list_.Count());
        for (std::size_t skip = std::size_t(from - at); n > 0; ++i, skip = 0) {
            // The names lie where the load left them, not in list order: asking for those
            // a few lines ahead lets their cache misses overlap.
            if (i + Ahead < count)
                __builtin_prefetch(list_.Name(int(i + Ahead)).data());
            const std::string_view name = list_.Name(int(i));
            if (skip < name.size()) {
                const std::size_t part = std::min(n, name.size() - skip);
                std::memcpy(out, name.data() + skip, part);
                out += part;
                n -= part;
                skip += part;
            }
            for (; n > 0 && skip < name.size() + 2; ++skip, --n)
                *out++ = skip == name.size() ? '\r' : '\n';
        }
    }

  private:
    static constexpr std::size_t Block = 4096;
    static constexpr std::size_t Ahead = 16;
    std::size_t lineLength(std::size_t i) const { return list_.Name(int(i)).size() + 2; }

    const TSortedStrings &list_;
    std::vector<std::uint64_t> starts_; // per block, and the whole size last
};
} // namespace

// The names' bytes; entries holds, in list order, where each starts and its length. A
// load's bytes are a block that copies share (offsets below baseSize): the file's own text
// for a big load, its line ends left between the names. The names added later are this
// copy's own (offsets from baseSize on), each after its length (4 bytes, native order),
// which is what a length too long for its entry is read from. Deleted names leave holes
// that are squeezed out once they outweigh the live bytes.
struct TSortedStrings::Names {
    std::shared_ptr<const char[]> base;
    std::size_t baseSize = 0;
    std::unique_ptr<char[]> arena; // not a vector: a bulk load fills it without zeroing
    std::size_t arenaSize = 0, arenaCapacity = 0;
    std::vector<std::uint64_t> entries;
    std::size_t deadBytes = 0;
    bool remembered = false; // by loadedfile, as what a whole load read gives

    Names() = default;
    // A copy is made for a change: it shares the loaded block, and has room for a few more
    // names, so that the change itself does not grow (and copy) the names once more.
    Names(const Names &other)
        : base(other.base), baseSize(other.baseSize),
          arena(new char[other.arenaSize + CopyHeadroom]), arenaSize(other.arenaSize),
          arenaCapacity(other.arenaSize + CopyHeadroom), deadBytes(other.deadBytes) {
        entries.reserve(other.entries.size() + CopyHeadroom / 16);
        entries = other.entries;
        if (arenaSize > 0)
            std::memcpy(arena.get(), other.arena.get(), arenaSize);
    }
    static constexpr std::size_t CopyHeadroom = 64 * 1024;

    const char *bytesAt(std::uint64_t offset) const {
        return offset < baseSize ? base.get() + offset : arena.get() + (offset - baseSize);
    }

    // An entry: the offset of the name's first byte (high 40 bits) and its length (low 24
    // bits); a length of LongName or more is the 4 bytes before the name.
    static constexpr std::uint64_t LongName = 0xFFFFFF;
    static constexpr std::uint64_t MaxOffset = (std::uint64_t(1) << 40) - 1;
    static std::uint64_t entryOf(std::uint64_t offset, std::size_t length) {
        return offset << 24 | std::min<std::uint64_t>(length, LongName);
    }
    std::string_view nameOf(std::uint64_t entry) const {
        const char *p = bytesAt(entry >> 24);
        std::size_t length = entry & LongName;
        if (length == LongName) {
            std::uint32_t prefix;
            std::memcpy(&prefix, p - sizeof prefix, sizeof prefix);
            length = prefix;
        }
        return std::string_view(p, length);
    }
};

TSortedStrings::TSortedStrings() : names_(std::make_shared<Names>()) {}

TSortedStrings::~TSortedStrings() {
    if (names_ && names_->remembered && names_.use_count() == 1)
        loadedfile::Forget(names_.get());
}

int TSortedStrings::Count() const {
    return int(names_->entries.size());
}

// Shared names are copied before they change (the other lists keep theirs); names of
// this list alone that the load cache remembers are forgotten there, since they will no
// longer be what their bytes give. Throws std::bad_alloc when the copy does not fit.
TSortedStrings::Names &TSortedStrings::own() {
    if (names_.use_count() > 1) {
        names_ = std::make_shared<Names>(*names_);
    } else if (names_->remembered) {
        loadedfile::Forget(names_.get());
        names_->remembered = false;
    }
    return *names_;
}

std::string_view TSortedStrings::at(std::size_t index) const {
    return names_->nameOf(names_->entries[index]);
}

std::string_view TSortedStrings::Name(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(FormatMessage("List index out of bounds (%d)", Index));
    return at(std::size_t(Index));
}

AnsiString TSortedStrings::Strings(int Index) const {
    return AnsiString(Name(Index));
}

void TSortedStrings::changed(void (TStringsObserver::*what)(int), int index) {
    edited_ = true;
    if (updateCount_ > 0)
        changedInUpdate_ = true;
    else
        tell([&](TStringsObserver *o) { (o->*what)(index); });
}

void TSortedStrings::reset() {
    edited_ = true;
    if (updateCount_ > 0)
        changedInUpdate_ = true;
    else
        tell([](TStringsObserver *o) { o->StringsReset(); });
}

void TSortedStrings::AddObserver(TStringsObserver *observer) {
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void TSortedStrings::RemoveObserver(TStringsObserver *observer) {
    std::erase(observers_, observer);
}

template <class Tell> void TSortedStrings::tell(Tell tellOne) {
    for (TStringsObserver *o : observers_)
        tellOne(o);
}

void TSortedStrings::BeginUpdate() {
    ++updateCount_;
}

void TSortedStrings::EndUpdate() {
    if (updateCount_ == 0 || --updateCount_ > 0 || !changedInUpdate_)
        return;
    changedInUpdate_ = false;
    tell([](TStringsObserver *o) { o->StringsReset(); });
}

// Everything that can fail is allocated before the list is touched, so a failed insertion
// leaves the list as it was.
void TSortedStrings::insertAt(std::size_t position, std::string_view name) {
    Names &d = own();
    auto &arena_ = d.arena;
    auto &arenaSize_ = d.arenaSize;
    auto &arenaCapacity_ = d.arenaCapacity;
    auto &entries_ = d.entries;
    const std::uint32_t length = std::uint32_t(name.size());
    const std::size_t need = arenaSize_ + sizeof length + name.size();
    if (d.baseSize + need > Names::MaxOffset)
        throw std::bad_alloc();
    if (need > arenaCapacity_) {
        std::size_t capacity = std::max(need, arenaCapacity_ + arenaCapacity_ / 2);
        std::unique_ptr<char[]> grown(new char[capacity]);
        if (arenaSize_ > 0)
            std::memcpy(grown.get(), arena_.get(), arenaSize_);
        arena_ = std::move(grown);
        arenaCapacity_ = capacity;
    }
    if (entries_.size() == entries_.capacity())
        entries_.reserve(std::max<std::size_t>(16, entries_.capacity() * 2));
    const std::uint64_t offset = arenaSize_;
    std::memcpy(arena_.get() + offset, &length, sizeof length);
    std::memcpy(arena_.get() + offset + sizeof length, name.data(), name.size());
    arenaSize_ = need;
    const std::uint64_t entry = Names::entryOf(d.baseSize + offset + sizeof length, name.size());
    entries_.insert(entries_.begin() + std::ptrdiff_t(position), entry);
}

int TSortedStrings::Add(const AnsiString &S) {
    if (names_->entries.size() >= std::size_t(capacityLimit_) || S.size() > UINT32_MAX)
        unableToInsert();
    try {
        // The first name that goes after S, so S follows the names equal to it.
        collation::Probe probe(S);
        std::size_t lo = 0, hi = names_->entries.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            if (probe.CompareTo(at(mid)) < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        insertAt(lo, S);
        changed(&TStringsObserver::StringInserted, int(lo));
        return int(lo);
    } catch (const std::bad_alloc &) {
        unableToInsert();
    }
}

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

bool TSortedStrings::mayWrite(const AnsiString &FileName, textfile::FileStamp *&stamp) const {
    if (!notReadWhole_.empty() && FileName == notReadWhole_ && textfile::FileExists(FileName))
        throw EFCreateError(FormatMessage("Cannot save file %s: it was not read whole", FileName));
    // Against the file this list was read from: when another program changed it since, its
    // text wins over an unchanged list, and a changed list is not written over it.
    stamp = FileName == readFrom_ ? &stamp_ : nullptr;
    return !(stamp && !edited_ && textfile::ChangedSince(FileName, *stamp));
}

void TSortedStrings::SaveToFile(const AnsiString &FileName) const {
    textfile::FileStamp *stamp;
    if (!mayWrite(FileName, stamp))
        return;
    textfile::WriteWholeFile(FileName, ListText(*this), stamp);
    edited_ = false;
}

void TSortedStrings::SaveToFiles(
    const std::vector<std::pair<const TSortedStrings *, AnsiString>> &lists) {
    std::vector<std::unique_ptr<ListText>> texts;
    std::vector<textfile::FileSave> saves;
    std::vector<const TSortedStrings *> savers;
    // A list that may not be written stops the save there, once those before it are saved.
    std::exception_ptr stop;
    for (const auto &[list, fileName] : lists) {
        try {
            textfile::FileStamp *stamp;
            if (!list->mayWrite(fileName, stamp))
                continue;
            texts.push_back(std::make_unique<ListText>(*list));
            saves.push_back({fileName, texts.back().get(), stamp});
            savers.push_back(list);
        } catch (const std::bad_alloc &) {
            stop = std::make_exception_ptr(EOutOfMemory("Out of memory"));
            break;
        } catch (...) {
            stop = std::current_exception();
            break;
        }
    }
    textfile::WriteWholeFiles(saves, [&](std::size_t i) { savers[i]->edited_ = false; });
    if (stop)
        std::rethrow_exception(stop);
}

void TSortedStrings::Delete(int Index) {
    if (Index < 0 || Index >= Count())
        return;
    Names *d;
    try {
        d = &own();
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory("Out of memory");
    }
    d->deadBytes += sizeof(std::uint32_t) + at(std::size_t(Index)).size();
    d->entries.erase(d->entries.begin() + Index);
    compactIfWasteful();
    changed(&TStringsObserver::StringRemoved, Index);
}

void TSortedStrings::compactIfWasteful() {
    Names &d = *names_; // its own already: a deletion came first
    auto &arena_ = d.arena;
    auto &arenaSize_ = d.arenaSize;
    auto &arenaCapacity_ = d.arenaCapacity;
    auto &entries_ = d.entries;
    auto &deadBytes_ = d.deadBytes;
    const std::size_t total = d.baseSize + arenaSize_;
    if (deadBytes_ < CompactionFloor || deadBytes_ < total / 2)
        return;
    try {
        // All live names into one arena of this list's own (the shared block stays with
        // the lists that still hold it).
        std::size_t live = 0;
        for (const std::uint64_t entry : entries_)
            live += sizeof(std::uint32_t) + d.nameOf(entry).size();
        std::unique_ptr<char[]> packed(new char[std::max<std::size_t>(live, 1)]);
        std::size_t used = 0;
        for (auto &entry : entries_) {
            const std::string_view name = d.nameOf(entry);
            const std::uint32_t length = std::uint32_t(name.size());
            std::memcpy(packed.get() + used, &length, sizeof length);
            std::memcpy(packed.get() + used + sizeof length, name.data(), length);
            entry = Names::entryOf(used + sizeof length, length);
            used += sizeof length + length;
        }
        arena_ = std::move(packed);
        arenaSize_ = arenaCapacity_ = live;
        d.base.reset();
        d.baseSize = 0;
        deadBytes_ = 0;
    } catch (const std::bad_alloc &) {
        // Only a saving was lost; the holes stay until the next try.
    }
}

void TSortedStrings::Clear() {
    if (names_->entries.empty() && names_->arenaSize == 0 && names_->baseSize == 0)
        return;
    // New empty names give the memory back (unless another list holds them).
    if (names_->remembered && names_.use_count() == 1)
        loadedfile::Forget(names_.get());
    names_ = std::make_shared<Names>();
    reset();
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
