/*
 * Turns one tenant inventory entry into a tree and answers inventory queries from it. Init
 * converts ids to std::string, registers them in m_mobIds, then hangs edges in m_children and
 * object records in m_data, both of which accept registered ids only. The getters read those
 * containers and convert ids back to pyx strings. Until Init has run they hold nothing, so the
 * root, child and data lookups answer eNotFound and validity is 0.
 */
#include "services/intaro/tenantinventory/tenantinventory.h"

#include <inventory_schema/mob_info.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/variant.h>

#include <algorithm>
#include <new>

namespace services {
namespace intaro {
namespace tenant {

namespace {

constexpr const char* kSource = "services/intaro/tenantinventory/tenantinventory.cpp";
// Every node keeps its object record under this property.
constexpr uint32_t kObjectDataPropId = 0xCC263B4Cu;

namespace mob = vzm::inventory::mob_info;

// The length is passed explicitly, so a zero byte inside an id does not cut it short and cannot
// make two ids equal.
std::string ToStd(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}

pyx::types::string8_t ToPyx(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

// Compares the shared length first, then the sizes. "vm-10" sorts before "vm-2" because '1' (49)
// is below '2' (50), and "vm-1" sorts before "vm-10" because all 4 shared bytes match and 4 < 5.
bool MobIdLess::operator()(const std::string& a, const std::string& b) const noexcept
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // The explicit signed cast fixes the order whatever the platform's plain char is: byte
        // 0xC3 reads as -61 and sorts before 'A' (65), whereas std::string's own operator< would
        // put it after.
        const signed char x = static_cast<signed char>(a[i]);
        const signed char y = static_cast<signed char>(b[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

// Ids are compared in both directions; when neither is less they are the same id and the property
// id decides. The records of one node therefore lie next to each other in m_data, in the same id
// order as m_mobIds.
bool TenantInventory::DataKeyLess::operator()(const DataKey& a, const DataKey& b) const noexcept
{
    const MobIdLess less;
    if (less(a.first, b.first))
        return true;
    if (less(b.first, a.first))
        return false;
    return a.second < b.second;
}

TenantInventory::TenantInventory(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
{
    pyx::result_t result = locator->GetInterface(pyx::IAllocator::IID, 0, m_allocator.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
    result = locator->GetInterface(pyx::IStructMetaInfoRegistry::IID, 0, m_registry.Ref());
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
}

// The structure descriptor is looked up by the record type's own IID, so T must be a type
// registered in m_registry. A lookup that succeeds but yields no descriptor is also thrown, as
// eNotFound, before the pointer is used.
template <class T>
pyx::anydescrptr_holder_t<void> TenantInventory::MakeNodeData(const T& record) const
{
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    const pyx::result_t result =
        m_registry->LookupStructMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &descriptor);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result);
    if (!descriptor)
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotFound);
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&record, descriptor, m_allocator.get());
    return holder;
}

void TenantInventory::Init(const vzm::TenantInventoryEntry& entry)
{
    mob::VirtualInfrastructure root;
    root.mobId = pyx::types::string8_t(kTenantRootMobId);
    root.mobType = vzm::inventory::mob_type::VirtualInfrastructure;
    // The root's mob id is the same constant for every entry, so the entry's own id is found only
    // in this field.
    root.infrastructureId = entry.id;
    m_rootId = kTenantRootMobId;
    // The tree is built from data the server sent: like the store's own
    // builders, a repeated id keeps one node, so the result codes of the
    // steps below are not errors.
    AddMobId(m_rootId);
    SetData(m_rootId, kObjectDataPropId, pyx::types::variant_t(MakeNodeData(root)));

    for (const vzm::TenantInfo& tenant : entry.tenants) {
        const std::string poolId = ToStd(tenant.moRef);
        mob::ResourcePool pool;
        pool.mobId = tenant.moRef;
        pool.mobType = vzm::inventory::mob_type::ResourcePool;
        pool.name = tenant.name;
        pool.isRoot = false;
        // The node must be registered before SetParent and SetData. Both refuse unknown ids with
        // eNotFound, and as their results are ignored here, a wrong order would silently lose the
        // edge or the record.
        AddMobId(poolId);
        SetParent(poolId, m_rootId);
        SetData(poolId, kObjectDataPropId, pyx::types::variant_t(MakeNodeData(pool)));
        for (const auto& object : tenant.objects) {
            const std::string vmId = ToStd(object.id);
            mob::VirtualMachine vm;
            vm.mobId = object.id;
            vm.mobType = vzm::inventory::mob_type::VirtualMachine;
            vm.name = object.name;
            AddMobId(vmId);
            SetParent(vmId, poolId);
            SetData(vmId, kObjectDataPropId, pyx::types::variant_t(MakeNodeData(vm)));
        }
    }
    // Set last, so if creating a record throws midway, validity stays 0 although part of the tree
    // is already stored.
    m_validity = 1;
}

pyx::result_t TenantInventory::AddMobId(const std::string& mobId)
{
    return m_mobIds.insert(mobId).second ? pyx::sOK : pyx::eAlreadyExists;
}

// Both ends are checked before m_children[parent] is touched, because operator[] would otherwise
// create an empty entry for an unknown parent.
pyx::result_t TenantInventory::SetParent(const std::string& child, const std::string& parent)
{
    if (!m_mobIds.count(child) || !m_mobIds.count(parent))
        return pyx::eNotFound;
    return m_children[parent].insert(child).second ? pyx::sOK : pyx::eAlreadyExists;
}

pyx::result_t TenantInventory::SetData(const std::string& mobId, uint32_t propId,
                                       pyx::types::variant_t value)
{
    if (!m_mobIds.count(mobId))
        return pyx::eNotFound;
    // Assignment through operator[] replaces an earlier value, which is how the last record of a
    // repeated id wins.
    m_data[DataKey(mobId, propId)] = std::move(value);
    return pyx::sOK;
}

pyx::result_t TenantInventory::GetValidity(vzm::inventory::validity_t& validity)
{
    validity = static_cast<vzm::inventory::validity::Enum>(m_validity);
    return pyx::sOK;
}

pyx::result_t TenantInventory::GetRootMobId(pyx::types::string8_t& rootMobId)
{
    if (m_rootId.empty())
        return pyx::eNotFound;
    return pyx::Guarded(GetTracer(), nullptr, [&] {
        rootMobId = ToPyx(m_rootId);
        return pyx::sOK;
    });
}

// Edges are stored from parent to child only, and one node may sit under several pools, so the
// tree holds no single parent to look up.
pyx::result_t TenantInventory::GetParentId(const pyx::types::string8_t&, pyx::types::string8_t&)
{
    return pyx::eNotImplemented;
}

pyx::result_t
TenantInventory::GetChildrenList(const pyx::types::string8_t& mobId,
                                 pyx::types::vector_t<pyx::types::string8_t>& children)
{
    return pyx::Guarded(GetTracer(), nullptr, [&] {
        const std::string id = ToStd(mobId);
        if (!m_mobIds.count(id))
            return pyx::eNotFound;
        // The list is built aside and moved out at the end, so the caller's vector is untouched on
        // eNotFound. Children come in MobIdLess order, not in the order of the entry.
        pyx::types::vector_t<pyx::types::string8_t> list;
        const auto found = m_children.find(id);
        // A registered node without children, such as a virtual machine, gives an empty list and
        // sOK; only an unregistered id gives eNotFound.
        if (found != m_children.end())
            for (const std::string& child : found->second)
                list.push_back(ToPyx(child));
        children = std::move(list);
        return pyx::sOK;
    });
}

pyx::result_t TenantInventory::GetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                       pyx::types::variant_t& value)
{
    return pyx::Guarded(GetTracer(), nullptr, [&] {
        // An unknown id and a known id without this property both answer eNotFound, and the caller
        // cannot tell them apart.
        const auto found = m_data.find(DataKey(ToStd(mobId), propId));
        if (found == m_data.end())
            return pyx::eNotFound;
        value = found->second;
        return pyx::sOK;
    });
}

pyx::result_t TenantInventory::GetAllMobIds(pyx::types::vector_t<pyx::types::string8_t>& mobIds)
{
    return pyx::Guarded(GetTracer(), nullptr, [&] {
        pyx::types::vector_t<pyx::types::string8_t> list;
        for (const std::string& id : m_mobIds)
            list.push_back(ToPyx(id));
        mobIds = std::move(list);
        return pyx::sOK;
    });
}

} // namespace tenant
} // namespace intaro
} // namespace services
