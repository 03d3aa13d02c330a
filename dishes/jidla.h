#pragma once
// (placeholder until the editor lands) The dish list editor.

#include "forms/forms.h"

class TJidla : public TForm {
public:
    void FormCreate(TObject *Sender);
    static const FormLayout<TJidla> Layout;
};

extern TJidla *Jidla;
