// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/loadcache.h"

#include "core/parallel.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace loadcache {
namespace {

constexpr std::size_t Piece = std::size_t(1) << 20;

struct Cache {
    std::mutex mutex;
    std::map<Digest, std::weak_ptr<void>> entries;
};
Cache &cache() {
    static Cache c;
    return c;
}

Digest digestOfPiece(std::string_view bytes) {
    const QByteArray h = QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                  QCryptographicHash::Blake2b_256);
    Digest d;
    std::memcpy(d.data(), h.constData(), d.size());
    return d;
}

} // namespace

Digest DigestOf(std::string_view bytes) {
    const std::size_t pieces = std::max<std::size_t>(1, (bytes.size() + Piece - 1) / Piece);
    std::vector<Digest> digests(pieces);
    parallel::For(pieces, parallel::UsableCores(), [&](std::size_t p) {
        digests[p] = digestOfPiece(bytes.substr(std::min(bytes.size(), p * Piece), Piece));
    });
    std::string all(reinterpret_cast<const char *>(digests.data()), pieces * sizeof(Digest));
    const std::uint64_t length = bytes.size();
    all.append(reinterpret_cast<const char *>(&length), sizeof length);
    return digestOfPiece(all);
}

std::shared_ptr<void> Find(const Digest &digest) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find(digest);
    if (it == c.entries.end())
        return nullptr;
    std::shared_ptr<void> names = it->second.lock();
    if (!names)
        c.entries.erase(it);
    return names;
}

void Remember(const Digest &digest, const std::shared_ptr<void> &names) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    // Entries whose names are gone go with the next one remembered.
    std::erase_if(c.entries, [](const auto &e) { return e.second.expired(); });
    c.entries[digest] = names;
}

void Forget(const void *names) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    std::erase_if(c.entries, [&](const auto &e) {
        return e.second.expired() || e.second.lock().get() == names;
    });
}

} // namespace loadcache
