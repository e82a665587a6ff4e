// Schema (metadata) modules for tests: a module loaded from its file the
// way the service manager loads it, objects created through its exports,
// and its registry's descriptors handed to a test's provider, so that a
// structure whose parts other modules describe can be walked with all of
// them.
//
//     const testsupport::SchemaModule& module =
//         testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so");
//     ASSERT_TRUE(module.IsLoaded()) << module.Path();
//     testsupport::SerializationServices services;
//     ASSERT_TRUE(module.RegisterDescriptors(0xFED7BB5Eu, services.registry));
#pragma once

#include <pyx/descriptor.h>
#include <pyx/iservicelocator.h>
#include <pyx/module.h>
#include <pyx/objptr.h>

#include <testsupport/meta_info.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class SchemaModule
{
public:
    // The module of that file, loaded on first use and kept loaded until the
    // program ends: descriptors and helper objects it hands out are its
    // static data. One object per path.
    static const SchemaModule& Get(const std::string& path);

    SchemaModule(const SchemaModule&) = delete;
    SchemaModule& operator=(const SchemaModule&) = delete;

    const std::string& Path() const { return m_path; }
    // False when the file could not be loaded or lacks an export.
    bool IsLoaded() const { return m_getFactory && m_canUnload; }

    // The module's exports; 0x80010112 from the first when it is not loaded.
    pyx::result_t GetObjectFactory(pyx::IServiceLocator* locator, pyx::clsid_t classId,
                                   pyx::IObjectFactory** out) const;
    int32_t CanUnload() const;

    // A new object of class `classId` created for `locator` and answered as
    // `iid`; the result of the first step that fails, *out then null.
    pyx::result_t CreateObject(pyx::IServiceLocator* locator, pyx::clsid_t classId, pyx::iid_t iid,
                               void** out) const;
    template <class I>
    pyx::objptr_t<I> Create(pyx::IServiceLocator* locator, pyx::clsid_t classId) const
    {
        pyx::objptr_t<I> object;
        CreateObject(locator, classId, I::IID, object.Ref());
        return object;
    }

    // Every descriptor that the registry of class `registryClassId`
    // enumerates, in table order; empty when the module or its registry
    // fails. The registry made for it is released again.
    std::vector<const pyx::SerObjDescriptorEntry*> Descriptors(pyx::clsid_t registryClassId) const;
    // Registers those descriptors with `registry`; false when there are none.
    bool RegisterDescriptors(pyx::clsid_t registryClassId, MetaInfoRegistry& registry) const;

private:
    explicit SchemaModule(const std::string& path);

    std::string m_path;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
    pyx::CanUnloadModuleFunction m_canUnload = nullptr;
};

// Registers with `registry` the descriptors of the three schema modules a
// policy spans (vzm_policy_schema, profile_store_schema,
// vzm_external_schema), found in `pluginDir`. Answers the path of the first
// module that fails; empty when all three are registered.
std::string RegisterPolicySchemas(const std::string& pluginDir, MetaInfoRegistry& registry);

} // namespace testsupport
