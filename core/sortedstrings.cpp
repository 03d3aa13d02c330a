// SPDX-License-Identifier: GPL-3.0-or-later
// The sorted list itself: its names, their changes and observers, and its saves. Its
// loads are in sortedload.cpp.
#include "core/sortedstrings.h"

#include "core/collation.h"
#include "core/loadedfile.h"
#include "core/parallel.h"
#include "core/sortednames.h"
#include "core/textfile.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace {
// Holes of deleted names smaller than this are never worth squeezing out.
constexpr std::size_t CompactionFloor = 64 * 1024;

// A list's text as a save writes it, made straight from the names piece by piece, so that
// a million names never need a copy of the whole text: the offset of the first byte of
// every block of names lets a piece find its first name without counting from the start.
class ListText final : public textfile::TextSource {
  public:
    explicit ListText(const TSortedStrings &list) : list_(list) {
        const std::size_t names = std::size_t(list.Count());
        const std::size_t blocks = (names + Block - 1) / Block;
        try {
            starts_ = parallel::Starts<std::uint64_t>(
                blocks, parallel::UsableCores(), [&](std::size_t b) {
                    std::uint64_t bytes = 0;
                    for (std::size_t i = b * Block; i < std::min(names, (b + 1) * Block); ++i)
                        bytes += lineLength(i);
                    return bytes;
                });
        } catch (const std::bad_alloc &) {
            throw EOutOfMemory("Out of memory");
        }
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
    if (d.baseSize + need > listentry::MaxOffset)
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
    const std::uint64_t entry = listentry::Of(d.baseSize + offset + sizeof length, name.size());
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
            entry = listentry::Of(used + sizeof length, length);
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
