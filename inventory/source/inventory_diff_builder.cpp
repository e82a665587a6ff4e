/*
 * Runs a transaction that takes a complete new description of the inventory and works out how it
 * differs from the old one. Init notes the ids present at the start in m_oldNodes; later calls
 * write straight into the working inventory and mark old nodes as moved or changed. AddMobId
 * collects the described ids in m_readded, and Commit compares the two sets, deletes what was left
 * out and hands inventory and event to the commiter. Init must have succeeded before other calls,
 * and a successful Commit closes the object.
 */
#include "inventory_diff_builder.h"

#include "inventory.h"
#include "trace_text.h"

#include <pyx/guarded.h>
#include <pyx/objclient.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vzm {
namespace inventory {

using pyx::result_t;
using pyx::types::vector_t;

namespace {

constexpr const char* kSourceFile = "source\\inventory_diff_builder";

// Used for the trace lines: ids "a" and "b" give "a, b", and an empty list gives an empty text, by
// which Commit knows to leave the line out.
std::string Joined(const vector_t<MobId>& ids)
{
    std::string text;
    for (uint32_t i = 0; i < ids.size(); ++i) {
        if (i)
            text += ", ";
        text.append(ids[i].data(), ids[i].size());
    }
    return text;
}

} // namespace

InventoryDiffBuilder::InventoryDiffBuilder(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryDiffBuilder created.");
}

InventoryDiffBuilder::~InventoryDiffBuilder()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "InventoryDiffBuilder destroyed.");
}

result_t InventoryDiffBuilder::FinalConstruct()
{
    return pyx::GetInterface(GetServiceLocator(), m_events.Ref());
}

// m_commiter is set from a successful Init until a successful Commit, so Rollback runs just for a
// transaction still open. The references to the inventory go first, before Rollback lets the next
// writer in.
void InventoryDiffBuilder::FinalRelease()
{
    m_updater.reset();
    m_builder.reset();
    m_inventory.reset();
    m_tree = nullptr;
    if (m_commiter) {
        m_commiter->Rollback();
        m_commiter.reset();
    }
}

// Steps that can fail work on locals, and the members are set at the end. After a failure
// m_commiter is therefore still empty, and FinalRelease does not roll back; the manager opens its
// gate itself in that case, so a rollback here would open it twice.
result_t InventoryDiffBuilder::Init(IInventory* inventory, detail::IInventoryCommiter* commiter)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (!inventory || !commiter)
            return pyx::eInvalidArgument;
        vector_t<MobId> mobIds;
        result_t result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "inventory->GetAllMobIds( mobIds )",
                       inventory->GetAllMobIds(mobIds));
        if (PYX_FAILED(result))
            return result;
        std::map<MobId, uint8_t, MobIdLess> oldNodes;
        for (const MobId& id : mobIds)
            oldNodes.emplace_hint(oldNodes.end(), id, 0);
        pyx::objptr_t<IInventoryBuilder> builder;
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "m_inventory.QueryInterface( m_builder.Ref() )",
                            pyx::QueryInterface(inventory, builder.Ref()));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventoryUpdater> updater;
        result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                            "m_inventory.QueryInterface( m_updater.Ref() )",
                            pyx::QueryInterface(inventory, updater.Ref()));
        if (PYX_FAILED(result))
            return result;
        // A plain pointer for FindParentQuietly and LastMovedChildren, which are called on the
        // concrete class. It owns nothing and lives by the reference in m_inventory, so the two
        // are cleared together.
        m_tree = dynamic_cast<Inventory*>(inventory);
        if (!m_tree)
            return pyx::eInvalidArgument;
        m_oldNodes.swap(oldNodes);
        m_inventory = inventory;
        m_builder = std::move(builder);
        m_updater = std::move(updater);
        m_commiter = commiter;
        return pyx::sOK;
    });
}

// Init sets these four members together and Commit clears them together, so a closed or
// uninitialised object fails here. The line is the caller's, so the trace points at the method
// that was refused.
bool InventoryDiffBuilder::CheckOpen(int32_t line) noexcept
{
    if (m_updater && m_commiter && m_inventory && m_builder)
        return true;
    TraceCheckFalse(GetTracer(), kSourceFile, line,
                    "m_updater && m_commiter && m_inventory && m_builder");
    return false;
}

