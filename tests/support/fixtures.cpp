// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixtures.h"

#include "app/about.h"
#include "app/hlf.h"
#include "cups_server.h"
#include "dishes/confirmation.h"
#include "dishes/jidla.h"
#include "forms/forms.h"
#include "forms/printdevice.h"
#include "private_display.h"
#include "sheet/listek.h"
#include "wizard/pruvodce.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>

// The tests print through the print module they link, not one beside the test program: a
// reference of their own keeps the linker from dropping it.
[[maybe_unused]] forms::PrintDevice *(*volatile const linkedPrintModule)() =
    pokrmak_new_print_device;

int runTests(int argc, char **argv, const std::function<int(int, char **)> &run) {
    std::unique_ptr<PrivateDisplay> display;
    if (argc > 1 && std::strcmp(argv[1], "-x11") == 0) {
        display = std::make_unique<PrivateDisplay>();
        if (!display->error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(display->error()));
            return 1;
        }
        std::memmove(argv + 1, argv + 2, sizeof *argv * std::size_t(argc - 1));
        --argc;
    }
    // Before anything asks Qt for a printer.
    CupsServer::pinEnvironment();
    TPlatform platform(argc, argv);
    return run(argc, argv);
}

void freshRun() {
    TPlatform::ResetApplication();
    Application->SetTitle("Pokrmák"_cp);
    HL_form = nullptr;
    about = nullptr;
    Jidla = nullptr;
    potM = nullptr;
    potB = nullptr;
    potS = nullptr;
    Pruvodce = nullptr;
    Listek = nullptr;
}

QString windowsLeftOpen() {
    // A program that has ended takes its windows with it, as the end of its process does.
    if (Application && Application->Terminated())
        TPlatform::ResetApplication();
    QStringList open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::ToolTip)
            open << QStringLiteral("%1 '%2'").arg(w->objectName(), w->windowTitle());
    return open.join('\n');
}

const QStringList ListFiles = {"maso.dat", "bezmasa.dat", "sladka.dat"};

bool writeLists(const QByteArray &maso, const QByteArray &bezmasa, const QByteArray &sladka) {
    return writeFile(ListFiles[0], maso) && writeFile(ListFiles[1], bezmasa) &&
           writeFile(ListFiles[2], sladka);
}

void removeLists() {
    for (const QString &f : ListFiles) {
        ::chmod(QFile::encodeName(f).constData(), QFileInfo(f).isDir() ? 0755 : 0644);
        QFile::remove(f);
        QDir(f).removeRecursively();
    }
}

DishLists::DishLists(const QStringList &maso, const QStringList &bezmasa, const QStringList &sladka)
    : names{maso, bezmasa, sladka} {
    for (int k = 0; k < 3; ++k)
        for (const QString &n : names[k])
            bytes[k] += QByteArray::fromStdString(Utf8ToAnsi(n.toStdString())) + "\r\n";
}

bool DishLists::write() const {
    return writeLists(bytes[0], bytes[1], bytes[2]);
}

void DishLists::verifyUnchanged() const {
    for (int k = 0; k < 3; ++k)
        QCOMPARE(readFile(ListFiles[k]), bytes[k]);
}

QStringList DishLists::numbered(const QString &stem, int count) {
    QStringList l;
    for (int i = 1; i <= count; ++i)
        l << QStringLiteral("%1 %2").arg(stem).arg(i);
    return l;
}

bool openWizard(ScriptedUser &user, const DishLists &lists) {
    user.on(win::Main).click("Button4");
    user.on(win::Wizard);
    return lists.write();
}

const QStringList WizardDays = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};
const QStringList WizardKinds = {"Maso", "Bezmasá", "Sladká"};

QString misplacedKindButton(int day, int kind) {
    auto place = [](int d, int k) { return WizardDays[d] + ' ' + WizardKinds[k]; };
    if (!Pruvodce)
        return QStringLiteral("no wizard made");
    const QString name = QStringLiteral("RadioButton%1").arg(3 + 3 * day + kind);
    auto nameOf = [](const TControl *c) { return QString::fromStdString(c->Name()); };
    QString keptAs;
    for (int d = 0; d < 7; ++d)
        for (int k = 0; k < 3; ++k)
            if (const TRadioButton *b = Pruvodce->KindButtons[d][k]; b && nameOf(b) == name)
                keptAs = place(d, k);
    const TRadioButton *button = Pruvodce->KindButtons[day][kind];
    if (!button)
        return QStringLiteral("the wizard keeps no button as %1 (%2's place); it keeps %2 %3")
            .arg(place(day, kind), name,
                 keptAs.isEmpty() ? QStringLiteral("nowhere") : QStringLiteral("as ") + keptAs);
    if (nameOf(button) != name)
        return QStringLiteral("the wizard keeps %1 as %2 (%3's place)")
            .arg(nameOf(button), place(day, kind), name);
    const TGroupBox *boxes[] = {Pruvodce->Po, Pruvodce->Ut, Pruvodce->St, Pruvodce->Ct,
                                Pruvodce->Pa, Pruvodce->So, Pruvodce->Ne};
    if (button->Parent() != boxes[day])
        return QStringLiteral("%1, kept as %2, lies in %3, not in the box %4")
            .arg(name, place(day, kind),
                 button->Parent() ? nameOf(button->Parent()) : QStringLiteral("no box"),
                 nameOf(boxes[day]));
    return {};
}

void freshSheet() {
    freshRun();
    Application->CreateForm(Listek);
}
