// SPDX-License-Identifier: GPL-3.0-or-later
#include "jidla.h"

#include "core/sortedstrings.h"
#include "dishes/confirmation.h"

#include <utility>
#include <vector>

TJidla *Jidla = nullptr;

namespace {
using Role = TJidla::Role;
using Tab = TJidla::Tab;

// Every control of the tabs: its tab, its role, its object name and its handler. The one
// place the numbers are written.
struct Binding {
    DishCategory Category;
    Role Does;
    const char *Name;
    Handler<TJidla> Runs;
};
constexpr Binding Bindings[] = {
    {DishCategory::Maso, Role::Entry, "Edit1", &TJidla::Edit1Change},
    {DishCategory::Maso, Role::List, "ListBox1", &TJidla::ListBox1Click},
    {DishCategory::Maso, Role::Insert, "Button1", &TJidla::Button1Click},
    {DishCategory::Maso, Role::Delete, "Button2", &TJidla::Button2Click},
    {DishCategory::Maso, Role::Save, "Button7", &TJidla::Button7Click},
    {DishCategory::Maso, Role::ClearAll, "Button10", &TJidla::Button10Click},
    {DishCategory::Maso, Role::SaveAndClose, "Button13", &TJidla::Button13Click},
    {DishCategory::Maso, Role::Close, "Button14", &TJidla::Button14Click},
    {DishCategory::Bezmasa, Role::Entry, "Edit2", &TJidla::Edit2Change},
    {DishCategory::Bezmasa, Role::List, "ListBox2", &TJidla::ListBox2Click},
    {DishCategory::Bezmasa, Role::Insert, "Button3", &TJidla::Button3Click},
    {DishCategory::Bezmasa, Role::Delete, "Button4", &TJidla::Button4Click},
    {DishCategory::Bezmasa, Role::Save, "Button8", &TJidla::Button8Click},
    {DishCategory::Bezmasa, Role::ClearAll, "Button11", &TJidla::Button11Click},
    {DishCategory::Bezmasa, Role::SaveAndClose, "Button15", &TJidla::Button15Click},
    {DishCategory::Bezmasa, Role::Close, "Button16", &TJidla::Button16Click},
    {DishCategory::Sladka, Role::Entry, "Edit3", &TJidla::Edit3Change},
    {DishCategory::Sladka, Role::List, "ListBox3", &TJidla::ListBox3Click},
    {DishCategory::Sladka, Role::Insert, "Button5", &TJidla::Button5Click},
    {DishCategory::Sladka, Role::Delete, "Button6", &TJidla::Button6Click},
    {DishCategory::Sladka, Role::Save, "Button9", &TJidla::Button9Click},
    {DishCategory::Sladka, Role::ClearAll, "Button12", &TJidla::Button12Click},
    {DishCategory::Sladka, Role::SaveAndClose, "Button17", &TJidla::Button17Click},
    {DishCategory::Sladka, Role::Close, "Button18", &TJidla::Button18Click},
};

const Binding &BindingOf(DishCategory category, Role role) {
    for (const Binding &b : Bindings)
        if (b.Category == category && b.Does == role)
            return b;
    throw EInvalidOperation("No control for this role"_cp);
}

Handler<TJidla> handler(DishCategory category, Role role) {
    return BindingOf(category, role).Runs;
}

// Where the layout keeps a control of a tab, under its object name.
template <class C> Named<TJidla, C> onTab(DishCategory category, C *Tab::*member, AnsiString name) {
    return named<C, TJidla>(
        [t = CategoryIndex(category), member](TJidla &f) -> C *& { return f.Tabs[t].*member; },
        std::move(name));
}

// The six buttons every tab holds, at the same places on each, top to bottom in the order
// they are made.
struct TabButton {
    Role Does;
    TButton *Tab::*Member;
    TRect Place;
    AnsiString Caption;
    bool Enabled;
    int TabOrder;
};
const TabButton TabButtons[] = {
    {Role::Insert, &Tab::Insert, {376, 16, 89, 33}, "Vložit"_cp, false, 2},
    {Role::Delete, &Tab::Delete, {376, 56, 89, 33}, "Vymazat"_cp, false, 3},
    {Role::Save, &Tab::Save, {376, 200, 89, 33}, "Uložit  "_cp, true, 4},
    {Role::ClearAll, &Tab::ClearAll, {376, 96, 89, 33}, "Vymazat vše"_cp, true, 5},
    {Role::SaveAndClose, &Tab::SaveAndClose, {376, 240, 89, 33}, "Uložit a zavřít"_cp, true, 6},
    {Role::Close, &Tab::Close, {376, 280, 89, 33}, "Zavřít"_cp, true, 7},
};
} // namespace

