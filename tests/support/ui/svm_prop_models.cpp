/*
 * Installs the real model factory on construction and puts the previous one back on destruction,
 * so nested objects must end in reverse order.
 */
#include <testsupport/svm_prop_models.h>

#include <qt/pagemodels/svm_prop/svm_prop_blocked_ip_list_tree_model.h>

namespace testsupport {

ScopedSvmPropModels::ScopedSvmPropModels()
    : m_previous(
          ui::SetSvmPropBlockedIpListTreeModelFactory(&ui::MakeSvmPropBlockedIpListTreeModel))
{
}

ScopedSvmPropModels::~ScopedSvmPropModels()
{
    ui::SetSvmPropBlockedIpListTreeModelFactory(m_previous);
}

} // namespace testsupport
