// The framework objects that the root service locator owns and asks: the
// service registry, the service-locator registry and the process allocator,
// and their creation as counted objects.
#pragma once

#include "critical_section.h"

#include <pyx/iallocator.h>
#include <pyx/iserviceregistry.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/vector.h>

#include <new>
#include <utility>

namespace pyx {

// Services registered under a key with the interface ids they answer. Safe
// to use from any thread: the lock is held while the entries are searched or
// changed and while a found service's QueryInterface runs; removed services
// are released only after the lock is left.
class ServiceRegistry : public IServiceLocator, public IServiceRegistry
{
public:
    using Interfaces = InterfaceList<IServiceRegistry, IServiceLocator>;

    // The entries' storage comes from `entriesAllocator` (null: the process
    // heap, which is what the root locator uses).
    explicit ServiceRegistry(IAllocator* entriesAllocator = nullptr) noexcept;

    // Service id 0 with 0x8E3F07A2 or 0x84B5BC07 answers the registry itself.
    // Otherwise: the service registered under (iid, serviceId), or with
    // serviceId 0 the one with the smallest key; iid 0 with a service id
    // gives the object registered under that key. 0x80000001 leaves *out as
    // it was.
    result_t GetInterface(iid_t iid, uint32_t serviceId, void** out) override;
    // A registration that fails part-way (memory exhausted) is undone: no
    // entry of it stays. A null object answers 0x80000046.
    result_t RegisterService(uint32_t serviceKey, const iid_t* first, const iid_t* last,
                             IObject* object) override;
    result_t UnregisterService(uint32_t serviceKey) override;

    // Removes every registration and releases the services outside the lock.
    void Clear() noexcept;
    // Number of (iid, key) entries.
    uint32_t EntryCount();

protected:
    ~ServiceRegistry();

private:
    struct ServiceEntry
    {
        iid_t iid;
        uint32_t serviceKey;
        objptr_t<IObject> service;
    };
    using EntryVector = types::vector_t<ServiceEntry, Allocator<ServiceEntry>>;

    // First position whose entry is not less than (iid, key).
    ServiceEntry* LowerBound(iid_t iid, uint32_t key) noexcept;
    // Moves the entries of `key` into `removed` (reserved beforehand, so
    // nothing throws while entries move), or releases them in place when
    // `removed` is null, and closes the gaps.
    void ExtractKey(uint32_t key, EntryVector* removed) noexcept;

    CriticalSection m_lock;
    EntryVector m_entries;
};

// Further locators, asked in the order they were added. The list is copy on
// write: a lookup takes the current block with one reference under the lock
// and asks its locators without the lock, so locators may be added or
// removed, even by a locator being asked, during a lookup.
class ServiceLocatorRegistry : public IServiceLocator, public IServiceLocatorRegistry
{
public:
    using Interfaces = InterfaceList<IServiceLocator, IServiceLocatorRegistry>;

    ServiceLocatorRegistry() noexcept = default;

    // Service id 0 with 0x84B5BC07 or 0xD7AFC705 answers the registry itself.
    // Otherwise the first answer other than 0x80000001; 0x80000001 (with *out
    // as it was) when nobody answers.
    result_t GetInterface(iid_t iid, uint32_t serviceId, void** out) override;
    // A null locator answers 0x80000046.
    result_t AddLocator(IServiceLocator* locator) override;
    result_t RemoveLocator(IServiceLocator* locator) override;

    // Empties the list; the locators are released outside the lock.
    void Clear() noexcept;
    uint32_t LocatorCount();

protected:
    ~ServiceLocatorRegistry();

private:
    // An immutable list once shared: the registry holds one reference, each
    // lookup in progress one more.
    struct LocatorList
    {
        detail::RefCount refCount{1};
        types::vector_t<objptr_t<IServiceLocator>> locators;
    };
    static void ReleaseList(LocatorList* list) noexcept;
    // A new list of `list`'s locators (null: none) but the one at `skip`
    // (kKeepAll: every one), followed by `added` unless it is null. Throws
    // when memory runs out, leaving nothing behind.
    static constexpr uint32_t kKeepAll = 0xFFFFFFFFu;
    static LocatorList* CopyList(const LocatorList* list, uint32_t skip, IServiceLocator* added);

    LocatorList* m_current = nullptr; // null: empty
    CriticalSection m_lock;
};

// The process allocator: the C run time's heap.
class AllocStd : public IAllocator
{
public:
    using Interfaces = InterfaceList<IAllocator>;

    void* Alloc(uint32_t size) override;
    void* Realloc(void* block, uint32_t size) override;
    void Free(void* block) override;

protected:
    ~AllocStd() = default;
};

using ServiceRegistryObject = Object<ServiceRegistry, SimpleObjectFactory>;
using ServiceLocatorRegistryObject = Object<ServiceLocatorRegistry, SimpleObjectFactory>;
using AllocStdObject = Object<AllocStd, SimpleObjectFactory>;

// Creates one counted T on the process heap with count 1 in *out (untouched
// on failure). A constructor exception becomes its result code, traced at
// level 300 when `locator` answers a tracer.
template <class T, class... Args>
result_t CreateSimpleObject(IServiceLocator* locator, Object<T, SimpleObjectFactory>** out,
                            Args&&... args) noexcept
{
    if (!out)
        return eInvalidArgument;
    try {
        *out = new Object<T, SimpleObjectFactory>(std::forward<Args>(args)...);
        return sOK;
    } catch (...) {
        return detail::TraceConstructionFailure(locator);
    }
}

namespace detail {
// Throws CreateInstanceException with `code`, without a source location.
[[noreturn]] void ThrowCreateInstance(result_t code);
} // namespace detail

// The throwing form for the root locator's members: CreateInstanceException
// carrying the result when the creation fails.
template <class T, class... Args>
objptr_t<Object<T, SimpleObjectFactory>> CreateSimpleObjectOrThrow(Args&&... args)
{
    Object<T, SimpleObjectFactory>* created = nullptr;
    const result_t code = CreateSimpleObject<T>(nullptr, &created, std::forward<Args>(args)...);
    if (PYX_FAILED(code))
        detail::ThrowCreateInstance(code);
    objptr_t<Object<T, SimpleObjectFactory>> result;
    result.Attach(created);
    return result;
}

} // namespace pyx
