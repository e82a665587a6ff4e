#include <testsupport/tree_models.h>

#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

namespace testsupport {

ScopedTreeModels::ScopedTreeModels()
    : m_previous(framework::ui::SetTreeModelFactory(&framework::ui::MakeTreeModel))
{
}

ScopedTreeModels::~ScopedTreeModels()
{
    framework::ui::SetTreeModelFactory(m_previous);
}

ScopedVmListTreeModels::ScopedVmListTreeModels()
    : m_previous(ui::SetVmListTreeModelFactory(&ui::MakeVmListTreeModel))
{
}

ScopedVmListTreeModels::~ScopedVmListTreeModels()
{
    ui::SetVmListTreeModelFactory(m_previous);
}

ScopedOdsNodesTreeModels::ScopedOdsNodesTreeModels()
    : m_previous(ui::SetOdsNodesTreeModelFactory(&ui::MakeOdsNodesTreeModel))
{
}

ScopedOdsNodesTreeModels::~ScopedOdsNodesTreeModels()
{
    ui::SetOdsNodesTreeModelFactory(m_previous);
}

} // namespace testsupport
