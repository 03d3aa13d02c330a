// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's 8-bit texts meet Qt. Only the framework's own sources include this.

#include "core/system.h"

#include <QString>

namespace forms {
// Windows-1250 bytes as Unicode; undefined bytes show as cp1250::Placeholder.
QString toQt(std::string_view ansi);
// Unicode as Windows-1250; characters the code page cannot hold make *ok false and are
// left out.
AnsiString fromQt(const QString &text, bool *ok = nullptr);
} // namespace forms
