// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A framed box with a caption that holds other controls; their places are relative to
// the box's top-left corner, frame and caption included.

#include "controls.h"

class TGroupBox : public TWinControl {
  public:
    TGroupBox(TWinControl *parent, AnsiString name);

  protected:
    void CaptionChanged() override;
};
