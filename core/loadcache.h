// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What earlier loads of list files gave, found by the bytes read: a load of bytes equal
// to an earlier load's takes that load's sorted names, shared, instead of sorting them
// again and keeping a second copy. The names stay shared until a list changes them (the
// list copies them first), and an entry lives only while some list holds its names.
// Equal bytes are told by a strong hash of all of them, never by size or time.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loadcache {

using Digest = std::array<std::uint8_t, 32>;

// The hash of `bytes`: BLAKE2b of each MiB on all cores, then of their hashes and the
// length.
Digest DigestOf(std::string_view bytes);
// The same hash for bytes that are never whole in memory: the hash of each DigestPiece
// bytes from the start (the last piece may be shorter), then DigestOfPieces of those in
// order with the length of all.
constexpr std::size_t DigestPiece = std::size_t(1) << 20;
Digest DigestOfPiece(std::string_view piece);
Digest DigestOfPieces(std::vector<Digest> pieces, std::uint64_t length);

// The names an earlier load of the file's present bytes left, while a list holds them;
// null otherwise, or when the file cannot be read (the load then reports why). The bytes
// are read in pieces on all cores, without a copy of the whole file: a file whose size
// no remembered load had is not read at all.
std::shared_ptr<void> FindFile(const std::string &fileName);
// Remembers the names a load gave, by the digest (DigestOf) and size of the bytes it read,
// which the load has already: the bytes are never digested twice.
void Remember(const Digest &digest, std::uint64_t size, const std::shared_ptr<void> &names);
// Forgets `names`, which their only holder is about to change.
void Forget(const void *names);

} // namespace loadcache
