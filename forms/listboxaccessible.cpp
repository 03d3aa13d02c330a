// SPDX-License-Identifier: GPL-3.0-or-later
#include "listboxaccessible.h"

#include "listboxview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

namespace forms_listbox {

namespace {
// Qt's own accessible item views know its list view, table and tree by class, and would
// read this one as a table of cells. A screen reader reads it as a list of list items
// instead, each with its name, its place, and whether it is selected and has the focus;
// the items are made when asked for and follow their names as rows come and go.
class RowAccessible;

class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit ListAccessible(SortedListView *view) : QAccessibleWidget(view, QAccessible::List) {}
    ~ListAccessible() override {
        for (QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    SortedListView *view() const { return static_cast<SortedListView *>(widget()); }

    int childCount() const override { return view()->rows(); }
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override {
        const QPoint p = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(p);
        return index.isValid() ? child(index.row()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row()) : nullptr;
    }
    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The list as a table of one column, as assistive tools ask a list for its selection.
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override {
        return column == 0 ? child(row) : nullptr;
    }
    int selectedCellCount() const override { return int(selectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override {
        QList<QAccessibleInterface *> cells;
        for (int row : selectedRows())
            if (QAccessibleInterface *c = child(row))
                cells << c;
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return view()->rows(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        const int row = view()->selectedRow();
        return row < 0 ? QList<int>{} : QList<int>{row};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row >= 0 && row == view()->selectedRow(); }
    bool selectRow(int row) override {
        if (row < 0 || row >= view()->rows())
            return false;
        view()->selectByUser(row, QItemSelectionModel::ClearAndSelect);
        return true;
    }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override {
        if (!isRowSelected(row))
            return false;
        view()->selectByUser(row, QItemSelectionModel::Deselect);
        return true;
    }
    bool unselectColumn(int) override { return false; }
    // Rows came or went: the items made so far are filed under their rows again, those
    // whose names went are let go.
    void modelChange(QAccessibleTableModelChangeEvent *) override { refile(); }

  private:
    void refile() const;
    mutable QHash<int, QAccessible::Id> rows_;
};

class RowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    RowAccessible(SortedListView *view, const QModelIndex &index) : view_(view), index_(index) {}

    int row() const { return index_.isValid() ? index_.row() : -1; }
    const SortedListView *view() const { return view_; }

    bool isValid() const override { return view_ && index_.isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override {
        return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Description))
            return {};
        return t == QAccessible::Name ? index_.data(Qt::AccessibleTextRole).toString() : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    // On the screen in Qt's logical pixels, as the rectangles of Qt's own widgets are: the
    // accessibility bridge hands both on unscaled, and an item must lie where its list lies.
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = view_->visualRect(index_);
        return {view_->viewport()->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.selectable = true;
        s.focusable = true;
        s.selected = view_->selectionModel()->isSelected(index_);
        s.focused = view_->hasFocus() && view_->currentIndex() == index_;
        // Out of the view's sight, scrolled away or with the view itself hidden.
        if (!view_->isVisible() || !view_->viewport()->rect().intersects(view_->visualRect(index_)))
            s.invisible = s.offscreen = true;
        return s;
    }
    void *interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface *>(this)
                   : nullptr;
    }

    bool isSelected() const override { return state().selected; }
    int columnExtent() const override { return 1; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return row(); }
    QAccessibleInterface *table() const override { return parent(); }

  private:
    QPointer<SortedListView> view_;
    QPersistentModelIndex index_;
};

QAccessibleInterface *ListAccessible::child(int index) const {
    if (index < 0 || index >= view()->rows())
        return nullptr;
    if (auto found = rows_.constFind(index); found != rows_.cend()) {
        auto *item = static_cast<RowAccessible *>(QAccessible::accessibleInterface(*found));
        if (item && item->row() == index)
            return item;
        refile(); // rows moved before this list heard of it
        if (auto again = rows_.constFind(index); again != rows_.cend())
            return QAccessible::accessibleInterface(*again);
    }
    auto *item = new RowAccessible(view(), view()->model()->index(index, 0, view()->rootIndex()));
    rows_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

int ListAccessible::indexOfChild(const QAccessibleInterface *child) const {
    auto *item = dynamic_cast<const RowAccessible *>(child);
    return item && item->view() == view() ? item->row() : -1;
}

void ListAccessible::refile() const {
    QHash<int, QAccessible::Id> moved;
    for (QAccessible::Id id : std::as_const(rows_)) {
        auto *item = static_cast<RowAccessible *>(QAccessible::accessibleInterface(id));
        if (item && item->row() >= 0 && !moved.contains(item->row()))
            moved.insert(item->row(), id);
        else if (item)
            QAccessible::deleteAccessibleInterface(id);
    }
    rows_ = std::move(moved);
}

} // namespace

QAccessibleInterface *listAccessible(const QString &className, QObject *object) {
    if (className != QLatin1String(SortedListView::staticMetaObject.className()))
        return nullptr;
    return new ListAccessible(static_cast<SortedListView *>(object));
}

} // namespace forms_listbox
