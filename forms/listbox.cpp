// SPDX-License-Identifier: GPL-3.0-or-later
#include "listbox.h"

#include "qtbridge.h"

#include "core/parallel.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace forms_listbox {

// More than the widest list row can show of a name; the name itself stays whole.
constexpr std::size_t ShownCharacters = 1024;

// A text that names start with, compared as QString::startsWith compares the text the view
// shows for a name: character by character, each case-folded unless case counts. Each byte
// shows as one character (forms::toQt), so the bytes are compared through a table of
// those characters and no name is converted.
class PrefixOfBytes {
  public:
    PrefixOfBytes(const QString &text, bool caseSensitive) {
        static const ByteChars chars;
        const char16_t *key = caseSensitive ? chars.shown : chars.folded;
        wanted_.reserve(std::size_t(text.size()));
        for (const QChar c : text)
            wanted_.push_back(caseSensitive ? c.unicode() : c.toCaseFolded().unicode());
        for (int b = 0; b < 256; ++b) {
            key_[b] = key[b];
            if (!wanted_.empty() && key[b] == wanted_[0])
                firstBytes_.push_back(static_cast<unsigned char>(b));
            secondKey_[b] = wanted_.size() < 2 || key[b] == wanted_[1];
        }
    }
    // The bytes a name that starts with this text can start with.
    const std::vector<unsigned char> &firstBytes() const { return firstBytes_; }
    // Whether a name whose second byte is `byte` (0 past its end) may start with this text.
    bool maySecond(unsigned char byte) const { return secondKey_[byte]; }
    // Whether the text the view shows for `name` starts with this text.
    bool startsOf(std::string_view name) const {
        const std::size_t n = wanted_.size();
        if (n > name.size() || n > ShownCharacters)
            return false;
        for (std::size_t i = 0; i < n; ++i)
            if (key_[static_cast<unsigned char>(name[i])] != wanted_[i])
                return false;
        return true;
    }

  private:
    struct ByteChars {
        char16_t shown[256], folded[256];
        ByteChars() {
            for (int b = 0; b < 256; ++b) {
                const char byte = char(b);
                shown[b] = forms::toQt(std::string_view(&byte, 1)).at(0).unicode();
                folded[b] = QChar(shown[b]).toCaseFolded().unicode();
            }
        }
    };
    std::u16string wanted_;
    char16_t key_[256];
    std::vector<unsigned char> firstBytes_;
    bool secondKey_[256];
};

// The first and the second byte of every name, in list order (0 past a name's end). A
// search of a long list reads these one after the other, at memchr's speed, rather than
// every name wherever it lies in memory; made at the first search and kept up with every
// change of the list.
class NameHeads {
  public:
    void make(const TSortedStrings &list) {
        if (made_)
            return;
        const int n = list.Count();
        first_.resize(std::size_t(n));
        second_.resize(std::size_t(n));
        // The names lie apart in memory: a name's bytes are asked for well before they
        // are read, and a long list is read on every core.
        constexpr int Part = 1 << 16, Ahead = 32;
        const int parts = (n + Part - 1) / Part;
        parallel::For(std::size_t(parts), parallel::UsableCores(), [&](std::size_t p) {
            const int from = int(p) * Part, to = std::min(n, from + Part);
            for (int row = from; row < to; ++row) {
                if (row + Ahead < to)
                    __builtin_prefetch(list.Name(row + Ahead).data());
                set(std::size_t(row), list.Name(row));
            }
        });
        made_ = true;
    }
    int rows() const { return made_ ? int(first_.size()) : 0; }
    // The first row in from .. to-1 whose name starts with `byte`, or `to`.
    int find(unsigned char byte, int from, int to) const {
        if (from >= to)
            return to;
        const void *at = std::memchr(first_.data() + from, byte, std::size_t(to - from));
        return at ? int(static_cast<const unsigned char *>(at) - first_.data()) : to;
    }
    unsigned char second(int row) const { return second_[std::size_t(row)]; }

