// SPDX-License-Identifier: GPL-3.0-or-later
#include "category.h"

const DishCategoryInfo &CategoryInfo(DishCategory category) {
    using enum DishCategory;
    // Built on first use: the window layouts that read it are built at start-up too.
    static const std::array<DishCategoryInfo, 3> table = {{
        {"Maso",
         "Maso"_cp,
         "maso.dat",
         "Opravdu chcete vymazat celý seznam MASO ?"_cp,
         {Maso, Bezmasa, Sladka}},
        {"Bezmasa",
         "Bezmasá jídla"_cp,
         "bezmasa.dat",
         "Opravdu chcete vymazat celý seznam BEZMASÁ JÍDLA ?"_cp,
         {Bezmasa, Maso, Sladka}},
        {"Sladka",
         "Sladká jídla"_cp,
         "sladka.dat",
         "Opravdu chcete vymazat celý seznam SLADKÁ JÍDLA ?"_cp,
         {Sladka, Maso, Bezmasa}},
    }};
    return table[std::size_t(CategoryIndex(category))];
}

AnsiString LoadFailureText(DishCategory category) {
    return "Chyba při otevírání souboru :"_cp + '\r' + CategoryInfo(category).FileName;
}

AnsiString RolledBackText(DishCategory category) {
    return FormatMessage("File %s was recovered: a save of it did not finish, so it holds its "
                         "text from before that save.",
                         CategoryInfo(category).FileName);
}
