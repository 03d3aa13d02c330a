// SPDX-License-Identifier: GPL-3.0-or-later
// Unicode text to the Windows-1250 code page.
#include "core/codepage.h"

namespace cp1250 {
std::string FromUnicode(std::span<const char32_t> text, bool *ok) {
    std::string out;
    out.reserve(text.size());
    bool good = true;
    for (char32_t ch : text) {
        const int b = fromUnicode(ch);
        if (b < 0)
            good = false;
        else
            out.push_back(char(b));
    }
    if (ok)
        *ok = good;
    return out;
}
} // namespace cp1250
