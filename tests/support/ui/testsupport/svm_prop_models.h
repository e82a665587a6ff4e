// The SVM blocked-IP list's item model for a test: while an object of this
// class lives, ui::CreateSvmPropBlockedIpListTreeModel makes the page
// models' SvmPropBlockedIpListTreeModel, as it does after the GUI start.
// For the tests and benchmarks of the SVM pages' view models, whose own
// sources cannot include the page models' layer.
#pragma once

#include <qt/viewmodels/svm_prop/blockediplist/isvm_prop_blocked_ip_list_tree_model.h>

namespace testsupport {

class ScopedSvmPropModels
{
public:
    ScopedSvmPropModels();
    ~ScopedSvmPropModels();
    ScopedSvmPropModels(const ScopedSvmPropModels&) = delete;
    ScopedSvmPropModels& operator=(const ScopedSvmPropModels&) = delete;

private:
    ui::SvmPropBlockedIpListTreeModelFactory m_previous;
};

} // namespace testsupport
