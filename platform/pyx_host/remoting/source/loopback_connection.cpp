// The loopback connection: both sides of a remote call in one process. A
// request goes straight to the Dispatch of the stub that its handle names.
#include <pyx_host/remoting_loopback.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>

#include <new>
#include <utility>

namespace pyx_host {
namespace remoting {

using pyx::result_t;

namespace {

// Handles travel as two 32-bit halves and are keyed here as one 64-bit number: low 5 and high 1
// give 0x100000005. The cast comes before the shift because shifting a 32-bit value by 32 is
// undefined.
uint64_t JoinHandle(uint32_t low, uint32_t high) noexcept
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

} // namespace

result_t LoopbackConnection::Create(pyx::IServiceLocator* locator, pyx::IProxyStubFactory* factory,
                                    uint32_t options, LoopbackConnection** out) noexcept
{
    // On failure `*out` is not written, so a caller should start from a null pointer.
    if (!locator || !factory || !out)
        return pyx::eInvalidArgument;
    LoopbackConnection* connection = new (std::nothrow) LoopbackConnection();
    if (!connection)
        return pyx::eOutOfMemory;
    // `owner` holds the half-built connection through the lookups below, so an early return lets
    // it go; Detach passes the reference to the caller at the end.
    pyx::objptr_t<LoopbackConnection> owner;
    owner.Attach(connection);
    connection->m_locator = locator;
    connection->m_factory = factory;
    connection->m_options = options;
    // The three lookups chain on `found`: the first that fails skips the rest, and its code is
    // what Create returns.
    result_t found = pyx::GetInterface(locator, 0, connection->m_allocator.Ref());
    if (PYX_SUCCEEDED(found))
        found = pyx::GetInterface(locator, 0, connection->m_serializer.Ref());
    if (PYX_SUCCEEDED(found))
        found = pyx::GetInterface(locator, 0, connection->m_metaInfo.Ref());
    if (PYX_FAILED(found))
        return found;
    // A tracer is optional.
    pyx::GetInterface(locator, 0, connection->m_tracer.Ref());
    *out = owner.Detach();
    return pyx::sOK;
}

LoopbackConnection::~LoopbackConnection() = default;

uint32_t LoopbackConnection::AddRef()
{
    return m_refs.Increment();
}

uint32_t LoopbackConnection::Release()
{
    // The count is kept in a local because no member may be touched after `delete this`.
    const uint32_t count = m_refs.Decrement();
    if (count == 0) {
        // Stubs go while the connection's members are still whole, since letting a target go can
        // release proxies that call back into OnProxyFinalRelease.
        Shutdown();
        delete this;
    }
    return count;
}

result_t LoopbackConnection::QueryInterface(pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    // The pointer goes through IRemoteConnection because the class has more than one interface
    // base; iid 0 thus gives the same address on each call, which identity comparisons need.
    if (iid == 0 || iid == pyx::remoting::kConnectionQueryServiceIid) {
        *out = static_cast<pyx::IObject*>(static_cast<pyx::remoting::IRemoteConnection*>(this));
    } else if (iid == pyx::remoting::IRemoteObjectManager::IID) {
        *out = static_cast<pyx::remoting::IRemoteObjectManager*>(this);
    } else {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    AddRef();
    return pyx::sOK;
}

result_t LoopbackConnection::Reserved3()
{
    return pyx::eNotImplemented;
}
result_t LoopbackConnection::Reserved4()
{
    return pyx::eNotImplemented;
}
result_t LoopbackConnection::Reserved5()
{
    return pyx::eNotImplemented;
}
result_t LoopbackConnection::Reserved6()
{
    return pyx::eNotImplemented;
}
result_t LoopbackConnection::Reserved8()
{
    return pyx::eNotImplemented;
}
result_t LoopbackConnection::Reserved9()
{
    return pyx::eNotImplemented;
}

// The context lends raw pointers that this connection's members own and adds no references. Only a
// context for a proxy names the connection and the handle service; for a stub both keep their
// initial value.
pyx::remoting::ProxyStubContext LoopbackConnection::Context(bool proxy) const noexcept
{
    pyx::remoting::ProxyStubContext context{};
    context.locator = m_locator.get();
    context.allocator = m_allocator.get();
    context.tracer = m_tracer.get();
    context.serializer = m_serializer.get();
    context.metaInfo = m_metaInfo.get();
    context.options = m_options;
    if (proxy) {
        // The const_casts hand out this connection as the object the
        // proxies hold; they count their own references.
        auto* self = const_cast<LoopbackConnection*>(this);
        context.connection = static_cast<pyx::remoting::IRemoteConnection*>(self);
        context.handleService = static_cast<pyx::remoting::IRemoteObjectManager*>(self);
    }
    return context;
}

// Finds the stub under the lock but dispatches without it. An unknown handle, such as one whose
// last proxy is gone, gives eInvalidHandle and leaves `reply` as it was.
result_t LoopbackConnection::SendReceive(uint32_t handleLow, uint32_t handleHigh,
                                         uint32_t methodWord, uint32_t requestSize,
                                         const unsigned char* request,
                                         pyx::types::vector_t<unsigned char>& reply)
{
    ++m_requests;
    pyx::objptr_t<pyx::IObjectStub2> stub;
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the lookup, so LastMethodWord and LastRequest also show a request whose
        // handle turns out to be unknown; the request counter includes it too.
        m_lastMethodWord = methodWord;
        m_lastRequest.clear();
        if (request && requestSize)
            m_lastRequest.append(request, requestSize);
        const auto found = m_entries.find(JoinHandle(handleLow, handleHigh));
        if (found == m_entries.end())
            return pyx::eInvalidHandle;
        // This second reference keeps the stub alive through Dispatch even if the entry is erased
        // meanwhile by a final release or Shutdown.
        stub = found->second.stub;
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    reply.clear();
    // The mutex is not recursive and is free here, so the called object may itself make calls
    // through this connection.
    const result_t answer = stub->Dispatch(
        methodWord, request, requestSize, reply,
        static_cast<pyx::IObject*>(static_cast<pyx::remoting::IRemoteConnection*>(this)));
    if (PYX_SUCCEEDED(answer))
        return answer;
    // A refused remote QueryInterface travels in its reply, as the other side
    // of a real connection would see it.
    if ((methodWord & 0xFFFFu) == pyx::remoting::kQueryInterfaceMethodId && reply.size() == 12) {
        const uint32_t code = static_cast<uint32_t>(answer);
        for (unsigned i = 0; i < 4; ++i)
            reply[i] = static_cast<unsigned char>(code >> (8 * i));
        return pyx::sOK;
    }
    reply.clear();
    return answer;
}

// Each call makes a new stub and a new handle, even for an object marshalled before. The entry
// starts with no proxies, so a handle for which no proxy is ever requested stays until Shutdown.
result_t LoopbackConnection::MarshalObject(pyx::iid_t iid, pyx::IObject* object, uint64_t* handle)
{
    if (!object || !handle)
        return pyx::eInvalidArgument;
    const pyx::remoting::ProxyStubContext context = Context(false);
    // `reference` points at a local, so the context is valid only during the factory call; the
    // same holds in CreateProxyForHandle.
    const pyx::remoting::ProxyStubContextRef reference{&context,
                                                       pyx::remoting::kProxyStubContextTag};
    pyx::objptr_t<pyx::IObject> made;
    const result_t created = m_factory->CreateStub(iid, reference, object, made.Ref());
    if (PYX_FAILED(created))
        return created;
    pyx::objptr_t<pyx::IObjectStub2> stub;
    const result_t answered = pyx::QueryInterface(made, stub.Ref());
    if (PYX_FAILED(answered))
        return answered;
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Numbers start at 1 and are not reused, not even after Shutdown, so a stale handle cannot
        // reach a later stub.
        const uint64_t next = m_nextHandle++;
        m_entries[next].stub = std::move(stub);
        *handle = next;
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    return pyx::sOK;
}

result_t LoopbackConnection::CreateProxyForHandle(uint32_t handleLow, uint32_t handleHigh,
                                                  pyx::iid_t iid, void** out)
{
    if (!out)
        return pyx::eInvalidArgument;
    const uint64_t handle = JoinHandle(handleLow, handleHigh);
    {
        // The lock covers the count alone and is released before the factory runs, because the
        // failure path below takes it again.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(handle);
        if (found == m_entries.end())
            return pyx::eInvalidHandle;
        // Counted before the proxy exists, so that its release finds it.
        ++found->second.proxies;
    }
    const pyx::remoting::ProxyStubContext context = Context(true);
    const pyx::remoting::ProxyStubContextRef reference{&context,
                                                       pyx::remoting::kProxyStubContextTag};
    pyx::IObject* proxy = nullptr;
    const result_t created = m_factory->CreateProxy(iid, reference, handle, &proxy);
    if (PYX_FAILED(created)) {
        // Takes back the count made above. If this was the handle's only proxy, the count falls
        // from 1 to 0 and the stub goes as well, so a failed first attempt cannot be repeated with
        // the same handle.
        OnProxyFinalRelease(handleLow, handleHigh);
        return created;
    }
    *out = proxy;
    return pyx::sOK;
}

int32_t LoopbackConnection::OnProxyFinalRelease(uint32_t handleLow, uint32_t handleHigh)
{
    pyx::objptr_t<pyx::IObjectStub2> released;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_entries.find(JoinHandle(handleLow, handleHigh));
        // With two proxies the first release leaves 1 and the entry stays; the second reaches 0
        // and erases it. The test for more than zero keeps the unsigned count from wrapping, and a
        // handle already dropped by Shutdown is ignored.
        if (found != m_entries.end() && found->second.proxies > 0 && --found->second.proxies == 0) {
            released = std::move(found->second.stub);
            m_entries.erase(found);
        }
    }
    // The stub (and its target) goes outside the lock.
    return 0;
}

result_t LoopbackConnection::Connect(pyx::iid_t iid, pyx::IObject* local,
                                     pyx::IObject** proxy) noexcept
{
    if (!proxy)
        return pyx::eInvalidArgument;
    *proxy = nullptr;
    // If no proxy can be made, CreateProxyForHandle also drops the entry made here, so a failed
    // Connect leaves no handle behind.
    uint64_t handle = 0;
    const result_t marshalled = MarshalObject(iid, local, &handle);
    if (PYX_FAILED(marshalled))
        return marshalled;
    return CreateProxyForHandle(static_cast<uint32_t>(handle & 0xFFFFFFFFu),
                                static_cast<uint32_t>(handle >> 32), iid,
                                reinterpret_cast<void**>(proxy));
}

void LoopbackConnection::Shutdown() noexcept
{
    // Declared outside the locked block so that the stubs are destroyed after the mutex is free; a
    // target that releases a proxy while it goes would otherwise lock the mutex twice. Proxies
    // that outlive this get eInvalidHandle for their requests.
    std::map<uint64_t, Entry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        entries.swap(m_entries);
    }
}

// Also counts handles that have been marshalled but have no proxy yet.
size_t LoopbackConnection::LiveHandles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

uint32_t LoopbackConnection::LastMethodWord() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastMethodWord;
}

pyx::types::vector_t<unsigned char> LoopbackConnection::LastRequest() const
{
    // The copy is made under the lock, so a concurrent request cannot change the bytes while they
    // are read.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastRequest;
}

} // namespace remoting
} // namespace pyx_host
