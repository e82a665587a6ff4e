// The remoting layer as the engine sees it: its result codes and constants,
// the interfaces of the connection, its handle service and serializer, the
// contexts proxies and stubs are created with, the stub interface and the
// proxy/stub factory interfaces. This is all an implementation of the layer
// (a connection, a serializer) needs; the engine itself is in
// pyx/remoting_args.h, pyx/remoting_proxy.h, pyx/remoting_stub.h and
// pyx/remoting_map.h.
#pragma once

#include <pyx/iallocator.h>
#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/vector.h>

#include <cstdint>

namespace pyx {
namespace remoting {
} // namespace remoting

struct SerObjDescriptorEntry;
class IMetaInfoProvider;
namespace detail {
class TraceStream;
} // namespace detail

namespace remoting {

// --- result codes and constants ------------------------------------------------

// Failures of the remoting layer (facility 2). They have no texts of their own.
// A request could not be built or sent.
constexpr result_t eRemotingRequestFailed = static_cast<result_t>(0x80020224u);
// A reply (or, on the stub side, a call) could not be completed.
constexpr result_t eRemotingReplyFailed = static_cast<result_t>(0x80020226u);

// The facility of a result code (bits 16 to 30).
constexpr uint32_t ResultFacility(result_t code) noexcept
{
    return (static_cast<uint32_t>(code) >> 16) & 0x7FFFu;
}
constexpr uint32_t kRemotingFacility = 2;

// The method id of the remote QueryInterface.
constexpr uint16_t kQueryInterfaceMethodId = 1000;
// Method word: bits 0 to 11 the method id; bit 15 when the request ends with
// a priority record.
constexpr uint32_t kMethodIdMask = 0x0FFFu;
constexpr uint32_t kPriorityRecordFlag = 0x8000u;

// Option bit of proxies and stubs: request and reply carry a null-flags word.
constexpr uint32_t kOptionNullFlags = 0x1u;

// Static attributes of a method: carry the caller thread's priorities.
namespace static_attr {
constexpr uint16_t CpuPriority = 0x1;
constexpr uint16_t IoPriority = 0x2;
constexpr uint16_t PagePriority = 0x4;
constexpr uint16_t AnyPriority = 0x7;
} // namespace static_attr

// The codes of a priority record {CPU, I/O, page, 0}.
namespace priority_code {
constexpr uint8_t CpuBelowNormal = 63;
constexpr uint8_t IoVeryLow = 62;
constexpr uint8_t PageLow = 63;
constexpr uint8_t Normal = 64;
} // namespace priority_code

// Interfaces a proxy never asks the remote party for: the stub interface, the
// allocator, the tracer and two more of the remoting layer's own.
inline constexpr iid_t kLocalOnlyInterfaceIds[] = {0x7B28A942u, 0x9CCA5603u, 0x6EF3329Bu,
                                                   0x1EBC8213u, 0x3D9008F7u};

// What a connection answers on the stub side besides its handle service; the
// remote QueryInterface holds it for the duration of the call.
constexpr iid_t kConnectionQueryServiceIid = 0xCB53CC21u;

// The only accepted tag of a ProxyStubContextRef.
constexpr uint32_t kProxyStubContextTag = 0x069B45D5u;

// --- the remoting layer's interfaces ------------------------------------------------

// The handle service of a connection: turns local objects into 64-bit handles
// for the other side and handles into proxies. Handle 0 is the null object.
class IRemoteObjectManager : public IObject
{
public:
    static constexpr iid_t IID = 0xE361F249u;

    // On success *handle refers to `object` (as interface `iid`) for the other
    // side.
    virtual result_t MarshalObject(iid_t iid, IObject* object, uint64_t* handle) = 0;
    virtual result_t Reserved4() = 0;
    virtual result_t Reserved5() = 0;
    virtual result_t Reserved6() = 0;
    // On success *out holds a proxy of interface `iid` for the handle, with
    // one reference that the caller owns.
    virtual result_t CreateProxyForHandle(uint32_t handleLow, uint32_t handleHigh, iid_t iid,
                                          void** out) = 0;
    virtual result_t Reserved8() = 0;
    virtual result_t Reserved9() = 0;
    // Asked by a proxy whose count reached 0: non-zero means the handle
    // service keeps the proxy (it is then neither destroyed nor freed).
    virtual int32_t OnProxyFinalRelease(uint32_t handleLow, uint32_t handleHigh) = 0;

protected:
    ~IRemoteObjectManager() = default;
};

// A byte range {first, end} handed to the serializer.
struct RemotingByteRange
{
    const unsigned char* first;
    const unsigned char* end;
};

// Where the serializer puts what it reads: the data base and descriptor of
// the argument tuple, and an object that the serializer may leave behind
// (released by the engine after the call; null when none).
struct RemotingTarget
{
    void* data;
    const SerObjDescriptorEntry* descriptor;
    IObject* object;
};

// The flags the engines pass to DeserializeBlock.
constexpr uint32_t kDeserializeFlags = 0x10000u;

// The serializer of the remoting layer (service id 0 of the locator).
class IRemotingSerializer : public IObject
{
public:
    static constexpr iid_t IID = 0x239FC1DBu;

