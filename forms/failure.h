// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The failure path's hold on Qt: no exception leaves an event handler. Only the
// framework's own sources include this.

class QApplication;

namespace forms {
// Qt's application object for the process, reporting in the failure box whatever a
// handler let through.
QApplication *NewGuardedApplication(int &argc, char **argv);
} // namespace forms
