#pragma once
// The Windows-1250 code page, one table both ways.

#include <cstdint>
#include <span>
#include <string>

namespace cp1250 {
// The Unicode character of a byte, or 0 for the five bytes the code page leaves undefined
// (0x81, 0x83, 0x88, 0x90, 0x98).
char32_t toUnicode(unsigned char byte);
// The byte of a Unicode character, or -1 when the code page cannot hold it.
int fromUnicode(char32_t ch);
// Unicode text as Windows-1250 bytes; characters the code page cannot hold make *ok false
// and are left out.
std::string FromUnicode(std::span<const char32_t> text, bool *ok = nullptr);
// What the screen shows for an undefined byte; the byte itself stays as it is.
constexpr char32_t Placeholder = U'\uFFFD';
} // namespace cp1250
