// SPDX-License-Identifier: GPL-3.0-or-later
// One list file through the sorted list, as the editor's creation loads it and its save
// buttons write it.
//
//   bench_list load FILE        prints load_ms=… names=…
//   bench_list save FILE OUT    loads FILE, then prints save_ms=… bytes=… for writing OUT

#include "core/sortedstrings.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || (std::strcmp(argv[1], "save") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: %s load FILE | save FILE OUT\n", argv[0]);
        return 2;
    }
    try {
        TSortedStrings list;
        auto start = Clock::now();
        list.LoadFromFile(argv[2]);
        const double loadMs = msSince(start);
        if (std::strcmp(argv[1], "load") == 0) {
            std::printf("load_ms=%.3f names=%d\n", loadMs, list.Count());
        } else {
            start = Clock::now();
            list.SaveToFile(argv[3]);
            const double saveMs = msSince(start);
            std::printf("save_ms=%.3f bytes=%zu\n", saveMs, list.GetText().size());
        }
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return 1;
    }
    return 0;
}
