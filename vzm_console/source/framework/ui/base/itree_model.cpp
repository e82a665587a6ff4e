#include "framework/ui/base/itree_model.h"

#include "framework/ui/base/factory_slot.h"

namespace framework {
namespace ui {

namespace {

using Slot = FactorySlot<ITreeModel>;

} // namespace

ITreeModel* CreateTreeModel(QObject* parent)
{
    return Slot::Create("CreateTreeModel", parent);
}

TreeModelFactory SetTreeModelFactory(TreeModelFactory factory)
{
    return Slot::Install(factory);
}

} // namespace ui
} // namespace framework
