// The item model of the infrastructure tree on which an on-demand scan
// task's machines are picked. Every node has a stored state (0 excluded,
// 1 follows its parent, 2 included), read and written through the column
// set-up for the check-state role, and shows a check box derived from it:
// Unchecked unless the node is included, directly or through its nearest
// decided ancestor; an included node shows PartiallyChecked exactly when
// its subtree holds an excluded node.
//
// The shown state is answered from a per-node copy of the stored state and
// a count of the excluded nodes below each node, built on the first read
// and kept up to date by the model's own changes and by the row and data
// signals of everyone else, so that neither a read nor a change walks a
// subtree. Checking a node hands its descendants back to it and announces
// them as one dataChanged range per parent. DataIsChanged follows every
// dataChanged except the re-announcement of an ancestor, whose data stayed.
//
// Adds no signal, slot or property to TreeModelBase. GUI thread only.
#pragma once

#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/viewmodels/ods/iods_nodes_tree_model.h>

#include <QtCore/QHash>
#include <QtCore/QVector>

namespace framework {
namespace ui {
class TreeItem;
} // namespace ui
} // namespace framework

namespace ui {

class OdsNodesTreeModel : public framework::ui::TreeModelBase, public IOdsNodesTreeModel
{
public:
    // An empty tree without a filter.
    explicit OdsNodesTreeModel(QObject* parent = nullptr);
    ~OdsNodesTreeModel() override;

    framework::ui::ITreeModel& Tree() override { return *this; }
    int GetStoredState(const QModelIndex& index) const override;
    bool GetRowStoredState(const QModelIndex& index, int& state) const override;
    bool IsAnnouncingAncestors() const override { return m_announcingAncestors; }
    QVariant GetShownState(const QModelIndex& index) const override;
    bool SetCheckState(const QModelIndex& index, Qt::CheckState state) override;

    // The shown state for the check-state role; every other role as the
    // base answers it. A std::logic_error while reading is traced and
    // answered with an invalid value.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // The check-state role as SetCheckState describes it (a value that is
    // not a number is refused); every other role through the base.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    using Item = framework::ui::TreeItem;

    struct Node
    {
        int stored = 0;
        // Nodes below this one whose stored state is 0.
        int excludedBelow = 0;
        // The column gave a value for the check-state role.
        bool hasValue = false;
    };
    using Nodes = QHash<const Item*, Node>;

    static const Item* ItemOf(const QModelIndex& index);
    static bool IsTopLevel(const Item* item);
    // The stored value of the node behind `index` as the base answers it.
    QVariant StoredValue(const QModelIndex& index) const;

    // The copy of the tree's stored states, made when missing or when the
    // columns changed since it was made.
    void EnsureNodes() const;
    // Adds the subtree of `index` (column 0) to `nodes`; answers the number
    // of its excluded nodes, itself included.
    int CollectSubtree(const QModelIndex& index, Nodes& nodes) const;
    const Node& NodeOf(const Item* item) const;
    Node& NodeOf(const Item* item);
    // Adds `delta` to the excluded count of `item` and of its ancestors.
    void AddExcluded(const Item* item, int delta);
    // The stored state, or the nearest ancestor's that is not 1; 1 when
    // there is none.
    int EffectiveState(const Item* item) const;
    int EffectiveStateOfParent(const QModelIndex& index) const;
    QVariant ShownState(const QModelIndex& index) const;

    // Gives every descendant of `parent` (column 0) the stored state 1 in
    // `column`, each child's subtree before the children themselves, and
    // lists the parents whose children were written, in that order.
    // Answers the excluded nodes left below `parent` (writes a column
    // refused keep their state).
    int ResetSubtree(const QModelIndex& parent, int column, QVector<QModelIndex>& parents);

    void ForgetNodes();
    void OnRowsInserted(const QModelIndex& parent, int first, int last);
    // Every dataChanged: the bookkeeping of a change made elsewhere, then
    // DataIsChanged unless an ancestor is re-announced.
    void OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void OnDataChangedElsewhere(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    mutable Nodes m_nodes;
    mutable bool m_nodesValid = false;
    // The columns' version the copy was made with.
    mutable quint64 m_nodesColumns = 0;
    // Inside this model's own change: its signals need no bookkeeping.
    int m_applying = 0;
    // The dataChanged being sent re-announces an ancestor of the change.
    bool m_announcingAncestors = false;
};

// The factory of CreateOdsNodesTreeModel: a new OdsNodesTreeModel owned by
// `parent`. ui::PageModels installs it.
IOdsNodesTreeModel* MakeOdsNodesTreeModel(QObject* parent);

} // namespace ui