    void inserted(const TSortedStrings &list, int row) {
        if (!made_)
            return;
        first_.insert(first_.begin() + row, 0);
        second_.insert(second_.begin() + row, 0);
        set(std::size_t(row), list.Name(row));
    }
    void removed(int row) {
        if (!made_)
            return;
        first_.erase(first_.begin() + row);
        second_.erase(second_.begin() + row);
    }
    void forget() {
        made_ = false;
        first_ = {};
        second_ = {};
    }

  private:
    void set(std::size_t row, std::string_view name) {
        first_[row] = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
        second_[row] = name.size() < 2 ? 0 : static_cast<unsigned char>(name[1]);
    }
    std::vector<unsigned char> first_, second_;
    bool made_ = false;
};

// Shows the list's names as they stand; the list tells it of every change. The row count
// it reports moves only between the begin and end calls, as Qt's views expect, although
// the list has changed already when it is told.
class NamesModel : public QAbstractListModel {
  public:
    explicit NamesModel(TSortedStrings *list, QObject *parent)
        : QAbstractListModel(parent), list_(list), rows_(list->Count()) {
        list_->AddObserver(&observer_);
    }
    ~NamesModel() override {
        if (list_)
            list_->RemoveObserver(&observer_);
    }

    // The list goes away before the view does.
    void Detach() {
        beginResetModel();
        list_->RemoveObserver(&observer_);
        list_ = nullptr;
        rows_ = 0;
        heads_.forget();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }

    // The row of the list that a row of the view stands for. Between a begin and its end
    // call the view still sees the rows as they were before the change.
    int listRow(int row) const {
        if (pending_ == Pending::Insert && row >= pendingAt_)
            return row + 1;
        if (pending_ == Pending::Remove && row >= pendingAt_)
            return row == pendingAt_ ? -1 : row - 1;
        return row;
    }

    QVariant data(const QModelIndex &index, int role) const override {
        // Qt must never see an exception; a name that cannot be read shows as nothing.
        try {
            if (!list_ || !index.isValid() || index.row() >= rows_)
                return {};
            const int row = listRow(index.row());
            if (row < 0) // the name that is going; it is gone from the list already
                return {};
            // A row shows a few dozen characters at most, and Qt lays out the whole text
            // of a row each time it paints it: a name of megabytes would freeze the window.
            if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
                return forms::toQt(list_->Name(row).substr(0, ShownCharacters));
        } catch (...) {
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                               : Qt::NoItemFlags;
    }

    // Qt's own search (a letter typed in the view looks for the next name that starts with
    // it) asks for every row's text: a million conversions for one key. Names that start
    // with a text are found from their bytes instead, with the same answer.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override {
        if (!list_ || pending_ != Pending::None || role != Qt::DisplayRole ||
            (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith ||
            value.typeId() != QMetaType::QString || !start.isValid() || start.model() != this ||
            value.toString().isEmpty())
            return QAbstractListModel::match(start, role, value, hits, flags);
        const PrefixOfBytes prefix(value.toString(), flags.testFlag(Qt::MatchCaseSensitive));
        try {
            heads_.make(*list_);
        } catch (const std::bad_alloc &) { // Qt must never see an exception
            heads_.forget();
            return QAbstractListModel::match(start, role, value, hits, flags);
        }
        QModelIndexList found;
        const int rows = std::min(rows_, heads_.rows());
        // From `from` on, the next row that starts with one of the first bytes, each found
        // by itself; the nearest is read whole.
        auto scan = [&](int from, int to) {
            const std::vector<unsigned char> &firsts = prefix.firstBytes();
            std::vector<int> next(firsts.size());
            for (std::size_t i = 0; i < firsts.size(); ++i)
                next[i] = heads_.find(firsts[i], from, to);
            while (hits < 0 || found.size() < hits) {
                const auto nearest = std::min_element(next.begin(), next.end());
                if (nearest == next.end() || *nearest >= to)
                    return;
                const int row = *nearest;
                if (prefix.maySecond(heads_.second(row)) && prefix.startsOf(list_->Name(row)))
                    found.append(index(row));
                *nearest = heads_.find(firsts[std::size_t(nearest - next.begin())], row + 1, to);
            }
        };
        scan(start.row(), rows);
        if (flags.testFlag(Qt::MatchWrap))
            scan(0, std::min(start.row(), rows));
        return found;
    }

  private:
    struct Observer : TStringsObserver {
        NamesModel *model;
        explicit Observer(NamesModel *m) : model(m) {}
        void StringsReset() override {
            model->heads_.forget();
            model->beginResetModel();
            model->rows_ = model->list_->Count();
            model->endResetModel();
        }
        void StringInserted(int index) override {
            model->keepHeads([&] { model->heads_.inserted(*model->list_, index); });
            model->pending_ = Pending::Insert;
            model->pendingAt_ = index;
            model->beginInsertRows({}, index, index);
            ++model->rows_;
            model->pending_ = Pending::None;
            model->endInsertRows();
        }
        void StringRemoved(int index) override {
            model->keepHeads([&] { model->heads_.removed(index); });
            model->pending_ = Pending::Remove;
            model->pendingAt_ = index;
            model->beginRemoveRows({}, index, index);
            --model->rows_;
            model->pending_ = Pending::None;
            model->endRemoveRows();
        }
    };

    // The heads follow a change, or are made again at the next search when memory is short.
    template <class Change> void keepHeads(Change change) {
        try {
            change();
        } catch (const std::bad_alloc &) {
            heads_.forget();
        }
    }

    enum class Pending { None, Insert, Remove };
    TSortedStrings *list_;
    mutable NameHeads heads_;
    int rows_;
    Pending pending_ = Pending::None;
    int pendingAt_ = 0;
    Observer observer_{this};
};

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

