#pragma once
// Asks before the whole list of the Bezmasa tab is cleared.

#include "forms/forms.h"

class TpotB : public TForm {
  public:
    TLabel *Label1 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;

    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

    static const FormLayout<TpotB> Layout;
};

extern TpotB *potB;
