// SPDX-License-Identifier: GPL-3.0-or-later
#include "listboxview.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>

namespace forms_listbox {

// Works out the new top row and leaves the limits to the scroll bar, which holds any value within
// its range.
void SortedListView::scrollTo(const QModelIndex &index, ScrollHint hint) {
    if (!index.isValid())
        return;
    const int row = index.row(), full = fullRows();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // With top row 10 and 5 full rows, rows 10 to 14 leave the view alone, while row 15 makes
        // the top 11, the smallest move that shows it whole.
        if (row < top)
            top = row;
        else if (row >= top + full)
            top = row - full + 1;
        break;
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - full + 1;
        break;
    case PositionAtCenter:
        top = row - full / 2;
        break;
    }
    verticalScrollBar()->setValue(top);
}

// Gives the row a key leads to, without selecting or scrolling here. An empty list gives an
// invalid index.
QModelIndex SortedListView::moveCursor(CursorAction action, Qt::KeyboardModifiers) {
    const int n = rows();
    if (n == 0)
        return {};
    const QModelIndex current = currentIndex();
    // With no current row, every key leads to the first row, even the one for the end.
    if (!current.isValid())
        return rowIndex(0);
    int row = current.row();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MovePageUp:
        row -= fullRows();
        break;
    case MovePageDown:
        row += fullRows();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = n - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Steps past either end stop there: a page of 10 up from row 3 gives -7, held to row 0.
    return rowIndex(std::clamp(row, 0, n - 1));
}

void SortedListView::setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) {
    const QRect r = rect.normalized();
    const int n = rows();
    // rowOf() may answer a row before the first or past the last, so both ends are cut to the
    // list. In a list of 3 rows, a point at row 5 gives first 5 and last 2: an empty selection,
    // which is still passed on so that a clearing command takes effect.
    const qint64 first = std::max<qint64>(0, rowOf(r.top()));
    const qint64 last = std::min<qint64>(n - 1, rowOf(r.bottom()));
    QItemSelection selection;
    if (first <= last)
        selection.select(rowIndex(int(first)), rowIndex(int(last)));
    selectionModel()->select(selection, command);
}

QRegion SortedListView::visualRegionForSelection(const QItemSelection &selection) const {
    QRegion region;
    // The bottom is one row past the full ones, so a row cut by the lower edge is included.
    const int top = topRow(), bottom = top + fullRows();
    for (const QItemSelectionRange &range : selection) {
        const int first = std::max(range.top(), top), last = std::min(range.bottom(), bottom);
        if (range.parent() == rootIndex() && first <= last)
            region += rowRect(first).united(rowRect(last));
    }
    return region;
}

void SortedListView::updateGeometries() {
    QScrollBar *bar = verticalScrollBar();
    const int full = fullRows();
    bar->setSingleStep(1);
    bar->setPageStep(full);
    // The highest value is the top row that still fills the view: 100 rows with 8 in sight give
    // 92, showing rows 92 to 99. A list that fits gives 0.
    bar->setRange(0, std::max(0, rows() - full));
    QAbstractItemView::updateGeometries();
}

void SortedListView::paintEvent(QPaintEvent *e) {
    if (!model())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    const QStyle::State state = option.state;
    const bool enabled = (state & QStyle::State_Enabled) != 0;
    // Only rows touching the area to be repainted are drawn; the limits keep out the empty space
    // below a short list.
    const int first = std::max(0, int(rowOf(e->rect().top())));
    const int last = std::min(rows() - 1, int(rowOf(e->rect().bottom())));
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = rowIndex(row);
        option.rect = rowRect(row);
        // Each row starts from the widget's own state, or the selection and focus of the row
        // before would carry over.
        option.state = state;
        if (selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        // The colour group is set for each row because the option is reused: a disabled row would
        // otherwise grey those after it. In a disabled view the group stays as
        // initViewItemOption() left it.
        if (enabled) {
            QPalette::ColorGroup group = QPalette::Normal;
            if (!(index.flags() & Qt::ItemIsEnabled)) {
                option.state &= ~QStyle::State_Enabled;
                group = QPalette::Disabled;
            }
            option.palette.setCurrentColorGroup(group);
        }
        if (focus && index == current)
            option.state |= QStyle::State_HasFocus;
        option.state.setFlag(QStyle::State_MouseOver, row == hoverRow_);
        itemDelegate()->paint(&painter, option, index);
    }
}

bool SortedListView::viewportEvent(QEvent *e) {
    switch (e->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // The row is noted before the base class handles the event; it is -1 over empty space,
        // which matches no row when painting.
        hoverRow_ = rowAt(static_cast<QHoverEvent *>(e)->position().toPoint().y());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        hoverRow_ = -1;
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(e);
}

void SortedListView::rowsInserted(const QModelIndex &parent, int start, int end) {
    QAbstractItemView::rowsInserted(parent, start, end);
    // The scroll bar's range must grow before scrollTo(), or the new top row could be cut to the
    // old limit.
    rowsChanged(start);
    const QModelIndex current = currentIndex();
    if (!current.isValid() || current.row() < start)
        return;
    // The current index has moved with its name already, so the inserted rows are taken off to
    // find where it was. With rows 5 to 9 in sight and row 9 current, a name put in at row 3 makes
    // it row 10; it was in sight, so the top becomes 6. A row that was out of sight is not
    // followed.
    const int before = current.row() - (end - start + 1), top = topRow();
    if (before >= top && before < top + fullRows())
        scrollTo(current, EnsureVisible);
}

void SortedListView::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    // Without the focus, a change of the current row is not reported as a focus event.
    if (QAccessible::isActive() && current.isValid() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(current.row());
        QAccessible::updateAccessibility(&event);
    }
    QAbstractItemView::currentChanged(current, previous);
}

void SortedListView::selectionChanged(const QItemSelection &selected,
                                      const QItemSelection &deselected) {
    if (QAccessible::isActive()) {
        auto tell = [this](const QItemSelection &rows, QAccessible::Event what) {
            for (const QItemSelectionRange &range : rows)
                for (int row = range.top(); row <= range.bottom(); ++row) {
                    // One event for each row, as an event names a single child; the bottom of a
                    // range is part of it.
                    QAccessibleEvent event(this, what);
                    event.setChild(row);
                    QAccessible::updateAccessibility(&event);
                }
        };
        tell(selected, QAccessible::SelectionAdd);
        tell(deselected, QAccessible::SelectionRemove);
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

} // namespace forms_listbox
