// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way a message box is shown, for the kinds of box and for the failure box. Only
// the framework's own sources include this.

#include "core/system.h"

#include <QMessageBox>

namespace forms {
// Shows a message box modally, centred on the desktop, with "OK" (or, when it asks, "Yes"
// and "No"), and answers whether it ended by its first button.
bool RunMessageBox(QMessageBox::Icon icon, const char *name, const AnsiString &title,
                   const AnsiString &message, bool asks = false);
} // namespace forms
