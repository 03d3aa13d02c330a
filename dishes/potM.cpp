#include "potM.h"

#include "dishes/confirmation.h"

TpotM *potM = nullptr;

const FormLayout<TpotM> TpotM::Layout =
    ConfirmationLayout<TpotM>("potM", DishCategory::Maso, {242, 70, 48, 144});

void TpotM::Button1Click(TObject *) {
    ClearEditorList(DishCategory::Maso);
    Close();
}

void TpotM::Button2Click(TObject *) {
    Close();
}
