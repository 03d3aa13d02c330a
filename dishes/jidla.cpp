// SPDX-License-Identifier: GPL-3.0-or-later
#include "jidla.h"

#include "dishes/confirmation.h"

#include <string>

TJidla *Jidla = nullptr;

namespace {
using Role = TJidla::Role;
using Tab = TJidla::Tab;

// Each control's number and handler, from the one table of the header.
struct Binding {
    DishCategory Category;
    Role Does;
    int Number;
    Handler<TJidla> Runs;
};
#define JIDLA_BINDING(category, role, n)                                                           \
    {DishCategory::category, Role::role, n, &TJidla::JIDLA_HANDLER_##role(n)},
constexpr Binding Bindings[] = {JIDLA_CONTROLS(JIDLA_BINDING)};
#undef JIDLA_BINDING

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
        [t = Index(category), member](TJidla &f) -> C *& { return f.Tabs[t].*member; },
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
    const char *kind = role == Role::Entry ? "Edit" : role == Role::List ? "ListBox" : "Button";
    return kind + std::to_string(BindingOf(category, role).Number);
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
                         return control(onTab(c, &Tab::Sheet, Info(c).Sheet), {}, Info(c).Caption)
                             .children({
                                 control(onTab(c, &Tab::Edit, Name(c, Role::Entry)),
                                         {16, 16, 345, 21})
                                     .tab(0)
                                     .enabled(true)
                                     .on(&TEdit::OnChange, handler(c, Role::Entry))
                                     .set(&TEdit::SetMaxLength, 60)
                                     .set(&TEdit::SetAccessibleName, Info(c).Caption),
                                 control(onTab(c, &Tab::List, Name(c, Role::List)),
                                         {16, 56, 345, 257})
                                     .tab(1)
                                     .enabled(true)
                                     .on(&TListBox::OnClick, handler(c, Role::List))
                                     .set(&TListBox::SetItemHeight, 13)
                                     .set(&TListBox::SetAccessibleName, Info(c).Caption),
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
    for (DishCategory c : DishCategories) {
        // Each file on its own: whatever goes wrong with one, the others still load.
        bool failed = false;
        try {
            TabOf(c).List->Items()->LoadFromFile(Info(c).FileName);
        } catch (...) {
            failed = true;
        }
        if (failed)
            WarningBox(LoadFailureText(c));
    }
}

void TJidla::Run(DishCategory c, Role role) {
    switch (role) {
    case Role::Entry:
        return EntryChanged(c);
    case Role::List:
        return ListClicked(c);
    case Role::Insert:
        return InsertClicked(c);
    case Role::Delete:
        return DeleteClicked(c);
    case Role::Save:
        return SaveClicked(c);
    case Role::ClearAll:
        return AskBeforeClearing(c);
    case Role::SaveAndClose:
        return SaveAndCloseClicked();
    case Role::Close:
        return Close();
    }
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

void TJidla::InsertClicked(DishCategory c) {
    Tab &t = TabOf(c);
    t.List->Items()->Add(t.Edit->Text());
    t.Edit->SetText({});
    // Last, so that emptying the entry cannot leave it enabled.
    t.Insert->SetEnabled(false);
}

void TJidla::DeleteClicked(DishCategory c) {
    Tab &t = TabOf(c);
    t.List->Items()->Delete(t.List->ItemIndex());
    t.Delete->SetEnabled(false);
}

void TJidla::SaveAll(const std::array<DishCategory, 3> &order) {
    // A failure stops the save at that file; it goes to the failure box.
    for (DishCategory c : order)
        TabOf(c).List->Items()->SaveToFile(Info(c).FileName);
}

void TJidla::SaveClicked(DishCategory c) {
    SaveAll(Info(c).SaveOrder);
}

void TJidla::SaveAndCloseClicked() {
    SaveAll(DishCategories);
    Close();
}
