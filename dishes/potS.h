#pragma once
// Asks before the whole list of the Sladka tab is cleared.

#include "forms/forms.h"

class TpotS : public TForm {
  public:
    TLabel *Label1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

    static const FormLayout<TpotS> Layout;
};

extern TpotS *potS;
