/*
 * Finds services by interface id and service id for callers on several threads. ServiceRegistry
 * keeps one entry for each interface of a service in an array sorted by interface id and then key,
 * and queries the matching object under its lock. ServiceLocatorRegistry holds other locators and
 * asks them in turn without its lock, on a reference-counted list that is copied before a change
 * if a reader still holds it. Both move references out under the lock and drop them after it, so
 * that an object's destruction does not run inside. AllocStd passes allocation to the C runtime.
 */
#include "service_registries.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>

#include <cstdlib>
#include <memory>
#include <utility>

namespace pyx {

namespace detail {
void ThrowCreateInstance(result_t code)
{
    throw CreateInstanceException(code) << ErrorFile(nullptr) << ErrorLine(0);
}
} // namespace detail

// --- ServiceRegistry ---------------------------------------------------------

ServiceRegistry::ServiceRegistry(IAllocator* entriesAllocator) noexcept
    : m_entries(Allocator<ServiceEntry>(entriesAllocator))
{
}

ServiceRegistry::~ServiceRegistry()
{
    Clear();
}

// Binary search for the first entry not less than (iid, key). With entries (10,3), (20,1), (20,4),
// a search for (20,0) stops at (20,1). Key 0 thus lands on the lowest key of an interface. The
// caller must hold the lock and compare the result with end().
ServiceRegistry::ServiceEntry* ServiceRegistry::LowerBound(iid_t iid, uint32_t key) noexcept
{
    ServiceEntry* first = m_entries.begin();
    uint32_t count = m_entries.size();
    while (count > 0) {
        const uint32_t half = count / 2;
        ServiceEntry* middle = first + half;
        if (middle->iid < iid || (middle->iid == iid && middle->serviceKey < key)) {
            first = middle + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

// Closes the gaps in one pass and keeps the order, so the array stays sorted: keys 5, 7, 5, 9
// without 5 become 7, 9. With `removed`, the references move there; without it they are dropped at
// once. The caller holds the lock and must have reserved room in `removed`, since a failed
// push_back could not leave a noexcept function.
void ServiceRegistry::ExtractKey(uint32_t key, EntryVector* removed) noexcept
{
    uint32_t kept = 0;
    const uint32_t count = m_entries.size();
    for (uint32_t i = 0; i < count; ++i) {
        ServiceEntry& entry = m_entries[i];
        if (entry.serviceKey == key) {
            if (removed)
                removed->push_back(std::move(entry));
            else
                entry.service.reset();
        } else {
            if (kept != i)
                m_entries[kept] = std::move(entry);
            ++kept;
        }
    }
    m_entries.resize(kept);
}

result_t ServiceRegistry::RegisterService(uint32_t serviceKey, const iid_t* first,
                                          const iid_t* last, IObject* object)
{
    // Both ends null is a valid empty range: the call succeeds and stores nothing.
    if (!object || (first == nullptr) != (last == nullptr) || first > last)
        return eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        CriticalSection::Lock lock(m_lock);
        // A full scan, because entries are sorted by interface first and those of one key lie
        // scattered.
        for (const ServiceEntry& entry : m_entries)
            if (entry.serviceKey == serviceKey)
                return eAlreadyDone;
        try {
            for (const iid_t* iid = first; iid != last; ++iid) {
                ServiceEntry entry{*iid, serviceKey, objptr_t<IObject>(object)};
                // The position is searched anew for each entry, since an insertion shifts the
                // elements and may move the storage.
                m_entries.insert(LowerBound(*iid, serviceKey), entry);
            }
        } catch (...) {
            // The key was free before this call, so every entry of it is
            // ours. Undoing needs no memory; the references dropped here are
            // never the last ones, since the caller holds the object.
            ExtractKey(serviceKey, nullptr);
            throw;
        }
        return sOK;
    });
}

result_t ServiceRegistry::UnregisterService(uint32_t serviceKey)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        EntryVector removed;
        // Up to 16 entries then need no allocation while the lock is held. The exact count is
        // reserved below, before any entry is moved.
        removed.reserve(16);
        {
            CriticalSection::Lock lock(m_lock);
            uint32_t matching = 0;
            for (const ServiceEntry& entry : m_entries)
                if (entry.serviceKey == serviceKey)
                    ++matching;
            removed.reserve(matching);
            ExtractKey(serviceKey, &removed);
        }
        return removed.empty() ? sFalse : sOK;
    });
}

void ServiceRegistry::Clear() noexcept
{
    // Built with the allocator of m_entries, because the two exchange their storage.
    EntryVector removed(m_entries.get_allocator());
    {
        CriticalSection::Lock lock(m_lock);
        removed.swap(m_entries);
    }
}

uint32_t ServiceRegistry::EntryCount()
{
    CriticalSection::Lock lock(m_lock);
    // Counts interfaces, not services: one registered under three ids adds 3.
    return m_entries.size();
}

result_t ServiceRegistry::GetInterface(iid_t iid, uint32_t serviceId, void** out)
{
    // Answered before the search, so with service id 0 an entry under one of these ids is not
    // consulted.
    if (serviceId == 0 && (iid == IServiceRegistry::IID || iid == IServiceLocator::IID))
        return static_cast<IServiceRegistry*>(this)->QueryInterface(iid, out);
    return pyx::Guarded([&]() -> pyx::result_t {
        CriticalSection::Lock lock(m_lock);
        ServiceEntry* found = LowerBound(iid, serviceId);
        // Service id 0 accepts any key, which gives the entry with the lowest one.
        const bool hit = found != m_entries.end() && found->iid == iid &&
                         (serviceId == 0 || found->serviceKey == serviceId);
        if (hit)
            return found->service->QueryInterface(iid, out);
        if (iid != 0)
            return eInterfaceNotSupported;
        // Interface id 0 asks for the service itself, so any entry with its key will do.
        for (ServiceEntry& entry : m_entries)
            if (entry.serviceKey == serviceId)
                return entry.service->QueryInterface(0, out);
        return eInterfaceNotSupported;
    });
}

