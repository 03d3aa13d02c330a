// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The dish draw: a day's kind of dish picks one entry of that kind's list in the run's
// editor at random, shows it as the day's dish on the run's sheet and takes it out of the
// list, so no entry comes twice in one menu.

#include "dishes/category.h"
#include "core/system.h"

// Draws for day 0 (Monday) .. 6 (Sunday). An empty list warns and ends the wizard; any
// other failure is raised.
void Draw(int day, DishCategory kind);

// The warning for a kind whose list has run out: two lines joined by a CR.
AnsiString ShortageWarning(DishCategory kind);
