// The descriptors of both schema modules, the inventory's and the
// infrastructure's, compiled into a fuzz target: its build makes no module
// to load them from.
#pragma once

#include "infra_manager_schema/source/registry.h"
#include "inventory_schema/source/registry.h"

#include <cstdint>
#include <vector>

inline std::vector<const pyx::SerObjDescriptorEntry*> SchemaDescriptors()
{
    std::vector<const pyx::SerObjDescriptorEntry*> descriptors;
    for (const pyx::StructRegistryTable* table :
         {&vzm::inventory::SDMapNamespace::RegistryTable::Get(),
          &vzm::vcenter::SDMapNamespace::RegistryTable::Get()})
        for (uint32_t i = 0; i < table->count; ++i)
            descriptors.push_back(table->pairs[i].descriptor);
    return descriptors;
}
