// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work shared out over the cores: the list load sorts and copies in parallel.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace parallel {

// The cores this process may run on (its affinity mask), at least 1.
unsigned UsableCores();

// Runs fn(0) .. fn(tasks-1) on up to `threads` threads, this one included. Threads that
// cannot be started leave their share to the others; the first exception is rethrown.
void For(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)> &fn);

// Part p of [0, items) cut into `parts` parts that differ by one at the most: [first, second).
inline std::pair<std::size_t, std::size_t> Part(std::size_t items, std::size_t parts,
                                                std::size_t p) {
    return {items * p / parts, items * (p + 1) / parts};
}

// Where each part's share of a whole starts, for parts that are then filled side by side:
// share(p) measures part p (on up to `threads` threads, as For), and starts[p] is the sum
// of the shares before part p, starts[parts] the whole.
template <class T, class Share>
std::vector<T> Starts(std::size_t parts, unsigned threads, Share share) {
    std::vector<T> starts(parts + 1, 0);
    For(parts, threads, [&](std::size_t p) { starts[p + 1] = share(p); });
    for (std::size_t p = 0; p < parts; ++p)
        starts[p + 1] += starts[p];
    return starts;
}

} // namespace parallel
