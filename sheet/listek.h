// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The meal plan sheet: the finished menu under its title, with the validity period and a
// row per day, printed as the window looks.

#include "forms/forms.h"
#include "forms/printing.h"

class TListek : public TForm {
  public:
    TLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr,
           *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr, *Label12 = nullptr,
           *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr, *Label16 = nullptr,
           *Label17 = nullptr, *Label18 = nullptr, *Label19 = nullptr;
    TButton *Button1 = nullptr;
    TButton *Button2 = nullptr;
    TPrintDialog *PrintDialog1 = nullptr;

    void Button2Click(TObject *Sender);
    void FormShow(TObject *Sender);
    void Button1Click(TObject *Sender);

    // What the other windows write: day 0 (Monday) .. 6 (Sunday).
    TLabel *DishField(int day);
    TLabel *DayCaption(int day);
    void SetDish(int day, const AnsiString &name);
    void SetValidFrom(const AnsiString &date);
    void SetValidTo(const AnsiString &date);
    // Five days hide Saturday's and Sunday's rows; what they hold stays.
    void ShowWeekend(bool shown);

    static const FormLayout<TListek> Layout;

  private:
    // A row of the menu: the day's caption and the field for its dish.
    struct DayRow {
        Named<TListek, TLabel> Caption, Dish;
        AnsiString Text;
    };
    static const DayRow Days[7];
};

extern TListek *Listek;
