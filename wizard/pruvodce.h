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
    // The kind buttons' handlers, each bound to its button by its row of the table in
    // pruvodce.cpp: a click draws its kind of dish for its day.
    void RadioButton3Click(TObject *Sender);
    void RadioButton4Click(TObject *Sender);
    void RadioButton5Click(TObject *Sender);
    void RadioButton6Click(TObject *Sender);
    void RadioButton7Click(TObject *Sender);
    void RadioButton8Click(TObject *Sender);
    void RadioButton9Click(TObject *Sender);
    void RadioButton10Click(TObject *Sender);
    void RadioButton11Click(TObject *Sender);
    void RadioButton12Click(TObject *Sender);
    void RadioButton13Click(TObject *Sender);
    void RadioButton14Click(TObject *Sender);
    void RadioButton15Click(TObject *Sender);
    void RadioButton16Click(TObject *Sender);
    void RadioButton17Click(TObject *Sender);
    void RadioButton18Click(TObject *Sender);
    void RadioButton19Click(TObject *Sender);
    void RadioButton20Click(TObject *Sender);
    void RadioButton21Click(TObject *Sender);
    void RadioButton22Click(TObject *Sender);
    void RadioButton23Click(TObject *Sender);

    static const FormLayout<TPruvodce> Layout;

  private:
    // Page Krok_2's families: a box per day, and a label per kind of dish naming its row of
    // kind buttons.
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
    // A day's box with its kind buttons.
    static ControlEntry<TPruvodce> DayGroup(const DayBox &day, int d);
};

extern TPruvodce *Pruvodce;
