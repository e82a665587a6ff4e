// The proxy/stub factories: creation through a map entry, the static factory
// of a module, the factory of one entry and the factory of a run of entries.
#include <pyx/remoting_map.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>

#include <new>

namespace pyx {
namespace remoting {

namespace {

result_t RefuseProxy(void*, const ProxyStubContext*, const uint64_t*, IObject**) noexcept
{
    return eNotSupported;
}
result_t RefuseStub(void*, const ProxyStubContext*, IObject*, IObject**) noexcept
{
    return eNotSupported;
}

const ProxyStubMapEntry kEmptyEntry{&RefuseProxy, &RefuseStub, 1, 1, 0};

bool TagAccepted(const ProxyStubContextRef& context) noexcept
{
    return context.tag == kProxyStubContextTag && context.context != nullptr;
}

const ProxyStubMapEntry* FindEntry(const ProxyStubMapEntry* entries, uint32_t count,
                                   iid_t iid) noexcept
{
    for (uint32_t i = 0; i < count; ++i)
        if (entries[i].iid == iid)
            return &entries[i];
    return nullptr;
}

using FastFactoryObject = Object<detail::ProxyStubFastFactory, LocatorObjectFactory>;
using EntryFactoryObject = Object<detail::PSFactoryImplTemplate<void>, LocatorObjectFactory>;

// A new fast factory over a run of entries; its creation reference in *out.
result_t MakeFastFactory(IServiceLocator* locator, const ProxyStubMapEntry* entries, uint32_t count,
                         FastFactoryObject** out) noexcept
{
    FastFactoryObject* created = nullptr;
    const result_t made = FastFactoryObject::CreateObject(locator, &created);
    if (PYX_FAILED(made))
        return made;
    created->SetEntries(entries, count);
    *out = created;
    return sOK;
}

// Lists `factory` over `count` entries into `records`.
result_t ListFactory(IProxyStubFactory* factory, const ProxyStubMapEntry* entries, uint32_t count,
                     types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) noexcept
{
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        records.resize(count);
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    for (uint32_t i = 0; i < count; ++i) {
        records[i].factory = factory;
        records[i].index = i;
        records[i].iid = entries[i].iid;
    }
    return sOK;
}

// The context of an IPSFactory creation, built from the factory's own
// services. Holds the three references it looked up.
struct OwnContext
{
    OwnContext(IServiceLocator* locator, IAllocator* allocator, ITracer* tracer,
               IObject* connection) noexcept
    {
        GetInterface(locator, 0, serializer.Ref());
        GetInterface(locator, 0, metaInfo.Ref());
        if (connection)
            pyx::QueryInterface(connection, handleService.Ref());
        context =
            ProxyStubContext{locator,    allocator,           tracer,         serializer.get(),
                             connection, handleService.get(), metaInfo.get(), 0};
    }
    // Words 0 to 3 and 6, and for a proxy word 5.
    bool Complete(bool proxy) const noexcept
    {
        return context.locator && context.allocator && context.tracer && context.serializer &&
               context.metaInfo && (!proxy || context.handleService);
    }

