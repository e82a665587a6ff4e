#include "catalog.h"

#include <pyx/guarded.h>
#include <pyx/results.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace brixel_host {

Catalog::Use::Use(Catalog& catalog) noexcept : m_catalog(catalog)
{
    std::lock_guard<std::mutex> lock(catalog.m_mutex);
    m_entered = !catalog.m_closed;
    if (m_entered)
        ++catalog.m_uses;
}

Catalog::Use::~Use()
{
    if (!m_entered)
        return;
    std::lock_guard<std::mutex> lock(m_catalog.m_mutex);
    if (--m_catalog.m_uses == 0)
        m_catalog.m_idle.notify_all();
}

void Catalog::SetRoot(pyx::IServiceLocator* root) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_root = root;
}

bool Catalog::AddModule(const LoadedModule& module, const std::vector<pyx::clsid_t>& classes,
                        pyx::clsid_t& duplicate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (pyx::clsid_t clsid : classes) {
        if (m_classes.count(clsid)) {
            duplicate = clsid;
            return false;
        }
    }
    m_modules.push_back(module);
    for (pyx::clsid_t clsid : classes)
        m_classes[clsid] = m_modules.size() - 1;
    return true;
}

void Catalog::AddSingleton(Singleton singleton)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_singletons.push_back(std::move(singleton));
}

void Catalog::AddRegistry(pyx::objptr_t<pyx::IMetaInfoProvider> registry)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_registries.push_back(std::move(registry));
}

pyx::result_t Catalog::Create(pyx::clsid_t clsid, pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    *out = nullptr;
    Use use(*this);
    if (!use)
        return pyx::eInvalidState;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    pyx::IServiceLocator* root = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_classes.find(clsid);
        if (found == m_classes.end())
            return pyx::eInterfaceNotSupported;
        getFactory = m_modules[found->second].getFactory;
        root = m_root;
    }
    // No lock while the module works: it may ask the root locator, and
    // through it this catalog, for what it needs.
    pyx::objptr_t<pyx::IObjectFactory> factory;
    const pyx::result_t got = getFactory(root, clsid, factory.Ref());
    if (PYX_FAILED(got))
        return got;
    if (!factory)
        return pyx::eUnexpected;
    const pyx::result_t created = factory->CreateInstance(root, iid, out);
    if (PYX_FAILED(created))
        *out = nullptr;
    return created;
}

pyx::result_t Catalog::GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    *out = nullptr;
    Use use(*this);
    if (!use)
        return pyx::eInterfaceNotSupported;
    pyx::objptr_t<pyx::IObject> object;
    bool isClass = false;
    uint32_t lazyKey = 0;
    pyx::clsid_t lazyClass = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Singleton* best = nullptr;
        for (const Singleton& singleton : m_singletons) {
            if (serviceId != 0 && singleton.key != serviceId)
                continue;
            if (std::find(singleton.iids.begin(), singleton.iids.end(), iid) ==
                singleton.iids.end())
                continue;
            if (!best || singleton.key < best->key)
                best = &singleton;
        }
        if (best) {
            object = best->object;
            if (!object) {
                lazyKey = best->key;
                lazyClass = best->lazyClass;
            }
        } else
            isClass = serviceId != 0 && m_classes.count(serviceId) != 0;
    }
    if (!object && lazyClass) {
        const pyx::result_t created = CreateLazy(lazyKey, lazyClass, object);
        if (PYX_FAILED(created))
            return created;
    }
    if (object) {
        const pyx::result_t answered = object->QueryInterface(iid, out);
        if (PYX_FAILED(answered))
            *out = nullptr;
        return answered;
    }
    if (isClass)
        return Create(serviceId, iid, out);
    return pyx::eInterfaceNotSupported;
}