// --- ServiceLocatorRegistry ----------------------------------------------------

ServiceLocatorRegistry::~ServiceLocatorRegistry()
{
    // m_current is a raw pointer, so the registry's own reference must be given up explicitly.
    Clear();
}

// Accepts null. Deleting the list releases its locators, so call this without holding the lock.
void ServiceLocatorRegistry::ReleaseList(LocatorList* list) noexcept
{
    if (list && list->refCount.Decrement() == 0)
        delete list;
}

ServiceLocatorRegistry::LocatorList*
ServiceLocatorRegistry::CopyList(const LocatorList* list, uint32_t skip, IServiceLocator* added)
{
    std::unique_ptr<LocatorList> fresh(new LocatorList);
    const uint32_t count = list ? list->locators.size() : 0;
    // The exact size: 3 locators with one skipped and none added reserve 2. A skip at or past the
    // count leaves nothing out.
    fresh->locators.reserve(count - (skip < count ? 1 : 0) + (added ? 1 : 0));
    for (uint32_t i = 0; i < count; ++i)
        if (i != skip)
            fresh->locators.push_back(list->locators[i]);
    if (added)
        fresh->locators.push_back(objptr_t<IServiceLocator>(added));
    return fresh.release();
}

result_t ServiceLocatorRegistry::AddLocator(IServiceLocator* locator)
{
    if (!locator)
        return eInvalidArgument;
    return pyx::Guarded([&]() -> pyx::result_t {
        LocatorList* old = nullptr;
        {
            CriticalSection::Lock lock(m_lock);
            // Readers take their reference under this lock, so a count of 1
            // seen here means nobody else can be reading the block, nor
            // start to: the snapshot is decisive.
            if (m_current && m_current->refCount.Value() == 1) {
                m_current->locators.push_back(objptr_t<IServiceLocator>(locator));
            } else {
                // The copy is finished before m_current changes, so a failed allocation leaves the
                // old list in place. This branch also creates the first list. Duplicates are not
                // looked for.
                old = std::exchange(m_current, CopyList(m_current, kKeepAll, locator));
            }
        }
        ReleaseList(old);
        return sOK;
    });
}

result_t ServiceLocatorRegistry::RemoveLocator(IServiceLocator* locator)
{
    return pyx::Guarded([&]() -> pyx::result_t {
        LocatorList* old = nullptr;
        // Declared outside the locked block, so the reference taken out below is released after
        // unlocking.
        objptr_t<IServiceLocator> removed;
        {
            CriticalSection::Lock lock(m_lock);
            if (!m_current)
                return eNotFound;
            auto& locators = m_current->locators;
            uint32_t index = 0;
            // Stops at the first match, so a locator added twice needs two removals.
            while (index < locators.size() && locators[index].get() != locator)
                ++index;
            if (index == locators.size())
                return eNotFound;
            if (m_current->refCount.Value() == 1) {
                removed = std::move(locators[index]);
                for (uint32_t i = index + 1; i < locators.size(); ++i)
                    locators[i - 1] = std::move(locators[i]);
                locators.resize(locators.size() - 1);
            } else {
                old = std::exchange(m_current, CopyList(m_current, index, nullptr));
            }
        }
        ReleaseList(old);
        return sOK;
    });
}

result_t ServiceLocatorRegistry::GetInterface(iid_t iid, uint32_t serviceId, void** out)
{
    if (serviceId == 0 && (iid == IServiceLocator::IID || iid == IServiceLocatorRegistry::IID))
        return static_cast<IServiceLocator*>(this)->QueryInterface(iid, out);
    LocatorList* list;
    {
        CriticalSection::Lock lock(m_lock);
        // The extra reference keeps this list unchanged while it is walked: a writer that sees a
        // count above 1 makes a copy. Locators added meanwhile are not asked.
        list = m_current;
        if (list)
            list->refCount.Increment();
    }
    result_t result = eInterfaceNotSupported;
    if (list) {
        for (const objptr_t<IServiceLocator>& locator : list->locators) {
            result = locator->GetInterface(iid, serviceId, out);
            // Any other result ends the search, failures included; only "not supported" passes the
            // request on.
            if (result != eInterfaceNotSupported)
                break;
        }
        ReleaseList(list);
    }
    return result;
}

void ServiceLocatorRegistry::Clear() noexcept
{
    LocatorList* old;
    {
        CriticalSection::Lock lock(m_lock);
        old = m_current;
        m_current = nullptr;
    }
    ReleaseList(old);
}

uint32_t ServiceLocatorRegistry::LocatorCount()
{
    CriticalSection::Lock lock(m_lock);
    return m_current ? m_current->locators.size() : 0;
}

// --- AllocStd ----------------------------------------------------------------------

void* AllocStd::Alloc(uint32_t size)
{
    return std::malloc(size);
}

void* AllocStd::Realloc(void* block, uint32_t size)
{
    // On failure this returns null and the old block stays allocated, so the caller must keep the
    // old pointer until the result is checked.
    return std::realloc(block, size);
}

void AllocStd::Free(void* block)
{
    std::free(block);
}

} // namespace pyx
