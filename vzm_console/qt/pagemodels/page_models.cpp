/*
 * Swaps each face's factory for the real one through a setter that hands back the earlier factory,
 * and keeps an undo for each swap. The constructor's failure path and the destructor run the same
 * undo loop.
 */
#include <qt/pagemodels/page_models.h>

#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>
#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

namespace ui {

PageModels::PageModels()
{
    try {
        Install(&framework::ui::SetTreeModelFactory, &framework::ui::MakeTreeModel);
        Install(&SetVmListTreeModelFactory, &MakeVmListTreeModel);
        Install(&SetOdsNodesTreeModelFactory, &MakeOdsNodesTreeModel);
        Install(&SetSvmPropBlockedIpListTreeModelFactory, &MakeSvmPropBlockedIpListTreeModel);
    } catch (...) {
        // A constructor that throws gets no destructor call, so the factories already in are put
        // back here.
        Restore();
        throw;
    }
}

PageModels::~PageModels()
{
    Restore();
}

template <class Factory> void PageModels::Install(Factory (*set)(Factory), Factory factory)
{
    // The room first: once the factory is in, keeping its undo cannot fail.
    m_restores.reserve(m_restores.size() + 1);
    const Factory previous = set(factory);
    m_restores.emplace_back([set, previous] { set(previous); });
}

void PageModels::Restore() noexcept
{
    // Were one setter used twice, this order would end with its earliest factory.
    while (!m_restores.empty()) {
        m_restores.back()();
        m_restores.pop_back();
    }
}

} // namespace ui
