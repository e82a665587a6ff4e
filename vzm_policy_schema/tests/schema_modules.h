// The schema modules under test, loaded from the plug-in folder the way the
// service manager loads them. vzm_policy_schema names the members of other
// modules by type id only, so whole policies need profile_store_schema and
// vzm_external_schema beside it; a descriptor registry filled from the
// loaded modules stands in for the process-wide provider.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/storage_serializer.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_checks.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

namespace policy_test {

constexpr pyx::clsid_t kPolicyRegistryClassId = 0xD06F105Bu;
constexpr pyx::clsid_t kPolicyProxyStubFactoryClassId = 0x5A0105ADu;
constexpr pyx::clsid_t kProfileStoreRegistryClassId = 0xD30FE579u;
constexpr pyx::clsid_t kExternalRegistryClassId = 0x3D0CAFE5u;

inline const testsupport::SchemaModule& PolicySchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/vzm_policy_schema.so");
}
inline const testsupport::SchemaModule& ProfileStoreSchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/profile_store_schema.so");
}
inline const testsupport::SchemaModule& ExternalSchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/vzm_external_schema.so");
}

// A new object of vzm_policy_schema's class `clsid` for `locator`, as
// interface I; null (with a test failure) when anything fails.
template <class I>
pyx::objptr_t<I> CreatePolicyObject(pyx::IServiceLocator* locator, pyx::clsid_t clsid)
{
    EXPECT_TRUE(PolicySchema().IsLoaded()) << PolicySchema().Path();
    pyx::objptr_t<I> object = PolicySchema().Create<I>(locator, clsid);
    EXPECT_TRUE(object) << "class " << clsid << " as " << I::IID;
    return object;
}

// The descriptor of `typeId` from vzm_policy_schema's registry, or null.
// Descriptors are static data of the module and outlive the registry.
inline const pyx::SerObjDescriptorEntry* PolicyDescriptor(pyx::types::serid_t typeId)
{
    return testsupport::ModuleDescriptor(PolicySchema(), kPolicyRegistryClassId, typeId);
}

template <class T> const pyx::SerObjDescriptorEntry* PolicyDescriptor()
{
    return PolicyDescriptor(pyx::SerObjId_Unqualified<T>::eIID);
}

struct Modules
{
    bool profileStore = true;
    bool external = true;
};

// Registers the descriptors of vzm_policy_schema and of the chosen other
// modules with `registry`.
inline ::testing::AssertionResult RegisterModules(testsupport::MetaInfoRegistry& registry,
                                                  Modules modules = Modules())
{
    if (!PolicySchema().RegisterDescriptors(kPolicyRegistryClassId, registry))
        return ::testing::AssertionFailure() << "not loaded: " << PolicySchema().Path();
    if (modules.profileStore &&
        !ProfileStoreSchema().RegisterDescriptors(kProfileStoreRegistryClassId, registry))
        return ::testing::AssertionFailure() << "not loaded: " << ProfileStoreSchema().Path();
    if (modules.external &&
        !ExternalSchema().RegisterDescriptors(kExternalRegistryClassId, registry))
        return ::testing::AssertionFailure() << "not loaded: " << ExternalSchema().Path();
    return ::testing::AssertionSuccess();
}

// The serialization services of a process in which vzm_policy_schema and
// the chosen other modules are loaded, and a storage serializer over them.
class Engine
{
public:
    explicit Engine(Modules modules = Modules())
        : m_loaded(RegisterModules(services.registry, modules)),
          serializer(new pyx::StorageSerializer(&services.locator))
    {
    }

    ::testing::AssertionResult Loaded() const { return m_loaded; }

    // The descriptor of T as the engine finds it; null when no loaded module
    // registers it.
    template <class T> const pyx::SerObjDescriptorEntry* Descriptor()
    {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        services.registry.GetMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &entry);
        return entry;
    }

    // Stores `value` into a fresh storage and reads it back into `restored`
    // with IStorageSerializer2 `flags`; the storage is handed out in `kept`.
    template <class T>
    pyx::result_t RoundTrip(const T& value, T& restored, uint32_t flags = 0,
                            pyx::objptr_t<testsupport::MemoryStorage>* kept = nullptr)
    {
        const pyx::SerObjDescriptorEntry* entry = Descriptor<T>();
        if (!entry)
            return pyx::eNotFound;
        pyx::objptr_t<testsupport::MemoryStorage> storage =
            testsupport::MemoryStorage::CreateRoot();
        pyx::result_t result = serializer->Serialize(
            pyx::anydescrptr_t<void>(const_cast<T*>(&value), entry), storage.get(), flags, nullptr);
        if (PYX_FAILED(result))
            return result;
        pyx::anydescrptr_t<void> target(&restored, entry);
        result = serializer->Deserialize(target, storage.get(), flags, nullptr);
        if (kept)
            *kept = storage;
        return result;
    }

    testsupport::SerializationServices services;

private:
    ::testing::AssertionResult m_loaded;

public:
    pyx::objptr_t<pyx::StorageSerializer> serializer;
};

} // namespace policy_test
