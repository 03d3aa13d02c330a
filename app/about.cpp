// SPDX-License-Identifier: GPL-3.0-or-later
#include "about.h"

// Builds the info window from a table and closes it again: the table ties the controls to the
// members of Tabout, and a click on Button1 ends the ShowModal() call that opened the window.
Tabout *about = nullptr;

// Rectangles are left, top, width, height: Button1 leaves 273 - 96 - 81 = 96 on its right, so it
// sits centred.
const FormLayout<Tabout> Tabout::Layout = {
    .Name = "about",
    .Caption = "info"_cp,
    .ClientWidth = 273,
    .ClientHeight = 226,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Dialog,
    .Controls = {
        control(FIELD(Image1), {24, 16, 57, 41}).set(&TImage::SetPicture, "icon"),
        control(FIELD(Label1), {112, 16}, "Pokrmák"_cp).font({"Times New Roman", 21}),
        control(FIELD(Label3), {112, 40}, "verze 1.0"_cp),
        control(FIELD(Panel1), {24, 112, 225, 65})
            .tab(0)
            .children({
                control(FIELD(Label5), {8, 8}, "Svobodný program pod licencí GNU GPL,"_cp),
                control(FIELD(Label6), {8, 24}, "verze 3 nebo kterékoli pozdější."_cp),
                control(FIELD(Label7), {8, 40}, "Je šířen bez jakékoli záruky."_cp),
            }),
        control(FIELD(Button1), {96, 192, 81, 25}, "Zavřít"_cp)
            .tab(1)
            .on(&TButton::OnClick, &Tabout::Button1Click),
    }};

void Tabout::Button1Click(TObject *) {
    Close();
}
