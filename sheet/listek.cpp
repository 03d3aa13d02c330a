#include "listek.h"

#include "wizard/pruvodce.h"

#include <array>

TListek *Listek = nullptr;

namespace {
constexpr const char *Face = "Times New Roman";

// The labels in creation order, which is also the order they are painted in: where two
// overlap, the later one covers the earlier.
struct LabelRow {
    TLabel *TListek::*Field;
    const char *Name;
    int Left, Top;
    const char *Caption; // UTF-8
    int Height;
    TFontStyle Style = TFontStyle::Regular;
};

constexpr int DayTop(int day) {
    return 120 + 40 * day;
}
constexpr TFontStyle Bold = TFontStyle::Bold;

// The runs of blanks before the colons belong to the captions, uneven as they are.
constexpr std::array<LabelRow, 19> Labels = {{
    {&TListek::Label1, "Label1", 232, 24, "Jídelní  lístek", 27},
    {&TListek::Label2, "Label2", 168, 64, "od", 16},
    {&TListek::Label3, "Label3", 328, 64, "do", 16},
    {&TListek::Label4, "Label4", 200, 64, "", 16},
    {&TListek::Label5, "Label5", 360, 64, "", 16},
    {&TListek::Label6, "Label6", 16, DayTop(0), "Pondělí   :", 16, Bold},
    {&TListek::Label7, "Label7", 16, DayTop(1), "Úterý     :", 16, Bold},
    {&TListek::Label8, "Label8", 16, DayTop(2), "Středa    :", 16, Bold},
    {&TListek::Label9, "Label9", 16, DayTop(3), "Čtvrtek  :", 16, Bold},
    {&TListek::Label10, "Label10", 16, DayTop(4), "Pátek     :", 16, Bold},
    {&TListek::Label11, "Label11", 16, DayTop(5), "Sobota   :", 16, Bold},
    {&TListek::Label12, "Label12", 16, DayTop(6), "Neděle   :", 16, Bold},
    {&TListek::Label13, "Label13", 96, DayTop(0), "", 16},
    {&TListek::Label14, "Label14", 96, DayTop(1), "", 16},
    {&TListek::Label15, "Label15", 96, DayTop(2), "", 16},
    {&TListek::Label16, "Label16", 96, DayTop(3), "", 16},
    {&TListek::Label17, "Label17", 96, DayTop(4), "", 16},
    {&TListek::Label18, "Label18", 96, DayTop(5), "", 16},
    {&TListek::Label19, "Label19", 96, DayTop(6), "", 16},
}};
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
    for (const LabelRow &row : Labels)
        layout.Controls.push_back(
            control(row.Field, row.Name, {row.Left, row.Top}, Utf8ToAnsi(row.Caption))
                .font({Face, row.Height, row.Style}));
    layout.Controls.push_back(control(&TListek::Button1, "Button1", {208, 400, 81, 25}, "Tisk")
                                  .tab(0)
                                  .on(&TButton::OnClick, &TListek::Button1Click));
    layout.Controls.push_back(control(&TListek::Button2, "Button2", {344, 400, 81, 25}, "Zrušit"_cp)
                                  .tab(1)
                                  .on(&TButton::OnClick, &TListek::Button2Click));
    layout.Controls.push_back(component(&TListek::PrintDialog1, "PrintDialog1"));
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
// shows them; they come back whatever happens.
void TListek::Button1Click(TObject *) {
    Button1->SetVisible(false);
    Button2->SetVisible(false);
    try {
        if (PrintDialog1->Execute())
            Listek->Print();
    } catch (...) {
        Button1->SetVisible(true);
        Button2->SetVisible(true);
        throw;
    }
    Button1->SetVisible(true);
    Button2->SetVisible(true);
}
