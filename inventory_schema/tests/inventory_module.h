// inventory_schema.so as the service manager loads it from the plug-in
// folder, and the module's descriptors.
#pragma once

#include <inventory_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/module.h>

#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

namespace inventory_test {

constexpr pyx::clsid_t kRegistryClassId = 0xFED7BB5Eu;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0x74B9AEA8u;

inline const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so");
}

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// The module's descriptor of `typeId`, or null.
inline const pyx::SerObjDescriptorEntry* Descriptor(pyx::types::serid_t typeId)
{
    for (const pyx::SerObjDescriptorEntry* entry : Module().Descriptors(kRegistryClassId)) {
        if (entry->typeId == typeId)
            return entry;
    }
    return nullptr;
}

template <class T> const pyx::SerObjDescriptorEntry* DescriptorOf()
{
    return Descriptor(kId<T>);
}

} // namespace inventory_test
