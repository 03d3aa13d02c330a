// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the table of ICU's Czech weights as C++ source to the file named, once per
// build: the program then needs no derivation at start-up (it takes a few dozen ms).
// Without a table (ICU's data beyond what it expresses) the source says so and the
// program falls back to ICU's keys.

#include "core/collationtable.h"

#include <unicode/ucol.h>

#include <cstdio>
#include <fstream>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT\n", argv[0]);
        return 2;
    }
    UCollator *collator = collation::OpenCzechCollator();
    const std::string source = collation::WeightTableSource(collation::DeriveWeightTable(collator));
    if (collator)
        ucol_close(collator);
    std::ofstream out(argv[1], std::ios::binary);
    out << source;
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
