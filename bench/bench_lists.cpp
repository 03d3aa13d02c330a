// Times loading a list file into the sorted list and saving it again.
//
// usage: bench_lists FILE [RUNS]
// Prints the median and the range over RUNS runs (default 5) of: loading (read, cut,
// sort keys, sort, fill the list), the sort alone per thread count, and saving (build
// the text, write, sync, rename) next to a plain unsynced write for comparison.

#include "core/collation.h"
#include "core/sortedstrings.h"
#include "core/textfile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

void report(const char *what, int runs, const std::function<void()> &run) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s median %9.1f ms   (min %.1f, max %.1f, %d runs)\n", what, ms[ms.size() / 2],
                ms.front(), ms.back(), runs);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string file = argv[1];
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        TSortedStrings list;
        list.LoadFromFile(file);
        const std::string text = textfile::ReadWholeFile(file);
        std::printf("%s: %d names, %zu bytes, %u cores\n", file.c_str(), list.Count(), text.size(),
                    std::thread::hardware_concurrency());

        report("load (LoadFromFile)", runs, [&] {
            TSortedStrings fresh;
            fresh.LoadFromFile(file);
        });

        // The lines in file order, as a load hands them to the sort (CR LF files).
        std::vector<std::string_view> lines;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = std::min(text.find("\r\n", at), text.size());
            lines.emplace_back(text.data() + at, end - at);
            at = end + 2;
        }
        const std::vector<std::string> copies(lines.begin(), lines.end());
        for (unsigned threads : {1u, 4u, 0u}) {
            std::string what =
                "  sort keys + sort, " +
                (threads ? std::to_string(threads) + " thread(s)" : std::string("all cores"));
            report(what.c_str(), runs, [&] { collation::StableOrder(lines, threads); });
        }
        report("  1000 x Add + 1000 x Delete, full", runs, [&] {
            for (int i = 0; i < 1000; ++i)
                list.Add(copies[std::size_t(i) * 7919 % copies.size()]);
            for (int i = 0; i < 1000; ++i)
                list.Delete(list.Count() / 2);
        });

        const std::string out = file + ".bench-out";
        report("save (SaveToFile: sync + rename)", runs, [&] { list.SaveToFile(out); });
        report("  plain write, no sync (compare)", runs, [&] {
            std::ofstream f(out, std::ios::binary | std::ios::trunc);
            const std::string all = list.GetText();
            f.write(all.data(), std::streamsize(all.size()));
        });
        std::remove(out.c_str());
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return 1;
    }
    return 0;
}
