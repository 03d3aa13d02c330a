// SPDX-License-Identifier: GPL-3.0-or-later
#include "draw.h"

#include "dishes/jidla.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

namespace {
// The kind's list in the run's editor.
TStrings &DishList(DishCategory kind) {
    return *Jidla->List(kind)->Items();
}
} // namespace

AnsiString ShortageWarning(DishCategory kind) {
    return "Málo jídel v seznamu "_cp + CategoryInfo(kind).Caption + " !\r" +
           "Rozšiřte seznam a spusťte průvodce znovu."_cp;
}

void Draw(int day, DishCategory kind) {
    TStrings &list = DishList(kind);
    // Reseeded for every draw, so a draw depends on the moment of the click alone.
    Randomize();
    const int i = Random(list.Count()); // 0 for an empty list: the read below then fails
    bool failed = false;
    try {
        Listek->SetDish(day, list.Strings(i));
        list.Delete(i);
    } catch (const EListError &) {
        // The list has run out; any other failure is no shortage and goes to the failure box.
        failed = true;
    }
    if (failed) {
        // The wizard's close is recorded before the box runs, so that the wizard goes with
        // the box and the activation passes once, to the main window. Outside the catch
        // block, since the box runs a loop of its own.
        Pruvodce->Close();
        WarningBox(ShortageWarning(kind));
    }
}
