// SPDX-License-Identifier: GPL-3.0-or-later
// One list file through the sorted list, as the editor's creation loads it and its save
// buttons write it.
//
//   bench_list load FILE        prints load_ms=… names=…
//   bench_list save FILE OUT    loads FILE, then prints save_ms=… bytes=… for writing OUT
//   bench_list save3 F1 F2 F3 O1 O2 O3
//                               loads the three files, then prints save_ms=… for writing
//                               them as the editor's "Uložit" writes its three lists
//   bench_list edit3 F1 F2 F3   loads the three files, adds a name to each and prints
//                               save_ms=… for writing them back as "Uložit" does, against
//                               what was read
//   bench_list anchor FILE      prints anchor_ms=…: the plain way to the same order, our
//                               yardstick for the load: the file read and cut into lines,
//                               then on one thread ICU's sort key of each line and
//                               std::stable_sort of the keys

#include "core/codepage.h"
#include "core/sortedstrings.h"
#include "core/textfile.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <vector>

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

double anchor(const char *file) {
    const auto start = Clock::now();
    const std::string text = textfile::ReadWholeFile(file);
    std::vector<std::string_view> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = text.size();
        lines.emplace_back(text.data() + at, end - at);
        at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    UCollator *czech = ucol_open("cs", &status);
    ucol_setStrength(czech, UCOL_SECONDARY);
    std::vector<std::string> keys(lines.size());
    std::u16string u;
    std::string buffer(256, '\0');
    for (std::size_t i = 0; i < lines.size(); ++i) {
        u.resize(lines[i].size());
        for (std::size_t k = 0; k < u.size(); ++k)
            u[k] = char16_t(cp1250::toUnicode(static_cast<unsigned char>(lines[i][k])));
        for (;;) {
            const int32_t n = ucol_getSortKey(czech, reinterpret_cast<const UChar *>(u.data()),
                                              int32_t(u.size()),
                                              reinterpret_cast<uint8_t *>(buffer.data()),
                                              int32_t(buffer.size()));
            if (std::size_t(n) <= buffer.size()) {
                keys[i].assign(buffer.data(), std::size_t(n));
                break;
            }
            buffer.resize(std::size_t(n));
        }
    }
    std::vector<std::uint32_t> order(lines.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
    ucol_close(czech);
    const double ms = msSince(start);
    std::fprintf(stderr, "first: %zu\n", order.empty() ? 0 : std::size_t(order[0]));
    return ms;
}

// Loads the three lists `from`, adds a name to each when `edit` (as a user does in the
// editor), and saves them as the editor's "Uložit" does to `to`; prints the save's time.
int saveThree(char **from, char **to, bool edit) {
    try {
        TSortedStrings lists[3];
        std::vector<std::pair<const TSortedStrings *, AnsiString>> saves;
        for (int i = 0; i < 3; ++i) {
            lists[i].LoadFromFile(from[i]);
            if (edit)
                lists[i].Add("P\xf8idan\xe9 j\xed"
                             "dlo");
            saves.emplace_back(&lists[i], to[i]);
        }
        const auto start = Clock::now();
        TSortedStrings::SaveToFiles(saves);
        std::printf("save_ms=%.3f\n", msSince(start));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", e.Message.c_str());
        return 1;
    }
    return 0;
}

int main(int argc, char **argv) {
    if (argc < 3 || (std::strcmp(argv[1], "save") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: %s load FILE | save FILE OUT | anchor FILE\n", argv[0]);
        return 2;
    }
    if (std::strcmp(argv[1], "save3") == 0) {
        if (argc < 8) {
            std::fprintf(stderr, "usage: %s save3 F1 F2 F3 O1 O2 O3\n", argv[0]);
            return 2;
        }
        return saveThree(argv + 2, argv + 5, false);
    }
    if (std::strcmp(argv[1], "edit3") == 0) {
        if (argc < 5) {
            std::fprintf(stderr, "usage: %s edit3 F1 F2 F3\n", argv[0]);
            return 2;
        }
        return saveThree(argv + 2, argv + 2, true);
    }
    if (std::strcmp(argv[1], "anchor") == 0) {
        std::printf("anchor_ms=%.3f\n", anchor(argv[2]));
        return 0;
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
