// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dish list editor: one tab per kind of dish, each with an entry, the sorted list and
// its buttons; saving writes all three lists to their files.

#include "dishes/category.h"
#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/listbox.h"
#include "forms/pagecontrol.h"

// Every control of the tabs: its tab, its role and the number in its object name, which
// also names its handler: (Maso, Entry, 1) is Edit1 with Edit1Change, (Maso, SaveAndClose,
// 13) is Button13 with Button13Click.
#define JIDLA_CONTROLS(X)                                                                          \
    X(Maso, Entry, 1)                                                                              \
    X(Maso, List, 1)                                                                               \
    X(Maso, Insert, 1)                                                                             \
    X(Maso, Delete, 2)                                                                             \
    X(Maso, Save, 7)                                                                               \
    X(Maso, ClearAll, 10)                                                                          \
    X(Maso, SaveAndClose, 13)                                                                      \
    X(Maso, Close, 14)                                                                             \
    X(Bezmasa, Entry, 2)                                                                           \
    X(Bezmasa, List, 2)                                                                            \
    X(Bezmasa, Insert, 3)                                                                          \
    X(Bezmasa, Delete, 4)                                                                          \
    X(Bezmasa, Save, 8)                                                                            \
    X(Bezmasa, ClearAll, 11)                                                                       \
    X(Bezmasa, SaveAndClose, 15)                                                                   \
    X(Bezmasa, Close, 16)                                                                          \
    X(Sladka, Entry, 3)                                                                            \
    X(Sladka, List, 3)                                                                             \
    X(Sladka, Insert, 5)                                                                           \
    X(Sladka, Delete, 6)                                                                           \
    X(Sladka, Save, 9)                                                                             \
    X(Sladka, ClearAll, 12)                                                                        \
    X(Sladka, SaveAndClose, 17)                                                                    \
    X(Sladka, Close, 18)

// A role's handler name for a number.
#define JIDLA_HANDLER_Entry(n) Edit##n##Change
#define JIDLA_HANDLER_List(n) ListBox##n##Click
#define JIDLA_HANDLER_Insert(n) Button##n##Click
#define JIDLA_HANDLER_Delete(n) Button##n##Click
#define JIDLA_HANDLER_Save(n) Button##n##Click
#define JIDLA_HANDLER_ClearAll(n) Button##n##Click
#define JIDLA_HANDLER_SaveAndClose(n) Button##n##Click
#define JIDLA_HANDLER_Close(n) Button##n##Click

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
    TListBox *List(DishCategory category) { return Tabs[Index(category)].List; }

    void FormCreate(TObject *Sender);

    // Edit1Change .. Button18Click: each runs its role on its own tab.
#define JIDLA_DECLARE(category, role, n)                                                           \
    void JIDLA_HANDLER_##role(n)(TObject *) {                                                      \
        Run(DishCategory::category, Role::role);                                                   \
    }
    JIDLA_CONTROLS(JIDLA_DECLARE)
#undef JIDLA_DECLARE

    static const FormLayout<TJidla> Layout;

  private:
    void Run(DishCategory category, Role role);
    void EntryChanged(DishCategory category);
    void ListClicked(DishCategory category);
    void InsertClicked(DishCategory category);
    void DeleteClicked(DishCategory category);
    void SaveClicked(DishCategory category);
    void SaveAll(const std::array<DishCategory, 3> &order);
    void SaveAndCloseClicked();
    Tab &TabOf(DishCategory category) {
        return Tabs[Index(category)];
    }
};

extern TJidla *Jidla;
