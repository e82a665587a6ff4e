/*
 * Answers the check-state role of a tree from m_nodes, a cache keyed by item address, and passes
 * other roles to the base. The first read of a shown state fills the cache in one walk. setData
 * writes the column, resets the rows below, corrects the counts above and then sends its signals,
 * so receivers read finished numbers. Changes from elsewhere reach the cache through the model's
 * row and data signals; one that cannot be followed step by step drops it until the next shown
 * read. m_applying and m_announcingAncestors tell the handlers which signals are the model's own.
 */
#include <qt/pagemodels/ods/ods_nodes_tree_model.h>

#include <framework/ui/base/qt_trace.h>
#include <framework/ui/treemodel/tree_item.h>

#include <stdexcept>

namespace ui {

namespace {

constexpr int kRole = kOdsNodeCheckStateRole;
constexpr int kExcluded = ods_node_selection::Excluded;
constexpr int kFollows = ods_node_selection::FollowsParent;
constexpr int kIncluded = ods_node_selection::Included;

int ExcludedSelf(int stored)
{
    return stored == kExcluded ? 1 : 0;
}

// Sets a flag for a scope and puts back what it was, so that a change made
// by a receiver inside the scope is announced as its own.
class Flag
{
public:
    Flag(bool& flag, bool value) : m_flag(flag), m_before(flag) { m_flag = value; }
    ~Flag() { m_flag = m_before; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& m_flag;
    bool m_before;
};

// Counts an index up while this model changes rows itself.
class Applying
{
public:
    // A count rather than a flag, because a receiver of dataChanged may call setData again: the
    // inner change takes 2 back to 1, and the outer one still counts as in progress.
    explicit Applying(int& depth) : m_depth(depth) { ++m_depth; }
    ~Applying() { --m_depth; }
    Applying(const Applying&) = delete;
    Applying& operator=(const Applying&) = delete;

private:
    int& m_depth;
};

} // namespace

OdsNodesTreeModel::OdsNodesTreeModel(QObject* parent) : TreeModelBase(nullptr, nullptr, parent)
{
    // Connected after the base's own handlers and before any view or proxy,
    // so that whoever reads the check boxes on these signals reads them
    // with the copy already brought up to date.
    connect(this, &QAbstractItemModel::modelAboutToBeReset, this, [this] { ForgetNodes(); });
    // A reader between the two reset signals could have filled the cache again from the old rows,
    // so it is dropped a second time.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { ForgetNodes(); });
    // Entries are keyed by item address. One left behind by a removed row could be taken for a
    // later item at the same address, and the counts above would still include the removed
    // exclusions.
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { ForgetNodes(); });
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { ForgetNodes(); });
    connect(this, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex& from, int, int, const QModelIndex& to) {
                // Rows moved among their siblings keep every count.
                if (from != to)
                    ForgetNodes();
            });
    connect(this, &QAbstractItemModel::rowsInserted, this, &OdsNodesTreeModel::OnRowsInserted);
    // Also sends the DataIsChanged that the base sends for every dataChanged.
    disconnect(this, &QAbstractItemModel::dataChanged, this, &TreeModelBase::DataIsChanged);
    connect(this, &QAbstractItemModel::dataChanged, this, &OdsNodesTreeModel::OnDataChanged);
}

OdsNodesTreeModel::~OdsNodesTreeModel() = default;

const OdsNodesTreeModel::Item* OdsNodesTreeModel::ItemOf(const QModelIndex& index)
{
    return static_cast<const Item*>(index.internalPointer());
}

// True for the item without a parent and for its direct children. The parentless item gets no
// entry in the cache, so walks upwards have to stop before it or NodeOf throws.
bool OdsNodesTreeModel::IsTopLevel(const Item* item)
{
    return item->Parent() == nullptr || item->Parent()->Parent() == nullptr;
}

QVariant OdsNodesTreeModel::StoredValue(const QModelIndex& index) const
{
    return TreeModelBase::data(index, kRole);
}

