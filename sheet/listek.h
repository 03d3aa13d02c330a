#pragma once
// (placeholder until the sheet lands) The meal plan sheet.

#include "forms/forms.h"

class TListek : public TForm {
public:
    static const FormLayout<TListek> Layout;
};

extern TListek *Listek;