AnsiString TJidla::Name(DishCategory category, Role role) {
    return BindingOf(category, role).Name;
}

const FormLayout<TJidla> TJidla::Layout = {
    .Name = "Jidla",
    .Caption = "Seznam jídel "_cp,
    .ClientWidth = 495,
    .ClientHeight = 366,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Single,
    .OnCreate = &TJidla::FormCreate,
    .Controls = {
        control(FIELD(PageControl1), {8, 8, 481, 353})
            .tab(0)
            .children({
                each(DishCategories,
                     [](DishCategory c) {
                         return control(onTab(c, &Tab::Sheet, CategoryInfo(c).Sheet), {},
                                        CategoryInfo(c).Caption)
                             .children({
                                 control(onTab(c, &Tab::Edit, Name(c, Role::Entry)),
                                         {16, 16, 345, 21})
                                     .tab(0)
                                     .enabled(true)
                                     .on(&TEdit::OnChange, handler(c, Role::Entry))
                                     .set(&TEdit::SetMaxLength, 60)
                                     .set(&TEdit::SetAccessibleName, CategoryInfo(c).Caption),
                                 control(onTab(c, &Tab::List, Name(c, Role::List)),
                                         {16, 56, 345, 257})
                                     .tab(1)
                                     .enabled(true)
                                     .on(&TListBox::OnClick, handler(c, Role::List))
                                     .set(&TListBox::SetItemHeight, 13)
                                     .set(&TListBox::SetAccessibleName, CategoryInfo(c).Caption),
                                 each(TabButtons,
                                      [c](const TabButton &b) {
                                          return control(onTab(c, b.Member, Name(c, b.Does)),
                                                         b.Place, b.Caption)
                                              .tab(b.TabOrder)
                                              .enabled(b.Enabled)
                                              .on(&TButton::OnClick, handler(c, b.Does));
                                      }),
                             });
                     }),
            }),
    }};

void TJidla::FormCreate(TObject *) {
    // Keys go to the shown tab's entry: when the editor opens and when the user changes
    // tab, so that names can be typed at once.
    auto focusEntry = [this](TObject *) {
        TabOf(DishCategory(PageControl1->ActivePageIndex())).Edit->SetFocus();
    };
    OnShow = focusEntry;
    PageControl1->OnChange = focusEntry;
    for (DishCategory c : DishCategories) {
        // Each file on its own: whatever goes wrong with one, the others still load.
        bool failed = false;
        try {
            TabOf(c).List->Items()->LoadFromFile(CategoryInfo(c).FileName);
        } catch (...) {
            failed = true;
        }
        if (failed)
            WarningBox(LoadFailureText(c));
        else if (TabOf(c).List->Items()->RolledBackAtLoad())
            MessageBox(TMessageKind::Information, RolledBackText(c));
    }
}

void TJidla::Edit1Change(TObject *) {
    EntryChanged(DishCategory::Maso);
}

void TJidla::ListBox1Click(TObject *) {
    ListClicked(DishCategory::Maso);
}

void TJidla::Button1Click(TObject *) {
    InsertClicked(DishCategory::Maso);
}

void TJidla::Button2Click(TObject *) {
    DeleteClicked(DishCategory::Maso);
}

void TJidla::Button7Click(TObject *) {
    SaveClicked(DishCategory::Maso);
}

void TJidla::Button10Click(TObject *) {
    ClearAllClicked(DishCategory::Maso);
}

void TJidla::Button13Click(TObject *) {
    SaveAndCloseClicked();
}

void TJidla::Button14Click(TObject *) {
    Close();
}

void TJidla::Edit2Change(TObject *) {
    EntryChanged(DishCategory::Bezmasa);
}

void TJidla::ListBox2Click(TObject *) {
    ListClicked(DishCategory::Bezmasa);
}

void TJidla::Button3Click(TObject *) {
    InsertClicked(DishCategory::Bezmasa);
}

void TJidla::Button4Click(TObject *) {
    DeleteClicked(DishCategory::Bezmasa);
}

