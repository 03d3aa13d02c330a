// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dish draw: a day's kind of dish picks one entry of that kind's list in the run's
// editor at random, shows it as the day's dish on the run's sheet and takes it out of the
// list, so no entry comes twice in one menu.

#include "dishes/category.h"
#include "core/system.h"

// A day of the menu, Monday to Sunday, numbered 0 to 6.
enum class Weekday { Po, Ut, St, Ct, Pa, So, Ne };

// Draws for day 0 (Monday) .. 6 (Sunday). An empty list warns and ends the wizard; any
// other failure is raised.
void Draw(int day, DishCategory kind);
inline void Draw(Weekday day, DishCategory kind) {
    Draw(int(day), kind);
}

// The warning for a kind whose list has run out: two lines joined by a CR.
AnsiString ShortageWarning(DishCategory kind);
