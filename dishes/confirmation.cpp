// SPDX-License-Identifier: GPL-3.0-or-later
#include "confirmation.h"

#include "dishes/jidla.h"

TpotM *potM = nullptr;
TpotB *potB = nullptr;
TpotS *potS = nullptr;

namespace {
// What differs between the three windows, in category order.
struct Geometry {
    const char *Name;
    int ClientWidth, ClientHeight, AnoLeft, NeLeft;
};
constexpr Geometry Geometries[3] = {
    {"potM", 242, 70, 48, 144},
    {"potB", 291, 70, 64, 176},
    {"potS", 282, 69, 64, 176},
};

// A category's window: what its reference holds, and asking through it.
struct Window {
    TForm *(*Current)();
    void (*Ask)();
};
template <class T, T *&Reference> constexpr Window window() {
    return {[]() -> TForm * { return Reference; },
            [] {
                Application->CreateForm(Reference);
                Reference->ShowModal();
            }};
}
constexpr Window Windows[3] = {window<TpotM, potM>(), window<TpotB, potB>(), window<TpotS, potS>()};
} // namespace

template <DishCategory C>
const FormLayout<TConfirmation<C>> TConfirmation<C>::Layout = {
    .Name = Geometries[CategoryIndex(C)].Name,
    .Caption = "Potvrzení"_cp,
    .ClientWidth = Geometries[CategoryIndex(C)].ClientWidth,
    .ClientHeight = Geometries[CategoryIndex(C)].ClientHeight,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Dialog,
    .Controls = {
        control(FIELD(Label1), {8, 8}, CategoryInfo(C).Question),
        control(FIELD(Button1), {Geometries[CategoryIndex(C)].AnoLeft, 32, 49, 25}, "Ano"_cp)
            .tab(0)
            .on(&TButton::OnClick, &TConfirmation::Button1Click),
        control(FIELD(Button2), {Geometries[CategoryIndex(C)].NeLeft, 32, 49, 25}, "Ne"_cp)
            .tab(1)
            .on(&TButton::OnClick, &TConfirmation::Button2Click),
    }};

void TConfirmationForm::Button1Click(TObject *) {
    Jidla->List(category_)->Items()->Clear();
    Close();
}

void TConfirmationForm::Button2Click(TObject *) {
    Close();
}

template class TConfirmation<DishCategory::Maso>;
template class TConfirmation<DishCategory::Bezmasa>;
template class TConfirmation<DishCategory::Sladka>;

TForm *Confirmation(DishCategory category) {
    return Windows[CategoryIndex(category)].Current();
}

void AskBeforeClearing(DishCategory category) {
    Windows[CategoryIndex(category)].Ask();
}
