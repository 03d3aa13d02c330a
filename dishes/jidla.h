// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dish list editor: one tab per kind of dish, each with an entry, the sorted list and
// its buttons; saving writes all three lists to their files.

#include "dishes/category.h"
#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/listbox.h"
#include "forms/pagecontrol.h"

class TJidla : public TForm {
  public:
    // What a control does on its tab.
    enum class Role { Entry, List, Insert, Delete, Save, ClearAll, SaveAndClose, Close };

    // The controls of one tab.
    struct Tab {
        TTabSheet *Sheet = nullptr;
        TEdit *Edit = nullptr;
        TListBox *List = nullptr;
        TButton *Insert = nullptr, *Delete = nullptr, *Save = nullptr, *ClearAll = nullptr,
                *SaveAndClose = nullptr, *Close = nullptr;
    };

    TPageControl *PageControl1 = nullptr;
    Tab Tabs[3]; // in category order

    // The object name of a control: "Edit1", "ListBox2", "Button13".
    static AnsiString Name(DishCategory category, Role role);

    // The category's list, on its tab.
    TListBox *List(DishCategory category) { return Tabs[CategoryIndex(category)].List; }

    void FormCreate(TObject *Sender);

    // The tabs' handlers, each bound to its control by its row of the table in jidla.cpp;
    // each says in its one line what it does on which tab.
    void Edit1Change(TObject *Sender);
    void ListBox1Click(TObject *Sender);
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);
    void Button7Click(TObject *Sender);
    void Button10Click(TObject *Sender);
    void Button13Click(TObject *Sender);
    void Button14Click(TObject *Sender);
    void Edit2Change(TObject *Sender);
    void ListBox2Click(TObject *Sender);
    void Button3Click(TObject *Sender);
    void Button4Click(TObject *Sender);
    void Button8Click(TObject *Sender);
    void Button11Click(TObject *Sender);
    void Button15Click(TObject *Sender);
    void Button16Click(TObject *Sender);
    void Edit3Change(TObject *Sender);
    void ListBox3Click(TObject *Sender);
    void Button5Click(TObject *Sender);
    void Button6Click(TObject *Sender);
    void Button9Click(TObject *Sender);
    void Button12Click(TObject *Sender);
    void Button17Click(TObject *Sender);
    void Button18Click(TObject *Sender);

    static const FormLayout<TJidla> Layout;

  private:
    void EntryChanged(DishCategory category);
    void ListClicked(DishCategory category);
    void InsertClicked(DishCategory category);
    void DeleteClicked(DishCategory category);
    void ClearAllClicked(DishCategory category);
    void SaveClicked(DishCategory category);
    void SaveAll(const std::array<DishCategory, 3> &order);
    void SaveAndCloseClicked();
    Tab &TabOf(DishCategory category) { return Tabs[CategoryIndex(category)]; }
};

extern TJidla *Jidla;
