/*
 * Keeps a tree of nodes, each with an id, a parent, sorted children and property values, and
 * answers reads and virtual machine searches on it. Writes reach the same few helpers through a
 * builder face and an updater face, and are refused once the inventory is sealed. Sealing also
 * builds an index for the searches, which otherwise walk the node set. A copy shares the property
 * values and remembers the stored inventory it descends from, so that a save to the storage can be
 * made against that one. Loading builds and checks a whole new tree before it replaces the current
 * one.
 */
#include "inventory.h"

#include "trace_text.h"

#include <infra_manager_schema/structures.h>
#include <inventory/imob_info_async_update_requestor.h>

#include <pyx/exceptions.h>
#include <pyx/file_io.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/storage_serializer.h>
#include <pyx/textconv.h>
#include <pyx/xml_storage.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vzm {
namespace inventory {

namespace {

using pyx::result_t;
using pyx::types::variant_t;
using pyx::types::vector_t;

// The file name the persistence traces carry.
constexpr const char* kSourceFile = "source\\inventory";

// The types accepted as the end of the base walk in DerivesFromMobInfo. A record type outside this
// list is still accepted there when one of these stands among its bases.
bool IsMobInfoType(pyx::types::serid_t id) noexcept
{
    switch (id) {
    case pyx::SerObjId_Unqualified<MobInfoBase>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::VirtualInfrastructure>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::Folder>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::Host>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::VirtualMachine>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::DataCenter>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::ComputeResource>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::ResourcePool>::eIID:
    case pyx::SerObjId_Unqualified<mob_info::VApp>::eIID:
        return true;
    default:
        return false;
    }
}

// A record type is a mob_info record or derives from one through base parts
// at offset 0 (the layout of every derived record of the system).
bool DerivesFromMobInfo(const pyx::SerObjDescriptorEntry* descriptor) noexcept
{
    // The depth limit ends the walk even if descriptors were linked in a ring: after 16 levels the
    // type counts as unrelated.
    for (int depth = 0; descriptor && depth < 16; ++depth) {
        if (IsMobInfoType(descriptor->typeId))
            return true;
        // Only the first field record is looked at, so a base counts when it is described first.
        // It must also lie at offset 0, because MobInfoOf casts the untyped record pointer without
        // adjusting it.
        const pyx::SerObjFieldRecord* base = descriptor->fields;
        if (!base || base->flags == pyx::kSerFieldTableEnd ||
            (base->flags & pyx::serflags::ModeMask) != pyx::serflags::ModeBase || base->offset != 0)
            return false;
        // The base's type is tested before its descriptor is followed, so a known base is
        // recognised even when its helper leads to no descriptor.
        if (IsMobInfoType(base->type))
            return true;
        const auto* record = static_cast<const pyx::SerObjTypeRecord*>(base->helper);
        descriptor = record && record->descriptor ? *record->descriptor : nullptr;
    }
    return false;
}

// True for exactly this type and not for one derived from it. The searches ask this before they
// cast a record to the vcenter type to read its configPath, a member they reach only through that
// type.
bool IsVcenterVm(const pyx::SerObjDescriptorEntry* descriptor) noexcept
{
    return descriptor &&
           descriptor->typeId == pyx::SerObjId_Unqualified<vcenter::mob_info::VirtualMachine>::eIID;
}

std::string GuidText(const pyx::guid_t& guid)
{
    // The bytes are taken in memory order, not field by field, which is the order ParseUuidText
    // stores them in. A uuid parsed from text is therefore printed with its digits in the same
    // order.
    unsigned char bytes[16];
    std::memcpy(bytes, &guid, sizeof(bytes));
    std::string text = "{";
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        // A hyphen goes before bytes 4, 6, 8 and 10, which gives digit groups of 8, 4, 4, 4 and
        // 12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back('-');
        std::snprintf(pair, sizeof(pair), "%02X", bytes[i]);
        text += pair;
    }
    text.push_back('}');
    return text;
}

bool IsHexDigit(char16_t c) noexcept
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Needs a character that IsHexDigit accepted: whatever is neither a decimal digit nor a to f is
// computed as A to F. For example, 'b' gives 1 + 10 = 11.
int HexValue(char16_t c) noexcept
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

// The uuid text as 16 bytes in text order; null on success, else the
// failure text.
const char* ParseUuidText(const pyx::string16_t& text, pyx::guid_t& guid) noexcept
{
    unsigned char bytes[16];
    uint32_t count = 0;
    int high = -1;
    for (uint32_t i = 0; i < text.size(); ++i) {
        const char16_t c = text.data()[i];
        // Braces, hyphens and other characters that are not hex digits are skipped wherever they
        // stand, so "{0A1B-..." and "0a1b..." begin with the same two bytes, 0x0A and 0x1B.
        if (!IsHexDigit(c))
            continue;
        // `high` keeps the first digit of a pair until the second comes; -1 means that no digit is
        // waiting. For "1b" it holds 1, and the byte becomes 1 * 16 + 11 = 27.
        if (high < 0) {
            high = HexValue(c);
            continue;
        }
        // Tested before the store, so that a further pair cannot write past the 16 bytes.
        if (count == 16)
            return "Invalid GUID. Too much hexes";
        bytes[count++] = static_cast<unsigned char>(high * 16 + HexValue(c));
        high = -1;
    }
    if (count < 16)
        return "Invalid GUID. Not enough hexes";
    // `guid` is written only here, so a text that is refused leaves the caller's value as it was.
    std::memcpy(&guid, bytes, sizeof(bytes));
    return nullptr;
}

// Absolute, and no ".." part.
bool IsAcceptedPath(const std::string& path) noexcept
{
    if (path.empty() || path[0] != '/')
        return false;
    // Walks the parts between slashes. "/a/../b" gives "", "a" and then "..", which is refused,
    // while a name such as "..a" passes because the whole part is compared.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    // A path that ends in a slash names no file; this also refuses "/" alone.
    return path.back() != '/';
}

} // namespace

// The record inside a property value, or null when the value holds no record, an empty holder or a
// record of an unrelated type. The pointer leads into the value and is good only as long as the
// value lives.
const MobInfoBase* MobInfoOf(const variant_t& value) noexcept
{
    if (!value.Is<pyx::anydescrptr_holder_t<void>>())
        return nullptr;
    const auto& holder = value.Get<pyx::anydescrptr_holder_t<void>>();
    if (!holder || !DerivesFromMobInfo(holder.descriptor()))
        return nullptr;
    return static_cast<const MobInfoBase*>(holder.get());
}

// --- life -----------------------------------------------------------------------------

Inventory::Inventory(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Inventory created.");
}

Inventory::~Inventory()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Inventory destroyed.");
}

