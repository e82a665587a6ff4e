// The pages' list models for a test: while an object of one of these
// classes lives, framework::ui::CreateTreeModel makes the widgets layer's
// TreeModelBase, ui::CreateVmListTreeModel the VM state list's model and
// ui::CreateOdsNodesTreeModel the scan scope's node tree, as they do after
// the GUI start. For the tests of view models, whose own
// sources cannot include the widgets layer.
#pragma once

#include <framework/ui/base/itree_model.h>
#include <qt/viewmodels/ods/iods_nodes_tree_model.h>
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

// Adds a column to `model` that shows the rows' property `property` (the
// pages' scripts set their columns up so; the tests of view models, whose
// sources cannot reach the widgets layer, do it here).
void AddPropertyColumn(framework::ui::TreeModelBase* model, const char* property);
// Adds the column of the scan scope's trees as their scripts set it up:
// the rows' "name" for display, their "selection" read and written for the
// check-state role, checkable.
void AddSelectionColumn(framework::ui::TreeModelBase* model);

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

class ScopedOdsNodesTreeModels
{
public:
    ScopedOdsNodesTreeModels();
    ~ScopedOdsNodesTreeModels();
    ScopedOdsNodesTreeModels(const ScopedOdsNodesTreeModels&) = delete;
    ScopedOdsNodesTreeModels& operator=(const ScopedOdsNodesTreeModels&) = delete;

private:
    ui::OdsNodesTreeModelFactory m_previous;
};

} // namespace testsupport
