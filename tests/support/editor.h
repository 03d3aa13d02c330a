// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's controls as the tests name them: by tab (0 Maso, 1 Bezmasa, 2 Sladka, the
// order of ListFiles) and role, with the object names the editor gives them.

#include "dishes/jidla.h"
#include "scripted_user.h"

#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

inline QString name(int tab, TJidla::Role role) {
    return QString::fromLatin1(TJidla::Name(DishCategory(tab), role).c_str());
}
inline QString entry(int tab) {
    return name(tab, TJidla::Role::Entry);
}
inline QString list(int tab) {
    return name(tab, TJidla::Role::List);
}
inline QString button(int tab, TJidla::Role role) {
    return name(tab, role);
}

// The user's click on a tab of the editor.
inline void clickTab(ScriptedUser &user, int tab) {
    user.act([tab] {
        QTabBar *bar = static_cast<QTabWidget *>(Jidla->PageControl1->Widget())->tabBar();
        ScriptedUser::clickThroughWindow(bar, bar->tabRect(tab).center());
        QCOMPARE(Jidla->PageControl1->ActivePageIndex(), tab);
    });
}
