#include "service_manager.h"

#include "deferred_storage.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/istorage.h>
#include <pyx/objclient.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>
#include <pyx_host/json_services.h>
#include <pyx_host/pair_vault.h>
#include <pyx_host/remoting_loopback.h>
#include <pyx_host/storage_services.h>
#include <pyx_host/xml_services.h>
#include <win32/last_error.h>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

namespace brixel_host {

namespace {

constexpr const char* kTracePrefix = "Service manager: ";

std::string Utf8(const pyx::string16_t& text)
{
    std::string result;
    const pyx::result_t converted =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), result, 0);
    if (PYX_FAILED(converted))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, converted)
            << "a path is not valid UTF-16";
    return result;
}

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// The binary serializer of the remoting layer, which also serves whoever
// keeps described structures in a byte block of its own.
constexpr pyx::iid_t kBinarySerializerKeys[] = {pyx::remoting::IRemotingSerializer::IID};

pyx::result_t CreateBinarySerializer(pyx::IServiceLocator* locator, pyx::IObject** out)
{
    pyx::remoting::IRemotingSerializer* serializer = nullptr;
    const pyx::result_t result = pyx_host::remoting::CreateRemotingSerializer(locator, &serializer);
    if (PYX_SUCCEEDED(result))
        *out = serializer;
    return result;
}

// The host services every process gets, each answering the ids it is
// registered under.
struct BuiltIn
{
    const char* name;
    pyx::result_t (*create)(pyx::IServiceLocator*, pyx::IObject**);
    const pyx::iid_t* keys;
    size_t count;
};

const BuiltIn kBuiltIns[] = {
    {"XML storage factory", &pyx_host::CreateXmlStorageFactory, pyx_host::kXmlStorageFactoryKeys,
     std::size(pyx_host::kXmlStorageFactoryKeys)},
    {"JSON storage factory", &pyx_host::CreateJsonStorageFactory, pyx_host::kJsonStorageFactoryKeys,
     std::size(pyx_host::kJsonStorageFactoryKeys)},
    {"storage serializer", &pyx_host::CreateStorageSerializerService,
     pyx_host::kStorageSerializerKeys, std::size(pyx_host::kStorageSerializerKeys)},
    {"storage adapter factory", &pyx_host::CreateStorageAdapterFactory,
     pyx_host::kStorageAdapterFactoryKeys, std::size(pyx_host::kStorageAdapterFactoryKeys)},
    {"serializable data storage factory", &pyx_host::CreateSerializableDataStorageFactory,
     pyx_host::kSerializableDataStorageFactoryKeys,
     std::size(pyx_host::kSerializableDataStorageFactoryKeys)},
    {"binary serializer", &CreateBinarySerializer, kBinarySerializerKeys,
     std::size(kBinarySerializerKeys)},
};

} // namespace

// --- metadata provider ------------------------------------------------------------

pyx::result_t MetaInfoProvider::GetMetaInfo(pyx::types::serid_t typeId,
                                            const pyx::SerObjDescriptorEntry** descriptor)
{
    if (!descriptor)
        return pyx::eInvalidArgument;
    if (m_catalog->LookupMetaInfo(typeId, descriptor) == pyx::sOK)
        return pyx::sOK;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_registered.find(typeId);
    if (found == m_registered.end())
        return pyx::eNotFound;
    *descriptor = found->second;
    return pyx::sOK;
}

pyx::result_t MetaInfoProvider::RegisterMetaInfo(pyx::types::serid_t typeId,
                                                 const pyx::SerObjDescriptorEntry* descriptor)
{
    if (!descriptor || descriptor->typeId != typeId)
        return pyx::eInvalidArgument;
    const pyx::SerObjDescriptorEntry* known = nullptr;
    if (m_catalog->LookupMetaInfo(typeId, &known) == pyx::sOK)
        return known == descriptor ? pyx::sOK : pyx::eAlreadyDone;
    return pyx::Guarded([&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto inserted = m_registered.emplace(typeId, descriptor);
        if (!inserted.second && inserted.first->second != descriptor)
            return pyx::eAlreadyDone;
        return pyx::sOK;
    });
}