void TJidla::Button8Click(TObject *) {
    SaveClicked(DishCategory::Bezmasa);
}

void TJidla::Button11Click(TObject *) {
    ClearAllClicked(DishCategory::Bezmasa);
}

void TJidla::Button15Click(TObject *) {
    SaveAndCloseClicked();
}

void TJidla::Button16Click(TObject *) {
    Close();
}

void TJidla::Edit3Change(TObject *) {
    EntryChanged(DishCategory::Sladka);
}

void TJidla::ListBox3Click(TObject *) {
    ListClicked(DishCategory::Sladka);
}

void TJidla::Button5Click(TObject *) {
    InsertClicked(DishCategory::Sladka);
}

void TJidla::Button6Click(TObject *) {
    DeleteClicked(DishCategory::Sladka);
}

void TJidla::Button9Click(TObject *) {
    SaveClicked(DishCategory::Sladka);
}

void TJidla::Button12Click(TObject *) {
    ClearAllClicked(DishCategory::Sladka);
}

void TJidla::Button17Click(TObject *) {
    SaveAndCloseClicked();
}

void TJidla::Button18Click(TObject *) {
    Close();
}

void TJidla::EntryChanged(DishCategory c) {
    Tab &t = TabOf(c);
    if (t.Edit->CanFocus())
        t.Insert->SetEnabled(true);
}

void TJidla::ListClicked(DishCategory c) {
    Tab &t = TabOf(c);
    if (t.List->CanFocus())
        t.Delete->SetEnabled(true);
}

namespace {
// How many names the list holds, as a screen reader says it after a change.
AnsiString CountSaid(const TStrings &list) {
    return "Počet jídel: "_cp + std::to_string(list.Count()) + ".";
}

// What a screen reader says after a name went in or out: the name and how many the
// list now holds. A name of no letters is said as such, not as silence.
AnsiString ListChange(const AnsiString &done, const AnsiString &name, const TStrings &list) {
    return done + ": " + (name.empty() ? "prázdný název"_cp : name) + ". " + CountSaid(list);
}
} // namespace

void TJidla::InsertClicked(DishCategory c) {
    Tab &t = TabOf(c);
    const AnsiString name = t.Edit->Text();
    t.List->Items()->Add(name);
    t.Edit->SetText({});
    // Back to the entry for the next name, before the disabled button would hand the
    // focus on to "Uložit", where the next Return would save all three lists.
    t.Edit->SetFocus();
    // Last, so that emptying the entry cannot leave it enabled.
    t.Insert->SetEnabled(false);
    // The focus stays in the entry, which says nothing of the list.
    Announce(ListChange("Vloženo"_cp, name, *t.List->Items()));
}

void TJidla::DeleteClicked(DishCategory c) {
    Tab &t = TabOf(c);
    const int index = t.List->ItemIndex();
    const bool removes = index >= 0 && index < t.List->Items()->Count();
    const AnsiString name = removes ? t.List->Items()->Strings(index) : AnsiString();
    t.List->Items()->Delete(index);
    t.Delete->SetEnabled(false);
    // Said after the focus has left the disabled button, which is all the focus tells.
    if (removes)
        Announce(ListChange("Vymazáno"_cp, name, *t.List->Items()));
}

void TJidla::ClearAllClicked(DishCategory c) {
    const TStrings &list = *TabOf(c).List->Items();
    const bool hadNames = list.Count() > 0;
    AskBeforeClearing(c);
    // The focus comes back to "Vymazat vše", which says nothing of the list.
    if (hadNames && list.Count() == 0)
        Announce("Vymazáno vše. "_cp + CountSaid(list));
}

void TJidla::SaveAll(const std::array<DishCategory, 3> &order) {
    // A failure stops the save at that file; it goes to the failure box. The three files
    // are written and synced at once, and take their names in this order.
    std::vector<std::pair<const TSortedStrings *, AnsiString>> lists;
    for (DishCategory c : order)
        lists.emplace_back(TabOf(c).List->Items(), CategoryInfo(c).FileName);
    TSortedStrings::SaveToFiles(lists);
}

void TJidla::SaveClicked(DishCategory c) {
    SaveAll(CategoryInfo(c).SaveOrder);
}

void TJidla::SaveAndCloseClicked() {
    SaveAll(DishCategories);
    Close();
}
