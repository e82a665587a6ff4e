// Every structure that inventory_schema describes: the inventory objects
// (inventory_schema/mob_info.h), the per-object properties, and the
// persisted form of a whole inventory tree.
#pragma once

#include <inventory_schema/mob_info.h>

#include <pyx/datetime.h>
#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/variant.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// Properties the console keeps for one inventory object.
struct MobProperties
{
    uint32_t profileId = 0;
    // Time of the last on-demand scan; 0 when none.
    pyx::datetime_t lastOdsScanDate{0};
    uint32_t dangerLevel = 0;
    bool isEpsecDriverOnline = false;
};

namespace detail {

// One parent link of an inventory tree.
struct InventoryHolderParents
{
    pyx::types::string8_t parent;
    pyx::types::string8_t child;
};

// One property value of an object.
struct InventoryHolderData
{
    pyx::types::string8_t mobId;
    // The property id under which the inventory keeps the value.
    uint32_t propId = 0;
    pyx::types::variant_t data;
};

// The persisted form of one inventory tree.
struct InventoryHolder
{
    pyx::types::string8_t rootId;
    // Mob ids of all objects.
    pyx::types::vector_t<pyx::types::string8_t> mobList;
    pyx::types::vector_t<InventoryHolderParents> parentsList;
    pyx::types::vector_t<InventoryHolderData> dataList;
};

} // namespace detail
} // namespace inventory
} // namespace vzm

namespace pyx {

template <> struct SerObjId_Unqualified<vzm::inventory::MobProperties>
{
    static constexpr types::serid_t eIID = 0x2877BF1Bu;
};
template <> struct SerObjId_Unqualified<vzm::inventory::detail::InventoryHolderParents>
{
    static constexpr types::serid_t eIID = 0xF64EC5A0u;
};
template <> struct SerObjId_Unqualified<vzm::inventory::detail::InventoryHolderData>
{
    static constexpr types::serid_t eIID = 0xC0705793u;
};
template <> struct SerObjId_Unqualified<vzm::inventory::detail::InventoryHolder>
{
    static constexpr types::serid_t eIID = 0x5D09D3F0u;
};

} // namespace pyx
