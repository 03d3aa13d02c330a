// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader reads of a list box: a list of list items.

#include <QAccessibleInterface>
#include <QString>

namespace forms_listbox {

// The accessible interface of a list box's view, for QAccessible::installFactory; none
// for any other object.
QAccessibleInterface *listAccessible(const QString &className, QObject *object);

} // namespace forms_listbox
