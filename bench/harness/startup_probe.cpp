// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up, measured as a whole process: the same steps as the shipped
// program (RunProgram), ended by a scripted quit once the main window has been painted and
// the loop is about to wait for the user. Run it in a folder holding the three list files.
//
//   bench_startup           prints shown_ms=<from main() to the main window painted>
//   bench_startup phases    the steps of RunProgram one by one, each with its time, to see
//                           where start-up goes

#include "probe.h"

#include "app/hlf.h"
#include "app/startup.h"
#include "dishes/jidla.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const auto start = probe::Clock::now();
    const bool phases = argc > 1 && std::strcmp(argv[1], "phases") == 0;
    TPlatform platform(argc, argv);
    const double platformMs = probe::msSince(start);
    double shownMs = -1;
    probe::watchPaint([] { return HL_form ? HL_form->Widget() : nullptr; });
    Application->OnIdle = [&] {
        probe::failOnMessageBox();
        if (shownMs < 0 && probe::painted()) {
            shownMs = probe::msSince(start);
            Application->Terminate();
        }
    };
    if (!phases) {
        RunProgram();
        std::printf("shown_ms=%.3f\n", shownMs);
        return shownMs < 0 ? 1 : 0;
    }
    Application->Initialize();
    Application->SetTitle("Pokrmák"_cp);
    Application->CreateForm(HL_form);
    const double mainMs = probe::msSince(start);
    Application->CreateForm(Jidla);
    const double editorMs = probe::msSince(start);
    Application->Run();
    std::printf("platform_ms=%.3f main_form_ms=%.3f editor_ms=%.3f shown_ms=%.3f\n", platformMs,
                mainMs - platformMs, editorMs - mainMs, shownMs - editorMs);
    return shownMs < 0 ? 1 : 0;
}