int OdsNodesTreeModel::GetStoredState(const QModelIndex& index) const
{
    return StoredValue(index).toInt();
}

// Reads the cache if it is current but does not build it, and falls back to the column 0 value. On
// false, `state` keeps what the caller put there.
bool OdsNodesTreeModel::GetRowStoredState(const QModelIndex& index, int& state) const
{
    if (!index.isValid())
        return false;
    if (m_nodesValid && m_nodesColumns == GetColumnsVersion()) {
        const auto found = m_nodes.constFind(ItemOf(index));
        if (found != m_nodes.constEnd()) {
            if (!found.value().hasValue)
                return false;
            state = found.value().stored;
            return true;
        }
    }
    const QVariant value = StoredValue(index.sibling(index.row(), 0));
    if (!value.isValid())
        return false;
    state = value.toInt();
    return true;
}

QVariant OdsNodesTreeModel::GetShownState(const QModelIndex& index) const
{
    return data(index, kRole);
}

bool OdsNodesTreeModel::SetCheckState(const QModelIndex& index, Qt::CheckState state)
{
    return setData(index, static_cast<int>(state), kRole);
}

void OdsNodesTreeModel::ForgetNodes()
{
    m_nodes.clear();
    m_nodesValid = false;
}

void OdsNodesTreeModel::EnsureNodes() const
{
    // The form's script sets the columns up without a model signal.
    if (m_nodesValid && m_nodesColumns == GetColumnsVersion())
        return;
    // Filled apart and swapped in at the end, so a read that throws halfway leaves no partial
    // cache marked valid.
    Nodes nodes;
    const QModelIndex root;
    for (int row = 0; row < rowCount(root); ++row)
        CollectSubtree(index(row, 0, root), nodes);
    m_nodes.swap(nodes);
    m_nodesValid = true;
    m_nodesColumns = GetColumnsVersion();
}

int OdsNodesTreeModel::CollectSubtree(const QModelIndex& index, Nodes& nodes) const
{
    const QVariant value = StoredValue(index);
    Node node;
    // toInt gives 0 for an invalid value as well as for a stored 0, so hasValue has to record the
    // difference.
    node.hasValue = value.isValid();
    node.stored = value.toInt();
    for (int row = 0; row < rowCount(index); ++row)
        node.excludedBelow += CollectSubtree(this->index(row, 0, index), nodes);
    nodes.insert(ItemOf(index), node);
    // A node hands its own exclusion up but does not count it itself: h1 stored 2 over v1 stored 0
    // and v2 stored 1 keeps excludedBelow 1 and returns 1; v1 keeps 0 and returns 1.
    return node.excludedBelow + ExcludedSelf(node.stored);
}

const OdsNodesTreeModel::Node& OdsNodesTreeModel::NodeOf(const Item* item) const
{
    const auto found = m_nodes.constFind(item);
    if (found == m_nodes.constEnd())
        throw std::logic_error("OdsNodesTreeModel: a node outside the tree");
    return found.value();
}

OdsNodesTreeModel::Node& OdsNodesTreeModel::NodeOf(const Item* item)
{
    const auto found = m_nodes.find(item);
    if (found == m_nodes.end())
        throw std::logic_error("OdsNodesTreeModel: a node outside the tree");
    return found.value();
}

void OdsNodesTreeModel::AddExcluded(const Item* item, int delta)
{
    if (delta == 0)
        return;
    for (; item != nullptr && item->Parent() != nullptr; item = item->Parent())
        NodeOf(item).excludedBelow += delta;
}

int OdsNodesTreeModel::EffectiveState(const Item* item) const
{
    for (;;) {
        // With v1, h1 and dc stored 1 under top stored 2, the walk from v1 ends at top and gives
        // 2. If top held 1 as well, the top-level test would end it there with 1.
        const int stored = NodeOf(item).stored;
        if (stored != kFollows || IsTopLevel(item))
            return stored;
        item = item->Parent();
    }
}