result_t InventoryDiffBuilder::AddMobId(const MobId& mobId)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = m_builder->AddMobId(mobId);
        // eFound counts as success: an old node is still in the working inventory, so describing
        // it again is the usual case, not an error.
        if (result != pyx::eFound && PYX_FAILED(result)) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   pyx::detail::TraceCheckLocation{kSourceFile, __LINE__,
                                                                   "m_builder->AddMobId( mobId )",
                                                                   "( _result == pyx::eFound ) || "
                                                                   "PYX_SUCCEEDED( _result )"},
                                   "result = ", pyx::detail::TraceResult{result});
            return result;
        }
        m_readded.insert(mobId);
        return pyx::sOK;
    });
}

result_t InventoryDiffBuilder::GetRootMobId(MobId& rootMobId)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return m_inventory->GetRootMobId(rootMobId);
}

// Marks an old node as moved when it becomes root without having been root. The root in force must
// be read before the write replaces it. With root "a", SetRoot("a") leaves the flags alone, while
// SetRoot("b") marks "b" if it is an old node.
result_t InventoryDiffBuilder::SetRoot(const MobId& mobId)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        uint8_t* flags = nullptr;
        const auto old = m_oldNodes.find(mobId);
        if (old != m_oldNodes.end() && !(old->second & kMoved)) {
            MobId root;
            const result_t read = m_inventory->GetRootMobId(root);
            if (PYX_FAILED(read) && read != pyx::eNotFound)
                return TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                  "m_inventory->GetRootMobId( root )", read);
            if (!(root == mobId))
                flags = &old->second;
        }
        const result_t result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "m_builder->SetRoot( mobId )",
                       m_builder->SetRoot(mobId));
        if (PYX_FAILED(result))
            return result;
        // Marked after the write succeeded, so a failed call leaves no trace in the event. The
        // pointer into m_oldNodes is still valid, as the map gets no new entries after Init.
        if (flags)
            *flags |= kMoved;
        return pyx::sOK;
    });
}

// Works like SetRoot, with the parent in place of the root. A node under "a" that is set under "a"
// again stays unmarked. Set under "b" it is marked, and moving it back to "a" later does not clear
// the mark.
result_t InventoryDiffBuilder::SetParent(const MobId& mobId, const MobId& parentMobId)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        uint8_t* flags = nullptr;
        const auto old = m_oldNodes.find(mobId);
        if (old != m_oldNodes.end() && !(old->second & kMoved)) {
            MobId parent;
            const result_t read = m_inventory->GetParentId(mobId, parent);
            if (PYX_FAILED(read) && read != pyx::eNotFound)
                return TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                  "m_inventory->GetParentId( mobId, parent )", read);
            if (!(parent == parentMobId))
                flags = &old->second;
        }
        const result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                           "m_builder->SetParent( mobId, parentId )",
                                           m_builder->SetParent(mobId, parentMobId));
        if (PYX_FAILED(result))
            return result;
        if (flags)
            *flags |= kMoved;
        return pyx::sOK;
    });
}

result_t InventoryDiffBuilder::GetData(const MobId& mobId, uint32_t propId,
                                       pyx::types::variant_t& value)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return m_inventory->GetData(mobId, propId, value);
}

// An old node counts as changed after a successful write; the new value is not compared with the
// old one here. A new node gets no flag, as it is reported as added.
result_t InventoryDiffBuilder::SetData(const MobId& mobId, uint32_t propId,
                                       const pyx::types::variant_t& value)
{
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                           "m_updater->SetData( mobId, propId, data )",
                                           m_updater->SetData(mobId, propId, value));
        if (PYX_FAILED(result))
            return result;
        const auto old = m_oldNodes.find(mobId);
        if (old != m_oldNodes.end())
            old->second |= kChanged;
        return pyx::sOK;
    });
}

