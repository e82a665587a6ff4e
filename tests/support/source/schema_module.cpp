/*
 * Loads schema plug-ins, asks each for its struct descriptors and hands those to a
 * MetaInfoRegistry. RegisterPolicySchemas walks a fixed table of files; for each, Get finds or
 * loads the module, and RegisterDescriptors passes on what Descriptors reads through a registry
 * object made by the plug-in's own factory. Loaded modules are shared by path across the process
 * under one lock.
 */
#include <testsupport/schema_module.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <pyx/iallocator.h>
#include <pyx/results.h>
#include <pyx/vector.h>

#include <win32/module.h>

#include <map>
#include <memory>
#include <mutex>

namespace testsupport {

const SchemaModule& SchemaModule::Get(const std::string& path)
{
    static std::mutex mutex;
    // Never destroyed: modules stay loaded until the program ends.
    static auto* modules = new std::map<std::string, std::unique_ptr<SchemaModule>>();
    // Held while the library loads too, so two threads asking for the same path cannot load it
    // twice.
    std::lock_guard<std::mutex> lock(mutex);
    // A new path starts as a null entry. A module whose library failed to load is kept as well, so
    // later calls for that path get the same object and do not try again.
    std::unique_ptr<SchemaModule>& module = (*modules)[path];
    if (!module)
        module.reset(new SchemaModule(path));
    return *module;
}

SchemaModule::SchemaModule(const std::string& path) : m_path(path)
{
    // The handle is not stored and nothing here unloads the library, which keeps the two function
    // pointers usable.
    win32::ModuleHandle handle = win32::LoadModule(path.c_str());
    if (!handle)
        return;
    m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
        win32::GetProcAddress(handle, "pyxGetObjectFactory"));
    m_canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
        win32::GetProcAddress(handle, "pyxCanUnloadModule"));
}

pyx::result_t SchemaModule::GetObjectFactory(pyx::IServiceLocator* locator, pyx::clsid_t classId,
                                             pyx::IObjectFactory** out) const
{
    // Covers a library that did not load as well as one without the factory export, since the
    // constructor itself reports neither.
    if (!m_getFactory)
        return pyx::eModuleNotFound;
    return m_getFactory(locator, classId, out);
}

int32_t SchemaModule::CanUnload() const
{
    return m_canUnload ? m_canUnload() : 0;
}

pyx::result_t SchemaModule::CreateObject(pyx::IServiceLocator* locator, pyx::clsid_t classId,
                                         pyx::iid_t iid, void** out) const
{
    *out = nullptr;
    pyx::objptr_t<pyx::IObjectFactory> factory;
    const pyx::result_t got = GetObjectFactory(locator, classId, factory.Ref());
    if (PYX_FAILED(got))
        return got;
    // A factory call may report success and still leave the pointer null.
    if (!factory)
        return pyx::eUnexpected;
    return factory->CreateInstance(locator, iid, out);
}

std::vector<const pyx::SerObjDescriptorEntry*>
SchemaModule::Descriptors(pyx::clsid_t registryClassId) const
{
    std::vector<const pyx::SerObjDescriptorEntry*> entries;
    // The allocator and the locator are declared before the registry so that they are destroyed
    // after it; the registry may use them until its release.
    CountingAllocator allocator;
    FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    const pyx::objptr_t<pyx::IStructMetaInfoRegistry> registry =
        Create<pyx::IStructMetaInfoRegistry>(&locator, registryClassId);
    if (!registry)
        return entries;
    pyx::types::vector_t<pyx::types::serid_t> ids;
    if (PYX_FAILED(registry->GetStructIds(ids)))
        return entries;
    for (pyx::types::serid_t id : ids) {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        // An id whose lookup fails or gives null is skipped, so the result can be shorter than the
        // id list.
        if (PYX_SUCCEEDED(registry->LookupStructMetaInfo(id, &entry)) && entry)
            entries.push_back(entry);
    }
    return entries;
}

bool SchemaModule::RegisterDescriptors(pyx::clsid_t registryClassId,
                                       MetaInfoRegistry& registry) const
{
    const std::vector<const pyx::SerObjDescriptorEntry*> entries = Descriptors(registryClassId);
    for (const pyx::SerObjDescriptorEntry* entry : entries)
        registry.Register(entry);
    return !entries.empty();
}

// Returns the path of the first module that gave no descriptors, or an empty string when all gave
// some. If the second fails, the first one's descriptors stay registered and the third is not
// tried.
std::string RegisterPolicySchemas(const std::string& pluginDir, MetaInfoRegistry& registry)
{
    const struct
    {
        const char* file;
        pyx::clsid_t registry;
    } modules[] = {{"/vzm_policy_schema.so", 0xD06F105Bu},
                   {"/profile_store_schema.so", 0xD30FE579u},
                   {"/vzm_external_schema.so", 0x3D0CAFE5u}};
    for (const auto& module : modules) {
        const SchemaModule& loaded = SchemaModule::Get(pluginDir + module.file);
        if (!loaded.RegisterDescriptors(module.registry, registry))
            return loaded.Path();
    }
    return {};
}

} // namespace testsupport
