// Remote calls through a schema module's proxies and stubs in one process:
// the host's loopback connection over the module's proxy/stub factory, and
// a counted local object to serve as the other side. Header only; a test
// that includes it links pyx_host_remoting.
//
//     testsupport::SchemaLoopback loopback;
//     ASSERT_EQ(loopback.Open(module, factoryClassId, pyx::remoting::kOptionNullFlags),
//               pyx::sOK);
//     FakeThing thing;                      // a testsupport::LocalObject<IThing>
//     pyx::objptr_t<IThing> remote = loopback.Connect<IThing>(&thing);
#pragma once

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/remoting.h>
#include <pyx/results.h>

#include <pyx_host/remoting_loopback.h>

#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <atomic>
#include <cstdint>

namespace testsupport {

// An object on the stack that answers interface I and counts references
// without ever deleting itself; a test checks Refs() to see that nothing
// kept it.
template <class I> class LocalObject : public I
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == 0 || iid == I::IID) {
            *out = static_cast<I*>(this);
            AddRef();
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    uint32_t Refs() const { return m_refs.Value(); }

private:
    pyx::detail::RefCount m_refs;
};

class SchemaLoopback
{
public:
    SchemaLoopback() = default;
    SchemaLoopback(const SchemaLoopback&) = delete;
    SchemaLoopback& operator=(const SchemaLoopback&) = delete;
    ~SchemaLoopback() { Close(); }

    // Serves the host's remoting serializer beside the services' allocator,
    // tracer and provider, creates the module's proxy/stub factory and a
    // loopback connection over it with `options` (kOptionNullFlags or 0).
    pyx::result_t Open(const SchemaModule& module, pyx::clsid_t factoryClassId, uint32_t options)
    {
        pyx::objptr_t<pyx::remoting::IRemotingSerializer> serializer;
        pyx::result_t result =
            pyx_host::remoting::CreateRemotingSerializer(&services.locator, serializer.Ref());
        if (PYX_FAILED(result))
            return result;
        services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());
        result = module.CreateObject(&services.locator, factoryClassId, pyx::IProxyStubFactory::IID,
                                     factory.Ref());
        if (PYX_FAILED(result))
            return result;
        return pyx_host::remoting::LoopbackConnection::Create(&services.locator, factory.get(),
                                                              options, connection.Ref());
    }

    // A proxy of I whose calls reach `local` through a stub; null on failure.
    template <class I> pyx::objptr_t<I> Connect(I* local)
    {
        pyx::objptr_t<pyx::IObject> proxy;
        if (!connection || PYX_FAILED(connection->Connect(I::IID, local, proxy.Ref())))
            return pyx::objptr_t<I>();
        return pyx::objptr_t<I>(static_cast<I*>(proxy.get()));
    }

    // A handle of a stub around `local`, for requests sent by hand; it lives
    // until Close.
    uint64_t Marshal(pyx::iid_t iid, pyx::IObject* local)
    {
        uint64_t handle = 0;
        if (connection)
            connection->MarshalObject(iid, local, &handle);
        return handle;
    }
    // One request sent by hand to the stub of `handle`.
    pyx::result_t Send(uint64_t handle, uint32_t methodWord,
                       const pyx::types::vector_t<unsigned char>& request,
                       pyx::types::vector_t<unsigned char>& reply)
    {
        return connection->SendReceive(
            static_cast<uint32_t>(handle), static_cast<uint32_t>(handle >> 32), methodWord,
            static_cast<uint32_t>(request.size()), request.empty() ? nullptr : &request[0], reply);
    }

    // Lets every stub go; the connection and the factory are released.
    void Close()
    {
        if (connection)
            connection->Shutdown();
        connection.reset();
        factory.reset();
    }

    SerializationServices services;
    pyx::objptr_t<pyx::IProxyStubFactory> factory;
    pyx::objptr_t<pyx_host::remoting::LoopbackConnection> connection;
};

} // namespace testsupport
