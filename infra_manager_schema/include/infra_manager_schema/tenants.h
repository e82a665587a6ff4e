// The tenant records that the integration-server client fills and the GUI
// facade hands on untouched.
//
// No metadata module describes them. Their type id is 0, which names no
// structure: a remote call that carries one fails in serialization.
#pragma once

#include <infra_manager_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

namespace vzm {

struct ResourcePoolMapping
{
    pyx::string16_t vWdxId;
    pyx::string16_t vWdxName;
    pyx::types::vector_t<pyx::types::string8_t> resourcePools;
};

// The changes in the mapping of resource pools to virtual management
// servers since a version.
struct TenantsInfoUpdates
{
    pyx::string16_t version;
    pyx::types::vector_t<ResourcePoolMapping> addMappings;
    pyx::types::vector_t<ResourcePoolMapping> updateMappings;
    pyx::types::vector_t<ResourcePoolMapping> deleteMappings;
};

struct TenantInfo
{
    pyx::types::string8_t moRef;
    pyx::string16_t name;
    pyx::types::vector_t<vcenter::facade::nsx::MobIdNameTuple> objects;
};

struct TenantInventoryEntry
{
    pyx::types::string8_t id;
    pyx::types::vector_t<TenantInfo> tenants;
};

// The tenant objects of one virtual management server.
struct TenantInventory
{
    pyx::types::vector_t<TenantInventoryEntry> entries;
};

} // namespace vzm

namespace pyx {
template <> struct SerObjId_Unqualified<vzm::TenantsInfoUpdates>
{
    static constexpr types::serid_t eIID = 0;
};
template <> struct SerObjId_Unqualified<vzm::TenantInventory>
{
    static constexpr types::serid_t eIID = 0;
};
} // namespace pyx
