#pragma once
// The Qt side of the controls: colours, fonts and pictures, shared by the framework's
// sources only.

#include "controls.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace forms {
QColor toQColor(TColor color);
QFont toQFont(const TFontDef &font, const QFont &base);
// A picture of the program's resources by name ("icon", "food", "info").
QPixmap picture(const char *name);
// The control behind a widget, if the widget belongs to one.
TControl *controlOf(const QWidget *widget);
} // namespace forms
