#include "potB.h"

#include "dishes/confirmation.h"

TpotB *potB = nullptr;

const FormLayout<TpotB> TpotB::Layout =
    ConfirmationLayout<TpotB>("potB", DishCategory::Bezmasa, {291, 70, 64, 176});

void TpotB::Button1Click(TObject *) {
    ClearEditorList(DishCategory::Bezmasa);
    Close();
}

void TpotB::Button2Click(TObject *) {
    Close();
}