// On success the caller owns the one reference that CreateObject gives; CopyInventory attaches the
// same kind of pointer to a holder for that reason. `*out` is not touched on failure.
result_t Inventory::Create(pyx::IServiceLocator* locator, IInventory** out) noexcept
{
    if (!out)
        return pyx::eInvalidArgument;
    using Created = pyx::Object<Inventory, pyx::LocatorObjectFactory>;
    Created* created = nullptr;
    const result_t result = Created::CreateObject(locator, &created);
    if (PYX_FAILED(result))
        return result;
    *out = static_cast<IInventory*>(created);
    return pyx::sOK;
}

// Null stands for three cases: no such node, no such property on it, or a value that is no
// mob_info record. The record belongs to the stored value, so an open inventory that sets the
// property again may end its life.
const MobInfoBase* Inventory::FindMobInfo(const MobId& mobId) const noexcept
{
    const Slot slot = m_tree.nodes.Find(mobId);
    const NodeTable::Property* found =
        slot == NodeTable::kNone ? nullptr : m_tree.nodes.FindProperty(slot, kMobInfoPropId);
    return found ? MobInfoOf(*found->value) : nullptr;
}

// --- reads -------------------------------------------------------------------------------

result_t Inventory::GetValidity(validity_t& validity)
{
    validity = m_validity;
    return pyx::sOK;
}

// `rootMobId` is written only when there is a root. The root is empty before SetTreeRoot and again
// after DeleteNode has removed the root node.
result_t Inventory::GetRootMobId(MobId& rootMobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (m_tree.root.empty()) {
            // A new inventory has no root until its first batch: callers ask
            // to learn whether it is empty, and one that needs the root says
            // so itself.
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Info, "Can't return root node",
                                   ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        rootMobId = m_tree.root;
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Found root node",
                               Quoted{m_tree.root}, ".");
        return pyx::sOK;
    });
}

// An unknown node and a node without a parent both answer eNotFound, so a caller cannot tell them
// apart from the result.
result_t Inventory::GetParentId(const MobId& mobId, MobId& parentMobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const Slot slot = m_tree.nodes.Find(mobId);
        const Slot parent = slot == NodeTable::kNone ? NodeTable::kNone : m_tree.nodes[slot].parent;
        if (parent == NodeTable::kNone) {
            // Asking for the root's parent is the normal end of a walk up the tree, so it is not
            // traced as an error. Other nodes without a parent and unknown ids are.
            if (!(mobId == m_tree.root))
                pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                       "Can't return parent of node", Quoted{mobId},
                                       ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        const MobId& found = m_tree.nodes[parent].id;
        parentMobId = found;
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Found parent", Quoted{found},
                               " for node", Quoted{mobId}, ".");
        return pyx::sOK;
    });
}

// Adds the children to what the caller's list already holds, where GetAllMobIds replaces the list.
// A node without children is a success that leaves the list unchanged.
result_t Inventory::GetChildrenList(const MobId& mobId, vector_t<MobId>& children)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const Slot slot = m_tree.nodes.Find(mobId);
        if (slot == NodeTable::kNone) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "Can't return children list of node", Quoted{mobId},
                                   ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        const std::vector<Slot>& found = m_tree.nodes[slot].children;
        if (!found.empty()) {
            // Built aside: a failing copy leaves the caller's list as it was.
            vector_t<MobId> result(children);
            result.reserve(children.size() + static_cast<uint32_t>(found.size()));
            for (const Slot child : found)
                result.push_back(m_tree.nodes[child].id);
            children.swap(result);
        }
        // The number traced is the length of the caller's list, so it includes entries that were
        // there before the call.
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Found ",
                               static_cast<unsigned long long>(children.size()),
                               " children for node", Quoted{mobId}, ".");
        return pyx::sOK;
    });
}

result_t Inventory::GetData(const MobId& mobId, uint32_t propId, variant_t& value)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const Slot slot = m_tree.nodes.Find(mobId);
        const NodeTable::Property* found =
            slot == NodeTable::kNone ? nullptr : m_tree.nodes.FindProperty(slot, propId);
        if (!found) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't return data",
                                   QuotedNumber{propId}, " of node", Quoted{mobId},
                                   ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        // The copy is made aside, and a kind that differs from the stored one is taken as a copy
        // that ran out of memory. The throw comes before the assignment, so the caller's value
        // keeps its content.
        variant_t copy(*found->value);
        if (copy.GetKind() != found->value->GetKind())
            throw std::bad_alloc();
        value = std::move(copy);
        return pyx::sOK;
    });
}

// Gives the ids in the node set's order, which is id order. The list is filled aside and swapped
// in, so the caller's earlier entries are replaced, and are kept if filling fails.
result_t Inventory::GetAllMobIds(vector_t<MobId>& mobIds)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const std::vector<Slot>& order = m_tree.nodes.Order();
        vector_t<MobId> result;
        result.reserve(static_cast<uint32_t>(order.size()));
        for (const Slot slot : order)
            result.push_back(m_tree.nodes[slot].id);
        mobIds.swap(result);
        return pyx::sOK;
    });
}

// --- writes ------------------------------------------------------------------------------

result_t Inventory::AddNode(const MobId& mobId)
{
    // Each write begins with this test. After Seal the finder index points at ids and records
    // inside the tree, and readers use the tree without a lock, so a later change would break
    // both.
    if (IsSealed())
        return pyx::eInvalidState;
    // Called before the write is checked, so a refused write also clears the token. The next save
    // to the storage then no longer takes this inventory itself as its base.
    ForgetStored();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // An empty id means "no parent" to DelMobId and "no root" to the
        // root queries; it can never name a node.
        if (mobId.empty()) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't add node",
                                   Quoted{mobId}, ErrorName{pyx::eInvalidArgument});
            return pyx::eInvalidArgument;
        }
        if (m_tree.nodes.Find(mobId) != NodeTable::kNone) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't add node",
                                   Quoted{mobId}, ErrorName{pyx::eFound});
            return pyx::eFound;
        }
        // The new node stands alone, without a parent or children, until SetNodeParent links it.
        // Adding a node does not make it the root either.
        m_tree.nodes.Add(mobId);
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Node", Quoted{mobId},
                               " added to inventory successfully.");
        return pyx::sOK;
    });
}

// The same question as GetParentId, but without a trace and with false in place of eNotFound, for
// a caller to whom a missing parent is no error. `parent` is untouched on false.
bool Inventory::FindParentQuietly(const MobId& mobId, MobId& parent) const
{
    const Slot slot = m_tree.nodes.Find(mobId);
    if (slot == NodeTable::kNone || m_tree.nodes[slot].parent == NodeTable::kNone)
        return false;
    parent = m_tree.nodes[m_tree.nodes[slot].parent].id;
    return true;
}

