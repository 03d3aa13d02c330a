#include "pruvodce.h"

#include "sheet/listek.h"
#include "wizard/draw.h"

TPruvodce *Pruvodce = nullptr;

namespace {
constexpr TFontDef Large = {"MS Sans Serif", 16}; // 12 points
const AnsiString GoOn = "Pro pokračování klepněte na  Další"_cp;

// The handlers of the kind buttons, by button number less 3.
const Handler<TPruvodce> KindClick[] = {
#define PRUVODCE_KIND_ADDRESS(n) &TPruvodce::RadioButton##n##Click,
    PRUVODCE_KIND_BUTTONS(PRUVODCE_KIND_ADDRESS)
#undef PRUVODCE_KIND_ADDRESS
};

// Page Krok_2's seven day boxes, each with a button per kind of dish.
std::vector<ControlEntry<TPruvodce>> dayBoxes() {
    struct Day {
        TGroupBox *TPruvodce::*box;
        const char *name;
        AnsiString caption;
    };
    const Day days[7] = {
        {&TPruvodce::Po, "Po", "Po  "_cp},  {&TPruvodce::Ut, "Ut", "Út   "_cp},
        {&TPruvodce::St, "St", "St   "_cp}, {&TPruvodce::Ct, "Ct", "Čt   "_cp},
        {&TPruvodce::Pa, "Pa", "Pá  "_cp},  {&TPruvodce::So, "So", "So  "_cp},
        {&TPruvodce::Ne, "Ne", "Ne  "_cp},
    };
    const int kindTop[3] = {40, 80, 120};
    // What a screen reader calls each button: its day and its row, "Po Maso".
    const AnsiString kindName[3] = {"Maso"_cp, "Bezmasá"_cp, "Sladká"_cp};
    std::vector<ControlEntry<TPruvodce>> boxes;
    for (int d = 0; d < 7; ++d) {
        std::vector<ControlEntry<TPruvodce>> buttons;
        for (int c = 0; c < 3; ++c) {
            const int number = 3 + 3 * d + c;
            const AnsiString name = "RadioButton" + std::to_string(number);
            // 17 pixels wide: only the circle shows, the caption is cut off.
            buttons.push_back(
                control<TRadioButton>(
                    std::function<TRadioButton *&(TPruvodce &)>(
                        [d, c](TPruvodce &f) -> TRadioButton *& { return f.KindButtons[d][c]; }),
                    name, {8, kindTop[c], 17, 17}, name)
                    .set(&TRadioButton::SetAccessibleName,
                         days[d].caption.substr(0, days[d].caption.find(' ')) + ' ' + kindName[c])
                    .tab(c)
                    .on(&TRadioButton::OnClick, KindClick[number - 3]));
        }
        boxes.push_back(
            control(days[d].box, days[d].name, {72 + 48 * d, 48, 33, 145}, days[d].caption)
                .tab(d)
                .children(std::move(buttons)));
    }
    return boxes;
}

// A page without a tab: only Next and Back reach it.
auto page(TTabSheet *TPruvodce::*field, const char *name) {
    return control(field, name, {}, name).set(&TTabSheet::SetTabVisible, false);
}

std::vector<ControlEntry<TPruvodce>> krok2() {
    std::vector<ControlEntry<TPruvodce>> v;
    v.push_back(control(&TPruvodce::Label7, "Label7", {24, 8}, "Určete každému dni druh jídla"_cp));
    v.push_back(control(&TPruvodce::Label9, "Label9", {8, 88}, "Maso"));
    v.push_back(control(&TPruvodce::Label10, "Label10", {8, 128}, "Bezmasá"_cp));
    v.push_back(control(&TPruvodce::Label11, "Label11", {8, 168}, "Sladká"_cp));
    v.push_back(control(&TPruvodce::Label8, "Label8", {24, 216}, GoOn));
    for (auto &box : dayBoxes())
        v.push_back(std::move(box));
    return v;
}
} // namespace

