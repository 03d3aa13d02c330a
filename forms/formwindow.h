// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How screen readers see the program's windows: a frame, or a dialog for one with a
// dialog border or an owner. Only the framework's own sources include this.

namespace forms {
// Makes Qt's accessibility use it for every window; once, as the platform is set up.
void InstallFormAccessibility();
} // namespace forms