    virtual result_t Reserved3() = 0;
    // Writes the described data into one block allocated with `allocator`;
    // the caller frees *block with the same allocator.
    virtual result_t SerializeBlock(const void* data, const SerObjDescriptorEntry* descriptor,
                                    IAllocator* allocator, void** block, uint32_t* size) = 0;
    // Fills the described target from the bytes; *consumed is the number of
    // bytes read.
    virtual result_t DeserializeBlock(const RemotingByteRange& bytes, RemotingTarget& target,
                                      uint32_t* consumed, uint32_t flags) = 0;

protected:
    ~IRemotingSerializer() = default;
};

// The connection over which a proxy sends its requests. It has no interface
// id of its own: the engine reaches it as the pyx::IObject of the context,
// which must be the base of an IRemoteConnection. QueryInterface answers
// IRemoteObjectManager::IID with its handle service and, on the stub side,
// kConnectionQueryServiceIid.
class IRemoteConnection : public IObject
{
public:
    virtual result_t Reserved3() = 0;
    virtual result_t Reserved4() = 0;
    // Sends one request for the object `handle` and waits for its reply. The
    // reply vector comes in empty; on success it holds the whole reply, in
    // storage of an allocator that the vector references.
    virtual result_t SendReceive(uint32_t handleLow, uint32_t handleHigh, uint32_t methodWord,
                                 uint32_t requestSize, const unsigned char* request,
                                 types::vector_t<unsigned char>& reply) = 0;

protected:
    ~IRemoteConnection() = default;
};

// --- contexts --------------------------------------------------------------------------

// What a proxy or stub is created with. Holds no references: it is valid for
// one create call, and the object takes references of its own.
struct ProxyStubContext
{
    IServiceLocator* locator;            // 0
    IAllocator* allocator;               // 1: also allocates the object
    ITracer* tracer;                     // 2
    IRemotingSerializer* serializer;     // 3
    IObject* connection;                 // 4: an IRemoteConnection; null for a stub
    IRemoteObjectManager* handleService; // 5: the connection's; null for a stub
    IMetaInfoProvider* metaInfo;         // 6
    uint32_t options;                    // 7: kOptionNullFlags
};

// A context as pyx::IProxyStubFactory receives it.
struct ProxyStubContextRef
{
    const ProxyStubContext* context;
    uint32_t tag; // kProxyStubContextTag
};

// The state of one marshal or demarshal pass.
struct MarshalContext
{
    IRemoteObjectManager* handleService;
    IAllocator* allocator;
    ITracer* tracer;
    IMetaInfoProvider* metaInfo;
    // Bit (index & 31) set: the argument with that index was a null pointer.
    uint32_t nullFlags;
    // Counts the arguments visited; the result is index 0.
    uint32_t argIndex;
    // The call carries null flags.
    bool nullFlagsEnabled;
};

// One method call.
struct MethodDescriptor
{
    iid_t interfaceId;
    // The method id; on the stub side the low 16 bits of the method word.
    uint16_t methodId;
    // static_attr bits.
    uint16_t staticAttributes;
};

// The text form of a handle in traces: "Cr-" (bit 63) or "Lc-", "Wh-" (bit
// 62) or "If-", then bits 0 to 59 in the stream's base.
struct HandleText
{
    uint64_t handle;
};
pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, HandleText text) noexcept;

} // namespace remoting

// --- the stub interface ------------------------------------------------------------

class IObjectStub2 : public IObject
{
public:
    static constexpr iid_t IID = 0x7B28A942u;

    // Serves one request; the reply vector comes in empty and the connection
    // sends what the stub leaves in it. 0x80000057 for a method id that the
    // stub does not serve.
    virtual result_t Dispatch(uint32_t methodWord, const unsigned char* request,
                              uint32_t requestSize, types::vector_t<unsigned char>& reply,
                              IObject* connection) = 0;
    // Answers 0.
    virtual result_t Reserved4() = 0;
    // Destroys the stub in place; answers the address to free. Called by the
    // final Release only.
    virtual void* DestroyStub() = 0;

protected:
    ~IObjectStub2() = default;
};

// --- factory interfaces ----------------------------------------------------------------

class IProxyStubFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x0CB0DB9Cu;

    // `key`: an interface id, or an index for the fast factory.
    virtual result_t CreateProxy(uint32_t key, const remoting::ProxyStubContextRef& context,
                                 uint64_t handle, IObject** out) = 0;
    virtual result_t CreateStub(uint32_t key, const remoting::ProxyStubContextRef& context,
                                IObject* local, IObject** out) = 0;

protected:
    ~IProxyStubFactory() = default;
};

namespace detail {

// One record of a factory listing. Destroying or overwriting it releases its
// factory reference.
struct ProxyStubFactoryRecord
{
    objptr_t<IProxyStubFactory> factory;
    uint32_t index = 0;
    iid_t iid = 0;
};

class IProxyStubFactoryExplorer : public IObject
{
public:
    static constexpr iid_t IID = 0x1058C6CDu;

    virtual result_t EnumerateFactories(types::vector_t<ProxyStubFactoryRecord>& records) = 0;

protected:
    ~IProxyStubFactoryExplorer() = default;
};

} // namespace detail

class IPSFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x9C6D308Au;

    virtual result_t CreateProxy(iid_t iid, IObject* connection, uint64_t handle,
                                 IObject** out) = 0;
    virtual result_t CreateStub(iid_t iid, IObject* local, IObject** out) = 0;

protected:
    ~IPSFactory() = default;
};

class IPSFactoryRegistry : public IObject
{
public:
    static constexpr iid_t IID = 0x75D05098u;

    // A static map registers nothing at run time: both answer 0x80000042.
    virtual result_t Reserved3() = 0;
    virtual result_t Reserved4() = 0;

protected:
    ~IPSFactoryRegistry() = default;
};

class IPSFactoryRegistry2 : public IPSFactoryRegistry
{
public:
    static constexpr iid_t IID = 0xA96F285Bu;

    virtual result_t GetFactory(iid_t iid, IPSFactory** out) = 0;
    virtual result_t GetInterfaceIds(types::vector_t<uint32_t>& ids) = 0;

protected:
    ~IPSFactoryRegistry2() = default;
};
} // namespace pyx
