// The module under test, loaded once for the whole test program the way the
// service manager loads it, and its objects created through its factory.
#pragma once

#include <profile_store_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <testsupport/schema_checks.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <cstdint>

namespace schema_test {

constexpr pyx::clsid_t kRegistryClassId = 0xD30FE579u;
constexpr pyx::clsid_t kProxyStubFactoryClassId = 0x5961F08Fu;

template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

inline const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(PROFILE_STORE_SCHEMA_MODULE_PATH);
}

// A new object of class `clsid` of the module, created for `locator`, as
// interface I; null (with a test failure) when anything fails.
template <class I>
pyx::objptr_t<I> CreateModuleObject(pyx::IServiceLocator* locator, pyx::clsid_t clsid)
{
    return testsupport::CreateModuleObject<I>(Module(), locator, clsid);
}

// The module's descriptor of `typeId`, or null.
inline const pyx::SerObjDescriptorEntry* ModuleDescriptor(pyx::types::serid_t typeId)
{
    return testsupport::ModuleDescriptor(Module(), kRegistryClassId, typeId);
}
template <class T> const pyx::SerObjDescriptorEntry* ModuleDescriptor()
{
    return ModuleDescriptor(kId<T>);
}

// A descriptor that the registry does not list (the NSX assignment and its
// item), found where the engine finds it: through the type record of
// "nsxProfileAssignments" and the vector helper of its "items".
inline const pyx::SerObjDescriptorEntry* UnlistedDescriptor(pyx::types::serid_t typeId)
{
    using namespace vzm::profile_store;
    const pyx::SerObjDescriptorEntry* parent = ModuleDescriptor<InfrastructureProfileAssignment>();
    if (!parent)
        return nullptr;
    const pyx::SerObjDescriptorEntry* assignment = pyx::SerTypeRecordDescriptor(parent->fields[3]);
    if (typeId == kId<NSXProfileAssignment>)
        return assignment;
    const pyx::SerObjDescriptorEntry* item = nullptr;
    if (assignment && typeId == kId<NSXProfileAssignmentItem>)
        static_cast<const pyx::SerVectorHelper*>(assignment->fields[0].helper)
            ->GetElementDescriptor(&item);
    return item;
}

inline pyx::types::string8_t S8(const char* text)
{
    return pyx::types::string8_t(text);
}
inline pyx::types::string16_t S16(const char16_t* text)
{
    return pyx::types::string16_t(text);
}

// A protection policy with every kind of member set: nested lists of
// assignments, named profiles, exclusions and both advanced options.
vzm::profile_store::ProtectionPolicy SamplePolicy();
vzm::profile_store::Profile SampleProfile();

} // namespace schema_test
