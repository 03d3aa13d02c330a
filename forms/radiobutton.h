// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A radio button. The buttons that share a parent form one group: checking one unchecks
// the others.

#include "controls.h"

class TRadioButton : public TControl {
  public:
    TRadioButton(TWinControl *parent, AnsiString name);

    bool Checked() const;
    // The program's own setting: unchecks the rest of the group and runs no handler.
    void SetChecked(bool checked);

    // Runs only when the user turns the button on, by mouse, keyboard or a screen
    // reader's Toggle; clicking a button that is on already runs nothing, nor do the
    // buttons it turns off.
    TNotifyEvent OnClick;

  protected:
    void CaptionChanged() override;

  private:
    bool settingByProgram_ = false;
};