pyx::result_t MetaInfoProvider::GetStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids)
{
    const pyx::result_t loaded = m_catalog->AppendStructIds(ids);
    if (PYX_FAILED(loaded))
        return loaded;
    return pyx::Guarded([&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& entry : m_registered)
            ids.push_back(entry.first);
        return pyx::sOK;
    });
}

// --- service manager --------------------------------------------------------------

pyx::result_t ServiceManager::Fail(pyx::result_t result, const std::string& reason) noexcept
{
    pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Error, kTracePrefix, reason, ": ",
                           pyx::detail::TraceResult{result}, " (",
                           pyx::detail::GetResultCodeText(result), ")");
    return result;
}

pyx::result_t
ServiceManager::Start(pyx::IServiceLocator* root,
                      const framework::services::BaseServicesSettings* settings) noexcept
{
    if (!root || !settings)
        return pyx::eInvalidArgument;
    try {
        m_root = root;
        pyx::GetInterface(root, m_tracer.Ref()); // tracing is optional
        return StartSteps(*settings);
    } catch (...) {
        return pyx::detail::ResultFromCurrentException(m_tracer.get(), pyx::trace_level::Error,
                                                       kTracePrefix);
    }
}

pyx::result_t ServiceManager::StartSteps(const framework::services::BaseServicesSettings& settings)
{
    pyx::result_t result = pyx::GetInterface(m_root.get(), m_registry.Ref());
    if (PYX_FAILED(result))
        return Fail(result, "the root locator offers no service registry");
    result = pyx::GetInterface(m_root.get(), m_locators.Ref());
    if (PYX_FAILED(result))
        return Fail(result, "the root locator offers no service-locator registry");
    m_catalog = std::make_shared<Catalog>();
    m_catalog->SetRoot(m_root.get());

    // Every manifest is read and checked before anything is loaded.
    std::vector<Manifest> manifests;
    for (const pyx::string16_t& path : settings.manifests) {
        Manifest manifest;
        std::string error;
        result = LoadManifest(Utf8(path), manifest, error);
        if (PYX_FAILED(result))
            return Fail(result, error);
        manifests.push_back(std::move(manifest));
    }
    {
        std::string error;
        result = CheckManifests(manifests, error);
        if (PYX_FAILED(result))
            return Fail(result, error);
    }

    for (const Manifest& manifest : manifests) {
        for (const ModuleEntry& module : manifest.modules) {
            result = LoadModule(module.resolved, module.classes,
                                manifest.path + ":" + std::to_string(module.line));
            if (PYX_FAILED(result))
                return result;
        }
    }

    // From here on objects created at start find the classes of every
    // loaded module and the services registered before them.
    {
        using Locator = pyx::Object<ManagerLocator, pyx::SimpleObjectFactory>;
        Locator* locator = nullptr;
        result = Locator::CreateObject(&locator, m_catalog);
        if (PYX_FAILED(result))
            return Fail(result, "cannot create the service manager's locator");
        m_locator.Attach(locator);
        result = m_locators->AddLocator(m_locator.get());
        if (PYX_FAILED(result))
            return Fail(result, "the root locator refuses the service manager's locator");
        m_locatorAdded = true;
    }

    // The metadata provider comes first: the storage serializer takes it
    // when it is made.
    {
        using Provider = pyx::Object<MetaInfoProvider, pyx::SimpleObjectFactory>;
        Provider* provider = nullptr;
        result = Provider::CreateObject(&provider, m_catalog);
        if (PYX_FAILED(result))
            return Fail(result, "cannot create the metadata provider");
        pyx::objptr_t<pyx::IObject> object;
        object.Attach(static_cast<pyx::IMetaInfoProvider*>(provider));
        result = Register(pyx::service_manager_keys::kMetaInfoProvider,
                          {pyx::IMetaInfoProvider::IID, pyx::IStructMetaInfoRegistry::IID}, object,
                          "metadata provider");
        if (PYX_FAILED(result))
            return result;
    }

    for (const BuiltIn& builtIn : kBuiltIns) {
        pyx::objptr_t<pyx::IObject> object;
        result = builtIn.create(m_root.get(), object.Ref());
        if (PYX_FAILED(result))
            return Fail(result, std::string("cannot create the ") + builtIn.name);
        for (size_t i = 0; i < builtIn.count; ++i) {
            result = Register(builtIn.keys[i], {builtIn.keys[i]}, object, builtIn.name);
            if (PYX_FAILED(result))
                return result;
        }
    }

    result = OpenStorage(settings, settings.settingsStorage,
                         pyx::service_manager_keys::kSettingsStorage);
    if (PYX_SUCCEEDED(result))
        result = OpenStorage(settings, settings.persistentStorage,
                             pyx::service_manager_keys::kPersistentStorage);
    if (PYX_FAILED(result))
        return result;

    for (const Manifest& manifest : manifests) {
        for (const ModuleEntry& module : manifest.modules) {
            for (const StartObject& object : module.objects) {
                result =
                    CreateStartObject(object, manifest.path + ":" + std::to_string(object.line));
                if (PYX_FAILED(result))
                    return result;
            }
        }
    }
    return pyx::sOK;
}

