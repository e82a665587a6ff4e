/*
 * Makes the list model through whichever factory was installed last. Both functions use the same
 * FactorySlot instantiation, so Set must have installed a factory before Create is called.
 */
#include <qt/viewmodels/vmstatelist/ivm_list_tree_model.h>

#include <framework/ui/base/factory_slot.h>

namespace ui {

namespace {

using Slot = framework::ui::FactorySlot<IVmListTreeModel, vmlist_detail::VmProtectionStateFilter*>;

} // namespace

IVmListTreeModel* CreateVmListTreeModel(vmlist_detail::VmProtectionStateFilter* filter,
                                        QObject* parent)
{
    return Slot::Create("CreateVmListTreeModel", filter, parent);
}

VmListTreeModelFactory SetVmListTreeModelFactory(VmListTreeModelFactory factory)
{
    return Slot::Install(factory);
}

} // namespace ui
