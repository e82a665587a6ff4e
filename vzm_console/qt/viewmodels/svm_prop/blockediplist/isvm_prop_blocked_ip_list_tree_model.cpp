#include <qt/viewmodels/svm_prop/blockediplist/isvm_prop_blocked_ip_list_tree_model.h>

#include <framework/ui/base/factory_slot.h>

namespace ui {

namespace {

using Slot = framework::ui::FactorySlot<ISvmPropBlockedIpListTreeModel>;

} // namespace

ISvmPropBlockedIpListTreeModel* CreateSvmPropBlockedIpListTreeModel(QObject* parent)
{
    return Slot::Create("CreateSvmPropBlockedIpListTreeModel", parent);
}

SvmPropBlockedIpListTreeModelFactory
SetSvmPropBlockedIpListTreeModelFactory(SvmPropBlockedIpListTreeModelFactory factory)
{
    return Slot::Install(factory);
}

} // namespace ui
