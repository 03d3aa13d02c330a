// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/loadcache.h"

#include "core/parallel.h"
#include "core/textfile.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace loadcache {
namespace {

constexpr std::size_t Piece = DigestPiece;

struct Entry {
    std::uint64_t size;
    std::weak_ptr<void> names;
};
struct Cache {
    std::mutex mutex;
    std::map<Digest, Entry> entries;
};
Cache &cache() {
    static Cache c;
    return c;
}

Digest digestOfPiece(std::string_view bytes) {
    const QByteArray h = QCryptographicHash::hash(
        QByteArrayView(bytes.data(), qsizetype(bytes.size())), QCryptographicHash::Blake2b_256);
    Digest d;
    std::memcpy(d.data(), h.constData(), d.size());
    return d;
}

Digest combine(const std::vector<Digest> &digests, std::uint64_t length) {
    std::string all(reinterpret_cast<const char *>(digests.data()),
                    digests.size() * sizeof(Digest));
    all.append(reinterpret_cast<const char *>(&length), sizeof length);
    return digestOfPiece(all);
}

std::size_t piecesOf(std::uint64_t size) {
    return std::max<std::size_t>(1, std::size_t((size + Piece - 1) / Piece));
}

// Whether a remembered load had `size` bytes.
bool sizeKnown(std::uint64_t size) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    for (const auto &[digest, entry] : c.entries)
        if (entry.size == size && !entry.names.expired())
            return true;
    return false;
}

// The hash of the file's bytes, read piece by piece; nothing when a read fails or the
// file's size changes meanwhile.
std::optional<Digest> digestOfFile(int fd, std::uint64_t size) {
    const std::size_t pieces = piecesOf(size);
    std::vector<Digest> digests(pieces);
    std::atomic<bool> failed = false;
    parallel::For(pieces, parallel::UsableCores(), [&](std::size_t p) {
        thread_local std::vector<char> buffer;
        buffer.resize(Piece);
        const std::uint64_t from = std::uint64_t(p) * Piece;
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(Piece, size - std::min(size, from)));
        const std::size_t got = textfile::ReadAt(fd, buffer.data(), want, from);
        if (got != want)
            failed = true;
        digests[p] = digestOfPiece(std::string_view(buffer.data(), got));
    });
    struct stat after;
    if (failed || fstat(fd, &after) != 0 || std::uint64_t(after.st_size) != size)
        return std::nullopt;
    return combine(digests, size);
}

} // namespace

Digest DigestOfPiece(std::string_view piece) {
    return digestOfPiece(piece);
}

Digest DigestOfPieces(std::vector<Digest> pieces, std::uint64_t length) {
    // No bytes are one empty piece, as DigestOf counts them.
    if (pieces.empty())
        pieces.push_back(digestOfPiece({}));
    return combine(pieces, length);
}

Digest DigestOf(std::string_view bytes) {
    const std::size_t pieces = piecesOf(bytes.size());
    std::vector<Digest> digests(pieces);
    parallel::For(pieces, parallel::UsableCores(), [&](std::size_t p) {
        digests[p] = digestOfPiece(bytes.substr(std::min(bytes.size(), p * Piece), Piece));
    });
    return combine(digests, bytes.size());
}

std::shared_ptr<void> FindFile(const std::string &fileName) {
    const int fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    std::optional<Digest> digest;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && sizeKnown(std::uint64_t(st.st_size)))
        digest = digestOfFile(fd, std::uint64_t(st.st_size));
    close(fd);
    if (!digest)
        return nullptr;
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.entries.find(*digest);
    if (it == c.entries.end())
        return nullptr;
    std::shared_ptr<void> names = it->second.names.lock();
    if (!names)
        c.entries.erase(it);
    return names;
}

void Remember(const Digest &digest, std::uint64_t size, const std::shared_ptr<void> &names) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    // Entries whose names are gone go with the next one remembered.
    std::erase_if(c.entries, [](const auto &e) { return e.second.names.expired(); });
    c.entries[digest] = Entry{size, names};
}

void Forget(const void *names) {
    Cache &c = cache();
    std::lock_guard lock(c.mutex);
    std::erase_if(c.entries, [&](const auto &e) {
        return e.second.names.expired() || e.second.names.lock().get() == names;
    });
}

} // namespace loadcache
