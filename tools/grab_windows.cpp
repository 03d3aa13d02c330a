// SPDX-License-Identifier: GPL-3.0-or-later
// Saves a picture of every window, editor tab and wizard page as it stands after creation
// (the wizard's pages turned by Next), run in a folder that holds the three lists:
//
//   grab_windows OUTDIR
//
// Two runs of different builds compare with `cmp`: a change meant to keep the windows as
// they are must give the same bytes.

#include "app/about.h"
#include "app/hlf.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

namespace {
QString outDir;

void save(TForm *form, const QString &name) {
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (!form->Widget()->grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

template <class F> void pages(F *form, TPageControl *pages, const char *name) {
    for (int i = 0; i < pages->PageCount(); ++i) {
        pages->SetActivePageIndex(i);
        save(form, QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(i));
    }
}

// The wizard page by page through Next, so Back and Next read as on the screen; the last
// page is not left (Next there shows the sheet).
void wizardPages() {
    for (int i = 0; i < Pruvodce->PageControl1->PageCount(); ++i) {
        save(Pruvodce, QStringLiteral("wizard-%1").arg(i));
        if (i + 1 < Pruvodce->PageControl1->PageCount())
            Pruvodce->Button1->Click();
    }
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: grab_windows OUTDIR\n");
        return 2;
    }
    TPlatform platform(argc, argv);
    outDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outDir);

    Application->CreateForm(HL_form);
    save(HL_form, QStringLiteral("main"));
    Application->CreateForm(about);
    save(about, QStringLiteral("about"));
    Application->CreateForm(Pruvodce);
    Application->CreateForm(Listek);
    Application->CreateForm(Jidla);
    save(Listek, QStringLiteral("sheet"));
    wizardPages();
    pages(Jidla, Jidla->PageControl1, "editor");
    Application->CreateForm(potM);
    save(potM, QStringLiteral("potM"));
    Application->CreateForm(potB);
    save(potB, QStringLiteral("potB"));
    Application->CreateForm(potS);
    save(potS, QStringLiteral("potS"));
    return 0;
}