// Depth is the number of parent links above a node. For root "r" with child "a" and grandchild "b"
// the depths are 0, 1 and 2, which gives the order b, a, r.
void InventoryDiffBuilder::SortBottomUp(vector_t<MobId>& ids)
{
    std::vector<std::pair<uint32_t, const MobId*>> ordered;
    ordered.reserve(ids.size());
    for (const MobId& id : ids) {
        uint32_t depth = 0;
        MobId current = id;
        MobId parent;
        // Links form a tree, so the walk ends; the quiet lookup of the
        // node itself keeps the trace free of one line per level.
        while (m_tree->FindParentQuietly(current, parent)) {
            ++depth;
            current = parent;
        }
        ordered.emplace_back(depth, &id);
    }
    // `ids` is in id order already; a stable sort keeps that order within
    // one depth.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    vector_t<MobId> result;
    result.reserve(ids.size());
    for (const auto& entry : ordered)
        result.push_back(*entry.second);
    ids.swap(result);
}

// Compares the ids at the start with those described: old {a, b} and described {a, c} give added
// {c} and deleted {b}. If a step fails the members stay set, and the release rolls back.
result_t InventoryDiffBuilder::Commit()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "Commiting InventoryDiffBuilder ...");
    if (!CheckOpen(__LINE__))
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        CommitEvent event;
        // Without old nodes there is nothing to list a difference against, and the manager then
        // announces a full change instead of an update.
        event.updated = !m_oldNodes.empty();
        for (const MobId& id : m_readded)
            if (m_oldNodes.find(id) == m_oldNodes.end())
                event.added.push_back(id);
        for (const auto& old : m_oldNodes)
            if (m_readded.find(old.first) == m_readded.end())
                event.deleted.push_back(old.first);
        vector_t<MobId> moved;
        vector_t<MobId> changed;
        for (const auto& old : m_oldNodes) {
            if (old.second & kMoved)
                moved.push_back(old.first);
            if (old.second & kChanged)
                changed.push_back(old.first);
        }

        // A copy is sorted, so that event.deleted stays in id order.
        vector_t<MobId> order(event.deleted);
        SortBottomUp(order);
        std::set<MobId, MobIdLess> deleted(event.deleted.begin(), event.deleted.end());
        std::set<MobId, MobIdLess> updated;
        for (const MobId& id : order) {
            const result_t result =
                TraceCheck(GetTracer(), kSourceFile, __LINE__, "m_updater->DelMobId( id )",
                           m_updater->DelMobId(id));
            if (PYX_FAILED(result))
                return result;
            // Children that outlive the deleted node have been moved, so they are reported as
            // changed. A child may turn up after more than one deletion; the set keeps it once.
            for (const MobId& child : m_tree->LastMovedChildren())
                if (deleted.find(child) == deleted.end())
                    updated.insert(child);
        }
        // A deleted node is reported as deleted and not as changed too, even if it was moved or
        // written to before.
        for (const MobId& id : moved)
            if (deleted.find(id) == deleted.end())
                updated.insert(id);
        for (const MobId& id : changed)
            if (deleted.find(id) == deleted.end())
                updated.insert(id);
        for (const MobId& id : updated)
            event.changed.push_back(id);

        // Kept for the traces: the event takes the lists.
        const std::string addedText = Joined(event.added);
        const std::string deletedText = Joined(event.deleted);
        const std::string movedText = Joined(moved);
        const std::string changedText = Joined(changed);

        // The commiter moves the lists out of the event, so it is not read after this call.
        const result_t committed = TraceCheck(
            GetTracer(), kSourceFile, __LINE__, "m_commiter->CommitInventory( m_inventory )",
            m_commiter->CommitInventoryWithEvent(m_inventory.get(), event));
        if (PYX_FAILED(committed))
            return committed;
        // Dropping the commiter keeps FinalRelease from rolling back, which would open a gate that
        // another writer may hold by now. The other members go with it so that CheckOpen refuses
        // later calls.
        m_updater.reset();
        m_builder.reset();
        m_inventory.reset();
        m_tree = nullptr;
        m_commiter.reset();

        const struct
        {
            const char* title;
            const std::string& text;
        } lines[] = {{"InventoryDiffBuilder added nodes: ", addedText},
                     {"InventoryDiffBuilder deleted nodes: ", deletedText},
                     {"InventoryDiffBuilder moved nodes: ", movedText},
                     {"InventoryDiffBuilder changed nodes: ", changedText}};
        for (const auto& line : lines)
            if (!line.text.empty())
                pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, line.title,
                                       line.text);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "InventoryDiffBuilder commited successfully.");
        return pyx::sOK;
    });
}

} // namespace inventory
} // namespace vzm
