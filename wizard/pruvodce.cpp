// SPDX-License-Identifier: GPL-3.0-or-later
#include "pruvodce.h"

#include "sheet/listek.h"
#include "wizard/draw.h"

TPruvodce *Pruvodce = nullptr;

namespace {
constexpr TFontDef Large = {"MS Sans Serif", 16}; // 12 points
const AnsiString Next = "Další"_cp;
const AnsiString GoOn = "Pro pokračování klepněte na  Další"_cp;

// The 21 kind buttons, a day's three together: the day (0 is Monday), the kind of dish it
// draws, the object name, the place in the day's box and the handler. 17 pixels wide: only
// the circle shows, the caption is cut off.
struct KindButton {
    int Day;
    DishCategory Kind;
    const char *Name;
    TRect Place;
    Handler<TPruvodce> Runs;
};
const KindButton KindButtonRows[] = {
    {0, DishCategory::Maso, "RadioButton3", {8, 40, 17, 17}, &TPruvodce::RadioButton3Click},
    {0, DishCategory::Bezmasa, "RadioButton4", {8, 80, 17, 17}, &TPruvodce::RadioButton4Click},
    {0, DishCategory::Sladka, "RadioButton5", {8, 120, 17, 17}, &TPruvodce::RadioButton5Click},
    {1, DishCategory::Maso, "RadioButton6", {8, 40, 17, 17}, &TPruvodce::RadioButton6Click},
    {1, DishCategory::Bezmasa, "RadioButton7", {8, 80, 17, 17}, &TPruvodce::RadioButton7Click},
    {1, DishCategory::Sladka, "RadioButton8", {8, 120, 17, 17}, &TPruvodce::RadioButton8Click},
    {2, DishCategory::Maso, "RadioButton9", {8, 40, 17, 17}, &TPruvodce::RadioButton9Click},
    {2, DishCategory::Bezmasa, "RadioButton10", {8, 80, 17, 17}, &TPruvodce::RadioButton10Click},
    {2, DishCategory::Sladka, "RadioButton11", {8, 120, 17, 17}, &TPruvodce::RadioButton11Click},
    {3, DishCategory::Maso, "RadioButton12", {8, 40, 17, 17}, &TPruvodce::RadioButton12Click},
    {3, DishCategory::Bezmasa, "RadioButton13", {8, 80, 17, 17}, &TPruvodce::RadioButton13Click},
    {3, DishCategory::Sladka, "RadioButton14", {8, 120, 17, 17}, &TPruvodce::RadioButton14Click},
    {4, DishCategory::Maso, "RadioButton15", {8, 40, 17, 17}, &TPruvodce::RadioButton15Click},
    {4, DishCategory::Bezmasa, "RadioButton16", {8, 80, 17, 17}, &TPruvodce::RadioButton16Click},
    {4, DishCategory::Sladka, "RadioButton17", {8, 120, 17, 17}, &TPruvodce::RadioButton17Click},
    {5, DishCategory::Maso, "RadioButton18", {8, 40, 17, 17}, &TPruvodce::RadioButton18Click},
    {5, DishCategory::Bezmasa, "RadioButton19", {8, 80, 17, 17}, &TPruvodce::RadioButton19Click},
    {5, DishCategory::Sladka, "RadioButton20", {8, 120, 17, 17}, &TPruvodce::RadioButton20Click},
    {6, DishCategory::Maso, "RadioButton21", {8, 40, 17, 17}, &TPruvodce::RadioButton21Click},
    {6, DishCategory::Bezmasa, "RadioButton22", {8, 80, 17, 17}, &TPruvodce::RadioButton22Click},
    {6, DishCategory::Sladka, "RadioButton23", {8, 120, 17, 17}, &TPruvodce::RadioButton23Click},
};

// The kind buttons of one day, in kind order.
std::vector<KindButton> ButtonsOfDay(int day) {
    std::vector<KindButton> buttons;
    for (const KindButton &b : KindButtonRows)
        if (b.Day == day)
            buttons.push_back(b);
    return buttons;
}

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

ControlEntry<TPruvodce> TPruvodce::DayGroup(const DayBox &day, int d) {
    // What a screen reader calls a button: its row, "Maso". The day is the group's
    // caption, which screen readers say on the way into the group (and once more as the
    // buttons' group): in the button's name too it would be said a third time.
    return control(day.Box, {72 + 48 * d, 48, 33, 145}, day.Caption)
        .tab(d)
        .children({each(ButtonsOfDay(d), [](const KindButton &b) {
            const int kind = CategoryIndex(b.Kind);
            return control(named<TRadioButton, TPruvodce>(
                               [d = b.Day, kind](TPruvodce &f) -> TRadioButton *& {
                                   return f.KindButtons[d][kind];
                               },
                               b.Name),
                           b.Place, b.Name)
                .set(&TRadioButton::SetAccessibleName, Kinds[kind].Caption)
                .tab(kind)
                .on(&TRadioButton::OnClick, b.Runs);
        })});
}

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
                        each(Days, &TPruvodce::DayGroup),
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

void TPruvodce::RadioButton3Click(TObject *) {
    Draw(Weekday::Po, DishCategory::Maso);
}

void TPruvodce::RadioButton4Click(TObject *) {
    Draw(Weekday::Po, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton5Click(TObject *) {
    Draw(Weekday::Po, DishCategory::Sladka);
}

void TPruvodce::RadioButton6Click(TObject *) {
    Draw(Weekday::Ut, DishCategory::Maso);
}

void TPruvodce::RadioButton7Click(TObject *) {
    Draw(Weekday::Ut, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton8Click(TObject *) {
    Draw(Weekday::Ut, DishCategory::Sladka);
}

void TPruvodce::RadioButton9Click(TObject *) {
    Draw(Weekday::St, DishCategory::Maso);
}

void TPruvodce::RadioButton10Click(TObject *) {
    Draw(Weekday::St, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton11Click(TObject *) {
    Draw(Weekday::St, DishCategory::Sladka);
}

void TPruvodce::RadioButton12Click(TObject *) {
    Draw(Weekday::Ct, DishCategory::Maso);
}

void TPruvodce::RadioButton13Click(TObject *) {
    Draw(Weekday::Ct, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton14Click(TObject *) {
    Draw(Weekday::Ct, DishCategory::Sladka);
}

void TPruvodce::RadioButton15Click(TObject *) {
    Draw(Weekday::Pa, DishCategory::Maso);
}

void TPruvodce::RadioButton16Click(TObject *) {
    Draw(Weekday::Pa, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton17Click(TObject *) {
    Draw(Weekday::Pa, DishCategory::Sladka);
}

void TPruvodce::RadioButton18Click(TObject *) {
    Draw(Weekday::So, DishCategory::Maso);
}

void TPruvodce::RadioButton19Click(TObject *) {
    Draw(Weekday::So, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton20Click(TObject *) {
    Draw(Weekday::So, DishCategory::Sladka);
}

void TPruvodce::RadioButton21Click(TObject *) {
    Draw(Weekday::Ne, DishCategory::Maso);
}

void TPruvodce::RadioButton22Click(TObject *) {
    Draw(Weekday::Ne, DishCategory::Bezmasa);
}

void TPruvodce::RadioButton23Click(TObject *) {
    Draw(Weekday::Ne, DishCategory::Sladka);
}
