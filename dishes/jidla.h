#pragma once
// The dish list editor: one tab per kind of dish, each with an entry, the sorted list and
// its buttons; saving writes all three lists to their files.

#include "dishes/category.h"
#include "forms/edit.h"
#include "forms/forms.h"
#include "forms/listbox.h"
#include "forms/pagecontrol.h"

// Each tab's controls by number, in category order: entry, list, "Vložit", "Vymazat",
// "Uložit  ", "Vymazat vše", "Uložit a zavřít", "Zavřít".
#define JIDLA_TABS(X)                                                                              \
    X(Maso, 1, 1, 1, 2, 7, 10, 13, 14)                                                             \
    X(Bezmasa, 2, 2, 3, 4, 8, 11, 15, 16)                                                          \
    X(Sladka, 3, 3, 5, 6, 9, 12, 17, 18)

class TJidla : public TForm {
  public:
    // The controls of one tab.
    struct Tab {
        TTabSheet *Sheet = nullptr;
        TEdit *Edit = nullptr;
        TListBox *List = nullptr;
        TButton *Insert = nullptr, *Delete = nullptr, *Save = nullptr, *ClearAll = nullptr,
                *SaveAndClose = nullptr, *Close = nullptr;
    };

    TPageControl *PageControl1 = nullptr;
    Tab Tabs[3];

    // The controls under their own names.
    TTabSheet *&Maso = Tabs[0].Sheet, *&Bezmasa = Tabs[1].Sheet, *&Sladka = Tabs[2].Sheet;
#define JIDLA_NAMES(cat, e, l, ins, del, sav, clr, sac, cls)                                       \
    TEdit *&Edit##e = Tabs[Index(DishCategory::cat)].Edit;                                         \
    TListBox *&ListBox##l = Tabs[Index(DishCategory::cat)].List;                                   \
    TButton *&Button##ins = Tabs[Index(DishCategory::cat)].Insert;                                 \
    TButton *&Button##del = Tabs[Index(DishCategory::cat)].Delete;                                 \
    TButton *&Button##sav = Tabs[Index(DishCategory::cat)].Save;                                   \
    TButton *&Button##clr = Tabs[Index(DishCategory::cat)].ClearAll;                               \
    TButton *&Button##sac = Tabs[Index(DishCategory::cat)].SaveAndClose;                           \
    TButton *&Button##cls = Tabs[Index(DishCategory::cat)].Close;
    JIDLA_TABS(JIDLA_NAMES)
#undef JIDLA_NAMES

    void FormCreate(TObject *Sender);

    // The handlers of every tab do the same with their own tab's controls.
#define JIDLA_HANDLERS(cat, e, l, ins, del, sav, clr, sac, cls)                                    \
    void Edit##e##Change(TObject *) {                                                              \
        EntryChanged(DishCategory::cat);                                                           \
    }                                                                                              \
    void ListBox##l##Click(TObject *) {                                                            \
        ListClicked(DishCategory::cat);                                                            \
    }                                                                                              \
    void Button##ins##Click(TObject *) {                                                           \
        InsertClicked(DishCategory::cat);                                                          \
    }                                                                                              \
    void Button##del##Click(TObject *) {                                                           \
        DeleteClicked(DishCategory::cat);                                                          \
    }                                                                                              \
    void Button##sav##Click(TObject *) {                                                           \
        SaveClicked(DishCategory::cat);                                                            \
    }                                                                                              \
    void Button##clr##Click(TObject *) {                                                           \
        ClearAllClicked(DishCategory::cat);                                                        \
    }                                                                                              \
    void Button##sac##Click(TObject *) {                                                           \
        SaveAndCloseClicked();                                                                     \
    }                                                                                              \
    void Button##cls##Click(TObject *) {                                                           \
        Close();                                                                                   \
    }
    JIDLA_TABS(JIDLA_HANDLERS)
#undef JIDLA_HANDLERS

    static const FormLayout<TJidla> Layout;

    // The category's list, on its tab.
    TListBox *List(DishCategory category) {
        return TabOf(category).List;
    }

  private:
    void EntryChanged(DishCategory category);
    void ListClicked(DishCategory category);
    void InsertClicked(DishCategory category);
    void DeleteClicked(DishCategory category);
    void SaveClicked(DishCategory category);
    void ClearAllClicked(DishCategory category);
    void SaveAndCloseClicked();
    void SaveAll(const std::array<DishCategory, 3> &order);
    Tab &TabOf(DishCategory category) {
        return Tabs[Index(category)];
    }
};

extern TJidla *Jidla;
