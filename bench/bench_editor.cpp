// Opens the dish list editor over three big list files and paints it: how long the load
// of the three lists, the first frame, a tab switch and a jump to the end of a list take,
// and how much memory the open editor holds.
//
// usage: bench_editor FOLDER [RUNS]
// FOLDER holds maso.dat, bezmasa.dat and sladka.dat (e.g. from gen_names.py 1000000 FILE).

#include "dishes/jidla.h"
#include "forms/forms.h"

#include <QApplication>
#include <QListView>
#include <QPixmap>
#include <QTabWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double ms(Clock::time_point since) {
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

void report(const char *what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-36s median %9.1f ms   (min %.1f, max %.1f, %zu runs)\n", what, v[v.size() / 2],
                v.front(), v.back(), v.size());
}
} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER [RUNS]\n", argv[0]);
        return 2;
    }
    if (::chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    TPlatform platform(argc, argv);
    Application->OnIdle = nullptr;

    std::vector<double> load, firstFrame, tabSwitch, jumpToEnd;
    long before = 0, after = 0;
    int names[3] = {};
    for (int run = 0; run < runs; ++run) {
        TPlatform::ResetApplication();
        before = residentKiB();
        auto t = Clock::now();
        Application->CreateForm(Jidla);
        load.push_back(ms(t));
        for (int c = 0; c < 3; ++c)
            names[c] = Jidla->List(DishCategory(c))->Items()->Count();

        t = Clock::now();
        Jidla->Show();
        QPixmap frame = Jidla->Widget()->grab();
        firstFrame.push_back(ms(t));

        t = Clock::now();
        Jidla->PageControl1->SetActivePageIndex(2);
        frame = Jidla->Widget()->grab();
        tabSwitch.push_back(ms(t));

        t = Clock::now();
        auto *view = static_cast<QListView *>(Jidla->List(DishCategory::Sladka)->Widget());
        view->scrollToBottom();
        frame = Jidla->Widget()->grab();
        jumpToEnd.push_back(ms(t));
        after = residentKiB();
        Jidla->Hide();
    }
    std::printf("names: maso %d, bezmasa %d, sladka %d\n", names[0], names[1], names[2]);
    report("create (load the three files)", load);
    report("show and paint the first frame", firstFrame);
    report("switch to the third tab and paint", tabSwitch);
    report("jump to the last name and paint", jumpToEnd);
    std::printf("resident memory of the last editor   %9.1f MiB (process %.1f MiB)\n",
                double(after - before) / 1024, double(after) / 1024);
    return 0;
}
