// SPDX-License-Identifier: GPL-3.0-or-later
#include "hlf.h"

#include "app/about.h"
#include "dishes/jidla.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

// Lays out the main window and turns its button clicks into other windows or the end of the
// program. The handlers that open a window first call CreateForm, which sets that form's global
// pointer, and then ShowModal through the pointer, so the order of the two calls matters.
THL_form *HL_form = nullptr;

const FormLayout<THL_form> THL_form::Layout = {
    .Name = "HL_form",
    .Caption = "Pokrmák"_cp,
    .ClientWidth = 399,
    .ClientHeight = 241,
    .Color = clSkyBlue,
    .BorderStyle = TBorderStyle::Single,
    .Icon = "icon",
    .Controls = {
        control(FIELD(Button4), {224, 40, 137, 33}, "Vytvoř pokrmák"_cp)
            .hint("Spustí průvodce pro vytvoření pokrmáku"_cp)
            .tab(0)
            .on(&TButton::OnClick, &THL_form::Button4Click),
        control(FIELD(Image1), {16, 56, 145, 161}).set(&TImage::SetPicture, "food"),
        control(FIELD(Button1), {224, 112, 137, 33}, "Seznam  jídel"_cp)
            .hint("Otevře možnosti seznamu jídel"_cp)
            .tab(1)
            .on(&TButton::OnClick, &THL_form::Button1Click),
        control(FIELD(Button2), {224, 184, 137, 33}, "Konec"_cp)
            .hint("Ukončí program"_cp)
            .tab(2)
            .on(&TButton::OnClick, &THL_form::Button2Click),
        control(FIELD(BitBtn1), {8, 8, 25, 25})
            .set(&TBitBtn::SetGlyph, "info")
            .hint("Info"_cp)
            .tab(3)
            .on(&TButton::OnClick, &THL_form::BitBtn1Click),
    }};

void THL_form::Button4Click(TObject *) {
    // All three forms exist before the wizard's modal loop starts; only the wizard is shown from
    // here.
    Application->CreateForm(Pruvodce);
    Application->CreateForm(Listek);
    Application->CreateForm(Jidla);
    Pruvodce->ShowModal();
}

void THL_form::Button1Click(TObject *) {
    // Start-up has already made one editor; this makes another and Jidla then points to the new
    // one.
    Application->CreateForm(Jidla);
    Jidla->ShowModal();
}

void THL_form::Button2Click(TObject *) {
    // Ends the loop in Application->Run(), so RunProgram() returns and main() finishes normally.
    Application->Terminate();
}

void THL_form::BitBtn1Click(TObject *) {
    Application->CreateForm(about);
    about->ShowModal();
}
