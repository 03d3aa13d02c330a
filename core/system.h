#pragma once
// Basic types of the framework: 8-bit strings in the Windows-1250 code page, the
// exceptions the framework raises with their messages, and the random generator.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// A string of Windows-1250 bytes. Dish names, captions and file contents are held in this
// form; conversion to Unicode happens only where a text meets Qt.
using AnsiString = std::string;

// Converts UTF-8 source text to Windows-1250 once: "Jídelní  lístek"_cp.
// A character the code page cannot hold is a programming error and aborts.
AnsiString operator""_cp(const char *utf8, std::size_t length);

// UTF-8 <-> Windows-1250 for the program's edges (tests, file names, messages).
AnsiString Utf8ToAnsi(std::string_view utf8, bool *ok = nullptr);
std::string AnsiToUtf8(std::string_view ansi);

// The base of every exception the framework raises; Message is Windows-1250 text.
class Exception : public std::exception {
  public:
    explicit Exception(AnsiString message) : Message(std::move(message)) {}
    const char *what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

#define FORMS_EXCEPTION(Name, Base)                                                                \
    class Name : public Base {                                                                     \
      public:                                                                                      \
        using Base::Base;                                                                          \
    };
FORMS_EXCEPTION(EListError, Exception)        // "List index out of bounds (%d)"
FORMS_EXCEPTION(EStringListError, EListError) // "Unable to insert a line"
FORMS_EXCEPTION(EStreamError, Exception)
FORMS_EXCEPTION(EFOpenError, EStreamError)    // "Cannot open file %s"
FORMS_EXCEPTION(EFCreateError, EStreamError)  // "Cannot create file %s"
FORMS_EXCEPTION(EWriteError, EStreamError)    // "Stream write error"
FORMS_EXCEPTION(EReadError, EStreamError)     // "Stream read error"
FORMS_EXCEPTION(EInvalidOperation, Exception) // "Cannot make a visible window modal"
FORMS_EXCEPTION(EPrinter, Exception)          // printer failures
FORMS_EXCEPTION(EOutOfMemory, Exception)      // "Out of memory"
#undef FORMS_EXCEPTION

// "%d"/"%s" substitution for the framework's message templates.
AnsiString FormatMessage(std::string_view pattern, std::string_view argument);
AnsiString FormatMessage(std::string_view pattern, long long argument);

// The random generator: Randomize reseeds from the clock (UTC time of day in
// milliseconds); Random(n) is uniform over 0 .. n-1, and 0 for n <= 0.
void Randomize();
int Random(int range);
// For tests and benchmarks: a fixed seed.
void RandSeed(std::uint64_t seed);