pyx::result_t ServiceManager::LoadModule(const std::string& path,
                                         const std::vector<pyx::clsid_t>& classes,
                                         const std::string& origin)
{
    if (std::find(m_loadedPaths.begin(), m_loadedPaths.end(), path) != m_loadedPaths.end())
        return Fail(pyx::eAlreadyDone, origin + ": module " + path + " is named twice");
    LoadedModule module;
    module.path = path;
    module.handle = win32::LoadModule(path.c_str());
    if (!module.handle)
        return Fail(pyx::ResultFromWin32Error(win32::GetLastError()),
                    origin + ": cannot load module " + path);
    module.getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
        win32::GetProcAddress(module.handle, "pyxGetObjectFactory"));
    module.canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
        win32::GetProcAddress(module.handle, "pyxCanUnloadModule"));
    if (!module.getFactory || !module.canUnload) {
        win32::FreeModule(module.handle);
        return Fail(pyx::eSymbolNotFound,
                    origin + ": module " + path +
                        " is not a component module (pyxGetObjectFactory or pyxCanUnloadModule "
                        "is missing)");
    }
    pyx::clsid_t duplicate = 0;
    if (!m_catalog->AddModule(module, classes, duplicate)) {
        win32::FreeModule(module.handle);
        return Fail(pyx::eAlreadyDone, origin + ": class " + Hex(duplicate) + " of module " + path +
                                           " is offered by another module");
    }
    m_loadedPaths.push_back(path);
    pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Info, kTracePrefix, "loaded module ",
                           path);
    return pyx::sOK;
}

pyx::result_t ServiceManager::Register(uint32_t key, const std::vector<pyx::iid_t>& iids,
                                       const pyx::objptr_t<pyx::IObject>& object,
                                       const std::string& origin)
{
    if (std::find(m_lazyKeys.begin(), m_lazyKeys.end(), key) != m_lazyKeys.end())
        return Fail(pyx::eAlreadyDone,
                    origin + ": cannot register service key " + Hex(key) + " (already registered)");
    const pyx::result_t result =
        m_registry->RegisterService(key, iids.data(), iids.data() + iids.size(), object.get());
    if (PYX_FAILED(result))
        return Fail(result, origin + ": cannot register service key " + Hex(key) +
                                (result == pyx::eAlreadyDone ? " (already registered)" : ""));
    m_registeredKeys.push_back(key);
    Singleton singleton;
    singleton.key = key;
    singleton.iids = iids;
    singleton.object = object;
    m_catalog->AddSingleton(std::move(singleton));
    return pyx::sOK;
}

