// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame the window manager puts around a top-level window, known before the window is
// first mapped, so that it can be centred by its outer size without moving once visible.
// Only the framework's own sources include this.

#include <QMargins>

#include <cstddef>

class QWidget;

namespace forms {
// Left, top, right and bottom of the frame the desktop gives the window, in device pixels;
// none without a window manager, or where the window system cannot say before mapping.
QMargins FrameExtents(QWidget *window);
// Tells the window manager what the window's frame offers, by the Motif hints, before it is
// mapped: it is moved, closed, and minimised if it has the minimise hint; it is never
// resized or maximised, and has a title bar, with the system menu where it can be
// minimised. Nothing without X11.
void TellFrameFunctions(QWidget *window);
// Places the window, not yet shown, in the centre of the whole desktop by its outer size
// (a result above or left of the desktop becomes its edge).
void CentreOnDesktop(QWidget *window);
// The most words of 32 bits one request to the X server may carry, and so a window property,
// which Qt sets in one (a window's icon, say): a quarter of a megabyte where the server lacks
// the big-requests extension. No bound without X11.
std::size_t LargestWindowRequest();
} // namespace forms
