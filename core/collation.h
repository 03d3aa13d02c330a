// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order of dish names: Czech ascending order with letter case ignored ("ch" after "h",
// "č" after "c", "a" and "á" differ only when the rest is equal), the same on every machine
// whatever its locale settings. Names are Windows-1250 bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace collation {

// <0 when a goes before b, 0 when they are equal in this order, >0 otherwise.
int Compare(std::string_view a, std::string_view b);

// The same order from ICU itself, string by string: what our own keys are made to equal.
int IcuCompare(std::string_view a, std::string_view b);
// Whether the keys are our own, made from a table of ICU's weights; without one (ICU's
// data beyond what the table expresses) ICU makes every key.
bool OwnKeys();

// One name compared against many others (a binary search): it is converted once.
class Probe {
  public:
    explicit Probe(std::string_view name);
    // Compare(name, other).
    int CompareTo(std::string_view other) const;

  private:
    std::string key_;
    mutable std::string scratch_;
    mutable std::u16string scratch16_;
};

// Compare for many pairs, its buffers made once: for a sort where memory is short.
class Comparer {
  public:
    // Room for names of up to `longest` bytes; std::bad_alloc when there is none.
    explicit Comparer(std::size_t longest);
    int operator()(std::string_view a, std::string_view b) const;

  private:
    mutable std::u16string a_, b_;
};

// Bytes whose memcmp order is the order of Compare (equal names give equal keys), ended
// by their only zero byte.
std::string SortKey(std::string_view name);

// The positions 0 .. names.size()-1 ordered by Compare; equal names keep their order.
// Sort keys are built and sorted on `threads` threads (0: one per usable core). Throws
// std::bad_alloc when the keys do not fit in memory.
std::vector<std::uint32_t> StableOrder(std::span<const std::string_view> names,
                                       unsigned threads = 0);

// The same for names the caller keeps in its own layout: at(context, i) is name i.
struct NameList {
    std::size_t size;
    const void *context;
    std::string_view (*at)(const void *context, std::size_t i);
};
std::vector<std::uint32_t> StableOrder(const NameList &names, unsigned threads = 0);

} // namespace collation
