#pragma once
// What the three confirmations before clearing a list share: one question, "Ano" and "Ne".

#include "dishes/category.h"
#include "forms/forms.h"

// The places that differ between the three windows.
struct ConfirmationGeometry {
    int ClientWidth, ClientHeight, AnoLeft, NeLeft;
};

// Empties the category's list of the editor that Jidla names.
void ClearEditorList(DishCategory category);

// The window T (with Label1, Button1 "Ano", Button2 "Ne" and their handlers) asking
// before the category's list is cleared.
template <class T>
FormLayout<T> ConfirmationLayout(const char *name, DishCategory category, ConfirmationGeometry g) {
    return {.Name = name,
            .Caption = "Potvrzení"_cp,
            .ClientWidth = g.ClientWidth,
            .ClientHeight = g.ClientHeight,
            .Color = clBtnFace,
            .BorderStyle = TBorderStyle::Dialog,
            .Controls = {
                control(&T::Label1, "Label1", {8, 8}, Info(category).Question),
                control(&T::Button1, "Button1", {g.AnoLeft, 32, 49, 25}, "Ano")
                    .tab(0)
                    .on(&TButton::OnClick, &T::Button1Click),
                control(&T::Button2, "Button2", {g.NeLeft, 32, 49, 25}, "Ne")
                    .tab(1)
                    .on(&TButton::OnClick, &T::Button2Click),
            }};
}
