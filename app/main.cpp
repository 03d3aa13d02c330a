// SPDX-License-Identifier: GPL-3.0-or-later
// Pokrmák: a household's weekly menu planner.

#include "app/hlf.h"
#include "app/startup.h"

#include <QGuiApplication>
#include <memory>

int main(int argc, char **argv) {
    // The desktop entry's ID: a Wayland compositor matches the windows to the entry (name,
    // icon) by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("cz.pokrmak.Pokrmak"));
    std::unique_ptr<TPlatform> platform;
    {
        DisplayCheck check;
        platform = std::make_unique<TPlatform>(argc, argv);
    }
    RunProgram();
    return 0;
}