bool Inventory::IsAtOrBelow(Slot node, Slot ancestor) const
{
    // Only a node with children has anything below it; most nodes are
    // leaves, and their parent is then set without a walk.
    if (node != ancestor && m_tree.nodes[ancestor].children.empty())
        return false;
    // Links form a tree (SetNodeParent keeps it so), so the walk ends.
    for (Slot current = node; current != NodeTable::kNone; current = m_tree.nodes[current].parent)
        if (current == ancestor)
            return true;
    // Reached when the walk has passed a node without a parent. With the links A over B over C,
    // asking for C and A walks C, B, A and answers true, so SetNodeParent refuses to put A under
    // C.
    return false;
}

// Links `child` under `parent`, taking it away from the parent it had; its own subtree moves with
// it because only this one link changes. Both nodes must exist already, so a builder adds nodes
// before it links them.
result_t Inventory::SetNodeParent(const MobId& child, const MobId& parent)
{
    if (IsSealed())
        return pyx::eInvalidState;
    ForgetStored();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // An empty parent id finds no node, since AddNode refuses empty ids. A link therefore
        // cannot be removed by setting an empty parent; the call answers eNotFound.
        const Slot childSlot = m_tree.nodes.Find(child);
        const Slot parentSlot = m_tree.nodes.Find(parent);
        if (childSlot == NodeTable::kNone || parentSlot == NodeTable::kNone) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "Can't set parent for node", Quoted{child}, " to node",
                                   Quoted{parent}, ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        // A link that makes a node its own ancestor would make every walk up
        // or down the tree endless.
        if (IsAtOrBelow(parentSlot, childSlot)) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "Can't set parent for node", Quoted{child}, " to node",
                                   Quoted{parent}, ErrorName{pyx::eInvalidArgument});
            return pyx::eInvalidArgument;
        }
        const Slot oldSlot = m_tree.nodes[childSlot].parent;
        // The old parent's id is copied only for the trace; it is empty when the node had no
        // parent.
        const MobId old = oldSlot == NodeTable::kNone ? MobId() : m_tree.nodes[oldSlot].id;
        // Setting the parent that the node already has is a success that changes no link. Without
        // this test the child would be inserted into a list that already holds it.
        if (oldSlot != parentSlot) {
            // The one step that may fail comes first: nothing changes then.
            m_tree.nodes.InsertChild(parentSlot, childSlot);
            // Between the insert and this erase the child stands in two lists. Its own parent link
            // is changed last, when both lists are right again.
            if (oldSlot != NodeTable::kNone)
                m_tree.nodes.EraseChild(oldSlot, childSlot);
            m_tree.nodes[childSlot].parent = parentSlot;
        }
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "New parent set successfully for node", Quoted{child}, " is node",
                               Quoted{parent}, ", old parent node", Quoted{old}, ".");
        return pyx::sOK;
    });
}

// The root is a separate id and does not follow from the links: a tree with a single topmost node
// still has no root until this is called. The node must have been added first.
result_t Inventory::SetTreeRoot(const MobId& mobId)
{
    if (IsSealed())
        return pyx::eInvalidState;
    ForgetStored();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (m_tree.nodes.Find(mobId) == NodeTable::kNone) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "Can't set inventory root to node", Quoted{mobId},
                                   ErrorName{pyx::eNotFound});
            return pyx::eNotFound;
        }
        m_tree.root = mobId;
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                               "Root set successfully to node", Quoted{mobId}, ".");
        return pyx::sOK;
    });
}

result_t Inventory::SetNodeData(const MobId& mobId, uint32_t propId, const variant_t& value)
{
    if (IsSealed())
        return pyx::eInvalidState;
    ForgetStored();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const Slot slot = m_tree.nodes.Find(mobId);
        // Unlike the other writes, an unknown node is answered here without a trace.
        if (slot == NodeTable::kNone)
            return pyx::eNotFound;
        // The copy is made first, so that a failing copy changes nothing.
        auto copy = std::make_shared<const variant_t>(value);
        if (copy->GetKind() != value.GetKind())
            throw std::bad_alloc();
        // Puts a new shared value in place and does not write into the old one. Copies of this
        // inventory may share the old value and go on seeing it unchanged.
        m_tree.nodes.SetProperty(slot, propId, std::move(copy));
        return pyx::sOK;
    });
}

// Removes one node and hands its children to its parent, so that no subtree is lost. With R over A
// and A over B and C, deleting A leaves B and C under R and B, C in `m_moved`. A leaf without a
// parent can be deleted, but a node with children needs a parent.
result_t Inventory::DeleteNode(const MobId& mobId)
{
    if (IsSealed())
        return pyx::eInvalidState;
    ForgetStored();
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        MobId parent;
        // The result is left aside on purpose: without a parent `parent` stays empty, which
        // matters only if there are children to move. An unknown node is caught by GetChildrenList
        // below.
        GetParentId(mobId, parent);
        vector_t<MobId> children;
        result_t result = GetChildrenList(mobId, children);
        if (PYX_FAILED(result))
            return result;
        // Children of a parentless node fail to move at the first one, before
        // anything has changed.
        for (const MobId& child : children) {
            // The loop runs over a copy of the ids, because each move erases the child from the
            // node's own list. When it is done the node has no children and can be removed without
            // leaving links to it.
            result = SetNodeParent(child, parent);
            if (PYX_FAILED(result))
                return result;
        }
        const Slot slot = m_tree.nodes.Find(mobId);
        const Slot parentSlot = m_tree.nodes[slot].parent;
        // The parent's list must lose the slot before the node is removed; otherwise
        // GetChildrenList would read a slot that no longer belongs to this node.
        if (parentSlot != NodeTable::kNone)
            m_tree.nodes.EraseChild(parentSlot, slot);
        // Its properties go with the node.
        m_tree.nodes.Remove(slot);
        // A removed root would still be named by the root queries.
        if (m_tree.root == mobId)
            m_tree.root.clear();
        // Reached only when the node has been deleted, so a failed call leaves the earlier list.
        // Deleting a leaf leaves `m_moved` empty.
        m_moved.swap(children);
        return result;
    });
}

// Gives the inventory itself, not a copy: a caller that got it through the builder or updater face
// sees later writes as well. The query hands out a reference that the caller must release.
result_t Inventory::ReturnThis(IInventory** inventory)
{
    if (!inventory)
        return pyx::eInvalidArgument;
    return static_cast<IInventory*>(this)->QueryInterface(IInventory::IID,
                                                          reinterpret_cast<void**>(inventory));
}

// --- builder and updater faces ---------------------------------------------------------

