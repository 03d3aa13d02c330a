// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The core's basic types, which every layer uses: 8-bit strings in the Windows-1250 code
// page, the exceptions the core and the window framework (forms/) raise with their
// messages, and the random generator.

#include "codepage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

// A string of Windows-1250 bytes. Dish names, captions and file contents are held in this
// form; conversion to Unicode happens only where a text meets Qt.
using AnsiString = std::string;

namespace cp1250 {
// A literal's Windows-1250 bytes, converted from its UTF-8 when compiled: a character the
// code page cannot hold, or bytes that are no UTF-8, stop the compilation there.
template <std::size_t N> struct CodePageText {
    char Bytes[N] = {};
    std::size_t Length = 0;

    consteval CodePageText(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            const auto lead = static_cast<unsigned char>(utf8[i++]);
            const int extra = lead < 0x80             ? 0
                              : (lead & 0xE0) == 0xC0 ? 1
                              : (lead & 0xF0) == 0xE0 ? 2
                                                      : -1;
            if (extra < 0)
                throw "not UTF-8, or outside Windows-1250";
            char32_t ch = extra == 0 ? lead : extra == 1 ? lead & 0x1F : lead & 0x0F;
            for (int k = 0; k < extra; ++k, ++i) {
                if (i + 1 >= N || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
                    throw "not UTF-8";
                ch = ch << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            }
            const int byte = cp1250::fromUnicode(ch);
            if (byte < 0)
                throw "a character outside Windows-1250";
            Bytes[Length++] = static_cast<char>(byte);
        }
    }
};
} // namespace cp1250

// Every text of the program is written in UTF-8 and made this way: "Jídelní  lístek"_cp.
template <cp1250::CodePageText Text> AnsiString operator""_cp() {
    return AnsiString(Text.Bytes, Text.Length);
}

// UTF-8 <-> Windows-1250 for the program's edges (tests, file names, messages).
AnsiString Utf8ToAnsi(std::string_view utf8, bool *ok = nullptr);
std::string AnsiToUtf8(std::string_view ansi);

// The base of every exception the program raises; Message is Windows-1250 text.
class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char *what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

#define CORE_EXCEPTION(Name, Base)                                                                 \
    class Name : public Base {                                                                     \
      public:                                                                                      \
        using Base::Base;                                                                          \
    };
CORE_EXCEPTION(EListError, Exception)        // "List index out of bounds (%d)"
CORE_EXCEPTION(EStringListError, EListError) // "Unable to insert a line"
CORE_EXCEPTION(EStreamError, Exception)
CORE_EXCEPTION(EFOpenError, EStreamError)    // "Cannot open file %s"
CORE_EXCEPTION(EFCreateError, EStreamError)  // "Cannot create file %s"
CORE_EXCEPTION(EWriteError, EStreamError)    // "Stream write error"
CORE_EXCEPTION(EReadError, EStreamError)     // "Stream read error"
CORE_EXCEPTION(EInvalidOperation, Exception) // "Cannot make a visible window modal"
CORE_EXCEPTION(EPrinter, Exception)          // printer failures
CORE_EXCEPTION(EOutOfMemory, Exception)      // "Out of memory"
#undef CORE_EXCEPTION

// "%d"/"%s" substitution for the message templates of the exceptions above.
AnsiString FormatMessage(std::string_view pattern, std::string_view argument);
AnsiString FormatMessage(std::string_view pattern, long long argument);

// The random generator: Randomize reseeds from the clock (UTC time of day in
// milliseconds) mixed with the number of reseeds since the start, so reseeds within one
// millisecond differ; Random(n) is uniform over 0 .. n-1, and 0 for n <= 0.
void Randomize();
int Random(int range);
// For tests and benchmarks: a fixed seed.
void RandSeed(std::uint64_t seed);
// For tests: the clock Randomize reads (an empty function: the real one), with the count
// of reseeds started again as at the program's start.
void SetRandomClock(std::function<long long()> milliseconds);
