// SPDX-License-Identifier: GPL-3.0-or-later
#include "pruvodce.h"

#include "sheet/listek.h"
#include "wizard/draw.h"

TPruvodce *Pruvodce = nullptr;

namespace {
constexpr TFontDef Large = {"MS Sans Serif", 16}; // 12 points
const AnsiString Next = "Další"_cp;
const AnsiString GoOn = "Pro pokračování klepněte na  Další"_cp;

// The handlers of the kind buttons, by button number less 3.
const Handler<TPruvodce> KindClick[] = {
#define PRUVODCE_KIND_ADDRESS(n) &TPruvodce::RadioButton##n##Click,
    PRUVODCE_KIND_BUTTONS(PRUVODCE_KIND_ADDRESS)
#undef PRUVODCE_KIND_ADDRESS
};

// A page without a tab: only Next and Back reach it.
ControlBuilder<TPruvodce, TTabSheet> page(Named<TPruvodce, TTabSheet> where) {
    const AnsiString caption = where.Name;
    return control(std::move(where), {}, caption).set(&TTabSheet::SetTabVisible, false);
}
} // namespace

const TPruvodce::DayBox TPruvodce::Days[7] = {
    {FIELD(Po), "Po  "_cp},  {FIELD(Ut), "Út   "_cp}, {FIELD(St), "St   "_cp},
    {FIELD(Ct), "Čt   "_cp}, {FIELD(Pa), "Pá  "_cp},  {FIELD(So), "So  "_cp},
    {FIELD(Ne), "Ne  "_cp},
};

const TPruvodce::KindRow TPruvodce::Kinds[3] = {
    {FIELD(Label9), "Maso"_cp, 40},
    {FIELD(Label10), "Bezmasá"_cp, 80},
    {FIELD(Label11), "Sladká"_cp, 120},
};

const FormLayout<TPruvodce> TPruvodce::Layout = {
    .Name = "Pruvodce",
    .Caption = "Průvodce vlastností pokrmáku"_cp,
    .ClientWidth = 449,
    .ClientHeight = 327,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Single,
    .OnCreate = &TPruvodce::FormCreate,
    .Controls = {
        control(FIELD(PageControl1), {8, 8, 433, 257})
            .tab(0)
            .children({
                page(FIELD(Krok_0))
                    .children({
                        control(FIELD(text), {48, 32},
                                "Tento průvodce Vám pomůže nakonfigurovat"_cp)
                            .font(Large),
                        control(FIELD(Label1), {88, 80}, "vlastnosti vytvářeného pokrmáku."_cp)
                            .font(Large),
                        control(FIELD(Label2), {24, 216}, GoOn),
                    }),
                page(FIELD(Krok_1))
                    .children({
                        control(FIELD(Label3), {24, 8},
                                "Na kolik dní si přejete pokrmák vytvořit ?"_cp),
                        control(FIELD(RadioButton1), {24, 80, 25, 17})
                            .set(&TRadioButton::SetAccessibleName, "5 dní     Po - Pá"_cp)
                            .tab(0)
                            .on(&TRadioButton::OnClick, &TPruvodce::RadioButton1Click),
                        control(FIELD(Label4), {72, 80}, "5 dní     Po - Pá"_cp),
                        control(FIELD(RadioButton2), {24, 112, 25, 17})
                            .set(&TRadioButton::SetAccessibleName, "7 dní     Po - Ne"_cp)
                            .set(&TRadioButton::SetChecked, true)
                            .tab(1)
                            .on(&TRadioButton::OnClick, &TPruvodce::RadioButton2Click),
                        control(FIELD(Label5), {72, 112}, "7 dní     Po - Ne"_cp),
                        control(FIELD(Label6), {24, 216}, GoOn),
                    }),
                // The stored layout leaves this page active; FormCreate opens on Krok_0.
                page(FIELD(Krok_2))
                    .with([](TPruvodce &, TTabSheet &s) {
                        s.PageControl()->SetActivePageIndex(s.PageIndex());
                    })
                    .children({
                        control(FIELD(Label7), {24, 8}, "Určete každému dni druh jídla"_cp),
                        each(Kinds,
                             [](const KindRow &k) {
                                 return control(k.Label, {8, 48 + k.Top}, k.Caption);
                             }),
                        control(FIELD(Label8), {24, 216}, GoOn),
                        each(Days,
                             [](const DayBox &day, int d) {
                                 return control(day.Box, {72 + 48 * d, 48, 33, 145}, day.Caption)
                                     .tab(d)
                                     .children({each(Kinds, [d, &day](const KindRow &kind, int c) {
                                         const int number = 3 + 3 * d + c;
                                         const AnsiString name =
                                             "RadioButton" + std::to_string(number);
                                         // What a screen reader calls it: its day and its row, "Po
                                         // Maso".
                                         const AnsiString spoken =
                                             day.Caption.substr(0, day.Caption.find(' ')) + ' ' +
                                             kind.Caption;
                                         // 17 pixels wide: only the circle shows, the caption is
                                         // cut off.
                                         return control(
                                                    named<TRadioButton, TPruvodce>(
                                                        [d, c](TPruvodce &f) -> TRadioButton *& {
                                                            return f.KindButtons[d][c];
                                                        },
                                                        name),
                                                    {8, kind.Top, 17, 17}, name)
                                             .set(&TRadioButton::SetAccessibleName, spoken)
                                             .tab(c)
                                             .on(&TRadioButton::OnClick, KindClick[number - 3]);
                                     })});
                             }),
                    }),
                page(FIELD(Krok_3))
                    .children({
                        control(FIELD(Label12), {24, 8},
                                "Zadejte datum platnosti pokrmáku  ( od - do )"_cp),
                        control(FIELD(Label14), {32, 80}, "Po"_cp).font(Large).focus(FIELD(Edit1)),
                        control(FIELD(Edit1), {80, 80, 89, 21})
                            .tab(0)
                            .on(&TEdit::OnChange, &TPruvodce::Edit1Change),
                        control(FIELD(Label15), {224, 80}, "Ne"_cp).font(Large).focus(FIELD(Edit2)),
                        control(FIELD(Edit2), {272, 80, 89, 21})
                            .tab(1)
                            .on(&TEdit::OnChange, &TPruvodce::Edit2Change),
                        control(FIELD(Label13), {24, 216},
                                "Po zadání datumu klepněte na  Dokončit"_cp),
                    }),
            }),
        control(FIELD(Button1), {344, 280, 97, 33}, Next)
            .tab(1)
            .on(&TButton::OnClick, &TPruvodce::Button1Click),
        control(FIELD(Button2), {216, 280, 97, 33}, "Zpět"_cp)
            .enabled(false)
            .tab(2)
            .on(&TButton::OnClick, &TPruvodce::Button2Click),
    }};