    objptr_t<IRemotingSerializer> serializer;
    objptr_t<IMetaInfoProvider> metaInfo;
    objptr_t<IRemoteObjectManager> handleService;
    ProxyStubContext context{};
};

} // namespace

const ProxyStubMapEntry& EmptyProxyStubMapEntry() noexcept
{
    return kEmptyEntry;
}

result_t CreateProxyThroughEntry(const ProxyStubMapEntry& entry, const ProxyStubContext& context,
                                 uint64_t handle, IObject** out) noexcept
{
    if (!context.allocator)
        return eOutOfMemory;
    void* block = context.allocator->Alloc(entry.proxySize);
    if (!block)
        return eOutOfMemory;
    const result_t created = entry.createProxy(block, &context, &handle, out);
    if (PYX_FAILED(created))
        context.allocator->Free(block);
    return created;
}

result_t CreateStubThroughEntry(const ProxyStubMapEntry& entry, const ProxyStubContext& context,
                                IObject* local, IObject** out) noexcept
{
    if (!context.allocator)
        return eOutOfMemory;
    void* block = context.allocator->Alloc(entry.stubSize);
    if (!block)
        return eOutOfMemory;
    const result_t created = entry.createStub(block, &context, local, out);
    if (PYX_FAILED(created))
        context.allocator->Free(block);
    return created;
}

namespace detail {

// --- static factory -------------------------------------------------------------

result_t StaticCreateProxy(const ProxyStubMap& map, uint32_t key,
                           const ProxyStubContextRef& context, uint64_t handle,
                           IObject** out) noexcept
{
    if (!TagAccepted(context))
        return eInvalidVersion;
    const ProxyStubMapEntry* entry = FindEntry(map.entries, map.count, key);
    if (!entry)
        return eNotFound;
    return CreateProxyThroughEntry(*entry, *context.context, handle, out);
}

result_t StaticCreateStub(const ProxyStubMap& map, uint32_t key, const ProxyStubContextRef& context,
                          IObject* local, IObject** out) noexcept
{
    if (!TagAccepted(context))
        return eInvalidVersion;
    const ProxyStubMapEntry* entry = FindEntry(map.entries, map.count, key);
    if (!entry)
        return eNotFound;
    return CreateStubThroughEntry(*entry, *context.context, local, out);
}

result_t
StaticEnumerateFactories(const ProxyStubMap& map, IServiceLocator* locator,
                         types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) noexcept
{
    FastFactoryObject* factory = nullptr;
    const result_t made = MakeFastFactory(locator, map.entries, map.count, &factory);
    if (PYX_FAILED(made))
        return made;
    const result_t listed = ListFactory(factory, map.entries, map.count, records);
    factory->Release();
    return listed;
}

result_t StaticGetFactory(const ProxyStubMap& map, IServiceLocator* locator, iid_t iid,
                          IPSFactory** out) noexcept
{
    if (!out)
        return eInvalidArgument;
    const ProxyStubMapEntry* entry = FindEntry(map.entries, map.count, iid);
    if (!entry)
        return eNotFound;
    EntryFactoryObject* created = nullptr;
    const result_t made = EntryFactoryObject::CreateObject(locator, &created);
    if (PYX_FAILED(made))
        return made;
    created->SetEntry(entry);
    *out = static_cast<IPSFactory*>(created);
    return sOK;
}

result_t StaticGetInterfaceIds(const ProxyStubMap& map, types::vector_t<uint32_t>& ids) noexcept
{
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        ids.resize(map.count);
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    for (uint32_t i = 0; i < map.count; ++i)
        ids[i] = map.entries[i].iid;
    return sOK;
}

// --- the factory of one entry ---------------------------------------------------------

PSFactoryImplTemplate<void>::PSFactoryImplTemplate(IServiceLocator* locator)
    : ObjectRootEx(locator), m_entry(&kEmptyEntry)
{
}

void PSFactoryImplTemplate<void>::SetEntry(const ProxyStubMapEntry* entry) noexcept
{
    m_entry = entry ? entry : &kEmptyEntry;
}

result_t PSFactoryImplTemplate<void>::CreateProxy(uint32_t key, const ProxyStubContextRef& context,
                                                  uint64_t handle, IObject** out)
{
    if (!out)
        return eInvalidArgument;
    if (key != m_entry->iid)
        return eInterfaceNotSupported;
    if (!TagAccepted(context))
        return eInvalidVersion;
    return CreateProxyThroughEntry(*m_entry, *context.context, handle, out);
}

result_t PSFactoryImplTemplate<void>::CreateStub(uint32_t key, const ProxyStubContextRef& context,
                                                 IObject* local, IObject** out)
{
    if (!out || !local)
        return eInvalidArgument;
    if (key != m_entry->iid)
        return eInterfaceNotSupported;
    if (!TagAccepted(context))
        return eInvalidVersion;
    return CreateStubThroughEntry(*m_entry, *context.context, local, out);
}

result_t PSFactoryImplTemplate<void>::EnumerateFactories(
    types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records)
{
    FastFactoryObject* factory = nullptr;
    const result_t made = MakeFastFactory(GetServiceLocator(), m_entry, 1, &factory);
    if (PYX_FAILED(made))
        return made;
    const result_t listed = ListFactory(factory, m_entry, 1, records);
    factory->Release();
    return listed;
}

result_t PSFactoryImplTemplate<void>::CreateProxy(iid_t iid, IObject* connection, uint64_t handle,
                                                  IObject** out)
{
    if (!out || !connection)
        return eInvalidArgument;
    if (iid != m_entry->iid)
        return eInterfaceNotSupported;
    OwnContext own(GetServiceLocator(), GetAllocator(), GetTracer(), connection);
    if (!own.Complete(true))
        return eInterfaceNotSupported;
    return CreateProxyThroughEntry(*m_entry, own.context, handle, out);
}

result_t PSFactoryImplTemplate<void>::CreateStub(iid_t iid, IObject* local, IObject** out)
{
    if (!out || !local)
        return eInvalidArgument;
    if (iid != m_entry->iid)
        return eInterfaceNotSupported;
    OwnContext own(GetServiceLocator(), GetAllocator(), GetTracer(), nullptr);
    if (!own.Complete(false))
        return eInterfaceNotSupported;
    return CreateStubThroughEntry(*m_entry, own.context, local, out);
}

// --- the factory of a run of entries ------------------------------------------------------

ProxyStubFastFactory::ProxyStubFastFactory(IServiceLocator* locator) : ObjectRootEx(locator) {}

void ProxyStubFastFactory::SetEntries(const ProxyStubMapEntry* entries, uint32_t count) noexcept
{
    m_entries = entries;
    m_count = entries ? count : 0;
}

result_t ProxyStubFastFactory::CreateProxy(uint32_t key, const ProxyStubContextRef& context,
                                           uint64_t handle, IObject** out)
{
    if (key >= m_count)
        return eNotFound;
    if (!TagAccepted(context))
        return eInvalidVersion;
    return CreateProxyThroughEntry(m_entries[key], *context.context, handle, out);
}

result_t ProxyStubFastFactory::CreateStub(uint32_t key, const ProxyStubContextRef& context,
                                          IObject* local, IObject** out)
{
    if (key >= m_count)
        return eNotFound;
    if (!TagAccepted(context))
        return eInvalidVersion;
    return CreateStubThroughEntry(m_entries[key], *context.context, local, out);
}

result_t ProxyStubFastFactory::EnumerateFactories(
    types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records)
{
    // Names itself over its own run; the records hold their own references.
    return ListFactory(this, m_entries, m_count, records);
}

result_t ProxyStubFastFactory::CreateProxy(iid_t iid, IObject* connection, uint64_t handle,
                                           IObject** out)
{
    if (!out || !connection)
        return eInvalidArgument;
    const ProxyStubMapEntry* entry = FindEntry(m_entries, m_count, iid);
    if (!entry)
        return eNotFound;
    OwnContext own(GetServiceLocator(), GetAllocator(), GetTracer(), connection);
    if (!own.Complete(true))
        return eInterfaceNotSupported;
    return CreateProxyThroughEntry(*entry, own.context, handle, out);
}

result_t ProxyStubFastFactory::CreateStub(iid_t iid, IObject* local, IObject** out)
{
    if (!out || !local)
        return eInvalidArgument;
    const ProxyStubMapEntry* entry = FindEntry(m_entries, m_count, iid);
    if (!entry)
        return eNotFound;
    OwnContext own(GetServiceLocator(), GetAllocator(), GetTracer(), nullptr);
    if (!own.Complete(false))
        return eInterfaceNotSupported;
    return CreateStubThroughEntry(*entry, own.context, local, out);
}

} // namespace detail
} // namespace remoting
} // namespace pyx
