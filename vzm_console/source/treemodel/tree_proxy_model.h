// The sort/filter proxy between a tree model and its view. Display texts
// marked localizable (role 34), tool tips, error-status texts (36) and
// header texts are localization keys, localized on every request through
// the page's localizer. Rows are filtered by the filter pattern over the
// columns the view shows, a row staying visible when a descendant matches;
// the model's own filter object ("Filter") can veto top rows. Numbers,
// characters and dates sort natively, everything else by display text in
// natural order; a sort reads each row's sort value and text once. GUI
// thread.
#pragma once

#include <QPointer>
#include <QRegExp>
#include <QSet>
#include <QSharedPointer>
#include <QSortFilterProxyModel>

class QHeaderView;

namespace framework {

class QtLocalizer;

namespace ui {

class FilterActionBase;

class TreeProxyModel : public QSortFilterProxyModel
{
public:
    // A null `localizer` throws
    // code_contracts::NullPointerException<RequireViolationException>.
    // Sorting ignores case.
    TreeProxyModel(const QSharedPointer<QtLocalizer>& localizer, QObject* parent);
    ~TreeProxyModel() override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Connects the filter object of `model` in place of the earlier model's.
    void setSourceModel(QAbstractItemModel* model) override;
    // Qt's sort, with each row's key made once for the whole sort rather
    // than twice for every comparison.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    struct Pattern;
    // What a row is sorted by, and the keys of one sort's rows.
    struct SortKey;
    struct SortKeys;

    void ConnectFilter(QAbstractItemModel* model);
    QString GetLocalizedText(const QModelIndex& index, int role) const;
    QString LocalizeValue(const QVariant& value, const QVariant& item) const;
    // The text of a source cell that is searched and sorted: localized when
    // the cell says its text is a key.
    QString GetSearchText(const QModelIndex& sourceIndex) const;
    // The key of source row `index`: the sort's own while one runs, else
    // made in `made`.
    SortKey& KeyOf(const QModelIndex& index, SortKey& made) const;
    const QString& SearchTextOf(SortKey& key, const QModelIndex& index) const;
    bool AcceptsRowByText(int row, const QModelIndex& parent, Pattern& pattern,
                          const QVector<int>& columns) const;
    // The source columns the filter searches: those of the filter key
    // column's range that the view (the proxy's parent) does not hide.
    QVector<int> SearchedColumns() const;
    // The header of the view that shows this proxy, or null.
    QHeaderView* ViewHeader() const;
    // Reading the header while the proxy builds a mapping would have the
    // header lay itself out and ask the proxy for a mapping again; so the
    // filter uses the hidden columns last read, and a read is queued behind
    // the pass. A changed set filters again.
    void PostHiddenColumnsRefresh() const;
    void RefreshHiddenColumns();

    QSharedPointer<QtLocalizer> m_localizer;
    QPointer<FilterActionBase> m_filter;
    QSet<int> m_hiddenColumns;
    mutable bool m_refreshPosted = false;
    // The keys of the sort running, or null.
    SortKeys* m_sortKeys = nullptr;
};

} // namespace ui
} // namespace framework
