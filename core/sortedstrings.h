// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The item list of a sorted list box: names kept in Czech ascending order (collation.h),
// a new name after the names equal to it. The list box's view reads the names from here;
// there is no second copy of them. Lists loaded from equal bytes share their names until
// one of them changes (loadedfile.h).

#include "core/classes.h"
#include "core/textfile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// Told of every change, after it happened, in the order the observers were added. Inside
// BeginUpdate/EndUpdate nothing is told item by item; the outermost EndUpdate tells one
// StringsReset if anything changed.
class TStringsObserver {
  public:
    virtual ~TStringsObserver() = default;
    virtual void StringsReset() = 0;
    virtual void StringInserted(int index) = 0;
    virtual void StringRemoved(int index) = 0;
};

class TSortedStrings : public TStrings {
  public:
    TSortedStrings();
    ~TSortedStrings() override;
    TSortedStrings(const TSortedStrings &) = delete;
    TSortedStrings &operator=(const TSortedStrings &) = delete;

    int Count() const override;
    AnsiString Strings(int Index) const override;
    // EStringListError "Unable to insert a line" when the list cannot take another name
    // (the capacity limit, or memory); the list is then unchanged.
    int Add(const AnsiString &S) override;
    void Delete(int Index) override;
    void Clear() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    // As TStrings::LoadFromFile; bytes equal to those of an earlier load whose names a
    // list still holds give those names, shared. A file that is there but could not be read whole
    // (no right to read it, or the load stopped part way) is remembered: the list then holds none
    // or only some of its names, and SaveToFile refuses to write it over that file. A zero byte
    // ends the text: the names before it load, and the file counts as not read whole.
    void LoadFromFile(const AnsiString &FileName) override;
    // Whether the last load found the file's save cut short and put its old text back.
    bool RolledBackAtLoad() const { return stamp_.RolledBack; }
    // The same bytes as TStrings::SaveToFile, made straight from the names piece by piece
    // while they are written: a million names would otherwise cost a string copy each, or
    // one copy of the whole text.
    // EFCreateError "Cannot save file %s: it was not read whole" for the file a failed
    // load left there, while it is there; a missing file is written as usual. The file the
    // list was read from is left as another program changed it since, when the list did
    // not change; a changed list is then refused: EFCreateError "Cannot save file %s: it
    // was changed by another program since it was read".
    void SaveToFile(const AnsiString &FileName) const override;
    // Saves each list to its file in this order, as SaveToFile of one after the other would
    // (a failure stops at its file, and the files after it keep their old content), with
    // the new bytes of all written and synced at the same time.
    static void SaveToFiles(const std::vector<std::pair<const TSortedStrings *, AnsiString>> &lists);

    // The name at Index without a copy, valid until the list next changes; the same
    // EListError as Strings outside 0 .. Count()-1.
    std::string_view Name(int Index) const;

    // Any number may listen (the list box's view, a label that shows the count); none is
    // added or removed while observers are being told, and adding one twice adds it once.
    // One that goes while the list stays removes itself first. A list tells nothing as it
    // goes, so an observer that lives as long as the list's window (a member of it) needs
    // no removal: the window's lists go with its controls, and a window emptied once
    // replaced has no lists left to remove it from.
    void AddObserver(TStringsObserver *observer);
    void RemoveObserver(TStringsObserver *observer);

    // The most names the list takes; by default as many as memory allows.
    void SetCapacityLimit(int limit) { capacityLimit_ = limit < 0 ? 0 : limit; }

  protected:
    void AssignLines(const std::vector<std::string_view> &lines) override;

  private:
    // Whether the list is to be written to FileName, and against which stamp; throws
    // where it may not be.
    bool mayWrite(const AnsiString &FileName, textfile::FileStamp *&stamp) const;
    struct Names;
    // The names to change: a copy of their own first when they are shared.
    Names &own();
    std::string_view at(std::size_t index) const;
    void insertAt(std::size_t position, std::string_view name);
    std::size_t loadWithLittleMemory(std::span<const std::string_view> names);
    bool loadText(textfile::Text &text);
    void adopt(std::shared_ptr<const char[]> block, std::size_t size,
               std::vector<std::uint64_t> &entries);
    void compactIfWasteful();
    void changed(void (TStringsObserver::*what)(int), int index);
    void reset();
    template <class Tell> void tell(Tell tellOne);

    std::shared_ptr<Names> names_;
    AnsiString notReadWhole_; // the file whose load failed while it was there
    // The file the list was last read from or saved to, what it was then, and whether the
    // list changed since.
    AnsiString readFrom_;
    mutable textfile::FileStamp stamp_;
    mutable bool edited_ = false;
    int capacityLimit_ = INT32_MAX;
    std::vector<TStringsObserver *> observers_;
    int updateCount_ = 0;
    bool changedInUpdate_ = false;
};
