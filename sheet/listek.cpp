// SPDX-License-Identifier: GPL-3.0-or-later
#include "listek.h"

#include "wizard/pruvodce.h"

TListek *Listek = nullptr;

namespace {
constexpr const char *Face = "Times New Roman";
constexpr int TextHeight = 16;
constexpr TFontDef Text = {Face, TextHeight};

constexpr int DayTop(int day) {
    return 120 + 40 * day;
}
} // namespace

// The runs of blanks before the colons belong to the captions, uneven as they are.
const TListek::DayRow TListek::Days[7] = {
    {FIELD(Label6), FIELD(Label13), "Pondělí   :"_cp},
    {FIELD(Label7), FIELD(Label14), "Úterý     :"_cp},
    {FIELD(Label8), FIELD(Label15), "Středa    :"_cp},
    {FIELD(Label9), FIELD(Label16), "Čtvrtek  :"_cp},
    {FIELD(Label10), FIELD(Label17), "Pátek     :"_cp},
    {FIELD(Label11), FIELD(Label18), "Sobota   :"_cp},
    {FIELD(Label12), FIELD(Label19), "Neděle   :"_cp},
};

// Made in the order of their numbers, which is the order they are painted in: where two
// overlap, the later one covers the earlier.
const FormLayout<TListek> TListek::Layout = {
    .Name = "Listek",
    .Caption = "Jídelní  Lístek"_cp,
    .ClientWidth = 632,
    .ClientHeight = 436,
    .Color = clWhite,
    .BorderStyle = TBorderStyle::Single,
    .OnShow = &TListek::FormShow,
    .Controls =
        {
            control(FIELD(Label1), {232, 24}, "Jídelní  lístek"_cp).font({Face, 27}),
            control(FIELD(Label2), {168, 64}, "od"_cp).font(Text),
            control(FIELD(Label3), {328, 64}, "do"_cp).font(Text),
            // Dates and dishes are shown as typed, "&" and all.
            control(FIELD(Label4), {200, 64}).font(Text).set(&TLabel::SetShowAccelChar, false),
            control(FIELD(Label5), {360, 64}).font(Text).set(&TLabel::SetShowAccelChar, false),
            each(Days,
                 [](const DayRow &row, int day) {
                     return control(row.Caption, {16, DayTop(day)}, row.Text)
                         .font({Face, TextHeight, TFontStyle::Bold});
                 }),
            each(Days,
                 [](const DayRow &row, int day) {
                     return control(row.Dish, {96, DayTop(day)})
                         .font(Text)
                         .set(&TLabel::SetShowAccelChar, false);
                 }),
            control(FIELD(Button1), {208, 400, 81, 25}, "Tisk"_cp)
                .tab(0)
                .on(&TButton::OnClick, &TListek::Button1Click),
            control(FIELD(Button2), {344, 400, 81, 25}, "Zrušit"_cp)
                .tab(1)
                .on(&TButton::OnClick, &TListek::Button2Click),
            component(FIELD(PrintDialog1)),
        },
    .ReadAsText = true, // the menu, read as a whole by screen readers
};

TLabel *TListek::DishField(int day) {
    return Days[day].Dish.Field(*this);
}

TLabel *TListek::DayCaption(int day) {
    return Days[day].Caption.Field(*this);
}

void TListek::SetDish(int day, const AnsiString &name) {
    DishField(day)->SetCaption(name);
}

void TListek::SetValidFrom(const AnsiString &date) {
    Label4->SetCaption(date);
}

void TListek::SetValidTo(const AnsiString &date) {
    Label5->SetCaption(date);
}

void TListek::ShowWeekend(bool shown) {
    for (TLabel *field : {DayCaption(5), DayCaption(6), DishField(5), DishField(6)})
        field->SetVisible(shown);
}

void TListek::Button2Click(TObject *) {
    Close();
}

// The wizard that is showing the sheet ends once the sheet has been dismissed.
void TListek::FormShow(TObject *) {
    if (Pruvodce)
        Pruvodce->Close();
}

// The buttons are hidden while the dialog is open and the page is drawn, so the page never
// shows them; they come back whatever happens, and "Tisk" has the focus again when the
// sheet is active again (hiding it handed the focus on, and Enter must not dismiss the
// sheet).
void TListek::Button1Click(TObject *) {
    Button1->SetVisible(false);
    Button2->SetVisible(false);
    auto buttonsBack = [this] {
        Button1->SetVisible(true);
        Button2->SetVisible(true);
        Button1->SetFocus();
    };
    try {
        if (PrintDialog1->Execute())
            Listek->Print();
    } catch (...) {
        buttonsBack();
        throw;
    }
    buttonsBack();
}
