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

template <class T> void ask(T *&reference) {
    Application->CreateForm(reference);
    reference->ShowModal();
}
} // namespace

template <DishCategory C>
const FormLayout<TConfirmation<C>> TConfirmation<C>::Layout = {
    .Name = Geometries[Index(C)].Name,
    .Caption = "Potvrzení"_cp,
    .ClientWidth = Geometries[Index(C)].ClientWidth,
    .ClientHeight = Geometries[Index(C)].ClientHeight,
    .Color = clBtnFace,
    .BorderStyle = TBorderStyle::Dialog,
    .Controls = {
        control(FIELD(Label1), {8, 8}, Info(C).Question),
        control(FIELD(Button1), {Geometries[Index(C)].AnoLeft, 32, 49, 25}, "Ano"_cp)
            .tab(0)
            .on(&TButton::OnClick, &TConfirmation::Button1Click),
        control(FIELD(Button2), {Geometries[Index(C)].NeLeft, 32, 49, 25}, "Ne"_cp)
            .tab(1)
            .on(&TButton::OnClick, &TConfirmation::Button2Click),
    }};

template <DishCategory C> void TConfirmation<C>::Button1Click(TObject *) {
    Jidla->List(C)->Items()->Clear();
    Close();
}

template <DishCategory C> void TConfirmation<C>::Button2Click(TObject *) {
    Close();
}

template class TConfirmation<DishCategory::Maso>;
template class TConfirmation<DishCategory::Bezmasa>;
template class TConfirmation<DishCategory::Sladka>;

void AskBeforeClearing(DishCategory category) {
    switch (category) {
    case DishCategory::Maso:
        return ask(potM);
    case DishCategory::Bezmasa:
        return ask(potB);
    case DishCategory::Sladka:
        return ask(potS);
    }
}