const FormLayout<TPruvodce> TPruvodce::Layout = {
    .Name = "Pruvodce",
    .Caption = "Průvodce vlastností pokrmáku"_cp,
    .ClientWidth = 449,
    .ClientHeight = 327,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Single,
    .OnCreate = &TPruvodce::FormCreate,
    .Controls = {
        control(&TPruvodce::PageControl1, "PageControl1", {8, 8, 433, 257})
            .tab(0)
            .children({
                page(&TPruvodce::Krok_0, "Krok_0")
                    .children({
                        control(&TPruvodce::text, "text", {48, 32},
                                "Tento průvodce Vám pomůže nakonfigurovat"_cp)
                            .font(Large),
                        control(&TPruvodce::Label1, "Label1", {88, 80},
                                "vlastnosti vytvářeného pokrmáku."_cp)
                            .font(Large),
                        control(&TPruvodce::Label2, "Label2", {24, 216}, GoOn),
                    }),
                page(&TPruvodce::Krok_1, "Krok_1")
                    .children({
                        control(&TPruvodce::Label3, "Label3", {24, 8},
                                "Na kolik dní si přejete pokrmák vytvořit ?"_cp),
                        control(&TPruvodce::RadioButton1, "RadioButton1", {24, 80, 25, 17})
                            .set(&TRadioButton::SetAccessibleName, "5 dní     Po - Pá"_cp)
                            .tab(0)
                            .on(&TRadioButton::OnClick, &TPruvodce::RadioButton1Click),
                        control(&TPruvodce::Label4, "Label4", {72, 80}, "5 dní     Po - Pá"_cp),
                        control(&TPruvodce::RadioButton2, "RadioButton2", {24, 112, 25, 17})
                            .set(&TRadioButton::SetAccessibleName, "7 dní     Po - Ne"_cp)
                            .set(&TRadioButton::SetChecked, true)
                            .tab(1)
                            .on(&TRadioButton::OnClick, &TPruvodce::RadioButton2Click),
                        control(&TPruvodce::Label5, "Label5", {72, 112}, "7 dní     Po - Ne"_cp),
                        control(&TPruvodce::Label6, "Label6", {24, 216}, GoOn),
                    }),
                // The stored layout leaves this page active; FormCreate opens on Krok_0.
                page(&TPruvodce::Krok_2, "Krok_2")
                    .with([](TPruvodce &, TTabSheet &s) {
                        s.PageControl()->SetActivePageIndex(s.PageIndex());
                    })
                    .children(krok2()),
                page(&TPruvodce::Krok_3, "Krok_3")
                    .children({
                        control(&TPruvodce::Label12, "Label12", {24, 8},
                                "Zadejte datum platnosti pokrmáku  ( od - do )"_cp),
                        control(&TPruvodce::Label14, "Label14", {32, 80}, "Po").font(Large),
                        control(&TPruvodce::Edit1, "Edit1", {80, 80, 89, 21})
                            .with([](TPruvodce &f, TEdit &e) { f.Label14->SetFocusControl(&e); })
                            .tab(0)
                            .on(&TEdit::OnChange, &TPruvodce::Edit1Change),
                        control(&TPruvodce::Label15, "Label15", {224, 80}, "Ne").font(Large),
                        control(&TPruvodce::Edit2, "Edit2", {272, 80, 89, 21})
                            .with([](TPruvodce &f, TEdit &e) { f.Label15->SetFocusControl(&e); })
                            .tab(1)
                            .on(&TEdit::OnChange, &TPruvodce::Edit2Change),
                        control(&TPruvodce::Label13, "Label13", {24, 216},
                                "Po zadání datumu klepněte na  Dokončit"_cp),
                    }),
            }),
        control(&TPruvodce::Button1, "Button1", {344, 280, 97, 33}, "Další"_cp)
            .tab(1)
            .on(&TButton::OnClick, &TPruvodce::Button1Click),
        control(&TPruvodce::Button2, "Button2", {216, 280, 97, 33}, "Zpět"_cp)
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
        Button1->SetCaption("Další"_cp);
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
        Button1->SetCaption("Další"_cp);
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
