// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Work shared out over the cores: the list load sorts and copies in parallel.

#include <cstddef>
#include <functional>

namespace parallel {

// The cores this process may run on (its affinity mask), at least 1.
unsigned UsableCores();

// Runs fn(0) .. fn(tasks-1) on up to `threads` threads, this one included. Threads that
// cannot be started leave their share to the others; the first exception is rethrown.
void For(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)> &fn);

} // namespace parallel
