// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list box's view: rows of one height, placed by arithmetic.

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>
#include <functional>

namespace forms_listbox {

// Every row the same fixed height, which is what lets the view place rows by arithmetic.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 13;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width() > 0 ? option.rect.width() : 1, height};
    }
};

// A column of rows of one height, the scroll bar counting rows: row r lies at
// (r - top row) × height, so an insertion, a deletion or the first show costs the same
// in a list of ten names as in one of a million (Qt's list view places every row anew
// after each change). It paints only the rows in sight, as Qt's list view paints them, and
// tells a change of selection made by mouse or keyboard apart from the program's own.
class SortedListView : public QAbstractItemView {
    Q_OBJECT
  public:
    SortedListView(QWidget *parent, RowDelegate *delegate)
        : QAbstractItemView(parent), delegate_(delegate) {
        setItemDelegate(delegate);
        setSelectionMode(SingleSelection);
        setEditTriggers(NoEditTriggers);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A long name is cut at the edge, not shortened with an ellipsis.
        setTextElideMode(Qt::ElideNone);
    }

    std::function<void()> userChangedSelection;

    int rowHeight() const { return std::max(1, delegate_->height); }
    int rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }
    int topRow() const { return verticalScrollBar()->value(); }
    // Rows wholly in sight; at least one, so that keys and scrolling always move.
    int fullRows() const { return std::max(1, viewport()->height() / rowHeight()); }

    int selectedRow() const {
        const QModelIndexList rows = selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // The selection a screen reader asks for is the user's own.
    void selectByUser(int row, QItemSelectionModel::SelectionFlags how) {
        byUser([&] { selectionModel()->setCurrentIndex(rowIndex(row), how); });
    }

    QRect visualRect(const QModelIndex &index) const override {
        return index.isValid() ? rowRect(index.row()) : QRect();
    }
    QModelIndex indexAt(const QPoint &point) const override { return rowIndex(rowAt(point.y())); }

    void scrollTo(const QModelIndex &index, ScrollHint hint) override;

    void setModel(QAbstractItemModel *m) override {
        QAbstractItemView::setModel(m);
        connect(m, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &, int first, int) { rowsChanged(first); });
    }
    void reset() override {
        QAbstractItemView::reset();
        rowsChanged(0);
    }

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override;

    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return offsetOf(topRow()); }
    bool isIndexHidden(const QModelIndex &) const override { return false; }

    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override;

    QRegion visualRegionForSelection(const QItemSelection &selection) const override;

    void updateGeometries() override;

    // The scroll bar counts rows; what shows is painted again, a few dozen rows.
    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent *e) override;

    bool viewportEvent(QEvent *e) override;

    // A name put in above the selected row pushes it down; if that pushes it out at the
    // bottom, the view follows it by a row.
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    // Qt moves a single selection on to the next row when its row goes; a list box
    // forgets it instead, so no name looks selected that the user did not pick.
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override {
        const int selected = selectedRow();
        QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
        if (selected >= start && selected <= end)
            selectionModel()->clearSelection();
    }

    void mousePressEvent(QMouseEvent *e) override {
        byUser([&] { QAbstractItemView::mousePressEvent(e); });
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        byUser([&] { QAbstractItemView::mouseMoveEvent(e); });
    }
    void keyPressEvent(QKeyEvent *e) override {
        byUser([&] { QAbstractItemView::keyPressEvent(e); });
    }

    // What a screen reader hears: the row that has the focus, the rows selected and
    // deselected, by their place among the list's children.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

  private:
    QModelIndex rowIndex(int row) const {
        return row >= 0 && row < rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
    }
    int offsetOf(qint64 row) const {
        return int(std::clamp<qint64>(row * rowHeight(), INT_MIN / 2, INT_MAX / 2));
    }
    // The row under a height in the viewport, possibly before the first or past the last.
    qint64 rowOf(int y) const {
        const int h = rowHeight();
        return topRow() + (y >= 0 ? y / h : -((-y + h - 1) / h));
    }
    int rowAt(int y) const {
        const qint64 row = rowOf(y);
        return y >= 0 && row < rows() ? int(row) : -1;
    }
    QRect rowRect(int row) const {
        return {0, offsetOf(qint64(row) - topRow()), viewport()->width(), rowHeight()};
    }
    // The rows from `first` on moved; those in sight are painted again (a change below
    // the view only moves the scroll bar, one above it every row in sight).
    void rowsChanged(int first) {
        updateGeometries();
        const int y = std::max(0, rowRect(first).top());
        if (y < viewport()->height())
            viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
    }
    template <class Step> void byUser(Step step) {
        const int before = selectedRow();
        step();
        if (selectedRow() != before && userChangedSelection)
            userChangedSelection();
    }

    RowDelegate *delegate_;
    int hoverRow_ = -1;
};

} // namespace forms_listbox
