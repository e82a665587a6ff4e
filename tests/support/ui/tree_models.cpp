#include <testsupport/tree_models.h>

#include <framework/ui/treemodel/tree_model_base.h>

namespace testsupport {

ScopedTreeModels::ScopedTreeModels()
    : m_previous(framework::ui::SetTreeModelFactory(&framework::ui::MakeTreeModel))
{
}

ScopedTreeModels::~ScopedTreeModels()
{
    framework::ui::SetTreeModelFactory(m_previous);
}

} // namespace testsupport
