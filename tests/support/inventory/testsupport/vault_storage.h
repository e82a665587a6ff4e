// A pair_vault storage file as the persistent storage service of the
// inventory test services, in place of their memory storage: what the
// inventory saves and loads then goes through SQLite as in the product. The
// including target defines PAIR_VAULT_MODULE_PATH.
#pragma once

#include <testsupport/inventory_fixture.h>

#include <pyx/module.h>
#include <pyx_host/pair_vault.h>
#include <pyx_host/storage_services.h>
#include <win32/module.h>

#include <string>

namespace inventory_test {

class VaultStorage
{
public:
    // Opens `path` (created when missing unless `flags` asks for a
    // read-only storage); opened() tells whether it was.
    VaultStorage(Services& services, const std::string& path, uint32_t flags = 0)
        : m_services(services)
    {
        m_module = win32::LoadModule(PAIR_VAULT_MODULE_PATH);
        auto getFactory = m_module ? reinterpret_cast<pyx::GetObjectFactoryFunction>(
                                         win32::GetProcAddress(m_module, "pyxGetObjectFactory"))
                                   : nullptr;
        objptr_t<pyx::IObjectFactory> objectFactory;
        if (!getFactory ||
            PYX_FAILED(getFactory(&services.locator, pyx_host::kKeyValueStorageFactoryClassId,
                                  objectFactory.Ref())))
            return;
        objectFactory->CreateInstance(&services.locator, pyx_host::IKeyValueStorageFactory::IID,
                                      m_factory.Ref());
        if (!m_factory)
            return;
        m_opened = m_factory->OpenStorage(
            pyx::string16_t(std::u16string(path.begin(), path.end()).c_str()), flags, m_root.Ref());
        if (PYX_SUCCEEDED(m_opened)) {
            pyx_host::CreatePersistentStorageService(m_root.get(), m_service.Ref());
            pyx_host::CreatePersistentStorageService(services.root.get(), m_memory.Ref());
        }
    }
    VaultStorage(const VaultStorage&) = delete;
    VaultStorage& operator=(const VaultStorage&) = delete;
    ~VaultStorage()
    {
        if (m_served)
            UseMemory();
        m_service.reset();
        m_memory.reset();
        m_root.reset();
        m_factory.reset();
        if (m_module)
            win32::FreeModule(m_module);
    }

    result_t opened() const { return m_opened; }
    pyx::IStorage* root() const { return m_root.get(); }

    // The file, or the services' memory storage again, as the persistent
    // storage service.
    void UseVault() { Serve(m_service); }
    void UseMemory() { Serve(m_memory); }

private:
    void Serve(objptr_t<pyx::IObject>& service)
    {
        m_services.locator.Withdraw(pyx_host::kPersistentStorageServiceKey);
        objptr_t<pyx::IObject> face;
        service->QueryInterface(pyx_host::kPersistentStorageServiceKey,
                                reinterpret_cast<void**>(face.Ref().get()));
        m_services.locator.Serve(pyx_host::kPersistentStorageServiceKey, face.get());
        m_face = face;
        m_served = true;
    }

    Services& m_services;
    win32::ModuleHandle m_module = nullptr;
    objptr_t<pyx_host::IKeyValueStorageFactory> m_factory;
    objptr_t<pyx::IStorage> m_root;
    objptr_t<pyx::IObject> m_service, m_memory, m_face;
    result_t m_opened = pyx::eNotFound;
    bool m_served = false;
};

} // namespace inventory_test
