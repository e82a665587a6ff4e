// The pages' list models for a test: while an object of one of these
// classes lives, framework::ui::CreateTreeModel makes the widgets layer's
// TreeModelBase, and ui::CreateVmListTreeModel the VM state list's model,
// as they do after the GUI start. For the tests of view models, whose own
// sources cannot include the widgets layer.
#pragma once

#include <framework/ui/base/itree_model.h>
#include <qt/viewmodels/vmstatelist/ivm_list_tree_model.h>

namespace testsupport {

class ScopedTreeModels
{
public:
    ScopedTreeModels();
    ~ScopedTreeModels();
    ScopedTreeModels(const ScopedTreeModels&) = delete;
    ScopedTreeModels& operator=(const ScopedTreeModels&) = delete;

private:
    framework::ui::TreeModelFactory m_previous;
};

class ScopedVmListTreeModels
{
public:
    ScopedVmListTreeModels();
    ~ScopedVmListTreeModels();
    ScopedVmListTreeModels(const ScopedVmListTreeModels&) = delete;
    ScopedVmListTreeModels& operator=(const ScopedVmListTreeModels&) = delete;

private:
    ui::VmListTreeModelFactory m_previous;
};

} // namespace testsupport
