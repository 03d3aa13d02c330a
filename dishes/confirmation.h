// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The confirmations before a list of the editor is cleared, one per kind of dish: one
// question, "Ano" and "Ne".

#include "dishes/category.h"
#include "forms/forms.h"

// What "Ano" and "Ne" do, the same on the three windows but for the list they clear.
class TConfirmationForm : public TForm {
  public:
    void Button1Click(TObject *Sender);
    void Button2Click(TObject *Sender);

  protected:
    explicit TConfirmationForm(DishCategory category) : category_(category) {}

  private:
    DishCategory category_;
};

template <DishCategory Category> class TConfirmation : public TConfirmationForm {
  public:
    TConfirmation() : TConfirmationForm(Category) {}

    TLabel *Label1 = nullptr;
    TButton *Button1 = nullptr; // "Ano": empties the list
    TButton *Button2 = nullptr; // "Ne"

    static const FormLayout<TConfirmation> Layout;
};

extern template class TConfirmation<DishCategory::Maso>;
extern template class TConfirmation<DishCategory::Bezmasa>;
extern template class TConfirmation<DishCategory::Sladka>;

using TpotM = TConfirmation<DishCategory::Maso>;
using TpotB = TConfirmation<DishCategory::Bezmasa>;
using TpotS = TConfirmation<DishCategory::Sladka>;

extern TpotM *potM;
extern TpotB *potB;
extern TpotS *potS;

// The category's confirmation, potM, potB or potS: null until it is first asked.
TForm *Confirmation(DishCategory category);

// Opens the category's confirmation and waits for it.
void AskBeforeClearing(DishCategory category);