int OdsNodesTreeModel::EffectiveStateOfParent(const QModelIndex& index) const
{
    const Item* item = ItemOf(index);
    return IsTopLevel(item) ? kFollows : EffectiveState(item->Parent());
}

QVariant OdsNodesTreeModel::ShownState(const QModelIndex& index) const
{
    EnsureNodes();
    const Node& row = NodeOf(ItemOf(index));
    int effective;
    if (index.column() == 0) {
        // A node whose column gives no stored state has no check box.
        if (!row.hasValue)
            return QVariant();
        effective = EffectiveState(ItemOf(index));
    } else {
        // Another column with a check box of its own: its stored value, the
        // row's ancestors and the row's subtree.
        const QVariant value = StoredValue(index);
        if (!value.isValid())
            return QVariant();
        const int stored = value.toInt();
        effective = stored == kFollows ? EffectiveStateOfParent(index) : stored;
    }
    // An included node deeper down does not show on an undecided or excluded one: excludedBelow
    // matters just for an effective 2.
    if (effective == kExcluded || effective == kFollows)
        return static_cast<int>(Qt::Unchecked);
    return static_cast<int>(row.excludedBelow > 0 ? Qt::PartiallyChecked : Qt::Checked);
}

QVariant OdsNodesTreeModel::data(const QModelIndex& index, int role) const
{
    try {
        if (role != kRole || !index.isValid())
            return TreeModelBase::data(index, role);
        return ShownState(index);
    } catch (const std::logic_error& e) {
        framework::ui::TraceUi(300,
                               "Error processing OdsNodesTreeModel::data conversion: ", e.what());
        return QVariant();
    }
}

int OdsNodesTreeModel::ResetSubtree(const QModelIndex& parent, int column,
                                    QVector<QModelIndex>& parents)
{
    const int rows = rowCount(parent);
    int excluded = 0;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        const int below = rowCount(child) > 0 ? ResetSubtree(child, column, parents) : 0;
        if (m_nodesValid)
            NodeOf(ItemOf(child)).excludedBelow = below;
        excluded += below;
    }
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        // A refused write leaves the old state in the cache, so a child that stays at 0 is still
        // counted. When each write succeeds the result is 0.
        const bool written = SetColumnData(index(row, column, parent), kFollows, kRole);
        if (!m_nodesValid)
            continue;
        Node& node = NodeOf(ItemOf(child));
        if (written)
            node.stored = kFollows;
        excluded += ExcludedSelf(node.stored);
    }
    // Listed after the recursion: for dc the list is h1, h2, dc, which setData later turns into
    // the ranges v1..v2, v3..v3 and h1..h2.
    parents.append(parent);
    return excluded;
}

