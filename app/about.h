// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The info window: the program's name, version and terms of distribution.

#include "forms/forms.h"

class Tabout : public TForm {
  public:
    TImage *Image1 = nullptr;
    TLabel *Label1 = nullptr;
    TLabel *Label3 = nullptr;
    TPanel *Panel1 = nullptr;
    TLabel *Label5 = nullptr;
    TLabel *Label6 = nullptr;
    TLabel *Label7 = nullptr;
    TButton *Button1 = nullptr;

    void Button1Click(TObject *Sender);

    static const FormLayout<Tabout> Layout;
};

extern Tabout *about;
