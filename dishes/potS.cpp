#include "potS.h"

#include "dishes/confirmation.h"

TpotS *potS = nullptr;

const FormLayout<TpotS> TpotS::Layout =
    ConfirmationLayout<TpotS>("potS", DishCategory::Sladka, {282, 69, 64, 176});

void TpotS::Button1Click(TObject *) {
    ClearEditorList(DishCategory::Sladka);
    Close();
}

void TpotS::Button2Click(TObject *) {
    Close();
}
