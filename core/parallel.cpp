// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/parallel.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace parallel {

unsigned UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return unsigned(std::max(1, CPU_COUNT(&set)));
    return std::max(1u, std::thread::hardware_concurrency());
}

void For(std::size_t tasks, unsigned threads, const std::function<void(std::size_t)> &fn) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorLock;
    auto worker = [&] {
        for (;;) {
            std::size_t t = next.fetch_add(1);
            if (t >= tasks)
                return;
            try {
                fn(t);
            } catch (...) {
                std::lock_guard lock(errorLock);
                if (!error)
                    error = std::current_exception();
                next = tasks;
            }
        }
    };
    std::vector<std::thread> pool;
    try {
        std::size_t extra = std::min<std::size_t>(threads, tasks);
        pool.reserve(extra);
        for (std::size_t i = 1; i < extra; ++i)
            pool.emplace_back(worker);
    } catch (...) {
    }
    worker();
    for (auto &t : pool)
        t.join();
    if (error)
        std::rethrow_exception(error);
}

} // namespace parallel
