// A root service locator for the service manager tests: allocator and tracer
// of its own, a service registry and a service-locator registry that it asks
// in that order, as the service host's root locator does.
#pragma once

#include <pyx/iserviceregistry.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/recording_tracer.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <vector>

namespace brixel_test {

// Resolves interface requests for a test by trying its own members first and then whatever the
// test has registered. GetInterface hands out the tracer, the allocator and the two registries,
// and passes other requests to Registry::Find and then LocatorRegistry::Ask, where
// eInterfaceNotSupported means "try the next source". The registries hold counted references to
// raw pointers and guard their containers with a mutex each. Services and locators leave through
// UnregisterService and RemoveLocator, which give those references back. The public members let a
// test inspect or fill the same state that callers reach through the interfaces.
class TestRoot final : public pyx::IServiceLocator
{
public:
    TestRoot() = default;
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    uint32_t AddRef() override { return m_refs.Increment(); }
    // Lowers the count without deleting at zero, so the root can live on the stack or in a
    // fixture; its owner must keep it alive while references are in use.
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != pyx::IServiceLocator::IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = static_cast<pyx::IServiceLocator*>(this);
        return pyx::sOK;
    }

    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override
    {
        *out = nullptr;
        // The tracer and the allocator are answered whatever the service id, so a registered
        // service cannot replace them.
        if (iid == pyx::ITracer::IID)
            return tracer.QueryInterface(iid, out);
        if (iid == pyx::IAllocator::IID)
            return allocator.QueryInterface(iid, out);
        // Needs service id 0. With another id, or with the flag off, the request goes on to the
        // registered services and locators instead of failing here.
        if (serviceId == 0 && iid == pyx::IServiceRegistry::IID && offerRegistry)
            return registry.QueryInterface(iid, out);
        if (serviceId == 0 && iid == pyx::IServiceLocatorRegistry::IID && offerLocatorRegistry)
            return locators.QueryInterface(iid, out);
        const pyx::result_t registered = registry.Find(iid, serviceId, out);
        // Any other result, a failure included, is final; the locators are asked just when the
        // registry has no answer.
        if (registered != pyx::eInterfaceNotSupported)
            return registered;
        return locators.Ask(iid, serviceId, out);
    }

    class Registry final : public pyx::IServiceRegistry
    {
    public:
        uint32_t AddRef() override { return m_refs.Increment(); }
        uint32_t Release() override { return m_refs.Decrement(); }
        pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
        {
            if (iid != 0 && iid != IID)
                return pyx::eInterfaceNotSupported;
            AddRef();
            *out = static_cast<pyx::IServiceRegistry*>(this);
            return pyx::sOK;
        }
        pyx::result_t RegisterService(uint32_t key, const pyx::iid_t* first, const pyx::iid_t* last,
                                      pyx::IObject* object) override
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A key belongs to one registration whatever its interfaces: after key 5 is registered
            // for one iid, registering key 5 for a different iid is refused too. The map sorts by
            // iid first, so finding a key takes a full scan.
            for (const auto& entry : m_entries)
                if (entry.first.second == key)
                    return pyx::eAlreadyDone;
            for (; first != last; ++first) {
                // One reference is taken per interface, so a service registered under three iids
                // is held three times. An empty range stores nothing and leaves the key free.
                object->AddRef();
                m_entries.emplace(std::make_pair(*first, key), object);
            }
            return pyx::sOK;
        }
        pyx::result_t UnregisterService(uint32_t key) override
        {
            // Pointers are collected under the lock and released after it, because a last Release
            // may run a destructor that calls back into this registry, and the mutex is not
            // recursive.
            std::vector<pyx::IObject*> removed;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (auto it = m_entries.begin(); it != m_entries.end();) {
                    if (it->first.second == key) {
                        removed.push_back(it->second);
                        it = m_entries.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (pyx::IObject* object : removed)
                object->Release();
            return removed.empty() ? pyx::sFalse : pyx::sOK;
        }
        // Service id 0: the entry of the smallest key.
        pyx::result_t Find(pyx::iid_t iid, uint32_t serviceId, void** out)
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Pairs sort by iid, then key. With keys 3 and 5 stored for an iid, id 0 starts at
            // {iid, 0} and lands on key 3. Without an entry for that iid, lower_bound stops at a
            // later iid or the end, hence the check that follows.
            auto it =
                serviceId ? m_entries.find({iid, serviceId}) : m_entries.lower_bound({iid, 0u});
            if (it == m_entries.end() || it->first.first != iid)
                return pyx::eInterfaceNotSupported;
            // Still under the lock, so the object cannot be unregistered and released before the
            // caller has its own reference.
            return it->second->QueryInterface(iid, out);
        }
        // Counts pairs of interface and key, not services.
        size_t Entries()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_entries.size();
        }
        uint32_t RefCount() const { return m_refs.Value(); }

    private:
        pyx::detail::RefCount m_refs;
        std::mutex m_mutex;
        std::map<std::pair<pyx::iid_t, uint32_t>, pyx::IObject*> m_entries;
    };

    class LocatorRegistry final : public pyx::IServiceLocatorRegistry
    {
    public:
        uint32_t AddRef() override { return m_refs.Increment(); }
        uint32_t Release() override { return m_refs.Decrement(); }
        pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
        {
            if (iid != 0 && iid != IID)
                return pyx::eInterfaceNotSupported;
            AddRef();
            *out = static_cast<pyx::IServiceLocatorRegistry*>(this);
            return pyx::sOK;
        }
        pyx::result_t AddLocator(pyx::IServiceLocator* locator) override
        {
            // The list's reference exists before the locator becomes visible to other threads.
            locator->AddRef();
            std::lock_guard<std::mutex> lock(m_mutex);
            m_locators.push_back(locator);
            return pyx::sOK;
        }
        pyx::result_t RemoveLocator(pyx::IServiceLocator* locator) override
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Takes out the first match, so a locator added twice stays listed once and keeps
                // one reference.
                auto it = std::find(m_locators.begin(), m_locators.end(), locator);
                if (it == m_locators.end())
                    return pyx::eNotFound;
                m_locators.erase(it);
            }
            locator->Release();
            return pyx::sOK;
        }
        pyx::result_t Ask(pyx::iid_t iid, uint32_t serviceId, void** out)
        {
            // Works on a copy whose locators are each referenced, so they can be called without
            // the lock and may add or remove locators meanwhile.
            std::vector<pyx::IServiceLocator*> locators;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                locators = m_locators;
                for (auto* locator : locators)
                    locator->AddRef();
            }
            pyx::result_t result = pyx::eInterfaceNotSupported;
            for (auto* locator : locators) {
                // Asks in the order of adding until one gives a result other than
                // eInterfaceNotSupported; the loop still runs on to release the rest of the copy.
                if (result == pyx::eInterfaceNotSupported)
                    result = locator->GetInterface(iid, serviceId, out);
                locator->Release();
            }
            return result;
        }
        // The copied pointers carry no references of their own.
        std::vector<pyx::IServiceLocator*> Locators()
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            return m_locators;
        }
        uint32_t RefCount() const { return m_refs.Value(); }

    private:
        pyx::detail::RefCount m_refs;
        std::mutex m_mutex;
        std::vector<pyx::IServiceLocator*> m_locators;
    };

    uint32_t RefCount() const { return m_refs.Value(); }

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    Registry registry;
    LocatorRegistry locators;
    bool offerRegistry = true;
    bool offerLocatorRegistry = true;

private:
    pyx::detail::RefCount m_refs;
};

} // namespace brixel_test
