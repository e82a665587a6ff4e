// The scan scope's node tree as the on-demand scan task's QtCore-only view
// models reach it: the model derives from TreeModelBase and needs
// QtWidgets, so a view model makes it through CreateOdsNodesTreeModel and
// the factory that the page models' layer installs at GUI start (tests
// install it too). GUI thread only.
//
// Every node keeps a stored state, read and written through the column
// set-up of the form's script for the check-state role (the VM tree keeps
// it in the node's property "selection"), and shows a check box derived
// from it, its ancestors and its descendants.
#pragma once

#include <framework/ui/base/itree_model.h>

#include <QtCore/QModelIndex>
#include <QtCore/QVariant>
#include <QtCore/qnamespace.h>

class QObject;

namespace ui {

// The stored states of a node.
namespace ods_node_selection {
enum Type
{
    Excluded = 0,      // excluded explicitly
    FollowsParent = 1, // what its nearest decided ancestor is
    Included = 2,      // included explicitly
};
} // namespace ods_node_selection

// The role through which the stored state is read and written and the
// shown state answered (Qt::CheckStateRole).
constexpr int kOdsNodeCheckStateRole = Qt::CheckStateRole;
// The node property that holds the stored state in the VM tree's data
// objects, which its column set-up reads and writes.
constexpr char kOdsNodeSelectionProperty[] = "selection";

class IOdsNodesTreeModel
{
public:
    // The model as forms, scripts and connections see it.
    virtual framework::ui::ITreeModel& Tree() = 0;
    // The node's stored state as its column answers it (a value the column
    // cannot give reads as 0, as the shown state takes it).
    virtual int GetStoredState(const QModelIndex& index) const = 0;
    // The same state of the index's row (column 0) into `state`, from the
    // model's own copy without reading the row's column: what a receiver of
    // dataChanged reads for each announced row. Read through the column
    // while the model keeps no copy. False, and `state` untouched, when the
    // row's column gives no stored state (no column set up yet).
    virtual bool GetRowStoredState(const QModelIndex& index, int& state) const = 0;
    // True while the model announces the ancestors of its own change, whose
    // stored states that change left as they were: only their shown states
    // are to be read again (no DataIsChanged comes with these notices).
    virtual bool IsAnnouncingAncestors() const = 0;
    // The check box shown: data(index, kOdsNodeCheckStateRole); an invalid
    // value for a node whose column gives no stored state.
    virtual QVariant GetShownState(const QModelIndex& index) const = 0;
    // setData(index, state, kOdsNodeCheckStateRole): checking stores
    // Included (so does PartiallyChecked), unchecking Excluded under an
    // included parent and FollowsParent elsewhere; the node's descendants
    // then follow it. False when the node's column did not take the value.
    virtual bool SetCheckState(const QModelIndex& index, Qt::CheckState state) = 0;

protected:
    ~IOdsNodesTreeModel() = default;
};

using OdsNodesTreeModelFactory = IOdsNodesTreeModel* (*)(QObject* parent);

// A new model with an empty tree, owned by `parent` (null: by the caller);
// never null. Throws pyx::CheckFailedException when no factory is installed.
IOdsNodesTreeModel* CreateOdsNodesTreeModel(QObject* parent);
// Installs `factory` (null: none) and answers the one installed before.
OdsNodesTreeModelFactory SetOdsNodesTreeModelFactory(OdsNodesTreeModelFactory factory);

} // namespace ui
