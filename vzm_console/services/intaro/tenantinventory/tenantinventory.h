// A tenant's share of an infrastructure as an ordinary inventory: a fixed
// root in place of the vCenter, the tenant's resource pools under it and
// their virtual machines under each pool. Filled once by Init on the load
// thread, read-only afterwards (any thread, no lock).
#pragma once

#include <infra_manager_schema/tenants.h>
#include <inventory/iinventory.h>

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/object.h>

#include <map>
#include <set>
#include <string>
#include <utility>

namespace services {
namespace intaro {
namespace tenant {

// The mob id of the root that stands for the vCenter.
inline constexpr const char* kTenantRootMobId =
    "TenantMobId-VCenterFake_{48EAE52F-9862-4E51-8225-423B8191CCAD}";

// Mob ids in ascending order of their bytes read as signed 8-bit values
// (plain ASCII order for ASCII ids), a prefix before its extensions.
struct MobIdLess
{
    bool operator()(const std::string& a, const std::string& b) const noexcept;
};

class TenantInventory : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                        public vzm::inventory::IInventory
{
public:
    using Interfaces = pyx::InterfaceList<vzm::inventory::IInventory>;

    // Takes the allocator and the structure registry from `locator`; a
    // failure throws pyx::CheckResultFailedException with the code.
    explicit TenantInventory(pyx::IServiceLocator* locator);

    // Builds the tree of one tenant inventory entry. An id listed more than
    // once has one node, is a child of every pool it was listed under and
    // carries the data of its last record. Failures of record creation
    // throw.
    void Init(const vzm::TenantInventoryEntry& entry);

    pyx::result_t GetValidity(vzm::inventory::validity_t& validity) override;
    pyx::result_t GetRootMobId(pyx::types::string8_t& rootMobId) override;
    // Not supported: 0x80000043.
    pyx::result_t GetParentId(const pyx::types::string8_t& mobId,
                              pyx::types::string8_t& parentMobId) override;
    pyx::result_t GetChildrenList(const pyx::types::string8_t& mobId,
                                  pyx::types::vector_t<pyx::types::string8_t>& children) override;
    pyx::result_t GetData(const pyx::types::string8_t& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override;
    pyx::result_t GetAllMobIds(pyx::types::vector_t<pyx::types::string8_t>& mobIds) override;

private:
    using DataKey = std::pair<std::string, uint32_t>;
    struct DataKeyLess
    {
        bool operator()(const DataKey& a, const DataKey& b) const noexcept;
    };

    pyx::result_t AddMobId(const std::string& mobId);
    pyx::result_t SetParent(const std::string& child, const std::string& parent);
    pyx::result_t SetData(const std::string& mobId, uint32_t propId, pyx::types::variant_t value);
    template <class T> pyx::anydescrptr_holder_t<void> MakeNodeData(const T& record) const;

    uint32_t m_validity = 0;
    std::string m_rootId;
    std::set<std::string, MobIdLess> m_mobIds;
    std::map<std::string, std::set<std::string, MobIdLess>, MobIdLess> m_children;
    std::map<DataKey, pyx::types::variant_t, DataKeyLess> m_data;
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    pyx::objptr_t<pyx::IStructMetaInfoRegistry> m_registry;
};

// Created with TenantInventoryObject::CreateObject(locator, &out).
using TenantInventoryObject = pyx::Object<TenantInventory, pyx::LocatorObjectFactory>;

} // namespace tenant
} // namespace intaro
} // namespace services
