// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The digest that tells whether bytes are those seen before: a list file against what a
// load read or a save wrote, and one load's bytes against another's. It guards against
// accidents (another program's edit, a second copy of the program), not against someone
// who crafts a file: whoever can write the list can make it say anything anyway. So it is
// XXH3's 128 bits, about 19 times quicker than BLAKE2b, whose cost showed in every save
// and every opening of a big list.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace digest {

using Digest = std::array<std::uint8_t, 16>;

// Bytes are hashed in pieces of this size, so that pieces made or read on several threads
// are hashed where they are: the digest of all is that of the pieces' digests in order
// with the length of all.
constexpr std::size_t Piece = std::size_t(1) << 20;

Digest OfPiece(std::string_view piece);
// `pieces`: the digests of every Piece bytes from the start (the last may be shorter);
// none for no bytes.
Digest OfPieces(std::vector<Digest> pieces, std::uint64_t length);
// The same for bytes whole in memory, on all cores.
Digest Of(std::string_view bytes);

} // namespace digest