result_t Inventory::Builder_GetInventory(IInventory** inventory)
{
    return ReturnThis(inventory);
}
// The bare inventory offers no id converter on either of its two faces, and `converter` is not
// written.
result_t Inventory::Builder_GetMobIdConverter(IMobIdConverter**)
{
    return pyx::eNotSupported;
}
// Writes take effect in this object at once, so it has nothing to commit. Making an inventory
// current is the part of IInventoryCommiter.
result_t Inventory::Builder_Commit()
{
    return pyx::eNotSupported;
}
result_t Inventory::Builder_AddMobId(const MobId& mobId)
{
    return AddNode(mobId);
}
result_t Inventory::Builder_SetParent(const MobId& mobId, const MobId& parentMobId)
{
    return SetNodeParent(mobId, parentMobId);
}
// The root can be set only through the builder face, and nodes can be deleted only through the
// updater face. The other writes exist on both and end in the same helpers, with the same checks.
result_t Inventory::Builder_SetRoot(const MobId& mobId)
{
    return SetTreeRoot(mobId);
}
result_t Inventory::Builder_SetData(const MobId& mobId, uint32_t propId, const variant_t& value)
{
    return SetNodeData(mobId, propId, value);
}

result_t Inventory::Updater_GetInventory(IInventory** inventory)
{
    return ReturnThis(inventory);
}
result_t Inventory::Updater_GetMobIdConverter(IMobIdConverter**)
{
    return pyx::eNotSupported;
}
result_t Inventory::Updater_Commit()
{
    return pyx::eNotSupported;
}
result_t Inventory::Updater_AddMobId(const MobId& mobId)
{
    return AddNode(mobId);
}
result_t Inventory::Updater_DelMobId(const MobId& mobId)
{
    return DeleteNode(mobId);
}
result_t Inventory::Updater_SetParent(const MobId& mobId, const MobId& parentMobId)
{
    return SetNodeParent(mobId, parentMobId);
}
result_t Inventory::Updater_SetData(const MobId& mobId, uint32_t propId, const variant_t& value)
{
    return SetNodeData(mobId, propId, value);
}

// --- copy and by-type --------------------------------------------------------------------

result_t Inventory::CopyInventory(IInventory** copy)
{
    if (!copy)
        return pyx::eInvalidArgument;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        using Created = pyx::Object<Inventory, pyx::LocatorObjectFactory>;
        Created* created = nullptr;
        const result_t result = Created::CreateObject(GetServiceLocator(), &created);
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventory> hold;
        // Takes over the reference that CreateObject gave, so that the new object is released if a
        // later step fails or throws. The query at the end gives the caller a reference of its
        // own.
        hold.Attach(static_cast<IInventory*>(created));
        // The values are shared: neither inventory ever changes one.
        Tree tree = m_tree;
        created->m_tree = std::move(tree);
        // The sealed state and the finder index are not carried over. The copy is thus open for
        // writes even when this inventory is sealed, and its searches walk the node set until it
        // is sealed itself.
        created->m_validity = m_validity;
        // A save of the copy writes what differs from the stored inventory
        // nearest to it; only a sealed one stays as it was stored.
        {
            // A save on another thread may be changing the token and the base, and the two must be
            // read as a pair.
            std::lock_guard<std::mutex> lock(m_storedMutex);
            // An inventory that is open or has no token hands on its own base, so the copy of a
            // copy still refers to the stored one. The pointer keeps that base alive, because
            // SaveToStorage compares with its tree.
            created->m_storedBase =
                IsSealed() && m_storedToken != 0 ? pyx::objptr_t<IInventory>(this) : m_storedBase;
        }
        return hold->QueryInterface(IInventory::IID, reinterpret_cast<void**>(copy));
    });
}

// An inventory does not know an id for itself, so `mobId` is left as it was.
result_t Inventory::GetSelfMobId(MobId&)
{
    return pyx::eNotSupported;
}

// Adds the matching ids, in id order, to the caller's list. Nodes without a record, or whose value
// is no mob_info record, are passed over without a trace; a list that is still empty at the end
// answers eNotFound.
result_t Inventory::GetMobIdsByType(mob_type_t type, vector_t<MobId>& mobIds)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        for (const Slot slot : m_tree.nodes.Order()) {
            const NodeTable::Property* found = m_tree.nodes.FindProperty(slot, kMobInfoPropId);
            const MobInfoBase* record = found ? MobInfoOf(*found->value) : nullptr;
            if (record && record->mobType == type)
                mobIds.push_back(m_tree.nodes[slot].id);
        }
        return mobIds.empty() ? pyx::eNotFound : pyx::sOK;
    });
}

// --- finder --------------------------------------------------------------------------------

void Inventory::Seal() noexcept
{
    // A second call changes nothing, so the index that readers may be using is not replaced under
    // them.
    if (IsSealed())
        return;
    try {
        // Readers on several threads walk the order: it is made now.
        m_tree.nodes.PrepareOrder();
        // The index holds pointers to ids and records inside the tree. It may do so because the
        // writes are refused from the moment the flag below is set.
        m_finderIndex = BuildFinderIndex();
    } catch (...) {
        // Without an index the searches walk the node set, as on an
        // inventory being built.
        m_finderIndex.reset();
    }
    // Stored last and with release order: a thread that sees the flag through an acquiring read
    // also sees the finished node order and index.
    m_sealed.store(true, std::memory_order_release);
}

