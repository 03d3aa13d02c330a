// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list box's model: the names of its sorted list as the view shows them.

#include "listboxsearch.h"

#include "core/sortedstrings.h"

#include <QAbstractListModel>

namespace forms_listbox {

// More than the widest list row can show of a name; the name itself stays whole.
constexpr std::size_t ShownCharacters = 1024;

// Shows the list's names as they stand; the list tells it of every change. The row count
// it reports moves only between the begin and end calls, as Qt's views expect, although
// the list has changed already when it is told.
class NamesModel : public QAbstractListModel {
  public:
    NamesModel(TSortedStrings *list, QObject *parent);
    ~NamesModel() override;

    // The list goes away before the view does.
    void Detach();

    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Qt's own search (a letter typed in the view looks for the next name that starts with
    // it) asks for every row's text: a million conversions for one key. Names that start
    // with a text are found from their bytes instead, with the same answer.
    QModelIndexList match(const QModelIndex &start, int role, const QVariant &value, int hits,
                          Qt::MatchFlags flags) const override;

  private:
    struct Observer : TStringsObserver {
        NamesModel *model;
        explicit Observer(NamesModel *m) : model(m) {}
        void StringsReset() override;
        void StringInserted(int index) override;
        void StringRemoved(int index) override;
    };

    // The row of the list that a row of the view stands for. Between a begin and its end
    // call the view still sees the rows as they were before the change.
    int listRow(int row) const;
    // The heads follow a change, or are made again at the next search when memory is short.
    template <class Change> void keepHeads(Change change);

    enum class Pending { None, Insert, Remove };
    TSortedStrings *list_;
    mutable NameHeads heads_;
    int rows_;
    Pending pending_ = Pending::None;
    int pendingAt_ = 0;
    Observer observer_{this};
};

} // namespace forms_listbox
