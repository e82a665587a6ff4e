// Fixtures of the remoting engine tests: a scripted connection with its
// handle service, a small serializer that understands 32-bit integers and
// handles, and a test interface with its proxy, stub and map.
#pragma once

#include <pyx/refcount.h>
#include <pyx/remoting.h>

#include <testsupport/meta_info.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace remoting_fakes {

using pyx::result_t;
using Bytes = std::vector<unsigned char>;

inline void PutWord(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Counts references without deleting at zero (fixtures live on the stack).
template <class Base> class Counted : public Base
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    uint32_t Refs() const { return m_refs.Value(); }

protected:
    pyx::detail::RefCount m_refs;
};

// A connection that records each request and answers a scripted reply, with
// a handle service that records what it is asked.
class FakeConnection final : public pyx::remoting::IRemoteConnection,
                             public pyx::remoting::IRemoteObjectManager
{
public:
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == 0 || (iid == pyx::remoting::kConnectionQueryServiceIid && answerQueryService)) {
            *out = static_cast<pyx::remoting::IRemoteConnection*>(this);
        } else if (iid == pyx::remoting::IRemoteObjectManager::IID && answerHandleService) {
            *out = static_cast<pyx::remoting::IRemoteObjectManager*>(this);
        } else {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        AddRef();
        return pyx::sOK;
    }
    result_t Reserved3() override { return pyx::eNotImplemented; }
    result_t Reserved4() override { return pyx::eNotImplemented; }
    result_t SendReceive(uint32_t low, uint32_t high, uint32_t methodWord, uint32_t size,
                         const unsigned char* request,
                         pyx::types::vector_t<unsigned char>& out) override
    {
        ++sends;
        handle = (static_cast<uint64_t>(high) << 32) | low;
        word = methodWord;
        sent.assign(request, request + size);
        if (PYX_FAILED(sendResult))
            return sendResult;
        out.append(reply.data(), static_cast<uint32_t>(reply.size()));
        return pyx::sOK;
    }
    result_t MarshalObject(pyx::iid_t iid, pyx::IObject* object, uint64_t* out) override
    {
        ++marshals;
        marshalledIid = iid;
        marshalledObject = object;
        if (PYX_FAILED(marshalResult))
            return marshalResult;
        *out = nextHandle;
        return marshalResult;
    }
    result_t Reserved5() override { return pyx::eNotImplemented; }
    result_t Reserved6() override { return pyx::eNotImplemented; }
    result_t CreateProxyForHandle(uint32_t low, uint32_t high, pyx::iid_t iid, void** out) override
    {
        ++proxiesAsked;
        proxyHandle = (static_cast<uint64_t>(high) << 32) | low;
        proxyIid = iid;
        if (PYX_FAILED(proxyResult))
            return proxyResult;
        if (out) {
            *out = proxyObject;
            if (proxyObject)
                proxyObject->AddRef();
        }
        return pyx::sOK;
    }
    result_t Reserved8() override { return pyx::eNotImplemented; }
    result_t Reserved9() override { return pyx::eNotImplemented; }
    int32_t OnProxyFinalRelease(uint32_t low, uint32_t high) override
    {
        ++finalReleases;
        releasedHandle = (static_cast<uint64_t>(high) << 32) | low;
        return keepProxies;
    }

    pyx::IObject* AsObject() { return static_cast<pyx::remoting::IRemoteConnection*>(this); }

    std::atomic<uint32_t> refs{1};
    bool answerHandleService = true;
    bool answerQueryService = true;
    // SendReceive
    result_t sendResult = pyx::sOK;
    Bytes reply;
    uint32_t sends = 0;
    uint64_t handle = 0;
    uint32_t word = 0;
    Bytes sent;
    // MarshalObject
    result_t marshalResult = pyx::sOK;
    uint64_t nextHandle = 0x51;
    uint32_t marshals = 0;
    pyx::iid_t marshalledIid = 0;
    pyx::IObject* marshalledObject = nullptr;
    // CreateProxyForHandle
    result_t proxyResult = pyx::sOK;
    pyx::IObject* proxyObject = nullptr;
    uint32_t proxiesAsked = 0;
    uint64_t proxyHandle = 0;
    pyx::iid_t proxyIid = 0;
    // OnProxyFinalRelease
    int32_t keepProxies = 0;
    uint32_t finalReleases = 0;
    uint64_t releasedHandle = 0;
};

