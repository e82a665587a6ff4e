// What the service manager has loaded and created: its modules with their
// classes, the objects it made at start, the type-descriptor registries of
// the metadata modules. Shared by the manager, its locator and its metadata
// provider, which may outlive the manager in the hands of others.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <win32/module.h>

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace brixel_host {

struct LoadedModule
{
    std::string path;
    win32::ModuleHandle handle = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
    pyx::CanUnloadModuleFunction canUnload = nullptr;
};

// An object created at start, answered for its interface ids under its key;
// or, with a lazy class, one created on the first look-up that reaches it
// and kept from then on (a failed creation is tried again by the next
// look-up).
struct Singleton
{
    uint32_t key = 0;
    std::vector<pyx::iid_t> iids;
    pyx::objptr_t<pyx::IObject> object;
    pyx::clsid_t lazyClass = 0;
};

// Lookups may come from any thread. Every call into a module runs inside a
// Use; Close refuses new uses and waits until the running ones are over, so
// that no module is unloaded under a call.
class Catalog
{
public:
    Catalog() = default;
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    class Use
    {
    public:
        explicit Use(Catalog& catalog) noexcept;
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        ~Use();
        explicit operator bool() const noexcept { return m_entered; }

    private:
        Catalog& m_catalog;
        bool m_entered;
    };

    // --- set-up, by the manager ---

    // The locator objects are created for; not counted (the manager holds
    // it until after Close).
    void SetRoot(pyx::IServiceLocator* root) noexcept;
    // Takes the module and its classes. False when a class is already
    // offered by another module (nothing is added then).
    bool AddModule(const LoadedModule& module, const std::vector<pyx::clsid_t>& classes,
                   pyx::clsid_t& duplicate);
    void AddSingleton(Singleton singleton);
    void AddRegistry(pyx::objptr_t<pyx::IMetaInfoProvider> registry);
    // Creates an object of `clsid` from the module offering it, for the
    // root locator, asked for `iid`. 0x80000001 when no module offers it,
    // 0x8000006A after Close.
    pyx::result_t Create(pyx::clsid_t clsid, pyx::iid_t iid, void** out);

    // --- lookups ---

    // (iid, 0): the object with the smallest key that lists iid (a lazy one
    // is created here, outside the lock, since its constructor may look up
    // other services);
    // (iid, key): the object of that key when it lists iid; any other id is
    // taken as a class id and answered with a new object. 0x80000001 when
    // nothing answers; *out is null on failure.
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out);
    // The loaded registries in load order; 0x8000004C when none knows the id.
    pyx::result_t LookupMetaInfo(pyx::types::serid_t typeId,
                                 const pyx::SerObjDescriptorEntry** descriptor);
    // Appends the type ids of the loaded registries that enumerate theirs
    // (pyx::IStructMetaInfoRegistry), in load order, each id once; the
    // first failure's code.
    pyx::result_t AppendStructIds(pyx::types::vector_t<pyx::types::serid_t>& ids);

    // --- shutdown, by the manager, in this order ---

    void Close();
    // Releases the newest object created for `key`, if any; for shutting
    // services down one by one, newest first, while older ones still serve.
    void ReleaseSingleton(uint32_t key);
    // Releases the objects, newest first, and the registries.
    void ReleaseObjects();
    // Unloads the modules, newest first; a module whose pyxCanUnloadModule
    // still answers 1 stays loaded (its objects are alive somewhere). The
    // paths of those are returned.
    std::vector<std::string> UnloadModules();

private:
    pyx::result_t CreateLazy(uint32_t key, pyx::clsid_t clsid, pyx::objptr_t<pyx::IObject>& object);

    std::mutex m_mutex;
    // Serialises lazy creations; recursive, since one constructor may look
    // up another lazy service.
    std::recursive_mutex m_lazyMutex;
    std::condition_variable m_idle;
    int m_uses = 0;
    bool m_closed = false;
    pyx::IServiceLocator* m_root = nullptr;
    std::vector<LoadedModule> m_modules;
    std::map<pyx::clsid_t, size_t> m_classes; // class id -> index in m_modules
    std::vector<Singleton> m_singletons;      // in creation order
    std::vector<pyx::objptr_t<pyx::IMetaInfoProvider>> m_registries;
};

} // namespace brixel_host
