// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's layout as text, to compare with a reference file kept in the tree.
//
// One line for the window, then one line per control, indented by two blanks for each
// level it lies inside (its parent is the line above it one level less indented), in the
// order the controls were made, which is the order they are painted in:
//
//   window HL_form "Pokrmák" client 399x241 colors #000000 on #a6caf0 font "MS Sans Serif" 11
//     frame minimise close
//   TButton Button4 224,40 137x33 "Vytvoř pokrmák" hint "…" font "MS Sans Serif" 11
//     colors desktop tab 0
//
// (each on one line). Every figure is read from the widget on screen: its rectangle in its
// parent, its text, its font's family, pixel size and weight, its colours (text on ground;
// "desktop" where they are the desktop's own), and "disabled", "hidden", "checked",
// "default" where that holds. The last line, "keys", names the controls that the Tab key
// visits, in the order of the window's focus chain.

#include <QString>

class TForm;

QString DumpLayout(const TForm &form);

// The unified diff from the reference file to the dump: empty when they are the same.
// A missing reference file is a difference too.
QString DiffFromReference(const QString &referencePath, const QString &dump);