namespace {

// Marks both a free bucket in `heads` and the end of a chain in `next`; other entries are
// positions in the machines list.
constexpr uint32_t kNoMachine = 0xFFFFFFFFu;

using GuidOf = const pyx::guid_t& (*)(const mob_info::VirtualMachine&);
// This and the two functions below pick one guid of a machine, so that BuildChains and FirstOf
// serve the three searches with the same code. A chain set must be searched with the function it
// was built with.
const pyx::guid_t& UuidOf(const mob_info::VirtualMachine& vm) noexcept
{
    return vm.uuid;
}
const pyx::guid_t& InstanceUuidOf(const mob_info::VirtualMachine& vm) noexcept
{
    return vm.instanceUuid;
}
const pyx::guid_t& LocationIdOf(const mob_info::VirtualMachine& vm) noexcept
{
    return vm.locationId;
}

size_t GuidHash(const pyx::guid_t& guid) noexcept
{
    uint64_t words[2];
    std::memcpy(words, &guid, sizeof(words));
    // Both halves of the guid enter the hash. The callers keep only the low bits, so the upper
    // half of the product is folded onto the lower one before it is returned.
    const uint64_t mixed = (words[0] ^ (words[1] * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull;
    return static_cast<size_t>(mixed ^ (mixed >> 32));
}

// The chains of one guid of every machine; the machines walked from the last
// so that each chain runs in id order.
void BuildChains(const std::vector<FinderIndex::Machine>& machines, GuidOf guidOf,
                 FinderIndex::Chains& chains)
{
    // The capacity is a power of two, so that `mask` can replace a division, and at least twice
    // the number of machines. For 20 machines it goes 16, 32, 64. At least half of the buckets
    // stay free, which is what ends the probing here and in FirstOf.
    size_t capacity = 16;
    while (capacity < machines.size() * 2)
        capacity *= 2;
    chains.heads.assign(capacity, kNoMachine);
    chains.next.assign(machines.size(), kNoMachine);
    const size_t mask = capacity - 1;
    // The test compares before it decrements, so the body runs from the last position down to 0
    // and not at all for an empty list.
    for (size_t ordinal = machines.size(); ordinal-- > 0;) {
        const pyx::guid_t& guid = guidOf(*machines[ordinal].record);
        // A bucket taken by another guid sends the search on to the next one, and the mask wraps
        // it round to the start. Each guid therefore has one bucket, the first free one it met.
        for (size_t at = GuidHash(guid) & mask;; at = (at + 1) & mask) {
            uint32_t& head = chains.heads[at];
            if (head == kNoMachine || guidOf(*machines[head].record) == guid) {
                // The machine goes in front of the chain. If machines 2 and 5 share a guid, 5
                // comes first and ends the chain, then 2 gets next = 5 and becomes the head, so
                // the chain reads 2, 5.
                chains.next[ordinal] = head;
                head = static_cast<uint32_t>(ordinal);
                break;
            }
        }
    }
}

// The first machine of `guid`, or kNoMachine.
uint32_t FirstOf(const std::vector<FinderIndex::Machine>& machines, GuidOf guidOf,
                 const FinderIndex::Chains& chains, const pyx::guid_t& guid) noexcept
{
    const size_t mask = chains.heads.size() - 1;
    // Follows the same steps as BuildChains, so it meets the guid's bucket before a free one. A
    // free bucket means that no machine has this guid, and its value, kNoMachine, is the answer.
    for (size_t at = GuidHash(guid) & mask;; at = (at + 1) & mask) {
        const uint32_t head = chains.heads[at];
        if (head == kNoMachine || guidOf(*machines[head].record) == guid)
            return head;
    }
}

} // namespace

// Collects the virtual machines once, in id order, and chains them by each of the three guids. The
// index owns no ids or records, only pointers into this tree, and so cannot outlive it.
std::unique_ptr<const FinderIndex> Inventory::BuildFinderIndex() const
{
    auto index = std::make_unique<FinderIndex>();
    for (const Slot slot : m_tree.nodes.Order()) {
        const MobId& id = m_tree.nodes[slot].id;
        const NodeTable::Property* found = m_tree.nodes.FindProperty(slot, kMobInfoPropId);
        if (!found) {
            // Kept so that a search through the index can trace these nodes just as the walk over
            // the node set does.
            index->withoutRecord.push_back(&id);
            continue;
        }
        const MobInfoBase* record = MobInfoOf(*found->value);
        // The record's mobType is what allows the cast below to the virtual machine type.
        if (!record || record->mobType != mob_type::VirtualMachine)
            continue;
        // Whether the record is the vcenter type is settled here, since the entry keeps only the
        // record pointer and not the descriptor that tells.
        index->machines.push_back(
            {&id, static_cast<const mob_info::VirtualMachine*>(record),
             IsVcenterVm(found->value->Get<pyx::anydescrptr_holder_t<void>>().descriptor())});
    }
    BuildChains(index->machines, &UuidOf, index->byUuid);
    BuildChains(index->machines, &InstanceUuidOf, index->byInstanceUuid);
    BuildChains(index->machines, &LocationIdOf, index->byLocationId);
    return index;
}

// Answers true when the index could decide, even if the decision is that nothing was found;
// `found` is then null. False means that the caller must walk the node set instead, and `found` is
// not written.
bool Inventory::SearchIndex(uint32_t criteria, const pyx::guid_t& uuid,
                            const pyx::string16_t& configFile, const pyx::guid_t& instanceUuid,
                            const pyx::guid_t& locationId, const MobId*& found) const
{
    const FinderIndex* index = IsSealed() ? m_finderIndex.get() : nullptr;
    if (!index)
        return false;
    const FinderIndex::Chains* chains = nullptr;
    const pyx::guid_t* key = nullptr;
    GuidOf guidOf = nullptr;
    switch (criteria) {
    // Both cases look up the uuid alone; the configuration path is then compared along the chain.
    case kByUuid | kByConfigPath:
    case kByUuid:
        chains = &index->byUuid;
        key = &uuid;
        guidOf = &UuidOf;
        break;
    case kByInstanceUuid:
        chains = &index->byInstanceUuid;
        key = &instanceUuid;
        guidOf = &InstanceUuidOf;
        break;
    case kByLocationId:
        chains = &index->byLocationId;
        key = &locationId;
        guidOf = &LocationIdOf;
        break;
    // A combination of criteria that has no chains of its own is left to the walk in Search.
    default:
        return false;
    }
    const uint32_t first = FirstOf(index->machines, guidOf, *chains, *key);
    found = nullptr;
    // Only a configuration path that is given decides: the first machine of
    // the guid, in id order, whose path it is.
    if ((criteria & kByConfigPath) && !configFile.empty())
        for (uint32_t at = first; at != kNoMachine; at = chains->next[at]) {
            const FinderIndex::Machine& machine = index->machines[at];
            // Only vcenter records have a configPath, so other machines of the same uuid are
            // stepped over and their record is not cast.
            if (machine.vcenterSide &&
                static_cast<const vcenter::mob_info::VirtualMachine*>(machine.record)->configPath ==
                    configFile) {
                found = machine.id;
                return true;
            }
        }
    // Without a matching path the guid must belong to exactly one machine. A chain of one gives
    // that machine, even if its path differs from the one asked for; a chain of two or more is
    // ambiguous and leaves `found` null.
    if (first != kNoMachine && chains->next[first] == kNoMachine)
        found = index->machines[first].id;
    return true;
}

// Reports a missing record in the same words as GetData does for a missing property.
void Inventory::TraceNoRecord(const MobId& id)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't return data",
                           QuotedNumber{kMobInfoPropId}, " of node", Quoted{id},
                           ErrorName{pyx::eNotFound});
}

