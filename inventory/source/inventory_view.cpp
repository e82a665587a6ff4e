/*
 * Puts a filter over another inventory: validity, root and data reads go straight through, while
 * parent, children and full-list queries judge nodes with ClassOf. ClassOf decides from a node's
 * own type and its direct parent's, both read by TypeOf, which throws when the tree has no record.
 * The filtered queries run inside pyx::Guarded and fill the caller's output only once they have
 * succeeded. Init has to come first, since every query goes through m_inventory.
 */
#include "inventory_view.h"

#include "inventory.h"
#include "trace_text.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>

namespace vzm {
namespace inventory {

using pyx::result_t;
using pyx::types::vector_t;

namespace {
constexpr const char* kSourceFile = "source\\inventory_view";
const pyx::string16_t kHostFolderName(u"host");
} // namespace

void InventoryView::Init(IInventory* inventory)
{
    m_inventory = inventory;
    // Null when the object is not an Inventory. The raw pointer holds no reference of its own and
    // lives by the one in m_inventory.
    m_tree = dynamic_cast<Inventory*>(inventory);
}

mob_type_t InventoryView::TypeOf(const MobId& mobId, const MobInfoBase** record)
{
    const MobInfoBase* found = m_tree ? m_tree->FindMobInfo(mobId) : nullptr;
    if (!found) {
        // The ordinary read, for its trace and its code.
        pyx::types::variant_t value;
        result_t read = m_inventory->GetData(mobId, kMobInfoPropId, value);
        // This branch must end in a throw, so a read that succeeds after the lookup found nothing
        // becomes eNotFound rather than an exception carrying a success code.
        if (PYX_SUCCEEDED(read))
            read = pyx::eNotFound;
        pyx::string16_t description(u"Unable to get object with id '");
        pyx::string16_t id;
        // Widening through unsigned char keeps byte 0xE9 as U+00E9; a signed char would extend its
        // sign and give U+FFE9.
        for (uint32_t i = 0; i < mobId.size(); ++i)
            id.push_back(static_cast<char16_t>(static_cast<unsigned char>(mobId.data()[i])));
        description += id;
        description += pyx::string16_t(u"' from inventory.");
        throw pyx::CheckResultFailedException(kSourceFile, __LINE__, read) << description;
    }
    if (record)
        *record = found;
    return found->mobType;
}

// Directly under a data center, a folder named "host" is Transparent and one named "vm" is Hidden;
// a folder inside another folder is Shown.
InventoryView::NodeClass InventoryView::ClassOf(const MobId& mobId)
{
    const MobInfoBase* record = nullptr;
    const mob_type_t type = TypeOf(mobId, &record);
    if (type == mob_type::Host)
        return NodeClass::Transparent;
    if (type == mob_type::Folder || type == mob_type::ResourcePool) {
        MobId parent;
        bool hasParent = m_tree ? m_tree->FindParentQuietly(mobId, parent)
                                : PYX_SUCCEEDED(m_inventory->GetParentId(mobId, parent));
        // A folder or pool without a parent falls through to Shown.
        if (hasParent) {
            const mob_type_t parentType = TypeOf(parent, nullptr);
            if (type == mob_type::Folder && parentType == mob_type::DataCenter)
                return record->name == kHostFolderName ? NodeClass::Transparent : NodeClass::Hidden;
            // Only the top pool matches: a pool nested in another has a ResourcePool parent and
            // stays Shown.
            if (type == mob_type::ResourcePool && parentType == mob_type::ComputeResource)
                return NodeClass::Transparent;
        }
    }
    return NodeClass::Shown;
}

result_t InventoryView::GetValidity(validity_t& validity)
{
    return m_inventory->GetValidity(validity);
}

result_t InventoryView::GetRootMobId(MobId& rootMobId)
{
    return m_inventory->GetRootMobId(rootMobId);
}

// Reads by id are not filtered, so the properties of a node left out of the lists can still be
// read.
result_t InventoryView::GetData(const MobId& mobId, uint32_t propId, pyx::types::variant_t& value)
{
    return m_inventory->GetData(mobId, propId, value);
}

result_t InventoryView::GetParentId(const MobId& mobId, MobId& parentMobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        MobId current = mobId;
        for (;;) {
            MobId parent;
            const result_t result = m_inventory->GetParentId(current, parent);
            if (PYX_FAILED(result))
                return result;
            // For a compute resource in the "host" folder, the first step finds the folder, which
            // is passed over, and the second returns the data center. The climb ends at a Shown
            // ancestor or when the parent read fails.
            if (ClassOf(parent) == NodeClass::Shown) {
                parentMobId = parent;
                return pyx::sOK;
            }
            current = parent;
        }
    });
}

// The walk in GetChildrenList needs the new ids added behind those already queued; replacing the
// contents would lose siblings still waiting.
result_t InventoryView::EnqueueChildren(const MobId& mobId, vector_t<MobId>& queue)
{
    return TraceCheck(GetTracer(), kSourceFile, __LINE__,
                      "m_inventory->GetChildrenList( mobId, children )",
                      m_inventory->GetChildrenList(mobId, queue));
}

result_t InventoryView::GetChildrenList(const MobId& mobId, vector_t<MobId>& children)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // The queue grows at its back; `next` is its front.
        vector_t<MobId> queue;
        result_t result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "EnqueueChildren( mobId, queue )",
                       EnqueueChildren(mobId, queue));
        if (PYX_FAILED(result))
            return result;
        vector_t<MobId> shown;
        // The size is read again each round because transparent nodes add to the queue. With
        // [pool, vm1] and a transparent pool holding vm2, the queue becomes [pool, vm1, vm2] and
        // the result is vm1, vm2.
        for (uint32_t next = 0; next < queue.size(); ++next) {
            // A copy, because EnqueueChildren may reallocate the queue while it still uses the id.
            const MobId id = queue[next];
            switch (ClassOf(id)) {
            case NodeClass::Shown:
                shown.push_back(id);
                break;
            case NodeClass::Transparent:
                result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                    "EnqueueChildren( id, queue )", EnqueueChildren(id, queue));
                if (PYX_FAILED(result))
                    return result;
                break;
            // Not queuing its children is what drops the whole subtree.
            case NodeClass::Hidden:
                break;
            }
        }
        // Replaces whatever the caller's list held; the error returns above leave it untouched.
        children.swap(shown);
        return pyx::sOK;
    });
}

result_t InventoryView::GetAllMobIds(vector_t<MobId>& mobIds)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        vector_t<MobId> all;
        const result_t result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "m_inventory->GetAllMobIds( children )",
                       m_inventory->GetAllMobIds(all));
        if (PYX_FAILED(result))
            return result;
        vector_t<MobId> shown;
        for (const MobId& id : all)
            if (ClassOf(id) == NodeClass::Shown)
                shown.push_back(id);
        mobIds.swap(shown);
        return pyx::sOK;
    });
}

} // namespace inventory
} // namespace vzm
