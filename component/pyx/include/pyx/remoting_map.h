// The proxy/stub map of a metadata module and the factory objects that
// serve it.
#pragma once

#include <pyx/object.h>
#include <pyx/remoting_proxy.h>
#include <pyx/remoting_stub.h>

#include <cstdint>

namespace pyx {
namespace remoting {
// --- proxy/stub map ---------------------------------------------------------------

using CreateProxyFunction = result_t (*)(void* memory, const ProxyStubContext* context,
                                         const uint64_t* handle, IObject** out);
using CreateStubFunction = result_t (*)(void* memory, const ProxyStubContext* context,
                                        IObject* local, IObject** out);

// One interface of a module's proxy/stub map (constant data).
struct ProxyStubMapEntry
{
    CreateProxyFunction createProxy;
    CreateStubFunction createStub;
    uint16_t proxySize;
    uint16_t stubSize;
    iid_t iid;
};

// A module's map: `count` entries from `entries`.
struct ProxyStubMap
{
    const ProxyStubMapEntry* entries;
    uint32_t count;
};

template <class I, class P, class S> constexpr ProxyStubMapEntry MakeProxyStubMapEntry() noexcept
{
    static_assert(sizeof(detail::ProxyObject3<P>) <= 0xFFFF, "proxy size fits 16 bits");
    static_assert(sizeof(detail::StubObject3<S>) <= 0xFFFF, "stub size fits 16 bits");
    return ProxyStubMapEntry{&CreateProxyObject<P>, &CreateStubObject<S>,
                             static_cast<uint16_t>(sizeof(detail::ProxyObject3<P>)),
                             static_cast<uint16_t>(sizeof(detail::StubObject3<S>)), I::IID};
}

// The entry that serves nothing: both creators answer 0x80000042 and touch
// nothing; sizes 1, interface id 0.
const ProxyStubMapEntry& EmptyProxyStubMapEntry() noexcept;

// Creating through an entry: allocates the object with the context's
// allocator (0x80000041 when it gives nothing), calls the creator, and gives
// the block back when the creator fails.
result_t CreateProxyThroughEntry(const ProxyStubMapEntry& entry, const ProxyStubContext& context,
                                 uint64_t handle, IObject** out) noexcept;
result_t CreateStubThroughEntry(const ProxyStubMapEntry& entry, const ProxyStubContext& context,
                                IObject* local, IObject** out) noexcept;

namespace detail {

// The operations of the static factory over a map (shared by every module's
// ProxyStubStaticFactoryImpl).
result_t StaticCreateProxy(const ProxyStubMap& map, uint32_t key,
                           const ProxyStubContextRef& context, uint64_t handle,
                           IObject** out) noexcept;
result_t StaticCreateStub(const ProxyStubMap& map, uint32_t key, const ProxyStubContextRef& context,
                          IObject* local, IObject** out) noexcept;
result_t
StaticEnumerateFactories(const ProxyStubMap& map, IServiceLocator* locator,
                         types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) noexcept;
result_t StaticGetFactory(const ProxyStubMap& map, IServiceLocator* locator, iid_t iid,
                          IPSFactory** out) noexcept;
result_t StaticGetInterfaceIds(const ProxyStubMap& map, types::vector_t<uint32_t>& ids) noexcept;

// A module's proxy/stub factory object over Params::kMap (a ProxyStubMap).
template <class Params>
class ProxyStubStaticFactoryImpl : public ObjectRootEx<StandardServiceStrategy>,
                                   public IProxyStubFactory,
                                   public pyx::detail::IProxyStubFactoryExplorer,
                                   public IPSFactoryRegistry2
{
public:
    using Interfaces = InterfaceList<IProxyStubFactory, pyx::detail::IProxyStubFactoryExplorer,
                                     IPSFactoryRegistry2, IPSFactoryRegistry>;

    explicit ProxyStubStaticFactoryImpl(IServiceLocator* locator) : ObjectRootEx(locator) {}

    result_t CreateProxy(uint32_t key, const ProxyStubContextRef& context, uint64_t handle,
                         IObject** out) override
    {
        return StaticCreateProxy(Params::kMap, key, context, handle, out);
    }
    result_t CreateStub(uint32_t key, const ProxyStubContextRef& context, IObject* local,
                        IObject** out) override
    {
        return StaticCreateStub(Params::kMap, key, context, local, out);
    }
    result_t
    EnumerateFactories(types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) override
    {
        return StaticEnumerateFactories(Params::kMap, GetServiceLocator(), records);
    }
    result_t Reserved3() override { return eNotSupported; }
    result_t Reserved4() override { return eNotSupported; }
    result_t GetFactory(iid_t iid, IPSFactory** out) override
    {
        return StaticGetFactory(Params::kMap, GetServiceLocator(), iid, out);
    }
    result_t GetInterfaceIds(types::vector_t<uint32_t>& ids) override
    {
        return StaticGetInterfaceIds(Params::kMap, ids);
    }
};

template <class T = void> class PSFactoryImplTemplate;

// The factory of exactly one map entry (the empty entry until SetEntry).
template <>
class PSFactoryImplTemplate<void> : public ObjectRootEx<StandardServiceStrategy>,
                                    public IProxyStubFactory,
                                    public pyx::detail::IProxyStubFactoryExplorer,
                                    public IPSFactory
{
public:
    using Interfaces =
        InterfaceList<IProxyStubFactory, pyx::detail::IProxyStubFactoryExplorer, IPSFactory>;

    explicit PSFactoryImplTemplate(IServiceLocator* locator);

    // Set right after creation, before the factory is handed out; null
    // selects the empty entry.
    void SetEntry(const ProxyStubMapEntry* entry) noexcept;
    const ProxyStubMapEntry& Entry() const noexcept { return *m_entry; }

    result_t CreateProxy(uint32_t key, const ProxyStubContextRef& context, uint64_t handle,
                         IObject** out) override;
    result_t CreateStub(uint32_t key, const ProxyStubContextRef& context, IObject* local,
                        IObject** out) override;
    result_t
    EnumerateFactories(types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) override;
    result_t CreateProxy(iid_t iid, IObject* connection, uint64_t handle, IObject** out) override;
    result_t CreateStub(iid_t iid, IObject* local, IObject** out) override;

private:
    const ProxyStubMapEntry* m_entry;
};

// The factory of a run of map entries addressed by index.
class ProxyStubFastFactory : public ObjectRootEx<StandardServiceStrategy>,
                             public IProxyStubFactory,
                             public pyx::detail::IProxyStubFactoryExplorer,
                             public IPSFactory
{
public:
    using Interfaces =
        InterfaceList<IProxyStubFactory, pyx::detail::IProxyStubFactoryExplorer, IPSFactory>;

    explicit ProxyStubFastFactory(IServiceLocator* locator);

    // Set right after creation.
    void SetEntries(const ProxyStubMapEntry* entries, uint32_t count) noexcept;
    const ProxyStubMapEntry* Entries() const noexcept { return m_entries; }
    uint32_t Count() const noexcept { return m_count; }

    result_t CreateProxy(uint32_t key, const ProxyStubContextRef& context, uint64_t handle,
                         IObject** out) override;
    result_t CreateStub(uint32_t key, const ProxyStubContextRef& context, IObject* local,
                        IObject** out) override;
    result_t
    EnumerateFactories(types::vector_t<pyx::detail::ProxyStubFactoryRecord>& records) override;
    result_t CreateProxy(iid_t iid, IObject* connection, uint64_t handle, IObject** out) override;
    result_t CreateStub(iid_t iid, IObject* local, IObject** out) override;

private:
    const ProxyStubMapEntry* m_entries = nullptr;
    uint32_t m_count = 0;
};

} // namespace detail
} // namespace remoting
} // namespace pyx
