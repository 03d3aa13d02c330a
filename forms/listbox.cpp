// SPDX-License-Identifier: GPL-3.0-or-later
#include "listbox.h"

#include "qtbridge.h"

#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>

namespace {

// More than the widest list row can show of a name; the name itself stays whole.
constexpr std::size_t ShownCharacters = 1024;

// Shows the list's names as they stand; the list tells it of every change. The row count
// it reports moves only between the begin and end calls, as Qt's views expect, although
// the list has changed already when it is told.
class NamesModel : public QAbstractListModel {
  public:
    explicit NamesModel(TSortedStrings *list, QObject *parent)
        : QAbstractListModel(parent), list_(list), rows_(list->Count()) {
        list_->SetObserver(&observer_);
    }
    ~NamesModel() override {
        if (list_)
            list_->SetObserver(nullptr);
    }

    // The list goes away before the view does.
    void Detach() {
        beginResetModel();
        list_->SetObserver(nullptr);
        list_ = nullptr;
        rows_ = 0;
        endResetModel();
    }

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }

    // Qt's list view asks for the index of every row when it lays them out again after an
    // insertion or deletion; the inherited one checks each through rowCount and
    // columnCount, a third of that walk.
    QModelIndex index(int row, int column = 0, const QModelIndex &parent = {}) const override {
        return row >= 0 && row < rows_ && column == 0 && !parent.isValid() ? createIndex(row, 0)
                                                                           : QModelIndex();
    }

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

  private:
    struct Observer : TStringsObserver {
        NamesModel *model;
        explicit Observer(NamesModel *m) : model(m) {}
        void StringsReset() override {
            model->beginResetModel();
            model->rows_ = model->list_->Count();
            model->endResetModel();
        }
        void StringInserted(int index) override {
            model->pending_ = Pending::Insert;
            model->pendingAt_ = index;
            model->beginInsertRows({}, index, index);
            ++model->rows_;
            model->pending_ = Pending::None;
            model->endInsertRows();
        }
        void StringRemoved(int index) override {
            model->pending_ = Pending::Remove;
            model->pendingAt_ = index;
            model->beginRemoveRows({}, index, index);
            --model->rows_;
            model->pending_ = Pending::None;
            model->endRemoveRows();
        }
    };

    enum class Pending { None, Insert, Remove };
    TSortedStrings *list_;
    int rows_;
    Pending pending_ = Pending::None;
    int pendingAt_ = 0;
    Observer observer_{this};
};

// Every row the same fixed height, which is what lets the view skip measuring rows.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    int height = 13;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override {
        return {option.rect.width() > 0 ? option.rect.width() : 1, height};
    }
};

// Tells a change of selection made by mouse or keyboard apart from the program's own.
class ListView : public QListView {
  public:
    using QListView::QListView;
    std::function<void()> userChangedSelection;

    int selectedRow() const {
        const QModelIndexList rows = selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    // Qt lays out every row of the list before it paints (a million rows take tens of
    // ms); a view not on screen, on a tab not shown, waits until it is shown, so that
    // opening the editor lays out only the list on its open tab.
    void doItemsLayout() override {
        if (!isVisible()) {
            layoutPending_ = true;
            return;
        }
        layoutPending_ = false;
        QListView::doItemsLayout();
    }

  protected:
    void showEvent(QShowEvent *e) override {
        if (layoutPending_)
            doItemsLayout();
        QListView::showEvent(e);
    }
    template <class Step> void byUser(Step step) {
        const int before = selectedRow();
        step();
        if (selectedRow() != before && userChangedSelection)
            userChangedSelection();
    }
    void mousePressEvent(QMouseEvent *e) override {
        byUser([&] { QListView::mousePressEvent(e); });
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        byUser([&] { QListView::mouseMoveEvent(e); });
    }
    void keyPressEvent(QKeyEvent *e) override {
        byUser([&] { QListView::keyPressEvent(e); });
    }
    // Qt moves a single selection on to the next row when its row goes; a list box
    // forgets it instead, so no name looks selected that the user did not pick.
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override {
        const int selected = selectedRow();
        QListView::rowsAboutToBeRemoved(parent, start, end);
        if (selected >= start && selected <= end)
            selectionModel()->clearSelection();
    }

  private:
    bool layoutPending_ = false;
};

} // namespace

struct TListBox::View {
    TSortedStrings items;
    ListView *widget = nullptr;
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
    view_->model = new NamesModel(&view_->items, nullptr);
    view_->selection = new QItemSelectionModel(view_->model, view_->model);
    // A list view's making and first layout are a window's dearest part after its text:
    // a window never shown (the editor made at start-up) should not pay for them.
    auto *standIn = new QWidget(parent->ClientWidget());
    standIn->setFocusPolicy(Qt::StrongFocus);
    Attach(standIn);
    DeferWidget();
}

void TListBox::MakeWidget() {
    auto *w = new ListView(CurrentWidget()->parentWidget());
    view_->model->setParent(w);
    view_->delegate = new RowDelegate(w);
    view_->delegate->height = view_->itemHeight;
    w->setItemDelegate(view_->delegate);
    w->setModel(view_->model);
    w->setSelectionModel(view_->selection);
    w->setUniformItemSizes(true);
    w->setSelectionMode(QAbstractItemView::SingleSelection);
    w->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A long name is cut at the edge, not shortened with an ellipsis.
    w->setTextElideMode(Qt::ElideNone);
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
