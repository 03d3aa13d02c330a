#pragma once
// (placeholder until the wizard lands) The plan wizard.

#include "forms/forms.h"

class TPruvodce : public TForm {
public:
    void FormCreate(TObject *Sender);
    static const FormLayout<TPruvodce> Layout;
};

extern TPruvodce *Pruvodce;