pyx::result_t Catalog::CreateLazy(uint32_t key, pyx::clsid_t clsid,
                                  pyx::objptr_t<pyx::IObject>& object)
{
    std::lock_guard<std::recursive_mutex> creating(m_lazyMutex);
    auto find = [&]() -> Singleton* {
        for (Singleton& singleton : m_singletons)
            if (singleton.key == key && singleton.lazyClass == clsid)
                return &singleton;
        return nullptr;
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Singleton* singleton = find();
        if (!singleton)
            return pyx::eInterfaceNotSupported; // released meanwhile
        if (singleton->object) {
            object = singleton->object; // another look-up created it first
            return pyx::sOK;
        }
    }
    pyx::objptr_t<pyx::IObject> created;
    const pyx::result_t result = Create(clsid, 0, created.Ref());
    if (PYX_FAILED(result))
        return result;
    if (!created)
        return pyx::eUnexpected;
    std::lock_guard<std::mutex> lock(m_mutex);
    Singleton* singleton = find();
    if (!singleton)
        return pyx::eInterfaceNotSupported;
    singleton->object = created;
    object = std::move(created);
    return pyx::sOK;
}

pyx::result_t Catalog::LookupMetaInfo(pyx::types::serid_t typeId,
                                      const pyx::SerObjDescriptorEntry** descriptor)
{
    Use use(*this);
    if (!use)
        return pyx::eNotFound;
    std::vector<pyx::objptr_t<pyx::IMetaInfoProvider>> registries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registries = m_registries;
    }
    for (const auto& registry : registries) {
        const pyx::SerObjDescriptorEntry* found = nullptr;
        if (registry->GetMetaInfo(typeId, &found) == pyx::sOK && found) {
            *descriptor = found;
            return pyx::sOK;
        }
    }
    return pyx::eNotFound;
}

pyx::result_t Catalog::AppendStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids)
{
    Use use(*this);
    if (!use)
        return pyx::sOK;
    std::vector<pyx::objptr_t<pyx::IMetaInfoProvider>> registries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        registries = m_registries;
    }
    std::set<pyx::types::serid_t> seen;
    for (const auto& registry : registries) {
        pyx::objptr_t<pyx::IStructMetaInfoRegistry> enumerable;
        if (PYX_FAILED(
                registry->QueryInterface(pyx::IStructMetaInfoRegistry::IID, enumerable.Ref())))
            continue;
        pyx::types::vector_t<pyx::types::serid_t> own;
        const pyx::result_t result = enumerable->GetStructIds(own);
        if (PYX_FAILED(result))
            return result;
        // An id that an earlier module describes is answered by that module.
        const pyx::result_t appended = pyx::Guarded([&]() -> pyx::result_t {
            for (pyx::types::serid_t id : own)
                if (seen.insert(id).second)
                    ids.push_back(id);
            return pyx::sOK;
        });
        if (PYX_FAILED(appended))
            return appended;
    }
    return pyx::sOK;
}

void Catalog::Close()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_closed = true;
    m_idle.wait(lock, [this] { return m_uses == 0; });
    m_root = nullptr;
}

void Catalog::ReleaseSingleton(uint32_t key)
{
    pyx::objptr_t<pyx::IObject> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_singletons.rbegin(); it != m_singletons.rend(); ++it) {
            if (it->key == key) {
                released = std::move(it->object);
                m_singletons.erase(std::next(it).base());
                break;
            }
        }
    }
    // Outside the lock: a release may run a module's code, which may ask.
    released.reset();
}

void Catalog::ReleaseObjects()
{
    std::vector<Singleton> singletons;
    std::vector<pyx::objptr_t<pyx::IMetaInfoProvider>> registries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        singletons.swap(m_singletons);
        registries.swap(m_registries);
    }
    // Outside the lock: a release may run a module's code, which may ask.
    while (!singletons.empty())
        singletons.pop_back();
    while (!registries.empty())
        registries.pop_back();
}

std::vector<std::string> Catalog::UnloadModules()
{
    std::vector<LoadedModule> modules;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        modules.swap(m_modules);
        m_classes.clear();
    }
    std::vector<std::string> busy;
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) {
        if (it->canUnload && it->canUnload() != 0) {
            // Unloading now would leave live objects without their code.
            busy.push_back(it->path);
            continue;
        }
        win32::FreeModule(it->handle);
    }
    return busy;
}

} // namespace brixel_host
