// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three kinds of dish and everything that differs between them, in one table.

#include "core/system.h"

#include <array>

enum class DishCategory { Maso, Bezmasa, Sladka };

// Always in this order: tabs, loading, saving by "Uložit a zavřít".
constexpr std::array<DishCategory, 3> DishCategories = {DishCategory::Maso, DishCategory::Bezmasa,
                                                        DishCategory::Sladka};

struct DishCategoryInfo {
    AnsiString Sheet;    // the editor's tab sheet
    AnsiString Caption;  // its tab
    AnsiString FileName; // the list file in the current directory
    AnsiString Question; // the confirmation before the list is cleared
    // The files the tab's "Uložit  " writes, its own first.
    std::array<DishCategory, 3> SaveOrder;
};

// Everything that differs between the kinds of dish, for one of them.
const DishCategoryInfo &CategoryInfo(DishCategory category);

// The warning when the category's file cannot be loaded: two lines split by a lone CR.
AnsiString LoadFailureText(DishCategory category);
// The notice when the load of the category's file found a save of it cut short and put
// the file's text from before that save back.
AnsiString RolledBackText(DishCategory category);

// The category's place in DishCategories, and so in every table kept by category.
constexpr int CategoryIndex(DishCategory category) {
    return static_cast<int>(category);
}