// Writes and reads 32-bit integers by pointer (type 0x12, indirect) and
// handles (type 0x13) little-endian; every other part travels as nothing.
class FakeSerializer final : public Counted<pyx::remoting::IRemotingSerializer>
{
public:
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    result_t Reserved3() override { return pyx::eNotImplemented; }
    result_t SerializeBlock(const void* data, const pyx::SerObjDescriptorEntry* descriptor,
                            pyx::IAllocator* allocator, void** block, uint32_t* size) override
    {
        sendFields.assign(descriptor->fields, End(descriptor));
        if (PYX_FAILED(serializeResult))
            return serializeResult;
        Bytes bytes;
        for (const auto& field : sendFields) {
            const unsigned char* at = static_cast<const unsigned char*>(data) + field.offset;
            if (field.type == pyx::sertype::Int32 && field.flags == pyx::serflags::Indirect) {
                int32_t value;
                const int32_t* p;
                std::memcpy(&p, at, sizeof(p));
                value = *p;
                PutWord(bytes, static_cast<uint32_t>(value));
            } else if (field.type == pyx::sertype::Int64 && field.flags == 0) {
                uint64_t value;
                std::memcpy(&value, at, 8);
                PutWord(bytes, static_cast<uint32_t>(value));
                PutWord(bytes, static_cast<uint32_t>(value >> 32));
            }
        }
        void* made = allocator->Alloc(static_cast<uint32_t>(bytes.size()));
        if (!made)
            return pyx::eOutOfMemory;
        if (!bytes.empty())
            std::memcpy(made, bytes.data(), bytes.size());
        *block = made;
        *size = static_cast<uint32_t>(bytes.size());
        return pyx::sOK;
    }
    result_t DeserializeBlock(const pyx::remoting::RemotingByteRange& range,
                              pyx::remoting::RemotingTarget& target, uint32_t* consumed,
                              uint32_t flags) override
    {
        receiveFields.assign(target.descriptor->fields, End(target.descriptor));
        lastFlags = flags;
        received.assign(range.first, range.end);
        if (PYX_FAILED(deserializeResult))
            return deserializeResult;
        const unsigned char* next = range.first;
        for (const auto& field : receiveFields) {
            unsigned char* at = static_cast<unsigned char*>(target.data) + field.offset;
            if (field.type == pyx::sertype::Int32 && field.flags == pyx::serflags::Indirect) {
                if (range.end - next < 4)
                    return pyx::eInvalidSize;
                int32_t* p;
                std::memcpy(&p, at, sizeof(p));
                *p = static_cast<int32_t>(Word(next));
                next += 4;
            } else if (field.type == pyx::sertype::Int64 && field.flags == 0) {
                if (range.end - next < 8)
                    return pyx::eInvalidSize;
                const uint64_t value = Word(next) | (static_cast<uint64_t>(Word(next + 4)) << 32);
                std::memcpy(at, &value, 8);
                next += 8;
            }
        }
        *consumed = consumedOverride ? consumedOverride : static_cast<uint32_t>(next - range.first);
        return pyx::sOK;
    }

    static uint32_t Word(const unsigned char* p)
    {
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
    static const pyx::SerObjFieldRecord* End(const pyx::SerObjDescriptorEntry* descriptor)
    {
        const pyx::SerObjFieldRecord* field = descriptor->fields;
        while (!pyx::SerIsTableEnd(*field))
            ++field;
        return field;
    }

    result_t serializeResult = pyx::sOK;
    result_t deserializeResult = pyx::sOK;
    uint32_t consumedOverride = 0;
    uint32_t lastFlags = 0;
    Bytes received;
    std::vector<pyx::SerObjFieldRecord> sendFields;
    std::vector<pyx::SerObjFieldRecord> receiveFields;
};

// The test interface.
class ICalc : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5A5A0001u;

    virtual result_t Add(int32_t a, int32_t b, int32_t& sum) = 0; // id 0
    virtual result_t Ping() = 0;                                  // id 1
    virtual result_t Attach(ICalc* peer) = 0;                     // id 2
    virtual result_t GetPeer(ICalc** peer) = 0;                   // id 3
    virtual result_t Fail() = 0;                                  // id 4

protected:
    ~ICalc() = default;
};

namespace decl {
using namespace pyx::remoting::tags;
using Add = pyx::remoting::Tuple4<Out<Scalar<int&>>, In<Scalar<int32_t>>, In<Scalar<int32_t>>,
                                  InOut<Scalar<int32_t&>>>;
using Ping = pyx::remoting::Tuple1<Out<Scalar<int&>>>;
using Attach = pyx::remoting::Tuple2<Out<Scalar<int&>>, In<Object<ICalc*>>>;
using GetPeer = pyx::remoting::Tuple2<Out<Scalar<int&>>, Out<Object<ICalc**>>>;
} // namespace decl

