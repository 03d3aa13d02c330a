#include "listek.h"

#include "wizard/pruvodce.h"

#include <string>

TListek *Listek = nullptr;

namespace {
constexpr const char *Face = "Times New Roman";
constexpr int TextHeight = 16;

TLabel *TListek::*const LabelFields[] = {
    &TListek::Label1,  &TListek::Label2,  &TListek::Label3,  &TListek::Label4,  &TListek::Label5,
    &TListek::Label6,  &TListek::Label7,  &TListek::Label8,  &TListek::Label9,  &TListek::Label10,
    &TListek::Label11, &TListek::Label12, &TListek::Label13, &TListek::Label14, &TListek::Label15,
    &TListek::Label16, &TListek::Label17, &TListek::Label18, &TListek::Label19,
};

// The title, the captions of the period and its two dates.
struct Heading {
    int Number;
    TRect Place;
    const char *Caption; // UTF-8
    int Height;
};
constexpr Heading Headings[] = {
    {1, {232, 24}, "Jídelní  lístek", 27}, {2, {168, 64}, "od", TextHeight},
    {3, {328, 64}, "do", TextHeight},      {4, {200, 64}, "", TextHeight},
    {5, {360, 64}, "", TextHeight},
};

// One row per day, Monday to Sunday: the caption is Label 6 + day, the dish Label 13 + day.
// The runs of blanks before the colons belong to the captions, uneven as they are.
constexpr const char *DayCaptions[] = {"Pondělí   :", "Úterý     :", "Středa    :", "Čtvrtek  :",
                                       "Pátek     :", "Sobota   :",  "Neděle   :"};
constexpr int Days = 7;
constexpr int DayTop(int day) {
    return 120 + 40 * day;
}
} // namespace

const FormLayout<TListek> TListek::Layout = [] {
    FormLayout<TListek> layout = {
        .Name = "Listek",
        .Caption = "Jídelní  Lístek"_cp,
        .ClientWidth = 632,
        .ClientHeight = 436,
        .Color = clWhite,
        .BorderStyle = TBorderStyle::Single,
        .OnShow = &TListek::FormShow,
        .Controls = {},
    };
    // Created in the order of their numbers, which is the order they are painted in: where
    // two overlap, the later one covers the earlier.
    auto label = [&layout](int number, TRect place, const char *caption, TFontDef font) {
        layout.Controls.push_back(control(LabelFields[number - 1], "Label" + std::to_string(number),
                                          place, Utf8ToAnsi(caption))
                                      .font(font));
    };
    for (const Heading &h : Headings)
        label(h.Number, h.Place, h.Caption, {Face, h.Height});
    for (int day = 0; day < Days; ++day)
        label(6 + day, {16, DayTop(day)}, DayCaptions[day], {Face, TextHeight, TFontStyle::Bold});
    for (int day = 0; day < Days; ++day)
        label(13 + day, {96, DayTop(day)}, "", {Face, TextHeight});

    layout.Controls.push_back(control(&TListek::Button1, "Button1", {208, 400, 81, 25}, "Tisk")
                                  .tab(0)
                                  .on(&TButton::OnClick, &TListek::Button1Click));
    layout.Controls.push_back(control(&TListek::Button2, "Button2", {344, 400, 81, 25}, "Zrušit"_cp)
                                  .tab(1)
                                  .on(&TButton::OnClick, &TListek::Button2Click));
    layout.Controls.push_back(component(&TListek::PrintDialog1, "PrintDialog1"));
    layout.ReadAsText = true; // the menu, read as a whole by screen readers
    return layout;
}();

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
