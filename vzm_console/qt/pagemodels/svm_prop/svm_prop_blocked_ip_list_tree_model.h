// The item model of an SVM's blocked-IP list: the whole list as the SVM
// properties service delivered it, sorted by one of the four columns and
// filtered by one text, either an address mask ("10.1.0.0/16") or the
// beginning of the address text ("192.168."). At most the first 100
// matching entries are shown as flat rows; the counts tell how many entries
// there are and how many match. GUI thread only.
//
// A new filter or sort is a layout change: the rows' persistent indexes
// (the view's selection and current row) follow their entries, and an entry
// that is no longer shown loses its index. A new list is a model reset.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/treemodel/flat_list_model_base.h>
#include <qt/viewmodels/svm_prop/blockediplist/isvm_prop_blocked_ip_list_tree_model.h>
#include <services/svm_prop/blocked_ip_columns.h>

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVector>

#include <string>

namespace ui {

class SvmPropBlockedIpListTreeModel : public framework::ui::FlatListModelBase,
                                      public ISvmPropBlockedIpListTreeModel
{
    Q_OBJECT
    Q_PROPERTY(QString IpWildCardFilter READ GetIpWildCardFilter WRITE SetIpWildCardFilter NOTIFY
                   IpWildCardFilterChanged)
    Q_PROPERTY(qint32 TotalRecordsCount READ GetTotalRecordsCount NOTIFY TotalRecordsCountChanged)
    Q_PROPERTY(
        qint32 TotalFilteredCount READ GetTotalFilteredCount NOTIFY TotalFilteredCountChanged)

public:
    // Where the model takes its columns from: GetBlockedIpColumn, or a
    // test's table.
    using ColumnLookup = const BlockedIpColumn* (*)(int32_t index);

    explicit SvmPropBlockedIpListTreeModel(QObject* parent = nullptr,
                                           ColumnLookup columns = &GetBlockedIpColumn);
    ~SvmPropBlockedIpListTreeModel() override;

    // ISvmPropBlockedIpListTreeModel
    framework::ui::ITreeModel& Tree() override { return *this; }
    SvmPropBlockedIpListTreeModel* GetModel() override { return this; }
    void UpdateTree(const BlockedIpRows& items) override;
    BlockedIpRows GetSelectedItems() override;

    // The full list in its current order, and the shown rows.
    const BlockedIpRows& Items() const { return m_items; }
    const QVector<BlockedIpItem>& VisibleItems() const { return m_visibleItems; }
    int GetSortColumn() const { return m_sortColumn; }
    Qt::SortOrder GetSortOrder() const { return m_sortOrder; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the full list by `column` (0 to 3) and filters it again; the
    // stored column and order do nothing, another column only refilters.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void IpWildCardFilterChanged();
    void TotalRecordsCountChanged();
    void TotalFilteredCountChanged();

public slots:
    QString GetIpWildCardFilter();
    // The text as Latin-1; a new text filters at once.
    void SetIpWildCardFilter(QString value);
    qint32 GetTotalRecordsCount();
    qint32 GetTotalFilteredCount();
    void SetTotalFilteredCount(qint32 value);

protected slots:
    void DoFilterDataByIp();

private:
    // Sorts the full list by a column of the table and stores the column
    // and the order; false (nothing stored) for a column outside it.
    bool SetSort(int column, Qt::SortOrder order);
    void FilterDataByIp();
    BlockedIpItem MakeRow(const services::SvmPropBlockedIpListItem& entry, int32_t position,
                          const QLocale& locale);
    // The text of a block time, formatted once per list: the local-time
    // conversion asks the system each time, and the rows of one entry are
    // made again at every filter or sort.
    QString CachedTimeText(uint64_t value, const QLocale& locale);

    BlockedIpRows m_items;
    QVector<BlockedIpItem> m_visibleItems;
    const int m_maxVisibleCount = 100;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::string m_filter;
    qint32 m_totalFilteredCount = 0;
    const ColumnLookup m_columns;
    // Time texts of the current list by value; emptied by a new list.
    QHash<quint64, QString> m_timeTexts;
};

// The factory of CreateSvmPropBlockedIpListTreeModel: a new model owned by
// `parent`. ui::PageModels installs it.
ISvmPropBlockedIpListTreeModel* MakeSvmPropBlockedIpListTreeModel(QObject* parent);

} // namespace ui
