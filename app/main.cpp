// SPDX-License-Identifier: GPL-3.0-or-later
// Pokrmák: a household's weekly menu planner.

#include "app/hlf.h"
#include "app/startup.h"

#include <QGuiApplication>

int main(int argc, char **argv) {
    // The desktop entry's ID: a Wayland compositor matches the windows to the entry (name,
    // icon) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.pokrmak.Pokrmak"));
    TPlatform platform(argc, argv);
    RunProgram();
    return 0;
}