// Gives the one machine that meets the criteria. Several matches count as not found, unless a
// given configuration path picks one of the machines with the uuid. `mobId` is written only on
// success. Both ways through the function follow the same rules, so a change to one needs the same
// change in the other.
result_t Inventory::Search(uint32_t criteria, const pyx::guid_t& uuid,
                           const pyx::string16_t& configFile, const pyx::guid_t& instanceUuid,
                           const pyx::guid_t& locationId, MobId& mobId)
{
    const MobId* candidate = nullptr;
    if (SearchIndex(criteria, uuid, configFile, instanceUuid, locationId, candidate)) {
        // The index exists here, because SearchIndex answers true only when it has used it.
        for (const MobId* id : m_finderIndex->withoutRecord)
            TraceNoRecord(*id);
    } else {
        bool ambiguous = false;
        for (const Slot slot : m_tree.nodes.Order()) {
            const MobId& id = m_tree.nodes[slot].id;
            const NodeTable::Property* found = m_tree.nodes.FindProperty(slot, kMobInfoPropId);
            if (!found) {
                TraceNoRecord(id);
                continue;
            }
            const MobInfoBase* record = MobInfoOf(*found->value);
            if (!record || record->mobType != mob_type::VirtualMachine)
                continue;
            const auto* vm = static_cast<const mob_info::VirtualMachine*>(record);
            // The uuid is compared before the path, so a path match counts only among machines
            // that have the uuid.
            if ((criteria & kByUuid) && vm->uuid != uuid)
                continue;
            // Only a configuration path that is given decides.
            if ((criteria & kByConfigPath) && !configFile.empty() &&
                IsVcenterVm(found->value->Get<pyx::anydescrptr_holder_t<void>>().descriptor()) &&
                static_cast<const vcenter::mob_info::VirtualMachine*>(vm)->configPath ==
                    configFile) {
                // A path match wins over candidates seen before, also when they had already made
                // the search ambiguous, and ends the walk.
                candidate = &id;
                ambiguous = false;
                break;
            }
            if ((criteria & kByInstanceUuid) && vm->instanceUuid != instanceUuid)
                continue;
            if ((criteria & kByLocationId) && vm->locationId != locationId)
                continue;
            // The second match clears the candidate and sets `ambiguous`. That flag then stops a
            // third match from becoming the candidate: with three machines of one uuid the
            // candidate goes first, null, null.
            if (candidate) {
                candidate = nullptr;
                ambiguous = true;
            } else if (!ambiguous) {
                candidate = &id;
            }
        }
    }
    const std::string uuidText = GuidText(uuid);
    if (candidate) {
        mobId = *candidate;
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Found mobId", Quoted{mobId},
                               " for VM with uuid[ `", uuidText, "' ] and config file",
                               Quoted16{configFile}, ".");
        return pyx::sOK;
    }
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't find node with uuid[ `",
                           uuidText, "' ] and config file", Quoted16{configFile},
                           ErrorName{pyx::eNotFound});
    return pyx::eNotFound;
}

// Searches by uuid and path, and on a miss asks for the machine's data to be brought in later. The
// current call still answers with the failed search; a caller that wants the machine has to ask
// again.
result_t Inventory::FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                              MobId& mobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::guid_t uuid;
        // A text that is no uuid is refused before the search, so no update is requested for it.
        if (const char* failure = ParseUuidText(machineUuid, uuid)) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, failure);
            return pyx::eInvalidArgument;
        }
        const result_t found =
            Search(kByUuid | kByConfigPath, uuid, configFile, pyx::guid_t(), pyx::guid_t(), mobId);
        if (PYX_SUCCEEDED(found))
            return found;
        pyx::objptr_t<IMobInfoAsyncUpdateRequestor> requestor;
        const result_t located = pyx::GetInterface(GetServiceLocator(), requestor.Ref());
        // The requestor is optional: without it only a warning is traced, and the caller gets the
        // search's own result, not the locator's.
        if (PYX_FAILED(located)) {
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Warning,
                                   "Unable to get IMobInfoAsyncUpdateRequestor interface. Reason: ",
                                   pyx::detail::GetResultCodeText(located), ".");
            return found;
        }
        // The caller's text is passed on as it came, not the parsed guid printed anew, as the
        // requestor's interface asks.
        const result_t requested = requestor->RequestUpdate(machineUuid);
        if (PYX_FAILED(requested))
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                                   "Unable to sent asynchronous update request for VM '",
                                   machineUuid,
                                   "'. Reason: ", pyx::detail::GetResultCodeText(requested), ".");
        return found;
    });
}

// This and the two searches below report a miss directly and request no update. The default values
// they pass stand for criteria whose bits are not set, and those are not compared.
result_t Inventory::FindMobIdByUuid(pyx::guid_t uuid, MobId& mobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        return Search(kByUuid, uuid, pyx::string16_t(), pyx::guid_t(), pyx::guid_t(), mobId);
    });
}

result_t Inventory::FindMobIdByInstanceUuid(pyx::guid_t instanceUuid, MobId& mobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        return Search(kByInstanceUuid, pyx::guid_t(), pyx::string16_t(), instanceUuid,
                      pyx::guid_t(), mobId);
    });
}

result_t Inventory::FindMobIdByLocationId(pyx::guid_t locationId, MobId& mobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        return Search(kByLocationId, pyx::guid_t(), pyx::string16_t(), pyx::guid_t(), locationId,
                      mobId);
    });
}

// --- persistence ---------------------------------------------------------------------------

void Inventory::BuildHolder(detail::InventoryHolder& holder) const
{
    const std::vector<Slot>& order = m_tree.nodes.Order();
    holder.rootId = m_tree.root;
    holder.mobList.reserve(static_cast<uint32_t>(order.size()));
    size_t links = 0, properties = 0;
    for (const Slot slot : order) {
        const NodeTable::Node& node = m_tree.nodes[slot];
        holder.mobList.push_back(node.id);
        // The comparison adds 1 for a node that has a parent and 0 for one that has none. Both
        // totals are counted first so that the two lists below can be reserved in one step.
        links += node.parent != NodeTable::kNone;
        properties += node.properties.size();
    }
    // Links in child-id order, properties by id, then property id: the
    // node order gives both.
    holder.parentsList.reserve(static_cast<uint32_t>(links));
    holder.dataList.reserve(static_cast<uint32_t>(properties));
    for (const Slot slot : order)
        AppendNodeRecords(m_tree.nodes, slot, holder);
}