pyx::result_t ServiceManager::CreateStartObject(const StartObject& object,
                                                const std::string& origin)
{
    if (object.kind == StartObject::kLazyService) {
        const bool taken =
            std::find(m_registeredKeys.begin(), m_registeredKeys.end(), object.key) !=
                m_registeredKeys.end() ||
            std::find(m_lazyKeys.begin(), m_lazyKeys.end(), object.key) != m_lazyKeys.end();
        if (taken)
            return Fail(pyx::eAlreadyDone, origin + ": cannot register service key " +
                                               Hex(object.key) + " (already registered)");
        m_lazyKeys.push_back(object.key);
        Singleton singleton;
        singleton.key = object.key;
        singleton.iids = object.iids;
        singleton.lazyClass = object.clsid;
        m_catalog->AddSingleton(std::move(singleton));
        return pyx::sOK;
    }
    if (object.kind == StartObject::kMetaInfo) {
        pyx::objptr_t<pyx::IMetaInfoProvider> registry;
        const pyx::result_t result =
            m_catalog->Create(object.clsid, pyx::IMetaInfoProvider::IID, registry.Ref());
        if (PYX_FAILED(result))
            return Fail(result, origin + ": cannot create class " + Hex(object.clsid) +
                                    " for pyx::IMetaInfoProvider");
        if (!registry)
            return Fail(pyx::eUnexpected,
                        origin + ": class " + Hex(object.clsid) + " gave no object");
        m_catalog->AddRegistry(std::move(registry));
        return pyx::sOK;
    }

    // Created for its first interface id; an interface pointer is also its
    // object's pyx::IObject slots.
    pyx::objptr_t<pyx::IObject> created;
    pyx::result_t result = m_catalog->Create(object.clsid, object.iids.front(), created.Ref());
    if (PYX_FAILED(result))
        return Fail(result, origin + ": cannot create class " + Hex(object.clsid) + " for " +
                                Hex(object.iids.front()));
    if (!created)
        return Fail(pyx::eUnexpected, origin + ": class " + Hex(object.clsid) + " gave no object");
    for (pyx::iid_t iid : object.iids) {
        pyx::objptr_t<pyx::IObject> answered;
        result = created->QueryInterface(iid, answered.Ref());
        if (PYX_FAILED(result))
            return Fail(result, origin + ": an object of class " + Hex(object.clsid) +
                                    " does not answer " + Hex(iid));
    }
    // The object as pyx::IObject, for the registry.
    pyx::objptr_t<pyx::IObject> asObject;
    result = created->QueryInterface(0, asObject.Ref());
    if (PYX_FAILED(result))
        return Fail(result, origin + ": an object of class " + Hex(object.clsid) +
                                " does not answer interface id 0");
    return Register(object.key, object.iids, asObject, origin);
}

pyx::result_t ServiceManager::OpenStorage(const framework::services::BaseServicesSettings& settings,
                                          const framework::services::StorageFile& file,
                                          uint32_t key)
{
    if (file.path.empty())
        return pyx::sOK;
    const std::string path = Utf8(file.path);
    if (!m_keyValueModuleLoaded) {
        if (settings.keyValueModulePath.empty())
            return Fail(pyx::eInvalidArgument,
                        "storage " + path + " is named but the key/value module path is empty");
        const pyx::result_t loaded =
            LoadModule(Utf8(settings.keyValueModulePath),
                       {pyx_host::kKeyValueStorageFactoryClassId}, "key/value module");
        if (PYX_FAILED(loaded))
            return loaded;
        m_keyValueModuleLoaded = true;
    }
    pyx::objptr_t<pyx_host::IKeyValueStorageFactory> factory;
    pyx::result_t result = m_catalog->Create(pyx_host::kKeyValueStorageFactoryClassId,
                                             pyx_host::IKeyValueStorageFactory::IID, factory.Ref());
    if (PYX_FAILED(result))
        return Fail(result, "cannot create the key/value storage factory");
    // The flag of a storage file asks for a read-only storage.
    const uint32_t flags = file.flag ? pyx_host::IKeyValueStorageFactory::kReadOnly : 0u;
    pyx::objptr_t<pyx::ITracer> tracer = m_tracer;
    auto open = [factory, flags, path, file, tracer](pyx::objptr_t<pyx::IStorage>& storage) {
        const pyx::result_t opened = factory->OpenStorage(file.path, flags, storage.Ref());
        if (PYX_FAILED(opened))
            pyx::detail::TraceLine(
                tracer.get(), pyx::trace_level::Error, kTracePrefix, "cannot open storage ", path,
                opened == pyx::eBasesCorrupted ? " (damaged or not a storage)" : "", ": ",
                pyx::detail::TraceResult{opened}, " (", pyx::detail::GetResultCodeText(opened),
                ")");
        return opened;
    };
    pyx::objptr_t<pyx::IStorage> storage;
    struct stat info;
    if (key == pyx::service_manager_keys::kPersistentStorage && ::stat(path.c_str(), &info) == 0) {
        // An existing persistent storage (it holds the stored inventory)
        // is opened and checked by its first use: for a large file that
        // takes seconds, which the start would otherwise wait for. A
        // missing one is made now, which costs nothing.
        using Deferred = pyx::Object<DeferredStorage, pyx::SimpleObjectFactory>;
        Deferred* created = nullptr;
        result = Deferred::CreateObject(&created, DeferredStorage::Opener(open));
        if (PYX_FAILED(result))
            return Fail(result, "cannot create the storage of " + path);
        storage.Attach(static_cast<pyx::IStorage*>(created));
    } else if (PYX_FAILED(result = open(storage))) {
        return result;
    }
    pyx::objptr_t<pyx::IObject> object(storage.get());
    result = Register(key, {pyx::IStorage::IID}, object, "storage " + path);
    if (PYX_FAILED(result) || key != pyx::service_manager_keys::kPersistentStorage)
        return result;
    // The persistent storage's root is also the persistent storage service.
    pyx::objptr_t<pyx::IObject> service;
    result = pyx_host::CreatePersistentStorageService(storage.get(), service.Ref());
    if (PYX_FAILED(result))
        return Fail(result, "cannot create the persistent storage service");
    return Register(pyx_host::kPersistentStorageServiceKey,
                    {pyx_host::kPersistentStorageServiceKey}, service,
                    "persistent storage service");
}

