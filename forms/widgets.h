// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of the controls: colours, fonts and pictures, shared by the framework's
// sources only.

#include "controls.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace forms {
QColor toQColor(TColor color);
// The program's one colour rule. The system's colours (clBtnFace, clWindowText) follow the
// desktop's palette; a background the layout fixes (clWhite, clSkyBlue) keeps its colour
// and gets a fixed text colour that stands out on it, whatever the palette. Applied to a
// window, it reaches every control inside.
void applyColor(QWidget *widget, TColor background);
// While it lives, the window is drawn in the classic light colours: the printed page
// is dark text on white paper whatever the screen's palette.
class PrintColors {
  public:
    PrintColors(QWidget *window, TColor background);
    ~PrintColors();
    PrintColors(const PrintColors &) = delete;
    PrintColors &operator=(const PrintColors &) = delete;

  private:
    QWidget *window_;
    TColor background_;
};
// Black or white, whichever contrasts more with the background.
QColor contrastingText(const QColor &background);
// The font of a description, in the free face that stands in for its face where it has one.
QFont toQFont(const TFontDef &font, const QFont &base);
// The face a window was laid out in that a stand-in face of toQFont's stands for (any other
// face itself).
QString designFace(const QString &family);
// A picture of the program's resources by name ("icon", "food", "info").
QPixmap picture(const char *name);
// A window's icon: the picture by name, and beside it each size of it drawn for the
// desktop's icon theme (the pictures "NAME-SIZE"), as far as the window system takes them.
QIcon windowIcon(const char *name);
} // namespace forms
