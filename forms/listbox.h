// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sorted list box. Its item list is the list itself: the view reads the names straight
// from it, so a list of a million names costs no second copy and opens as fast as it loads.

#include "controls.h"
#include "core/sortedstrings.h"

#include <memory>

class TListBox : public TControl {
  public:
    TListBox(TWinControl *parent, AnsiString name);
    ~TListBox() override;

    // The names, kept in ascending order; every change shows at once.
    TSortedStrings *Items() const;
    // The selected position, or -1 when nothing is selected.
    int ItemIndex() const;
    // The program's own choice of selection; raises no OnClick.
    void SetItemIndex(int index);
    void SetItemHeight(int height);

    // Runs when the user changes the selection with the mouse or the keyboard, not when
    // the program changes it.
    TNotifyEvent OnClick;

  protected:
    void MakeWidget() override;

  private:
    struct View;
    std::unique_ptr<View> view_;
};
