// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list box's search for the next name that starts with a typed text, on the names'
// bytes: Qt's own search asks for every row's text, a million conversions from
// Windows-1250 for one key in a long list.

#include "core/sortedstrings.h"

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace forms_listbox {

// A text that names start with, compared as QString::startsWith compares the text the view
// shows for a name (its first `shown` characters): character by character, each
// case-folded unless case counts. Each byte shows as one character (forms::toQt), so the
// bytes are compared through a table of those characters and no name is converted.
class PrefixOfBytes {
  public:
    PrefixOfBytes(const QString &text, bool caseSensitive, std::size_t shown);
    // The bytes a name that starts with this text can start with.
    const std::vector<unsigned char> &firstBytes() const { return firstBytes_; }
    // Whether a name whose second byte is `byte` (0 past its end) may start with this text.
    bool maySecond(unsigned char byte) const { return secondKey_[byte]; }
    // Whether the text the view shows for `name` starts with this text.
    bool startsOf(std::string_view name) const;

  private:
    std::u16string wanted_;
    std::size_t shown_;
    char16_t key_[256];
    std::vector<unsigned char> firstBytes_;
    bool secondKey_[256];
};

// The first and the second byte of every name, in list order (0 past a name's end). A
// search of a long list reads these one after the other, at memchr's speed, rather than
// every name wherever it lies in memory; made at the first search and kept up with every
// change of the list.
class NameHeads {
  public:
    // Reads the heads of a list that has none yet, on every core.
    void make(const TSortedStrings &list);
    int rows() const { return made_ ? int(first_.size()) : 0; }
    // The first row in from .. to-1 whose name starts with the prefix, or `to`.
    int next(const TSortedStrings &list, const PrefixOfBytes &prefix, int from, int to) const;

    // The list's changes, once they happened.
    void inserted(const TSortedStrings &list, int row);
    void removed(int row);
    void forget();

  private:
    int find(unsigned char byte, int from, int to) const;
    void set(std::size_t row, std::string_view name);
    std::vector<unsigned char> first_, second_;
    bool made_ = false;
};

} // namespace forms_listbox
