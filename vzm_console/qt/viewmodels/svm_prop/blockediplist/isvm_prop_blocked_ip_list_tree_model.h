// The blocked-IP list's item model as the page's QtCore-only view model
// reaches it. The model derives from TreeModelBase and needs QtWidgets, so
// the view model makes it through CreateSvmPropBlockedIpListTreeModel and the
// factory that the page models' layer installs at GUI start (tests install
// it too). GUI thread only.
#pragma once

#include <framework/ui/base/itree_model.h>
#include <services/svm_prop/blocked_ip_columns.h>

class QObject;

namespace ui {

class SvmPropBlockedIpListTreeModel;

class ISvmPropBlockedIpListTreeModel
{
public:
    // The model as forms, scripts and connections see it (its signals
    // SelectionChanged(), TotalFilteredCountChanged() and the others are
    // reached through Tree().GetItemModel()).
    virtual framework::ui::ITreeModel& Tree() = 0;
    virtual SvmPropBlockedIpListTreeModel* GetModel() = 0;
    // Replaces the full list under a model reset; the sort and the filter
    // stay.
    virtual void UpdateTree(const BlockedIpRows& items) = 0;
    // Copies of the entries behind the selected rows, one per selected row
    // in the selection's order. A selected row outside the shown rows ends
    // the list there (traced).
    virtual BlockedIpRows GetSelectedItems() = 0;

protected:
    ~ISvmPropBlockedIpListTreeModel() = default;
};

using SvmPropBlockedIpListTreeModelFactory = ISvmPropBlockedIpListTreeModel* (*)(QObject* parent);

// A new model owned by `parent` (null: by the caller); never null. Throws
// pyx::CheckFailedException when no factory is installed.
ISvmPropBlockedIpListTreeModel* CreateSvmPropBlockedIpListTreeModel(QObject* parent);
// Installs `factory` (null: none) and answers the one installed before.
SvmPropBlockedIpListTreeModelFactory
SetSvmPropBlockedIpListTreeModelFactory(SvmPropBlockedIpListTreeModelFactory factory);

} // namespace ui