namespace {

// What the XML file's save and load both begin with: the holder's
// descriptor, a path that is accepted, the storage factory, and the
// temporary files of saves whose process was killed removed.
result_t BeginXml(pyx::IServiceLocator* locator, pyx::ITracer* tracer, const pyx::string16_t& path,
                  const pyx::SerObjDescriptorEntry*& descr,
                  pyx::objptr_t<pyx::IXmlStorageFactory>& xmlStorageFactory)
{
    result_t result = pyx::sOK;
    // On failure the descriptor is null and the reason stands in `result`.
    descr = HolderDescriptor(locator, tracer, result);
    if (!descr)
        return result;
    std::string target;
    // The path is checked in its UTF-8 form; a text that cannot be converted is refused like a
    // path that is not accepted. This comes before the clean-up, so no files are removed beside a
    // refused path.
    if (PYX_FAILED(pyx::text::Utf16ToUtf8(path.data(), path.data() + path.size(), target, 0)) ||
        !IsAcceptedPath(target)) {
        TraceCheckFalse(tracer, kSourceFile, __LINE__, "IsAcceptedPath(fileName)");
        return pyx::eInvalidArgument;
    }
    // Housekeeping only: a temporary that cannot be removed does not stop
    // the save or the load.
    uint32_t removed = 0;
    const result_t cleaned = pyx::RemoveStaleTemporaries(path, &removed);
    if (PYX_FAILED(cleaned))
        pyx::detail::TraceLine(tracer, pyx::trace_level::Warning,
                               "Can't remove the stale temporary files of", Quoted16{path},
                               ErrorName{cleaned});
    else if (removed != 0)
        pyx::detail::TraceLine(tracer, pyx::trace_level::Detail, "Removed ",
                               static_cast<unsigned long long>(removed),
                               " stale temporary file(s) of", Quoted16{path}, ".");
    // The factory is fetched last, and its result is the result of the whole preparation.
    return TraceCheck(tracer, kSourceFile, __LINE__,
                      "pyx::GetInterface(GetServiceLocator(), xmlStorageFactory.Ref())",
                      pyx::GetInterface(locator, xmlStorageFactory.Ref()));
}

} // namespace

result_t Inventory::SaveToFile(const pyx::string16_t& path)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        // An empty path stands for the module's own storage, as it does in LoadFromFile. That save
        // works on the tree itself, so the flat holder is built only for an XML file.
        if (path.empty())
            return SaveToStorage();
        detail::InventoryHolder holder;
        BuildHolder(holder);
        return SaveToXml(path, holder);
    });
}

stored::Context Inventory::StoredContext()
{
    return {GetServiceLocator(), GetTracer(), GetAllocator()};
}

result_t Inventory::SaveToStorage()
{
    // The stored inventory this one descends from: itself when it was saved
    // or loaded, else the nearest stored one it was copied from.
    pyx::objptr_t<IInventory> baseHold;
    uint64_t baseToken = 0;
    {
        // Token and base are taken under the lock, but the lock is not held during the save.
        // `baseHold` keeps the base alive until the save is done, even if another thread resets
        // `m_storedBase` meanwhile.
        std::lock_guard<std::mutex> lock(m_storedMutex);
        if (m_storedToken != 0) {
            baseHold = static_cast<IInventory*>(this);
            baseToken = m_storedToken;
        } else {
            baseHold = m_storedBase;
        }
    }
    // The cast holds because the bases kept in this code come from CopyInventory, which stores
    // either an Inventory's own pointer or one handed on from another Inventory.
    const Inventory* base = static_cast<const Inventory*>(baseHold.get());
    if (base && base != this) {
        // The base has its own mutex. It is taken only after this object's lock has been released,
        // so the two are not held together and two saving inventories cannot block each other.
        std::lock_guard<std::mutex> lock(base->m_storedMutex);
        baseToken = base->m_storedToken;
    }
    const stored::Tree tree{m_tree.root, m_tree.nodes};
    uint64_t token = 0;
    result_t result = pyx::sOK;
    // With a stored base the save is given that tree and its token to compare with; without one
    // the storage gets this tree alone.
    if (base && baseToken != 0) {
        const stored::Base stored{{base->m_tree.root, base->m_tree.nodes}, baseToken};
        result = stored::Save(StoredContext(), tree, &stored, token);
    } else {
        result = stored::Save(StoredContext(), tree, nullptr, token);
    }
    // A failed save leaves the token and the base as they were, so the next attempt starts from
    // the same stored inventory.
    if (PYX_FAILED(result))
        return result;
    // Only a sealed inventory stays as stored; an open one may still change,
    // and its changes clear the token again.
    std::lock_guard<std::mutex> lock(m_storedMutex);
    // From now on this inventory is its own base, and the older one is released. Otherwise each
    // saved copy would keep its whole line of predecessors alive.
    m_storedToken = token;
    m_storedBase.reset();
    return pyx::sOK;
}

result_t Inventory::SaveToXml(const pyx::string16_t& path, const detail::InventoryHolder& holder)
{
    const pyx::SerObjDescriptorEntry* descr = nullptr;
    pyx::objptr_t<pyx::IXmlStorageFactory> xmlStorageFactory;
    result_t result = BeginXml(GetServiceLocator(), GetTracer(), path, descr, xmlStorageFactory);
    if (PYX_FAILED(result))
        return result;

    // The stream writes a new file beside the target, readable by its owner
    // only, and its flush renames it over the target: a failed save never
    // leaves a half-written file in its place, and a link at the target is
    // replaced, not written through.
    pyx::objptr_t<pyx::IIO> iio;
    result = TraceCheck(
        GetTracer(), kSourceFile, __LINE__,
        "CreateIOFromFile(pyx::text::Cast<file_name_t>(fileName), pyx::WriteAccess "
        "| pyx::ShareRead, pyx::CreateAlways, pyx::AttributeOwnerOnly | "
        "pyx::AttributeOpenReparsePoint, iio.Ref())",
        pyx::CreateIOFromFile(path, pyx::WriteAccess | pyx::ShareRead, pyx::CreateAlways,
                              pyx::AttributeOwnerOnly | pyx::AttributeOpenReparsePoint, iio.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorage> storage;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "xmlStorageFactory->CreateXmlStorageFromIO(iio, false, storage.Ref())",
                        xmlStorageFactory->CreateXmlStorageFromIO(iio.get(), false, storage.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorageSerializer> storageSerializer;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), storageSerializer.Ref())",
                        pyx::GetInterface(GetServiceLocator(), storageSerializer.Ref()));
    if (PYX_FAILED(result))
        return result;
    // The descriptor pointer takes a plain address, hence the const_cast on a holder that this
    // function only lends out for writing.
    const pyx::anydescrptr_t<void> holderPtr(const_cast<detail::InventoryHolder*>(&holder), descr);
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "storageSerializer->Serialize(holderPtr, storage)",
                        storageSerializer->Serialize(holderPtr, storage.get()));
    if (PYX_FAILED(result))
        return result;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__, "storage->Flush()", storage->Flush());
    if (PYX_FAILED(result))
        return result;
    // The storage's flush has flushed the stream; flushing it here as well
    // makes a save that answers 0 one that replaced the file, whatever the
    // storage does.
    return TraceCheck(GetTracer(), kSourceFile, __LINE__, "iio->Flush()", iio->Flush());
}

