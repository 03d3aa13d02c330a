// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: build a menu, edit the dish lists, quit, and the info window.

#include "forms/forms.h"

class THL_form : public TForm {
  public:
    TButton *Button4 = nullptr;
    TImage *Image1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    TBitBtn *BitBtn1 = nullptr;

    void Button4Click(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void BitBtn1Click(TObject *Sender);

    static const FormLayout<THL_form> Layout;
};

extern THL_form *HL_form;
