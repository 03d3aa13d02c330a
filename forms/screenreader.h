// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader is told beyond each control's own name: a window's text as a whole,
// and a page of text that replaces another while the focus stays where it is. Nothing of
// it shows on the screen. Only the framework's own sources include this.

#include <QString>

class QWidget;

namespace forms {
// The texts of the labels shown within root, line by line from the top (a line break
// between lines), left to right.
QString ShownText(const QWidget *root);
// Tells a screen reader of new text in window (a page turned) while the focus stays where
// it is: a notification that appears, invisible on the screen.
void Announce(QWidget *window, const QString &text);
// From now on, when a screen reader's link comes up after a window was activated and a
// control took the focus, tells it of both as they stand: on its own the link learns only
// of changes made after it is up, and the reader would hear nothing until the next one.
void RetellWhenReaderArrives();
} // namespace forms
