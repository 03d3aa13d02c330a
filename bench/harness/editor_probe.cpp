// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the dish list editor as "Seznam  jídel" does, to its first painted frame, next
// to the bare load of the same three files. Run it in a folder holding the list files.
//
//   bench_editor editor   prints editor_ms=… created_ms=… rows=… (created: until the window
//                         is shown, its lists loaded; rows: names the editor's views hold)
//   bench_editor wizard   prints editor_ms=… created_ms=… for "Týdenní  lístek" (the wizard,
//                         the sheet and another editor) to the wizard's first frame
// Both start as the program does: the main window and the hidden editor, which has
// loaded the three files once already.
//   bench_editor load     prints load_ms=… names=… (three sorted lists, nothing shown)

#include "probe.h"

#include "app/hlf.h"
#include "core/sortedstrings.h"
#include "dishes/jidla.h"
#include "wizard/pruvodce.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
    const bool wizard = argc >= 2 && std::strcmp(argv[1], "wizard") == 0;
    if (argc < 2 || (std::strcmp(argv[1], "editor") != 0 && std::strcmp(argv[1], "load") != 0 &&
                     !wizard)) {
        std::fprintf(stderr, "usage: %s editor | wizard | load\n", argv[0]);
        return 2;
    }
    TPlatform platform(argc, argv);

    if (std::strcmp(argv[1], "load") == 0) {
        const auto start = probe::Clock::now();
        int names = 0;
        TSortedStrings lists[3];
        const char *files[3] = {"maso.dat", "bezmasa.dat", "sladka.dat"};
        for (int i = 0; i < 3; ++i) {
            lists[i].LoadFromFile(files[i]);
            names += lists[i].Count();
        }
        std::printf("load_ms=%.3f names=%d\n", probe::msSince(start), names);
        return 0;
    }

    // The main window as the user meets it: shown and painted once, so what the process
    // reads once for any text (the font database) is not charged to the editor.
    Application->CreateForm(HL_form);
    Application->CreateForm(Jidla);
    TForm *hiddenEditor = Jidla;
    HL_form->Show();
    probe::watchPaint([] { return HL_form->Widget(); });
    while (!probe::painted())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (wizard)
        probe::watchPaint([] { return Pruvodce ? Pruvodce->Widget() : nullptr; });
    else
        probe::watchPaint([&] { return Jidla && Jidla != hiddenEditor ? Jidla->Widget() : nullptr; });
    double frameMs = -1;
    int rows = 0;
    probe::Clock::time_point start;
    Application->OnIdle = [&] {
        probe::failOnMessageBox();
        if (frameMs < 0 && probe::painted() && wizard && Pruvodce && Pruvodce->Modal()) {
            frameMs = probe::msSince(start);
            Pruvodce->Close();
        } else if (frameMs < 0 && probe::painted() && !wizard && Jidla && Jidla != hiddenEditor &&
                   Jidla->Modal()) {
            frameMs = probe::msSince(start);
            rows = probe::rowsShownIn("Jidla");
            Jidla->Close();
        }
    };
    start = probe::Clock::now();
    if (wizard)
        HL_form->Button4Click(nullptr);
    else
        HL_form->Button1Click(nullptr);
    const double createdMs =
        std::chrono::duration<double, std::milli>(probe::shownAt() - start).count();
    std::printf("editor_ms=%.3f created_ms=%.3f rows=%d\n", frameMs, createdMs, rows);
    return frameMs < 0 ? 1 : 0;
}
