// SPDX-License-Identifier: GPL-3.0-or-later
// The file format of string lists, shared by every TStrings.
#include "core/classes.h"

#include "core/textfile.h"

#include <algorithm>
#include <new>

namespace {

// The lines of a list file: a line ends at CR, LF, CR LF or the end; the first zero byte
// ends the text.
std::vector<std::string_view> splitLines(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    lines.reserve(std::size_t(std::count(text.begin(), text.end(), '\n')) + 1);
    const char *p = text.data(), *end = p + text.size();
    while (p < end) {
        const char *q = p;
        while (q < end && *q != '\r' && *q != '\n')
            ++q;
        lines.emplace_back(p, std::size_t(q - p));
        if (q < end && *q == '\r')
            ++q;
        if (q < end && *q == '\n')
            ++q;
        p = q;
    }
    return lines;
}

} // namespace

void TStrings::AssignLines(const std::vector<std::string_view> &lines) {
    Clear();
    for (auto line : lines)
        Add(AnsiString(line));
}

void TStrings::SetText(std::string_view text) {
    struct Update {
        TStrings &list;
        explicit Update(TStrings &l) : list(l) { list.BeginUpdate(); }
        ~Update() { list.EndUpdate(); }
    } update(*this);
    try {
        AssignLines(splitLines(text));
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory("Out of memory");
    }
}

std::string TStrings::GetText() const {
    try {
        std::string text;
        for (int i = 0, n = Count(); i < n; ++i) {
            text += Strings(i);
            text += "\r\n";
        }
        return text;
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory("Out of memory");
    } catch (const std::length_error &) {
        throw EOutOfMemory("Out of memory");
    }
}

void TStrings::LoadFromFile(const AnsiString &FileName) {
    // Read first: a file that cannot be opened or read leaves the list untouched.
    const std::string text = textfile::ReadWholeFile(FileName);
    SetText(text);
}

void TStrings::SaveToFile(const AnsiString &FileName) const {
    textfile::WriteWholeFile(FileName, GetText());
}
