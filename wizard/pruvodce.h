// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The plan wizard: four steps (greeting, day count, a kind of dish per day, the validity
// period), then the sheet. It writes straight into the run's sheet and draws from the
// run's editor, both reached through their references.

#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/groupbox.h"
#include "forms/pagecontrol.h"
#include "forms/radiobutton.h"

// The kind buttons by number: day d and kind c is RadioButton(3 + 3d + c).
#define PRUVODCE_KIND_BUTTONS(X)                                                                   \
    X(3)                                                                                           \
    X(4)                                                                                           \
    X(5)                                                                                           \
    X(6) X(7) X(8) X(9) X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19) X(20) X(21)    \
        X(22) X(23)

class TPruvodce : public TForm {
  public:
    TPageControl *PageControl1 = nullptr;
    TTabSheet *Krok_0 = nullptr, *Krok_1 = nullptr, *Krok_2 = nullptr, *Krok_3 = nullptr;
    // Krok_0: the greeting.
    TLabel *text = nullptr, *Label1 = nullptr, *Label2 = nullptr;
    // Krok_1: five or seven days.
    TLabel *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    TRadioButton *RadioButton1 = nullptr, *RadioButton2 = nullptr;
    // Krok_2: a kind of dish per day; the day boxes hold the kind buttons
    // RadioButton3 .. RadioButton23, kept here by day and kind.
    TLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
           *Label11 = nullptr;
    TGroupBox *Po = nullptr, *Ut = nullptr, *St = nullptr, *Ct = nullptr, *Pa = nullptr,
              *So = nullptr, *Ne = nullptr;
    TRadioButton *KindButtons[7][3] = {};
    // Krok_3: the validity period.
    TLabel *Label12 = nullptr, *Label13 = nullptr, *Label14 = nullptr, *Label15 = nullptr;
    TEdit *Edit1 = nullptr, *Edit2 = nullptr;
    // Next and Back.
    TButton *Button1 = nullptr, *Button2 = nullptr;

    void FormCreate(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void RadioButton1Click(TObject *Sender);
    void RadioButton2Click(TObject *Sender);
    void Edit1Change(TObject *Sender);
    void Edit2Change(TObject *Sender);
#define PRUVODCE_KIND_HANDLER(n) void RadioButton##n##Click(TObject *Sender);
    PRUVODCE_KIND_BUTTONS(PRUVODCE_KIND_HANDLER)
#undef PRUVODCE_KIND_HANDLER

    static const FormLayout<TPruvodce> Layout;

  private:
    // Page Krok_2's families: a box per day, and in each a button per kind of dish, whose
    // row a label names.
    struct DayBox {
        Named<TPruvodce, TGroupBox> Box;
        AnsiString Caption;
    };
    struct KindRow {
        Named<TPruvodce, TLabel> Label;
        AnsiString Caption;
        int Top; // of its buttons in their boxes
    };
    static const DayBox Days[7];
    static const KindRow Kinds[3];
};

extern TPruvodce *Pruvodce;
