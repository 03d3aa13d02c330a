// SPDX-License-Identifier: GPL-3.0-or-later
#include "listboxmodel.h"

#include "qtbridge.h"

#include <algorithm>
#include <new>

namespace forms_listbox {

NamesModel::NamesModel(TSortedStrings *list, QObject *parent)
    : QAbstractListModel(parent), list_(list), rows_(list->Count()) {
    list_->AddObserver(&observer_);
}

NamesModel::~NamesModel() {
    if (list_)
        list_->RemoveObserver(&observer_);
}

void NamesModel::Detach() {
    beginResetModel();
    list_->RemoveObserver(&observer_);
    list_ = nullptr;
    rows_ = 0;
    heads_.forget();
    endResetModel();
}

int NamesModel::listRow(int row) const {
    if (pending_ == Pending::Insert && row >= pendingAt_)
        return row + 1;
    if (pending_ == Pending::Remove && row >= pendingAt_)
        return row == pendingAt_ ? -1 : row - 1;
    return row;
}

QVariant NamesModel::data(const QModelIndex &index, int role) const {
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

Qt::ItemFlags NamesModel::flags(const QModelIndex &index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
}

QModelIndexList NamesModel::match(const QModelIndex &start, int role, const QVariant &value,
                                  int hits, Qt::MatchFlags flags) const {
    if (!list_ || pending_ != Pending::None || role != Qt::DisplayRole ||
        (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith ||
        value.typeId() != QMetaType::QString || !start.isValid() || start.model() != this ||
        value.toString().isEmpty())
        return QAbstractListModel::match(start, role, value, hits, flags);
    try {
        heads_.make(*list_);
    } catch (const std::bad_alloc &) { // Qt must never see an exception
        heads_.forget();
        return QAbstractListModel::match(start, role, value, hits, flags);
    }
    const PrefixOfBytes prefix(value.toString(), flags.testFlag(Qt::MatchCaseSensitive),
                               ShownCharacters);
    const int rows = std::min(rows_, heads_.rows());
    QModelIndexList found;
    // From the start to the end, then from the top, as Qt's own search goes.
    auto scan = [&](int from, int to) {
        for (int row = heads_.next(*list_, prefix, from, to);
             row < to && (hits < 0 || found.size() < hits);
             row = heads_.next(*list_, prefix, row + 1, to))
            found.append(index(row));
    };
    scan(start.row(), rows);
    if (flags.testFlag(Qt::MatchWrap))
        scan(0, std::min(start.row(), rows));
    return found;
}

template <class Change> void NamesModel::keepHeads(Change change) {
    try {
        change();
    } catch (const std::bad_alloc &) {
        heads_.forget();
    }
}

void NamesModel::Observer::StringsReset() {
    model->heads_.forget();
    model->beginResetModel();
    model->rows_ = model->list_->Count();
    model->endResetModel();
}

void NamesModel::Observer::StringInserted(int index) {
    model->keepHeads([&] { model->heads_.inserted(*model->list_, index); });
    model->pending_ = Pending::Insert;
    model->pendingAt_ = index;
    model->beginInsertRows({}, index, index);
    ++model->rows_;
    model->pending_ = Pending::None;
    model->endInsertRows();
}

void NamesModel::Observer::StringRemoved(int index) {
    model->keepHeads([&] { model->heads_.removed(index); });
    model->pending_ = Pending::Remove;
    model->pendingAt_ = index;
    model->beginRemoveRows({}, index, index);
    --model->rows_;
    model->pending_ = Pending::None;
    model->endRemoveRows();
}

} // namespace forms_listbox