void ServiceManager::Stop() noexcept
{
    if (m_locatorAdded) {
        m_locators->RemoveLocator(m_locator.get());
        m_locatorAdded = false;
    }
    // Lazy services first: they were created after every start object and
    // may hold what those gave them.
    for (auto key = m_lazyKeys.rbegin(); key != m_lazyKeys.rend(); ++key)
        if (m_catalog)
            m_catalog->ReleaseSingleton(*key);
    m_lazyKeys.clear();
    // Newest first, each service unregistered and released on its own: a
    // service that works on its way out (the inventory manager saves its
    // inventory) still finds the older services it relies on.
    for (auto key = m_registeredKeys.rbegin(); key != m_registeredKeys.rend(); ++key) {
        m_registry->UnregisterService(*key);
        if (m_catalog)
            m_catalog->ReleaseSingleton(*key);
    }
    m_registeredKeys.clear();
    m_locator.reset();
    if (m_catalog) {
        m_catalog->Close();
        m_catalog->ReleaseObjects();
        std::vector<std::string> busy;
        try {
            busy = m_catalog->UnloadModules();
        } catch (...) {
        }
        for (const std::string& path : busy)
            pyx::detail::TraceLine(m_tracer.get(), pyx::trace_level::Warning, kTracePrefix,
                                   "module ", path, " still has live objects and stays loaded");
        m_catalog.reset();
    }
    m_registry.reset();
    m_locators.reset();
    m_tracer.reset();
    m_root.reset();
}

// --- factory ----------------------------------------------------------------------

pyx::result_t ServiceManagerFactory::CreateServiceManager(
    pyx::IServiceLocator* root, const framework::services::BaseServicesSettings* settings,
    pyx::IObject** serviceManager)
{
    if (!serviceManager)
        return pyx::eInvalidArgument;
    *serviceManager = nullptr;
    using Manager = pyx::Object<ServiceManager, pyx::SimpleObjectFactory>;
    Manager* created = nullptr;
    pyx::result_t result = Manager::CreateObject(&created);
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<Manager> manager;
    manager.Attach(created);
    result = manager->Start(root, settings);
    if (PYX_FAILED(result))
        return result; // the release undoes what was done
    *serviceManager = static_cast<pyx::IObject*>(manager.Detach());
    return pyx::sOK;
}

} // namespace brixel_host
