// The remoting layer of the host for tests: a serializer over the run-time
// argument descriptors and a loopback connection that hands every request
// to the stub side's Dispatch in the same process.
//
//     objptr_t<pyx::remoting::IRemotingSerializer> serializer;
//     pyx_host::remoting::CreateRemotingSerializer(locator, serializer.Ref());
//     // ... serve it under pyx::remoting::IRemotingSerializer::IID, then:
//     objptr_t<pyx_host::remoting::LoopbackConnection> connection;
//     pyx_host::remoting::LoopbackConnection::Create(locator, factory,
//         pyx::remoting::kOptionNullFlags, connection.Ref());
//     objptr_t<pyx::IObject> proxy;
//     connection->Connect(IThing::IID, localThing, proxy.Ref());
//
// The byte format of both is described in docs/remoting-wire-format.md.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/refcount.h>
#include <pyx/remoting_layer.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace pyx_host {
namespace remoting {

// A serializer that writes the parts of an argument tuple field by field in
// little-endian byte order. A nested structure's descriptor comes from its
// field (the vector helper or the type record) and, only where the field
// names a type id alone, from the locator's pyx::IMetaInfoProvider. It
// allocates what it must with the locator's allocator. 0x80000046 for a null
// locator or out pointer.
pyx::result_t CreateRemotingSerializer(pyx::IServiceLocator* locator,
                                       pyx::remoting::IRemotingSerializer** out) noexcept;

// Both ends of a connection in one process. Handles name stubs that the
// connection keeps: a handle made by MarshalObject lives until the last
// proxy made for it is released, or until Shutdown.
class LoopbackConnection final : public pyx::remoting::IRemoteConnection,
                                 public pyx::remoting::IRemoteObjectManager
{
public:
    // Proxies and stubs come from `factory`; allocator, tracer, remoting
    // serializer and meta-information provider from `locator` (service id
    // 0). `options` go to every proxy and stub. 0x80000046 for a null
    // locator, factory or out pointer; the locator's code when it serves no
    // allocator, serializer or provider.
    static pyx::result_t Create(pyx::IServiceLocator* locator, pyx::IProxyStubFactory* factory,
                                uint32_t options, LoopbackConnection** out) noexcept;

    LoopbackConnection(const LoopbackConnection&) = delete;
    LoopbackConnection& operator=(const LoopbackConnection&) = delete;

    uint32_t AddRef() override;
    uint32_t Release() override;
    // 0 and kConnectionQueryServiceIid: the connection; IRemoteObjectManager:
    // the handle service. Anything else 0x80000001 and null.
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;

    // IRemoteConnection
    pyx::result_t Reserved3() override;
    pyx::result_t Reserved4() override;
    pyx::result_t SendReceive(uint32_t handleLow, uint32_t handleHigh, uint32_t methodWord,
                              uint32_t requestSize, const unsigned char* request,
                              pyx::types::vector_t<unsigned char>& reply) override;

    // IRemoteObjectManager
    pyx::result_t MarshalObject(pyx::iid_t iid, pyx::IObject* object, uint64_t* handle) override;
    pyx::result_t Reserved5() override;
    pyx::result_t Reserved6() override;
    pyx::result_t CreateProxyForHandle(uint32_t handleLow, uint32_t handleHigh, pyx::iid_t iid,
                                       void** out) override;
    pyx::result_t Reserved8() override;
    pyx::result_t Reserved9() override;
    // Never keeps a proxy; the last proxy of a handle lets its stub go.
    int32_t OnProxyFinalRelease(uint32_t handleLow, uint32_t handleHigh) override;

    // A proxy of interface `iid` for `local`, through a stub of this
    // connection: what the other side of a real connection would hold.
    pyx::result_t Connect(pyx::iid_t iid, pyx::IObject* local, pyx::IObject** proxy) noexcept;
    // Lets every stub go (breaks cycles of proxies held by stub targets).
    void Shutdown() noexcept;

    // For tests.
    size_t LiveHandles() const;
    uint32_t Requests() const { return m_requests.load(); }
    // The method word and request bytes of the last request.
    uint32_t LastMethodWord() const;
    pyx::types::vector_t<unsigned char> LastRequest() const;

private:
    struct Entry
    {
        pyx::objptr_t<pyx::IObjectStub2> stub;
        uint32_t proxies = 0;
    };

    LoopbackConnection() = default;
    ~LoopbackConnection();

    pyx::remoting::ProxyStubContext Context(bool proxy) const noexcept;

    pyx::detail::RefCount m_refs;
    std::atomic<uint32_t> m_requests{0};
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<pyx::remoting::IRemotingSerializer> m_serializer;
    pyx::objptr_t<pyx::IMetaInfoProvider> m_metaInfo;
    pyx::objptr_t<pyx::IProxyStubFactory> m_factory;
    uint32_t m_options = 0;

    mutable std::mutex m_mutex;
    uint64_t m_nextHandle = 1;
    std::map<uint64_t, Entry> m_entries;
    uint32_t m_lastMethodWord = 0;
    pyx::types::vector_t<unsigned char> m_lastRequest;
};

} // namespace remoting
} // namespace pyx_host