result_t Inventory::LoadFromXml(const pyx::string16_t& path, detail::InventoryHolder& holder)
{
    const pyx::SerObjDescriptorEntry* descr = nullptr;
    pyx::objptr_t<pyx::IXmlStorageFactory> xmlStorageFactory;
    result_t result = BeginXml(GetServiceLocator(), GetTracer(), path, descr, xmlStorageFactory);
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorage> storage;
    result =
        TraceCheck(GetTracer(), kSourceFile, __LINE__,
                   "xmlStorageFactory->CreateXmlStorageFromFile(fileName, false, "
                   "storage.Ref())",
                   xmlStorageFactory->CreateXmlStorageFromFile(path.c_str(), false, storage.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorageSerializer> storageSerializer;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), storageSerializer.Ref())",
                        pyx::GetInterface(GetServiceLocator(), storageSerializer.Ref()));
    if (PYX_FAILED(result))
        return result;
    // The file is read through a holder of its own, and the result is moved to the caller's only
    // after the type has been checked.
    pyx::anydescrptr_holder_t<void> holderPtr;
    holderPtr.CopyFrom(&holder, descr, GetAllocator());
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "storageSerializer->Deserialize(holderPtr, storage)",
                        storageSerializer->Deserialize(holderPtr, storage.get()));
    if (PYX_FAILED(result))
        return result;
    // The cast below is right only for exactly this type, so another type in the holder is refused
    // and `holder` keeps what it had.
    if (holderPtr.type_id() != pyx::SerObjId_Unqualified<detail::InventoryHolder>::eIID)
        return pyx::eInvalidType;
    holder = std::move(*static_cast<detail::InventoryHolder*>(holderPtr.get()));
    return pyx::sOK;
}

// Turns the flat lists into a linked tree and refuses lists that do not describe one. It takes the
// nodes first, since links, values and the root refer to them by id. The values are moved out of
// `holder`, which is used up afterwards; on failure `tree` is half built and the caller drops it.
result_t Inventory::BuildTree(detail::InventoryHolder& holder, Tree& tree)
{
    NodeTable& nodes = tree.nodes;
    for (MobId& id : holder.mobList) {
        // An id listed twice would make two nodes that Find could not tell apart.
        if (nodes.Find(id) != NodeTable::kNone) {
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "res.second");
            return pyx::eFound;
        }
        nodes.Add(id);
    }
    for (auto& link : holder.parentsList) {
        const Slot child = nodes.Find(link.child), parent = nodes.Find(link.parent);
        if (child == NodeTable::kNone || parent == NodeTable::kNone) {
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__,
                            "known(record.child) && known(record.parent)");
            return pyx::eInvalidArgument;
        }
        // A second link for the same child would leave it in the lists of two parents while its
        // own link names only one.
        if (nodes[child].parent != NodeTable::kNone) {
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "res1.second");
            return pyx::eFound;
        }
        nodes[child].parent = parent;
        // In child order as saved; sorted below for anything else.
        nodes[parent].children.push_back(child);
    }
    MobIdLess less;
    const auto byId = [&](Slot a, Slot b) { return less(nodes[a].id, nodes[b].id); };
    for (const Slot slot : nodes.Order()) {
        std::vector<Slot>& children = nodes[slot].children;
        // BuildHolder writes the links in child-id order, so lists saved by this code pass the
        // test and are not sorted again. Children must be in id order because the tree's other
        // code inserts and lists them so.
        if (!std::is_sorted(children.begin(), children.end(), byId))
            std::sort(children.begin(), children.end(), byId);
    }
    for (auto& data : holder.dataList) {
        const Slot slot = nodes.Find(data.mobId);
        if (slot == NodeTable::kNone) {
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "known(record.mobId)");
            return pyx::eInvalidArgument;
        }
        // A property given twice for one node is refused; otherwise the later value would silently
        // replace the earlier one.
        if (nodes.FindProperty(slot, data.propId)) {
            TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "res.second");
            return pyx::eFound;
        }
        nodes.SetProperty(slot, data.propId,
                          std::make_shared<const variant_t>(std::move(data.data)));
    }
    // An empty root id is accepted, since an inventory may have no root yet. One that is given
    // must name a listed node.
    if (!holder.rootId.empty() && nodes.Find(holder.rootId) == NodeTable::kNone) {
        TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "known(holder.rootId)");
        return pyx::eInvalidArgument;
    }
    // Every chain of parents must end: 1 marks a node on the chain being
    // walked, 2 a node whose chain is known to end.
    std::vector<uint8_t> state(nodes.slots());
    std::vector<Slot> chain;
    for (const Slot start : nodes.Order()) {
        chain.clear();
        // Walks up from each node. For C under B under A, the walk from A marks A; the one from B
        // stops at A, and the one from C stops at B. Each node is thus entered on a chain only
        // once.
        for (Slot current = start; current != NodeTable::kNone; current = nodes[current].parent) {
            uint8_t& mark = state[current];
            if (mark == 2)
                break;
            // Nodes of earlier walks already carry 2, so a 1 can only come from the current walk,
            // which has returned to its own chain. With A under B and B under A, the walk goes A,
            // B, A and fails there.
            if (mark == 1) {
                TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "!IsCycle(record.child)");
                return pyx::eInvalidArgument;
            }
            mark = 1;
            chain.push_back(current);
        }
        for (const Slot slot : chain)
            state[slot] = 2;
    }
    tree.root = holder.rootId;
    return pyx::sOK;
}

// Replaces the whole content with what was loaded; nothing is merged with the nodes already there.
// The validity is not part of the holder and stays as it is.
result_t Inventory::LoadFromFile(const pyx::string16_t& path)
{
    if (IsSealed())
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        detail::InventoryHolder holder;
        bool nothingStored = false;
        uint64_t token = 0;
        // An XML load leaves the token at 0, so a later save to the storage is made without a
        // base.
        result_t result = path.empty() ? stored::Load(StoredContext(), holder, nothingStored, token)
                                       : LoadFromXml(path, holder);
        if (PYX_FAILED(result))
            return result;
        Tree tree;
        // An empty storage is a success too: the tree stays empty and replaces the current one.
        if (!nothingStored) {
            result = BuildTree(holder, tree);
            if (PYX_FAILED(result))
                return result;
        }
        // The first change to this object comes after the load and the checks have succeeded, so a
        // failed load leaves the inventory as it was.
        m_tree = std::move(tree);
        std::lock_guard<std::mutex> lock(m_storedMutex);
        m_storedToken = token;
        m_storedBase.reset();
        return pyx::sOK;
    });
}

// Called by each write. Only the token is cleared: `m_storedBase` stays, so a changed copy is
// still saved against the stored inventory it came from.
void Inventory::ForgetStored() noexcept
{
    std::lock_guard<std::mutex> lock(m_storedMutex);
    m_storedToken = 0;
}

} // namespace inventory
} // namespace vzm
