#include "jidla.h"

#include "dishes/confirmation.h"

#include <string>

TJidla *Jidla = nullptr;

namespace {

// The control numbers and handlers of one tab, in the order of the roles below.
struct TabBinding {
    int Numbers[8];
    Handler<TJidla> Handlers[8];
};

#define JIDLA_BINDING(cat, e, l, ins, del, sav, clr, sac, cls)                                     \
    {{e, l, ins, del, sav, clr, sac, cls},                                                         \
     {&TJidla::Edit##e##Change, &TJidla::ListBox##l##Click, &TJidla::Button##ins##Click,           \
      &TJidla::Button##del##Click, &TJidla::Button##sav##Click, &TJidla::Button##clr##Click,       \
      &TJidla::Button##sac##Click, &TJidla::Button##cls##Click}},
const TabBinding Bindings[3] = {JIDLA_TABS(JIDLA_BINDING)};
#undef JIDLA_BINDING

// The eight controls every tab holds, at the same places on each.
struct Role {
    TRect Bounds;
    const char *Caption; // UTF-8
    bool Enabled;
    int TabOrder;
};
enum { Entry, List, Insert, Delete, Save, ClearAll, SaveAndClose, CloseEditor };
const Role Roles[8] = {
    {{16, 16, 345, 21}, "", true, 0},
    {{16, 56, 345, 257}, "", true, 1},
    {{376, 16, 89, 33}, "Vložit", false, 2},
    {{376, 56, 89, 33}, "Vymazat", false, 3},
    {{376, 200, 89, 33}, "Uložit  ", true, 4},
    {{376, 96, 89, 33}, "Vymazat vše", true, 5},
    {{376, 240, 89, 33}, "Uložit a zavřít", true, 6},
    {{376, 280, 89, 33}, "Zavřít", true, 7},
};

template <class C> std::function<C *&(TJidla &)> field(int tab, C *TJidla::Tab::*member) {
    return [tab, member](TJidla &f) -> C *& { return f.Tabs[tab].*member; };
}

template <class C>
ControlBuilder<TJidla, C> roleControl(int tab, int role, const char *kind, C *TJidla::Tab::*member,
                                      TNotifyEvent C::*event) {
    const Role &r = Roles[role];
    const TabBinding &b = Bindings[tab];
    return control<C>(field(tab, member), kind + std::to_string(b.Numbers[role]), r.Bounds,
                      Utf8ToAnsi(r.Caption))
        .tab(r.TabOrder)
        .enabled(r.Enabled)
        .on(event, b.Handlers[role]);
}

// The three tabs, in category order, from one table.
std::vector<ControlEntry<TJidla>> tabSheets() {
    using T = TJidla::Tab;
    std::vector<ControlEntry<TJidla>> sheets;
    for (DishCategory c : DishCategories) {
        const int t = Index(c);
        sheets.push_back(
            control<TTabSheet>(field(t, &T::Sheet), Info(c).Sheet, {}, Info(c).Caption)
                .children({
                    roleControl(t, Entry, "Edit", &T::Edit, &TEdit::OnChange)
                        .set(&TEdit::SetMaxLength, 60)
                        .set(&TEdit::SetAccessibleName, Info(c).Caption),
                    roleControl(t, List, "ListBox", &T::List, &TListBox::OnClick)
                        .set(&TListBox::SetItemHeight, 13)
                        .set(&TListBox::SetAccessibleName, Info(c).Caption),
                    roleControl(t, Insert, "Button", &T::Insert, &TButton::OnClick),
                    roleControl(t, Delete, "Button", &T::Delete, &TButton::OnClick),
                    roleControl(t, Save, "Button", &T::Save, &TButton::OnClick),
                    roleControl(t, ClearAll, "Button", &T::ClearAll, &TButton::OnClick),
                    roleControl(t, SaveAndClose, "Button", &T::SaveAndClose, &TButton::OnClick),
                    roleControl(t, CloseEditor, "Button", &T::Close, &TButton::OnClick),
                }));
    }
    return sheets;
}

} // namespace

const FormLayout<TJidla> TJidla::Layout = {
    .Name = "Jidla",
    .Caption = "Seznam jídel "_cp,
    .ClientWidth = 495,
    .ClientHeight = 366,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Single,
    .OnCreate = &TJidla::FormCreate,
    .Controls = {
        control(&TJidla::PageControl1, "PageControl1", {8, 8, 481, 353})
            .tab(0)
            .children(tabSheets()),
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

void TJidla::ClearAllClicked(DishCategory c) {
    AskBeforeClearing(c);
}
