// SPDX-License-Identifier: GPL-3.0-or-later
// Must not compile: a program text with a character Windows-1250 cannot hold.
#include "core/system.h"

AnsiString Rejected() {
    return "Łódź 日本"_cp;
}
