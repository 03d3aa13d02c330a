// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes through the list-file reader. The laws every list read from a file obeys:
// every line arrives as one name, byte for byte; no name holds CR, LF or a zero byte; the
// names stand in the list's own order; the one-sort bulk load puts them exactly where
// inserting them one by one would; and writing the list and reading the written bytes
// back gives the same list and the same bytes.
#include "core/collation.h"
#include "core/sortedstrings.h"
#include "list_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void broken(const char *law, std::size_t at = 0) {
    std::fprintf(stderr, "law broken: %s (at %zu)\n", law, at);
    std::abort();
}

std::vector<std::string> names(const TSortedStrings &list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list.Name(i));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    TSortedStrings list;
    list.SetText(text);
    const std::vector<std::string> got = names(list);

    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
            broken("a name holds CR, LF or a zero byte", i);
    for (std::size_t i = 1; i < got.size(); ++i)
        if (collation::Compare(got[i - 1], got[i]) > 0)
            broken("names out of order", i);

    // Nothing lost, nothing made up: the same names as the lines, as a multiset.
    const std::vector<std::string> lines = reference::listLines(text);
    {
        std::vector<std::string> a = got, b = lines;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a != b)
            broken("the names are not the file's lines");
    }

    // A short list is filled name by name and a long one sorted once; both must place
    // every name where Add would.
    TSortedStrings oneByOne;
    for (const std::string &line : lines)
        oneByOne.Add(line);
    if (names(oneByOne) != got)
        broken("bulk load and one-by-one insertion disagree");

    // Save and read back.
    const std::string saved = list.GetText();
    std::string expectedSaved;
    for (const std::string &name : got)
        expectedSaved += name + "\r\n";
    if (saved != expectedSaved)
        broken("the saved bytes are not the names each ended by CR LF");
    TSortedStrings reread;
    reread.SetText(saved);
    if (names(reread) != got)
        broken("reading the saved bytes gives another list");
    if (reread.GetText() != saved)
        broken("saving the reread list gives other bytes");
    return 0;
}
