#include "confirmation.h"

#include "dishes/jidla.h"

void ClearEditorList(DishCategory category) {
    Jidla->Tabs[Index(category)].List->Items()->Clear();
}
