// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page control with tab sheets; the tabs may be hidden, leaving page changes to the
// program alone.

#include "controls.h"

class QTabWidget;
class TTabSheet;

class TPageControl : public TWinControl {
  public:
    TPageControl(TWinControl *parent, AnsiString name);

    int PageCount() const;
    TTabSheet *Pages(int index) const;
    int ActivePageIndex() const;
    void SetActivePageIndex(int index);
    TTabSheet *ActivePage() const;

    // Runs after the user has switched to another tab.
    TNotifyEvent OnChange;

  protected:
    void MakeWidget() override;

  private:
    friend class TTabSheet;
    void AddPage(TTabSheet *sheet);
    void PageChanged(bool byUser = true);
    void UpdateTabStrip();
    std::vector<TTabSheet *> pages_;
    bool programmatic_ = false;
    // Till the tab widget is made: the active page and whether a tab was hidden or shown.
    QTabWidget *tabs_ = nullptr;
    int active_ = -1;
    bool tabStripChanged_ = false;
};

class TTabSheet : public TWinControl {
  public:
    TTabSheet(TWinControl *parent, AnsiString name);

    int PageIndex() const;
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    TPageControl *PageControl() const { return pageControl_; }

  protected:
    void CaptionChanged() override;

  private:
    friend class TPageControl;
    TPageControl *pageControl_;
    bool tabVisible_ = true;
};
