// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the probes that run the real program's code.

#include <chrono>
#include <functional>
#include <string>

class QWidget;
class TForm;

namespace probe {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A warning or failure box on top means the run did not go the measured way: its text is
// printed and the process ends with status 3 rather than waiting for a user forever.
void failOnMessageBox();

// From now on, notes when the window that `window` names at that moment (it may not exist
// yet) is first shown, and whether it or a widget inside it has been painted. A new call
// replaces the watch before it.
void watchPaint(std::function<QWidget *()> window);
// The same for the frame that paints the widget itself or a widget inside it.
void watchPaintOf(std::function<QWidget *()> widget);
bool painted();
// When the window was first shown (the epoch of Clock while it has not been).
Clock::time_point shownAt();

// The main window as the user meets it, with the hidden editor that start-up makes: shown
// and painted once, so what the process reads once for any text (the font database) is not
// charged to what is measured next. Returns that hidden editor.
TForm *showMainWindow();

// How many rows the list views inside the window named `window` hold in all.
int rowsShownIn(const std::string &window);

} // namespace probe
