// SPDX-License-Identifier: GPL-3.0-or-later
#include "listbox.h"

#include "listboxaccessible.h"
#include "listboxmodel.h"
#include "listboxview.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QPointer>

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
    auto *w = new SortedListView(StandInOrWidget()->parentWidget(), view_->delegate);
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
