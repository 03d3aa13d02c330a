// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A single-line text entry holding Windows-1250 text.

#include "controls.h"

// The system beep, with which an entry signals input it turns away; tests may count it.
extern void (*SystemBeep)();

class TEdit : public TControl {
  public:
    TEdit(TWinControl *parent, AnsiString name);

    AnsiString Text() const;
    // Replaces the text; raises OnChange like a change by the user does.
    void SetText(const AnsiString &text);
    // 0 means no limit.
    void SetMaxLength(int length);

    // Runs on every change of the text: each character typed or deleted, a cut, a paste,
    // and a change made by the program.
    TNotifyEvent OnChange;

  protected:
    void MakeWidget() override;

  private:
    int maxLength_ = 0;
    bool made_ = false;
};