    void scrollTo(const QModelIndex &index, ScrollHint hint) override {
        if (!index.isValid())
            return;
        const int row = index.row(), full = fullRows();
        int top = topRow();
        switch (hint) {
        case EnsureVisible:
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
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override {
        const int n = rows();
        if (n == 0)
            return {};
        const QModelIndex current = currentIndex();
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
        return rowIndex(std::clamp(row, 0, n - 1));
    }

    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override { return offsetOf(topRow()); }
    bool isIndexHidden(const QModelIndex &) const override { return false; }

    void setSelection(const QRect &rect, QItemSelectionModel::SelectionFlags command) override {
        const QRect r = rect.normalized();
        const int n = rows();
        const qint64 first = std::max<qint64>(0, rowOf(r.top()));
        const qint64 last = std::min<qint64>(n - 1, rowOf(r.bottom()));
        QItemSelection selection;
        if (first <= last)
            selection.select(rowIndex(int(first)), rowIndex(int(last)));
        selectionModel()->select(selection, command);
    }

    QRegion visualRegionForSelection(const QItemSelection &selection) const override {
        QRegion region;
        const int top = topRow(), bottom = top + fullRows();
        for (const QItemSelectionRange &range : selection) {
            const int first = std::max(range.top(), top), last = std::min(range.bottom(), bottom);
            if (range.parent() == rootIndex() && first <= last)
                region += rowRect(first).united(rowRect(last));
        }
        return region;
    }

    void updateGeometries() override {
        QScrollBar *bar = verticalScrollBar();
        const int full = fullRows();
        bar->setSingleStep(1);
        bar->setPageStep(full);
        bar->setRange(0, std::max(0, rows() - full));
        QAbstractItemView::updateGeometries();
    }

    // The scroll bar counts rows; what shows is painted again, a few dozen rows.
    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent *e) override {
        if (!model())
            return;
        QPainter painter(viewport());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QModelIndex current = currentIndex();
        const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
        const QStyle::State state = option.state;
        const bool enabled = (state & QStyle::State_Enabled) != 0;
        const int first = std::max(0, int(rowOf(e->rect().top())));
        const int last = std::min(rows() - 1, int(rowOf(e->rect().bottom())));
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = rowIndex(row);
            option.rect = rowRect(row);
            option.state = state;
            if (selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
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

    bool viewportEvent(QEvent *e) override {
        switch (e->type()) {
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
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

    // A name put in above the selected row pushes it down; if that pushes it out at the
    // bottom, the view follows it by a row.
    void rowsInserted(const QModelIndex &parent, int start, int end) override {
        QAbstractItemView::rowsInserted(parent, start, end);
        rowsChanged(start);
        const QModelIndex current = currentIndex();
        if (!current.isValid() || current.row() < start)
            return;
        const int before = current.row() - (end - start + 1), top = topRow();
        if (before >= top && before < top + fullRows())
            scrollTo(current, EnsureVisible);
    }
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
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override {
        if (QAccessible::isActive() && current.isValid() && hasFocus()) {
            QAccessibleEvent event(this, QAccessible::Focus);
            event.setChild(current.row());
            QAccessible::updateAccessibility(&event);
        }
        QAbstractItemView::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override {
        if (QAccessible::isActive()) {
            auto tell = [this](const QItemSelection &rows, QAccessible::Event what) {
                for (const QItemSelectionRange &range : rows)
                    for (int row = range.top(); row <= range.bottom(); ++row) {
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
    QWindow *window() const override {
        return view_ ? view_->window()->windowHandle() : nullptr;
    }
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
        return t == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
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

QAccessibleInterface *listAccessible(const QString &className, QObject *object) {
    if (className != QLatin1String(SortedListView::staticMetaObject.className()))
        return nullptr;
    return new ListAccessible(static_cast<SortedListView *>(object));
}

} // namespace forms_listbox

using namespace forms_listbox;

struct TListBox::View {
    TSortedStrings items;
    SortedListView *widget = nullptr;
    // The model and the selection live without a view until the widget is made; then the
    // view takes both and the model becomes the view's child.
    QPointer<NamesModel> model;
    QItemSelectionModel *selection = nullptr;
    RowDelegate *delegate = nullptr;
    int itemHeight = 13;
    ~View() {
        if (model)
            model->Detach();
        if (!widget)
            delete model;
    }
};

TListBox::TListBox(TWinControl *parent, AnsiString name)
    : TControl(parent, std::move(name)), view_(std::make_unique<View>()) {
    static const bool factory = (QAccessible::installFactory(listAccessible), true);
    (void)factory;
    view_->model = new NamesModel(&view_->items, nullptr);
    view_->selection = new QItemSelectionModel(view_->model, view_->model);
    // A view's making is a window's dearest part after its text: a window never shown
    // (the editor made at start-up) should not pay for it.
    auto *standIn = new QWidget(parent->ClientWidget());
    standIn->setFocusPolicy(Qt::StrongFocus);
    Attach(standIn);
    DeferWidget();
}

void TListBox::MakeWidget() {
    view_->delegate = new RowDelegate(nullptr);
    view_->delegate->height = view_->itemHeight;
    auto *w = new SortedListView(CurrentWidget()->parentWidget(), view_->delegate);
    view_->delegate->setParent(w);
    view_->model->setParent(w);
    w->setModel(view_->model);
    w->setSelectionModel(view_->selection);
    w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    w->userChangedSelection = [this] { Guarded(OnClick, this); };
    view_->widget = w;
    ReplaceStandIn(w);
}

TListBox::~TListBox() = default;

TSortedStrings *TListBox::Items() const {
    return &view_->items;
}

int TListBox::ItemIndex() const {
    const QModelIndexList rows = view_->selection->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TListBox::SetItemIndex(int index) {
    QItemSelectionModel *s = view_->selection;
    if (index < 0 || index >= view_->items.Count()) {
        s->clear();
        return;
    }
    s->setCurrentIndex(view_->model->index(index), QItemSelectionModel::ClearAndSelect);
}

void TListBox::SetItemHeight(int height) {
    view_->itemHeight = height > 0 ? height : 13;
    if (view_->widget) {
        view_->delegate->height = view_->itemHeight;
        view_->widget->doItemsLayout();
    }
}

#include "listbox.moc"
