// The VM state list's item model as the page's QtCore-only view model
// reaches it: the model itself derives from TreeModelBase and needs
// QtWidgets, so the view model makes it through CreateVmListTreeModel and
// the factory that the page models' layer installs at GUI start (tests
// install it too). GUI thread only.
#pragma once

#include <framework/ui/base/itree_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <services/vmlist/ivmstatelistservice.h>

#include <QtCore/QVector>

class QObject;

namespace ui {

class VmListTreeModel;

namespace vmlist_detail {
class VmProtectionStateFilter;
} // namespace vmlist_detail

class IVmListTreeModel
{
public:
    // The model as forms, scripts and connections see it (its signals
    // SelectionChanged(), DataIsChanged(), layoutChanged() and its slots
    // OnVmProtectionStateFilterChanged(), InvalidateData() are reached
    // through Tree().GetItemModel()).
    virtual framework::ui::ITreeModel& Tree() = 0;
    // The model's own class, for the page's getters that hand it out by its
    // name (a pointer that QtCore-only code passes on and never follows).
    virtual VmListTreeModel* Model() = 0;
    virtual const VmListTreeModel* Model() const = 0;
    // Replaces every row by the rows of `list`, in the list's order.
    virtual void UpdateTree(const services::VmStateList& list) = 0;
    // The positions in the last list of the shown rows, in display order.
    virtual QVector<int> GetVisibleRowIndexes() const = 0;
    virtual void SetProtectionType(ProtectionType::Type value) = 0;
    virtual ProtectionType::Type GetProtectionType() = 0;
    // The filter the model was made with; null once it is gone.
    virtual vmlist_detail::VmProtectionStateFilter* GetProtectionStateFilter() const = 0;

protected:
    ~IVmListTreeModel() = default;
};

using VmListTreeModelFactory = IVmListTreeModel* (*)(vmlist_detail::VmProtectionStateFilter* filter,
                                                     QObject* parent);

// A new model over `filter`, owned by `parent` (null: by the caller); never
// null. A filter without a parent becomes the model's child and goes with
// it. Throws pyx::CheckFailedException when no factory is installed.
IVmListTreeModel* CreateVmListTreeModel(vmlist_detail::VmProtectionStateFilter* filter,
                                        QObject* parent);
// Installs `factory` (null: none) and answers the one installed before.
VmListTreeModelFactory SetVmListTreeModelFactory(VmListTreeModelFactory factory);

} // namespace ui
