// The modules under test, loaded once for the whole test program the way the
// service manager loads them: vzm_external_schema, and profile_store_schema
// for the scan task's members. Their objects are created through their
// factories.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <testsupport/schema_checks.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0x3D0CAFE5u;
constexpr pyx::clsid_t kProfileStoreRegistryClassId = 0xD30FE579u;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

inline const testsupport::SchemaModule& External()
{
    return testsupport::SchemaModule::Get(VZM_EXTERNAL_SCHEMA_MODULE_PATH);
}
inline const testsupport::SchemaModule& ProfileStore()
{
    return testsupport::SchemaModule::Get(PROFILE_STORE_SCHEMA_MODULE_PATH);
}

using testsupport::CreateModuleObject;

inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(pyx::types::serid_t typeId)
{
    return testsupport::ModuleDescriptor(External(), kRegistryClassId, typeId);
}
template <class T> const pyx::SerObjDescriptorEntry* ModuleDescriptor()
{
    return ModuleDescriptor(kId<T>);
}
template <class T> const pyx::SerObjDescriptorEntry* ProfileStoreDescriptor()
{
    return testsupport::ModuleDescriptor(ProfileStore(), kProfileStoreRegistryClassId, kId<T>);
}

// The descriptor of an unlisted element structure, through the vector
// helper of field `index` of the listed structure `Parent`.
template <class Parent> const pyx::SerObjDescriptorEntry* ElementDescriptor(uint32_t index)
{
    const pyx::SerObjDescriptorEntry* parent = ModuleDescriptor<Parent>();
    if (!parent)
        return nullptr;
    const pyx::SerObjDescriptorEntry* element = nullptr;
    static_cast<const pyx::SerVectorHelper*>(parent->fields[index].helper)
        ->GetElementDescriptor(&element);
    return element;
}

} // namespace schema_test
