// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/loadedfile.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace loadedfile {
namespace {

struct Entry {
    std::uint64_t size;
    std::weak_ptr<void> names;
    // Looks at files that held these bytes, with times settled: each proves its file
    // unchanged to a later look that sees the same. A handful is enough: one per name a
    // list file goes by.
    std::vector<textfile::FileStamp> looks;
};
struct Registry {
    std::mutex mutex;
    std::map<digest::Digest, Entry> entries;
};
Registry &registry() {
    static Registry r;
    return r;
}

constexpr std::size_t MostLooks = 8;

void addLook(Entry &entry, const textfile::FileStamp &look) {
    if (!textfile::Settled(look))
        return;
    // A newer look at the same file replaces the older one.
    std::erase_if(entry.looks, [&](const textfile::FileStamp &l) {
        return l.Device == look.Device && l.Inode == look.Inode;
    });
    if (entry.looks.size() == MostLooks)
        entry.looks.erase(entry.looks.begin());
    entry.looks.push_back(look);
}

} // namespace

std::shared_ptr<void> Find(const AnsiString &FileName, textfile::FileStamp &seen) {
    if (!seen.Known || !seen.Existed)
        return nullptr;
    Registry &r = registry();
    {
        std::lock_guard lock(r.mutex);
        bool sizeKnown = false;
        for (auto &[digest, entry] : r.entries) {
            if (entry.size != seen.Size || entry.names.expired())
                continue;
            sizeKnown = true;
            for (const textfile::FileStamp &look : entry.looks)
                if (textfile::ProvenUnchanged(look, seen))
                    if (std::shared_ptr<void> names = entry.names.lock()) {
                        seen.Digest = digest;
                        return names;
                    }
        }
        if (!sizeKnown)
            return nullptr;
    }
    // Read without the lock: another thread's load need not wait for this one's.
    const std::optional<digest::Digest> bytes = textfile::DigestOfFile(FileName, seen);
    if (!bytes)
        return nullptr;
    std::lock_guard lock(r.mutex);
    auto it = r.entries.find(*bytes);
    if (it == r.entries.end())
        return nullptr;
    std::shared_ptr<void> names = it->second.names.lock();
    if (!names) {
        r.entries.erase(it);
        return nullptr;
    }
    // The bytes were read after this look, whose times had settled: the next look that
    // sees the same need not read them again.
    addLook(it->second, seen);
    seen.Digest = *bytes;
    return names;
}

void Remember(const textfile::FileStamp &stamp, const std::shared_ptr<void> &names) {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    // Entries whose names are gone go with the next one remembered.
    std::erase_if(r.entries, [](const auto &e) { return e.second.names.expired(); });
    Entry &entry = r.entries[stamp.Digest];
    if (entry.names.lock() != names)
        entry = Entry{stamp.Size, names, {}};
    addLook(entry, stamp);
}

void Forget(const void *names) {
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.entries, [&](const auto &e) {
        return e.second.names.expired() || e.second.names.lock().get() == names;
    });
}

} // namespace loadedfile
