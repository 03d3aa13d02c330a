// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "app/hlf.h"
#include "dishes/jidla.h"

void RunProgram() {
    Application->Initialize();
    Application->SetTitle("Pokrmák"_cp);
    Application->CreateForm(HL_form);
    Application->CreateForm(Jidla);
    Application->Run();
}