bool OdsNodesTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != kRole)
        return TreeModelBase::setData(index, value, role);
    if (!index.isValid())
        return false;
    bool isNumber = false;
    const int requested = value.toInt(&isNumber);
    if (!isNumber)
        return false;

    // The code below trusts m_nodesValid alone, so a cache made with earlier columns has to go
    // before anything is written.
    if (m_nodesValid && m_nodesColumns != GetColumnsVersion())
        ForgetNodes();
    const QModelIndex row = index.sibling(index.row(), 0);
    int stored = kIncluded;
    if (requested == Qt::Unchecked) {
        EnsureNodes();
        // Under an included parent, following would keep the box checked, so an explicit 0 is
        // needed; elsewhere 1 is enough to show Unchecked. A top-level row has no deciding parent
        // and so gets 1.
        stored = EffectiveStateOfParent(row) == kIncluded ? kExcluded : kFollows;
    }

    QVector<QModelIndex> parents;
    {
        const Flag ownChange(m_announcingAncestors, false);
        Applying applying(m_applying);
        try {
            // The row itself is written first: a refusal here returns before the rows below are
            // touched and before a signal is sent.
            if (!SetColumnData(index, stored, kRole))
                return false;
            // The copy follows the writes of column 0, which it mirrors;
            // another column's writes may reach what column 0 reads.
            if (index.column() != 0)
                ForgetNodes();
            // The row's share in its ancestors' counts before the change. Unchecking v3 under an
            // included top gives 0 before and 1 after, so h2, dc and top each gain 1; checking h1
            // again over an excluded v1 goes from 1 to 0, and dc and top lose 1.
            int before = 0;
            if (m_nodesValid) {
                const Node& node = NodeOf(ItemOf(row));
                before = node.excludedBelow + ExcludedSelf(node.stored);
            }
            const int below = rowCount(row) > 0 ? ResetSubtree(row, index.column(), parents) : -1;
            if (m_nodesValid) {
                Node& node = NodeOf(ItemOf(row));
                node.stored = stored;
                if (below >= 0)
                    node.excludedBelow = below;
                AddExcluded(ItemOf(row)->Parent(),
                            node.excludedBelow + ExcludedSelf(stored) - before);
            }
        } catch (...) {
            ForgetNodes();
            throw;
        }

        // The parents are kept across the signals, whose receivers may
        // change the tree.
        QVector<QPersistentModelIndex> announced;
        announced.reserve(parents.size());
        for (const QModelIndex& parent : qAsConst(parents))
            announced.append(parent);
        const int column = index.column();
        emit dataChanged(index, index);
        // A receiver may have removed rows since, so validity and row count are asked again; an
        // empty parent would give a last row of -1.
        for (const QPersistentModelIndex& parent : qAsConst(announced))
            if (parent.isValid() && rowCount(parent) > 0)
                emit dataChanged(this->index(0, column, parent),
                                 this->index(rowCount(parent) - 1, column, parent));
        const Flag ancestors(m_announcingAncestors, true);
        for (QModelIndex ancestor = index.parent(); ancestor.isValid();
             ancestor = ancestor.parent())
            emit dataChanged(ancestor, ancestor);
    }
    return true;
}

void OdsNodesTreeModel::OnRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (!m_nodesValid)
        return;
    try {
        int added = 0;
        for (int row = first; row <= last; ++row)
            added += CollectSubtree(index(row, 0, parent), m_nodes);
        if (parent.isValid())
            AddExcluded(ItemOf(parent), added);
    } catch (...) {
        // Read again, and traced, at the next read.
        ForgetNodes();
    }
}

void OdsNodesTreeModel::OnDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    OnDataChangedElsewhere(topLeft, bottomRight);
    // An ancestor re-announced for its shown state holds the data it held:
    // the row's own notice has reported the change, and every DataIsChanged
    // runs up the page's whole chain of view models.
    if (!m_announcingAncestors)
        emit DataIsChanged();
}

void OdsNodesTreeModel::OnDataChangedElsewhere(const QModelIndex& topLeft,
                                               const QModelIndex& bottomRight)
{
    if (m_applying != 0 || !m_nodesValid || !topLeft.isValid())
        return;
    try {
        // A replaced data object or an edit may have changed what the
        // rows' check-state column reads.
        const QModelIndex parent = topLeft.parent();
        const int last = bottomRight.isValid() && bottomRight.parent() == parent ? bottomRight.row()
                                                                                 : topLeft.row();
        for (int row = topLeft.row(); row <= last; ++row) {
            // Column 0 is read again whichever column the signal named, since the cache mirrors
            // that one.
            const QModelIndex changed = index(row, 0, parent);
            if (!changed.isValid())
                continue;
            const QVariant value = StoredValue(changed);
            Node& node = NodeOf(ItemOf(changed));
            // Rows below keep their own entries, so just the row's own exclusion moves the counts:
            // from 0 to 2 is a delta of -1 for every ancestor.
            const int before = ExcludedSelf(node.stored);
            node.hasValue = value.isValid();
            node.stored = value.toInt();
            AddExcluded(ItemOf(changed)->Parent(), ExcludedSelf(node.stored) - before);
        }
    } catch (...) {
        ForgetNodes();
    }
}

IOdsNodesTreeModel* MakeOdsNodesTreeModel(QObject* parent)
{
    return new OdsNodesTreeModel(parent);
}

} // namespace ui
