// SPDX-License-Identifier: GPL-3.0-or-later
#include "startup.h"

#include "app/hlf.h"
#include "dishes/jidla.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

// Runs the application from its title and first two forms to the end of the main loop, and looks
// after Qt's messages while the application object is made. During that time holdOrEnd either
// stores a message or, on a fatal one, prints the reason from whyNoWindow and ends the process.
// DisplayCheck's destructor hands the stored messages on.
void RunProgram() {
    Application->Initialize();
    Application->SetTitle("Pokrmák"_cp);
    Application->CreateForm(HL_form);
    Application->CreateForm(Jidla);
    Application->Run();
}

namespace {
struct HeldMessage {
    QtMsgType type;
    const char *file, *function, *category; // Qt's own static strings
    int line;
    QString text;
};
QtMessageHandler passOn = nullptr;
std::vector<HeldMessage> held;

QString environment(const char *name) { return qEnvironmentVariable(name); }

// What the user is told: which display was missing or could not be reached.
QString whyNoWindow() {
    const QString platform = environment("QT_QPA_PLATFORM");
    const QString x = environment("DISPLAY"), wayland = environment("WAYLAND_DISPLAY");
    // xcb and wayland go on to the display variables below, since those name what they connect to;
    // another platform is reported by its own name.
    if (!platform.isEmpty() && platform != QLatin1String("xcb") &&
        platform != QLatin1String("wayland"))
        return QStringLiteral("Qt's platform %1 (QT_QPA_PLATFORM) cannot start").arg(platform);
    if (x.isEmpty() && wayland.isEmpty())
        return QStringLiteral("no display (DISPLAY is not set)");
    QStringList tried;
    if (!x.isEmpty())
        tried << QStringLiteral("DISPLAY=%1").arg(x);
    if (!wayland.isEmpty())
        tried << QStringLiteral("WAYLAND_DISPLAY=%1").arg(wayland);
    return QStringLiteral("cannot connect to the display (%1)").arg(tried.join(QLatin1String(", ")));
}

void holdOrEnd(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "pokrmak: cannot open a window: %s\n", qPrintable(whyNoWindow()));
        // Returning from a fatal message would let Qt abort; _exit ends at once with status 1,
        // without running destructors.
        _exit(1);
    }
    held.push_back({type, context.file, context.function, context.category, context.line, text});
}
} // namespace

DisplayCheck::DisplayCheck() { passOn = qInstallMessageHandler(holdOrEnd); }

DisplayCheck::~DisplayCheck() {
    // The earlier handler must be back before the loop: with holdOrEnd still installed, each
    // replayed message would be appended to held while the loop walks it.
    qInstallMessageHandler(passOn);
    for (const HeldMessage &m : held)
        qt_message_output(m.type, QMessageLogContext(m.file, m.line, m.function, m.category),
                          m.text);
    held.clear();
}
