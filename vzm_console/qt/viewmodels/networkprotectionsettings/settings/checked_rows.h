// The editable lists of the network protection pages (excluded detection
// rules, network filter exclusions): rows of plain data objects under one
// root object's "children", each row checked on its own and carrying the
// outcome of its last check in its "status" property. This is the part the
// two lists share; what a row holds and how it is checked is the page's.
// GUI thread only.
#pragma once

#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QList>
#include <QtCore/QModelIndex>
#include <QtCore/QModelIndexList>
#include <QtCore/QPointer>

#include <functional>
#include <utility>
#include <vector>

QT_BEGIN_NAMESPACE
class QAbstractItemModel;
class QObject;
QT_END_NAMESPACE

namespace framework {
namespace ui {
class BaseViewModel;
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {
namespace detail {

// The row property that holds the outcome of the row's last check.
extern const char kRowStatus[];
// Sets it; an equal outcome is not written again, so that checking an
// unchanged row announces nothing to the row's watchers.
void SetRowStatus(QObject& row, ::ResultCode::Type status);

class CheckedRows
{
public:
    // Makes the list model, a Qt child of `owner` (never null; throws when
    // no list model can be made).
    explicit CheckedRows(QObject* owner);
    CheckedRows(const CheckedRows&) = delete;
    CheckedRows& operator=(const CheckedRows&) = delete;

    // The list model. Tree() breaks the invariant once the model has been
    // destroyed; the others answer null then.
    framework::ui::ITreeModel& Tree() const;
    framework::ui::ITreeModel* TreePointer() const;
    QAbstractItemModel* ItemModel() const;
    framework::ui::TreeModelBase* Model() const;

    // Replaces every row by `rows` (Qt children of the owner), in order,
    // under a new root object; the rows replaced are freed by the model.
    void Fill(const QList<QObject*>& rows);

    // The count of the changes the list model announced (data, rows,
    // moves, layout, resets): the rows hold what they held at an earlier
    // count while it stays the same. Rows change through the model; a
    // row's data set behind its back is seen at the next announcement.
    quint64 Changes() const { return m_changes; }

    int RowCount() const;
    // The data object of top-level row `row`; null when there is none.
    QObject* Row(int row) const;
    // The data object behind `index`; null for an index of no row (the
    // model itself answers its root object there).
    QObject* RowAt(const QModelIndex& index) const;

    // Runs `check` on every top-level row, first to last, also after a
    // failure, and answers the indexes (column 0) of the rows it refused.
    QModelIndexList CheckAll(const std::function<bool(int row, QObject* data)>& check) const;

    // What the list model announced since the rows were last taken as
    // checked, for a page that keeps each row's outcome and checks only
    // the rows edited since. A row's data set behind the model's back
    // counts as edited once the model announces that row.
    struct Edits
    {
        // Every row may have changed: nothing was taken as checked yet, or
        // the list was refilled, reset or laid out anew since.
        bool all = true;
        // Rows were added, removed or moved: the rows' numbers below are
        // those they had when announced, their objects still hold.
        bool rowsMoved = false;
        // The top-level rows added or whose data was announced, with their
        // numbers then, in the order announced (a row may come twice).
        std::vector<std::pair<int, const QObject*>> rows;
    };
    const Edits& EditsSinceChecked() const { return m_edits; }
    // The rows as they stand count as checked: after a page's check of the
    // edited rows, or a fill from values whose outcome the page knows.
    void TakeAsChecked();

    // Repaints the views of the list after statuses changed: the data
    // objects change without the model's signals.
    void Refresh() const;

    // The page's state after every row was checked: ModelState Ok and a
    // valid page when nothing failed, else NotMatched, an invalid page and
    // the first failing row current and put into editing.
    template <class Page> void ShowOutcome(Page& page, const QModelIndexList& invalid) const
    {
        page.SetModelState(invalid.isEmpty() ? ::ResultCode::Ok : ::ResultCode::NotMatched);
        page.SetIsDataValid(invalid.isEmpty());
        Refresh();
        if (!invalid.isEmpty())
            Focus(invalid.first());
    }

    // Appends `row` and puts it into editing; a list that refuses it (a
    // read-only list, say) frees it and breaks the invariant named by
    // `expression`.
    void Add(QObject* row, const char* expression) const;
    // Puts the current row into editing; a refusal breaks the invariant
    // named by `expression`.
    void EditCurrent(const char* expression) const;
    void RemoveSelected() const;

    // The list's signals to the page's slots of the same names, each
    // connection checked: SelectionChanged() to OnSelectionChanged(),
    // DataIsChanged() to DataIsChanged(), InsertRequest() to AddItem(),
    // DeleteRequest() to RemoveItem(), DataIsChanged() to
    // UpdateModelState(), RawChangedSignal(QModelIndex) to
    // OnTreeDataChanged(QModelIndex), and the page's ValidateInputData() to
    // UpdateDataValidity().
    void Connect(framework::ui::BaseViewModel& page) const;

private:
    void Focus(const QModelIndex& index) const;
    // Notes the top-level rows `first` to `last` under `parent` as edited.
    void Edited(const QModelIndex& parent, int first, int last);
    void AllEdited();

    QObject* m_owner;
    framework::ui::ITreeModel* m_tree;
    QPointer<QAbstractItemModel> m_guard;
    quint64 m_changes = 0;
    Edits m_edits;
};

} // namespace detail
} // namespace ui
