// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the dish list editor as "Seznam  jídel" does, to its first painted frame, next
// to the bare load of the same three files. Run it in a folder holding the list files.
//
//   bench_editor editor   prints editor_ms=… created_ms=… rows=… (created: until the window
//                         is shown, its lists loaded; rows: names the editor's views hold)
//   bench_editor wizard   prints editor_ms=… created_ms=… for "Týdenní  lístek" (the wizard,
//                         the sheet and another editor) to the wizard's first frame
//   bench_editor edits    prints first_insert_ms=… insert_ms=… delete_ms=…: "Vložit" of a new
//                         name on the first tab, then "Vymazat" of it, each from the click
//                         to the frame that paints the list again, in the open editor (the
//                         first insertion copies the names the hidden editor shares;
//                         the others are medians of the rest)
// All start as the program does: the main window and the hidden editor, which has
// loaded the three files once already.
//   bench_editor load     prints load_ms=… names=… (three sorted lists, nothing shown)

#include "probe.h"

#include "app/hlf.h"
#include "core/sortedstrings.h"
#include "dishes/jidla.h"
#include "wizard/pruvodce.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv) {
    const bool wizard = argc >= 2 && std::strcmp(argv[1], "wizard") == 0;
    const bool edits = argc >= 2 && std::strcmp(argv[1], "edits") == 0;
    if (argc < 2 || (std::strcmp(argv[1], "editor") != 0 && std::strcmp(argv[1], "load") != 0 &&
                     !wizard && !edits)) {
        std::fprintf(stderr, "usage: %s editor | wizard | edits | load\n", argv[0]);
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

    TForm *hiddenEditor = probe::showMainWindow();
    if (wizard)
        probe::watchPaint([] { return Pruvodce ? Pruvodce->Widget() : nullptr; });
    else
        probe::watchPaint([&] { return Jidla && Jidla != hiddenEditor ? Jidla->Widget() : nullptr; });
    double frameMs = -1;
    int rows = 0;
    probe::Clock::time_point start;
    // Edits: each click waits for the frame it causes before the next one.
    constexpr int Edits = 9;
    std::vector<double> inserts, deletes;
    bool waiting = false;
    auto nextEdit = [&] {
        TJidla::Tab &tab = Jidla->Tabs[0];
        const AnsiString name = "nové jídlo"_cp;
        const bool insert = inserts.size() == deletes.size();
        if (insert) {
            tab.Edit->SetText(name);
        } else { // the user's choice of the row, before the click
            TSortedStrings *items = tab.List->Items();
            for (int i = 0; i < items->Count(); ++i)
                if (items->Name(i) == std::string_view(name)) {
                    tab.List->SetItemIndex(i);
                    break;
                }
        }
        // The frame that shows the list changed, not an earlier one of the entry or button.
        probe::watchPaintOf([&tab] { return tab.List->Widget(); });
        waiting = true;
        start = probe::Clock::now();
        if (insert)
            Jidla->Button1Click(nullptr);
        else
            Jidla->Button2Click(nullptr);
    };
    Application->OnIdle = [&] {
        probe::failOnMessageBox();
        if (edits && frameMs >= 0) {
            if (waiting && probe::painted()) {
                (inserts.size() == deletes.size() ? inserts : deletes).push_back(probe::msSince(start));
                waiting = false;
            }
            if (!waiting && deletes.size() < std::size_t(Edits))
                nextEdit();
            else if (!waiting)
                Jidla->Close();
            return;
        }
        if (frameMs < 0 && probe::painted() && wizard && Pruvodce && Pruvodce->Modal()) {
            frameMs = probe::msSince(start);
            Pruvodce->Close();
        } else if (frameMs < 0 && probe::painted() && !wizard && Jidla && Jidla != hiddenEditor &&
                   Jidla->Modal()) {
            frameMs = probe::msSince(start);
            rows = probe::rowsShownIn("Jidla");
            if (!edits)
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
    if (edits) {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? -1.0 : v[v.size() / 2];
        };
        const double first = inserts.empty() ? -1 : inserts.front();
        if (!inserts.empty())
            inserts.erase(inserts.begin());
        std::printf("first_insert_ms=%.3f insert_ms=%.3f delete_ms=%.3f\n", first, median(inserts),
                    median(deletes));
        return deletes.size() == std::size_t(Edits) ? 0 : 1;
    }
    std::printf("editor_ms=%.3f created_ms=%.3f rows=%d\n", frameMs, createdMs, rows);
    return frameMs < 0 ? 1 : 0;
}
