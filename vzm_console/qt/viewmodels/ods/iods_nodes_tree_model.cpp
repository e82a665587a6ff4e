/*
 * Keeps one factory slot for the tree model: SetOdsNodesTreeModelFactory fills it and
 * CreateOdsNodesTreeModel builds from it, so installing must come first.
 */
#include <qt/viewmodels/ods/iods_nodes_tree_model.h>

#include <framework/ui/base/factory_slot.h>

namespace ui {

namespace {

using Slot = framework::ui::FactorySlot<IOdsNodesTreeModel>;

} // namespace

IOdsNodesTreeModel* CreateOdsNodesTreeModel(QObject* parent)
{
    return Slot::Create("CreateOdsNodesTreeModel", parent);
}

OdsNodesTreeModelFactory SetOdsNodesTreeModelFactory(OdsNodesTreeModelFactory factory)
{
    return Slot::Install(factory);
}

} // namespace ui
