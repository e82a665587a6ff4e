// The item model of the VM state list: a flat list of the machines of the
// last list that the protection-state filter and the filter text let
// through, in the order of the chosen column. Rows are built once per list
// and never move; filtering and sorting move pointers to them. Every change
// of the shown rows happens inside one layout change, which moves the
// persistent indexes (a view's selection and current row) with their
// machines: by row for a filter or a sort, by machine id for a new list;
// an index whose machine is no longer shown becomes invalid.
//
// GUI thread only; the order of signals, slots and properties is a
// contract.
#pragma once

#include <framework/ui/treemodel/flat_list_model_base.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/pagemodels/vmstatelist/vm_list_columns.h>
#include <qt/viewmodels/vmstatelist/ivm_list_tree_model.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_protection_state_filter.h>

#include <QtCore/QPointer>
#include <QtCore/QRegExp>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <boost/shared_ptr.hpp>

#include <functional>

class QTimer;

namespace ui {

class VmListTreeModel : public framework::ui::FlatListModelBase, public IVmListTreeModel
{
    Q_OBJECT
    Q_PROPERTY(
        QString FilterString READ GetFilterString WRITE SetFilterString NOTIFY FilterStringChanged)
    Q_PROPERTY(bool IsExtendedMode READ GetIsExtendedMode WRITE SetIsExtendedMode NOTIFY
                   IsExtendedModeChanged)
    Q_PROPERTY(ProtectionType::Type ProtectionType READ GetProtectionType WRITE SetProtectionType
                   NOTIFY ProtectionTypeChanged)

public:
    // Over `filter`, which is required; a filter without a parent becomes
    // the model's child. No row is shown until the model has a localizer and
    // a list.
    VmListTreeModel(vmlist_detail::VmProtectionStateFilter* filter, QObject* parent = nullptr);
    ~VmListTreeModel() override;

    framework::ui::ITreeModel& Tree() override { return *this; }
    VmListTreeModel* Model() override { return this; }
    const VmListTreeModel* Model() const override { return this; }
    void UpdateTree(const services::VmStateList& list) override;
    QVector<int> GetVisibleRowIndexes() const override;
    vmlist_detail::VmProtectionStateFilter* GetProtectionStateFilter() const override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Column -1 (or any column outside the table) shows the service's order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

signals:
    void FilterStringChanged();
    void IsExtendedModeChanged();
    void ProtectionTypeChanged();

public slots:
    void OnVmProtectionStateFilterChanged();
    // The pause after the last change of the filter text has ended.
    void OnDoFilterStringApplyed();
    // The filter text changed: it is applied 500 ms after its last change.
    void OnFilterStringChanged();
    QString GetFilterString();
    void SetFilterString(QString value);
    bool GetIsExtendedMode();
    void SetIsExtendedMode(bool value);
    void SetProtectionType(ProtectionType::Type value) override;
    ProtectionType::Type GetProtectionType() override;
    void OnLocalizerChanged();

private slots:
    void UpdateLayout();
    // Marks the columns of the current mode active.
    void UpdateFilteredData();

protected:
    // The model's copy of the column table.
    vmlist_detail::VmListColumns& Columns() { return m_columns; }

private:
    // How a persistent index finds its row again after a layout change: by
    // the row itself (the rows stayed), or by the machine's id (a new list).
    enum Identity
    {
        RowIdentity,
        MachineIdentity,
    };
    // One layout change of the flat list base: `change`, then the shown
    // rows made again; the persistent indexes follow their rows by
    // `identity`.
    void ChangeLayout(Identity identity, const std::function<void()>& change);
    void UpdateLocalizer();
    void BuildItems(const services::VmStateList& list);
    // The shown rows again: the column set, then the sorted order (made
    // again only when the rows, the texts or the sort changed), then one pass
    // of the filters over it. Traced and stopped at the first exception.
    void Relayout();
    void ApplySort();
    void ApplyFilter();
    bool MatchesFilterString(const vmlist_detail::VmListItem& row, QRegExp& pattern,
                             bool plainOnly) const;
    // The row of a valid index of this model; null otherwise.
    const vmlist_detail::VmListItem* Row(const QModelIndex& index) const;

    boost::shared_ptr<vmlist_detail::VmListItemContainer> m_container;
    vmlist_detail::VmListColumns m_columns;
    // The shown rows in display order, pointing into the container's items.
    QVector<const vmlist_detail::VmListItem*> m_visibleItems;
    // Every row in the current sort order; valid while m_sortedValid.
    QVector<const vmlist_detail::VmListItem*> m_sortedItems;
    bool m_sortedValid = false;
    QPointer<vmlist_detail::VmProtectionStateFilter> m_filter;
    QTimer* m_FilterStringTimer = nullptr;
    QString m_FilterString;
    int m_sortColumn = -1;
    int m_sortOrder = Qt::AscendingOrder;
    QRegExp m_filterRegExp;
    bool m_IsExtendedMode = false;
    ProtectionType::Type m_ProtectionType = ProtectionType::File;
};

// The factory of CreateVmListTreeModel: a new VmListTreeModel over `filter`,
// owned by `parent`. ui::PageModels installs it.
IVmListTreeModel* MakeVmListTreeModel(vmlist_detail::VmProtectionStateFilter* filter,
                                      QObject* parent);

} // namespace ui