void TPruvodce::FormCreate(TObject *) {
    PageControl1->SetActivePageIndex(0);
}

// Next: at the last step the sheet is shown and waited for; then on to the next page,
// wrapping to the first.
void TPruvodce::Button1Click(TObject *) {
    if (PageControl1->ActivePage() == Krok_3)
        Listek->ShowModal();
    const int page = (PageControl1->ActivePageIndex() + 1) % PageControl1->PageCount();
    PageControl1->SetActivePageIndex(page);
    switch (page) {
    case 0:
        Button2->SetEnabled(false);
        Button1->SetCaption(Next);
        break;
    case 1:
        Button2->SetEnabled(true);
        break;
    case 3:
        Button1->SetCaption("Dokončit"_cp);
        break;
    }
}

// Back; it is disabled on the first page, so the wrap is never taken.
void TPruvodce::Button2Click(TObject *) {
    const int count = PageControl1->PageCount();
    const int page = (PageControl1->ActivePageIndex() - 1 + count) % count;
    PageControl1->SetActivePageIndex(page);
    switch (page) {
    case 0:
        Button2->SetEnabled(false);
        break;
    case 1:
        Button2->SetEnabled(true);
        break;
    case 2:
        Button1->SetCaption(Next);
        break;
    }
}

namespace {
// Five days hide the weekend on the wizard and on the sheet; what was drawn for it stays.
void ShowWeekend(TPruvodce &wizard, bool shown) {
    for (TGroupBox *box : {wizard.So, wizard.Ne}) {
        box->SetEnabled(shown);
        box->SetVisible(shown);
    }
    wizard.Label15->SetCaption(shown ? "Ne"_cp : "Pá"_cp);
    Listek->ShowWeekend(shown);
}
} // namespace

void TPruvodce::RadioButton1Click(TObject *) {
    ShowWeekend(*this, !RadioButton1->Checked());
}

void TPruvodce::RadioButton2Click(TObject *) {
    ShowWeekend(*this, RadioButton2->Checked());
}

void TPruvodce::Edit1Change(TObject *) {
    Listek->SetValidFrom(Edit1->Text());
}

void TPruvodce::Edit2Change(TObject *) {
    Listek->SetValidTo(Edit2->Text());
}

#define PRUVODCE_KIND_DRAW(n)                                                                      \
    void TPruvodce::RadioButton##n##Click(TObject *) {                                             \
        Draw(((n)-3) / 3, DishCategory(((n)-3) % 3));                                              \
    }
PRUVODCE_KIND_BUTTONS(PRUVODCE_KIND_DRAW)
#undef PRUVODCE_KIND_DRAW
