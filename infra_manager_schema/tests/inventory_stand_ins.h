// The descriptors of the inventory's object types, which the vCenter object
// types name as their bases by type id only. They come from the inventory's
// metadata module, loaded from the plug-in folder as the service manager
// loads it, so that a structure with such a base is stored and read back
// with its real base members.
#pragma once

#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

namespace schema_test {

// The registry class of inventory_schema.
constexpr pyx::clsid_t kInventoryRegistryClassId = 0xFED7BB5Eu;

inline void RegisterInventoryDescriptors(testsupport::MetaInfoRegistry& registry)
{
    const testsupport::SchemaModule& inventory =
        testsupport::SchemaModule::Get(INVENTORY_SCHEMA_MODULE_PATH);
    if (!inventory.RegisterDescriptors(kInventoryRegistryClassId, registry))
        ADD_FAILURE() << "no inventory descriptors from " << inventory.Path();
}

} // namespace schema_test
