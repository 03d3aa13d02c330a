// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/digest.h"

#include "core/parallel.h"

#include <xxhash.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace digest {

Digest OfPiece(std::string_view piece) {
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, XXH3_128bits(piece.data(), piece.size()));
    Digest d;
    static_assert(sizeof canonical.digest == sizeof d);
    std::memcpy(d.data(), canonical.digest, d.size());
    return d;
}

Digest OfPieces(std::vector<Digest> pieces, std::uint64_t length) {
    // No bytes are one empty piece, as Of counts them.
    if (pieces.empty())
        pieces.push_back(OfPiece({}));
    std::string all(reinterpret_cast<const char *>(pieces.data()), pieces.size() * sizeof(Digest));
    for (int i = 0; i < 8; ++i) // the length in a fixed order of bytes, whatever the machine's
        all.push_back(char(length >> (8 * i)));
    return OfPiece(all);
}

Digest Of(std::string_view bytes) {
    const std::size_t count = std::max<std::size_t>(1, (bytes.size() + Piece - 1) / Piece);
    std::vector<Digest> pieces(count);
    parallel::For(count, parallel::UsableCores(), [&](std::size_t p) {
        pieces[p] = OfPiece(bytes.substr(std::min(bytes.size(), p * Piece), Piece));
    });
    return OfPieces(std::move(pieces), bytes.size());
}

} // namespace digest
