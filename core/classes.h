// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The object base, event types and the string list interface.

#include "core/system.h"

#include <functional>
#include <string_view>
#include <vector>

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject *Sender)>;

// A list of strings addressed by position from 0. The list box's item list is one.
class TStrings : public TObject {
  public:
    virtual int Count() const = 0;
    // Raises EListError "List index out of bounds (%d)" outside 0 .. Count()-1.
    virtual AnsiString Strings(int Index) const = 0;
    // Returns the position the string went to.
    virtual int Add(const AnsiString &S) = 0;
    // A position that holds no string removes nothing and reports nothing.
    virtual void Delete(int Index) = 0;
    virtual void Clear() = 0;
    // Redrawing of the list's view is held off between these two.
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    // Replaces the list by the lines of a file; EFOpenError "Cannot open file %s".
    virtual void LoadFromFile(const AnsiString &FileName);
    // Writes every string followed by CR LF; EFCreateError "Cannot create file %s" or
    // EWriteError "Stream write error".
    virtual void SaveToFile(const AnsiString &FileName) const;

    // The line-cutting rules of LoadFromFile applied to bytes in memory.
    void SetText(std::string_view text);
    // The bytes SaveToFile writes.
    std::string GetText() const;

  protected:
    // Bulk replacement used by SetText; a sorted list may sort once instead of inserting
    // one by one, provided the result is the same.
    virtual void AssignLines(const std::vector<std::string_view> &lines);
};