// Ping carries the caller's priorities when pingAttributes say so.
inline uint16_t pingAttributes = 0;

class ICalc_Proxy : public ICalc
{
public:
    result_t Add(int32_t a, int32_t b, int32_t& sum) override
    {
        return pyx::remoting::CallProxyMethod<decl::Add>(this, {IID, 0, 0}, a, b, sum);
    }
    result_t Ping() override
    {
        return pyx::remoting::CallProxyMethod<decl::Ping>(this, {IID, 1, pingAttributes});
    }
    result_t Attach(ICalc* peer) override
    {
        return pyx::remoting::CallProxyMethod<decl::Attach>(this, {IID, 2, 0}, peer);
    }
    result_t GetPeer(ICalc** peer) override
    {
        return pyx::remoting::CallProxyMethod<decl::GetPeer>(this, {IID, 3, 0}, peer);
    }
    result_t Fail() override
    {
        return pyx::remoting::CallProxyMethod<decl::Ping>(this, {IID, 4, 0});
    }
};

class ICalc_Stub : public pyx::remoting::StubBase4<ICalc, pyx::remoting::NoController<ICalc>>
{
public:
    static constexpr pyx::remoting::StubInvoker<ICalc> kMethods[] = {
        &pyx::remoting::InvokeStubMethod<decl::Add, &ICalc::Add>,
        &pyx::remoting::InvokeStubMethod<decl::Ping, &ICalc::Ping,
                                         pyx::remoting::static_attr::CpuPriority>,
        &pyx::remoting::InvokeStubMethod<decl::Attach, &ICalc::Attach>,
        &pyx::remoting::InvokeStubMethod<decl::GetPeer, &ICalc::GetPeer>,
        &pyx::remoting::InvokeStubMethod<decl::Ping, &ICalc::Fail>,
    };
};

// A local ICalc that records its calls.
class Calc final : public Counted<ICalc>
{
public:
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == 0 || iid == ICalc::IID) {
            *out = static_cast<ICalc*>(this);
            AddRef();
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    result_t Add(int32_t a, int32_t b, int32_t& sum) override
    {
        ++calls;
        sum += a + b;
        return a + b;
    }
    result_t Ping() override
    {
        ++calls;
        return 7;
    }
    result_t Attach(ICalc* peer) override
    {
        ++calls;
        attached = peer;
        return peer ? 1 : 0;
    }
    result_t GetPeer(ICalc** peer) override
    {
        ++calls;
        gotNullOut = peer == nullptr;
        if (peer) {
            *peer = handOut;
            if (handOut)
                handOut->AddRef();
        }
        return 0;
    }
    result_t Fail() override { throw std::runtime_error("method failed"); }

    uint32_t calls = 0;
    ICalc* attached = nullptr;
    ICalc* handOut = nullptr;
    bool gotNullOut = false;
};

inline const pyx::remoting::ProxyStubMapEntry kCalcEntry =
    pyx::remoting::MakeProxyStubMapEntry<ICalc, ICalc_Proxy, ICalc_Stub>();

// The services of every remoting test: allocator, tracer, provider, and the
// fake serializer and connection, with contexts over them.
struct RemotingServices : testsupport::SerializationServices
{
    FakeSerializer serializer;
    FakeConnection connection;

    pyx::remoting::ProxyStubContext ProxyContext(uint32_t options)
    {
        return {&locator,    &allocator, &tracer, &serializer, connection.AsObject(),
                &connection, &registry,  options};
    }
    pyx::remoting::ProxyStubContext StubContext(uint32_t options)
    {
        return {&locator, &allocator, &tracer, &serializer, nullptr, nullptr, &registry, options};
    }
    // A proxy of ICalc for `handle`, owned by the caller.
    ICalc* MakeProxy(uint32_t options, uint64_t handle = 7)
    {
        pyx::IObject* made = nullptr;
        if (PYX_FAILED(pyx::remoting::CreateProxyThroughEntry(kCalcEntry, ProxyContext(options),
                                                              handle, &made)))
            return nullptr;
        return static_cast<ICalc*>(made);
    }
    pyx::IObjectStub2* MakeStub(uint32_t options, pyx::IObject* target)
    {
        pyx::IObject* made = nullptr;
        if (PYX_FAILED(pyx::remoting::CreateStubThroughEntry(kCalcEntry, StubContext(options),
                                                             target, &made)))
            return nullptr;
        return static_cast<pyx::IObjectStub2*>(made);
    }
};

} // namespace remoting_fakes
