// The remoting engine: the proxy that turns an interface call into one
// request on a connection, the stub that turns a request back into a call on
// a local object, the marshalling of arguments through run-time argument
// descriptors, objects passed by handle, and the proxy/stub factories that
// every metadata module serves.
//
// The connection, its handle service and the remoting serializer belong to an
// outside remoting layer; this header declares only what the engine requires
// of them (IRemoteConnection, IRemoteObjectManager, IRemotingSerializer).
//
// Per interface I a metadata module writes a proxy class and a stub class and
// puts both into its proxy/stub map:
//
//     // The declaration of a method: its result first, then the parameters.
//     using namespace pyx::remoting::tags;
//     using GetName_Decl = pyx::remoting::Tuple2<Out<Scalar<int&>>,
//                                                InOut<Scalar<pyx::types::string8_t&>>>;
//
//     class IThing_Proxy : public IThing
//     {
//     public:
//         pyx::result_t GetName(pyx::types::string8_t& name) override
//         {
//             return pyx::remoting::CallProxyMethod<GetName_Decl>(
//                 this, pyx::remoting::MethodDescriptor{IThing::IID, 0, 0}, name);
//         }
//     };
//
//     class IThing_Stub
//         : public pyx::remoting::StubBase4<IThing, pyx::remoting::NoController<IThing>>
//     {
//     public:
//         // Indexed by method id.
//         static constexpr pyx::remoting::StubInvoker<IThing> kMethods[] = {
//             &pyx::remoting::InvokeStubMethod<GetName_Decl, &IThing::GetName>,
//         };
//     };
//
//     const pyx::remoting::ProxyStubMapEntry kEntries[] = {
//         pyx::remoting::MakeProxyStubMapEntry<IThing, IThing_Proxy, IThing_Stub>(),
//     };
//     struct Parameters { static const pyx::remoting::ProxyStubMap kMap; };
//     const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 1};
//     // class table: pyx::ClassEntryFor<
//     //     pyx::remoting::detail::ProxyStubStaticFactoryImpl<Parameters>>(classId)
#pragma once

#include <pyx/descriptor.h>
#include <pyx/iallocator.h>
#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>
#include <pyx/string.h>
#include <pyx/trace.h>
#include <pyx/vector.h>

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace pyx {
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

namespace remoting {

// --- objects passed by handle ------------------------------------------------------

// Null object: handle 0, the handle service is not called. A failure of the
// handle service is returned and traced at level 300.
result_t MarshalObjectToHandle(iid_t iid, IObject* object, uint64_t* handle,
                               const MarshalContext& context) noexcept;
// Handle 0: *out (when out is not null) becomes null. A failure of the
// handle service is returned and traced at level 300.
result_t CreateProxyFromHandle(iid_t iid, const uint64_t* handle, void** out,
                               const MarshalContext& context) noexcept;

// --- argument descriptors ---------------------------------------------------------

// The field-record words of one argument part.
struct ArgumentTypeEntry
{
    uint32_t type;
    uint32_t flags;
    uint32_t size;
    const void* helper;
};

// The most arguments of one method, the result included.
constexpr uint32_t kMaxArguments = 10;

// Declaration tags.
namespace tags {
template <class T> struct Scalar
{
};
template <class T> struct Struct
{
};
template <class T> struct Object
{
};
template <class K> struct In
{
};
template <class K> struct Out
{
};
template <class K> struct InOut
{
};
} // namespace tags

// Part kinds.
struct Void
{
};
// A pointer to a value of T.
template <class T> struct ByRef
{
    T* pointer = nullptr;
};
// A structure reference record {object, type id, allocator (null)}.
template <class S> struct StrPtr
{
    SerOwnedPointerRecord record{nullptr, 0, nullptr};
};
// A pointer to a structure reference record.
template <class S> struct StrRef
{
    SerOwnedPointerRecord* record = nullptr;
};
// A 64-bit object handle.
struct Handle
{
    uint64_t value = 0;
};

// Stub holder of a structure: the record points at the structure inside the
// holder, or at one the deserializer allocated with `record.allocator`, or is
// null when the caller passed a null pointer.
template <class S> struct Struct
{
    using value_type = std::remove_const_t<S>;

    Struct() : record{&storage, SerObjId_Unqualified<value_type>::eIID, nullptr} {}
    Struct(const Struct&) = delete;
    Struct& operator=(const Struct&) = delete;
    ~Struct() { Clear(); }

    value_type* get() const noexcept { return static_cast<value_type*>(record.object); }
    // Lets go of a structure that is not the holder's own and points at none.
    void Clear() noexcept
    {
        if (record.object && record.object != &storage && record.allocator) {
            static_cast<value_type*>(record.object)->~value_type();
            record.allocator->Free(record.object);
        }
        if (record.allocator)
            record.allocator->Release();
        record.allocator = nullptr;
        record.object = nullptr;
    }

    SerOwnedPointerRecord record;
    value_type storage;
};

// Stub holder of an object: the object with one reference, and the out
// pointer handed to the method for an Out object (&object, or null).
template <class I> struct Obj
{
    Obj() = default;
    Obj(const Obj&) = delete;
    Obj& operator=(const Obj&) = delete;
    ~Obj() { Reset(); }
    void Reset() noexcept
    {
        if (object)
            object->Release();
        object = nullptr;
    }

    I* object = nullptr;
    I** out = &object;
};

namespace detail {

template <class T, class = void> struct IsDescribed : std::false_type
{
};
template <class T>
struct IsDescribed<T, std::void_t<decltype(SerObjId_Unqualified<T>::eIID)>> : std::true_type
{
};

// The type code of a basic value.
template <class T> struct BasicTypeCode;
template <> struct BasicTypeCode<int32_t> : std::integral_constant<uint32_t, sertype::Int32>
{
};
template <> struct BasicTypeCode<uint32_t> : std::integral_constant<uint32_t, sertype::UInt32>
{
};
template <> struct BasicTypeCode<int64_t> : std::integral_constant<uint32_t, sertype::Int64>
{
};
template <> struct BasicTypeCode<uint64_t> : std::integral_constant<uint32_t, sertype::UInt64>
{
};
template <> struct BasicTypeCode<bool> : std::integral_constant<uint32_t, sertype::Bool>
{
};
template <> struct BasicTypeCode<double> : std::integral_constant<uint32_t, sertype::Double>
{
};
template <>
struct BasicTypeCode<types::string8_t> : std::integral_constant<uint32_t, sertype::String8>
{
};
template <>
struct BasicTypeCode<types::string16_t> : std::integral_constant<uint32_t, sertype::String16>
{
};

// The entry of a ByRef part of a value of T.
template <class T> struct ScalarEntry
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        static const ArgumentTypeEntry entry{BasicTypeCode<T>::value, serflags::Indirect,
                                             static_cast<uint32_t>(sizeof(T)), nullptr};
        return entry;
    }
};
template <class E> struct ScalarEntry<types::vector_t<E>>
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        using V = types::vector_t<E>;
        if constexpr (IsDescribed<E>::value) {
            static const ArgumentTypeEntry entry{
                SerObjId_Unqualified<E>::eIID,
                serflags::ModeEmbedded | serflags::Pointer | serflags::Vector,
                static_cast<uint32_t>(sizeof(V)), SerVectorHelperImpl<V>::Instance()};
            return entry;
        } else {
            static const ArgumentTypeEntry entry{
                BasicTypeCode<E>::value, serflags::Pointer | serflags::Vector,
                static_cast<uint32_t>(sizeof(V)), SerVectorHelperImpl<V>::Instance()};
            return entry;
        }
    }
};

template <class Part> struct PartEntry;
template <> struct PartEntry<Void>
{
    static const ArgumentTypeEntry& Get() noexcept;
};
template <class T> struct PartEntry<ByRef<T>>
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        return ScalarEntry<std::remove_const_t<T>>::Get();
    }
};
template <class S> struct PartEntry<StrPtr<S>>
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        static const ArgumentTypeEntry entry{
            SerObjId_Unqualified<std::remove_const_t<S>>::eIID, serflags::ModeOwnedPointer,
            static_cast<uint32_t>(sizeof(SerOwnedPointerRecord)), nullptr};
        return entry;
    }
};
template <class S> struct PartEntry<StrRef<S>>
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        static const ArgumentTypeEntry entry{SerObjId_Unqualified<std::remove_const_t<S>>::eIID,
                                             serflags::ModeOwnedPointer | serflags::Pointer,
                                             static_cast<uint32_t>(sizeof(SerOwnedPointerRecord)),
                                             nullptr};
        return entry;
    }
};
template <> struct PartEntry<Handle>
{
    static const ArgumentTypeEntry& Get() noexcept;
};

template <class T> struct IsStructHolder : std::false_type
{
};
template <class S> struct IsStructHolder<Struct<S>> : std::true_type
{
};
template <class T> struct IsObjHolder : std::false_type
{
};
template <class I> struct IsObjHolder<Obj<I>> : std::true_type
{
};

inline void SetNullFlag(MarshalContext& context, uint32_t index) noexcept
{
    context.nullFlags |= 1u << (index & 31u);
}
inline bool NullFlag(const MarshalContext& context, uint32_t index) noexcept
{
    return (context.nullFlags >> (index & 31u)) & 1u;
}

// The interface of an object pointer type I* (or I**).
template <class P> struct PointeeInterface
{
    using type = std::remove_pointer_t<P>;
};

} // namespace detail

// One argument of a call: A the parameter type as the method declares it, R
// the part in which this side receives the argument, H what this side holds
// (on the proxy side A itself: a reference or pointer to the caller's value;
// on the stub side a holder), S the part in which this side sends it.
template <class A, class R, class H, class S> class RemoteArgument3
{
    static constexpr bool kProxySide = std::is_same<A, H>::value;

public:
    using argument_type = A;
    using holder_type = H;

    // Proxy side: bound to the caller's argument.
    template <class X, bool P = kProxySide, std::enable_if_t<P, int> = 0>
    explicit RemoteArgument3(X&& argument) : m_value(std::forward<X>(argument))
    {
        Bind(m_receive);
        Bind(m_send);
    }
    // Stub side: a default holder.
    template <bool P = kProxySide, std::enable_if_t<!P, int> = 0> RemoteArgument3() : m_value()
    {
        Bind(m_receive);
        Bind(m_send);
    }
    RemoteArgument3(const RemoteArgument3&) = delete;
    RemoteArgument3& operator=(const RemoteArgument3&) = delete;

    static const ArgumentTypeEntry& SendEntry() noexcept { return detail::PartEntry<S>::Get(); }
    static const ArgumentTypeEntry& ReceiveEntry() noexcept { return detail::PartEntry<R>::Get(); }
    const void* SendPart() const noexcept { return &m_send; }
    const void* ReceivePart() const noexcept { return &m_receive; }

    result_t Marshal(MarshalContext& context, uint32_t index) noexcept
    {
        if constexpr (kProxySide) {
            if constexpr (std::is_pointer<A>::value &&
                          detail::IsDescribed<std::remove_cv_t<std::remove_pointer_t<A>>>::value) {
                if (!m_value)
                    detail::SetNullFlag(context, index);
            } else if constexpr (std::is_same<S, Handle>::value) {
                using I = typename detail::PointeeInterface<A>::type;
                if (!m_value)
                    detail::SetNullFlag(context, index);
                return MarshalObjectToHandle(I::IID, m_value, &m_send.value, context);
            } else if constexpr (std::is_same<R, Handle>::value) {
                if (!m_value)
                    detail::SetNullFlag(context, index);
            }
        } else if constexpr (std::is_same<S, Handle>::value) {
            using I = std::remove_pointer_t<std::remove_pointer_t<A>>;
            return MarshalObjectToHandle(I::IID, m_value.object, &m_send.value, context);
        }
        (void)context;
        (void)index;
        return sOK;
    }

    result_t Demarshal(MarshalContext& context, uint32_t index) noexcept
    {
        if constexpr (kProxySide) {
            if constexpr (std::is_same<R, Handle>::value) {
                using I = std::remove_pointer_t<std::remove_pointer_t<A>>;
                return CreateProxyFromHandle(I::IID, &m_receive.value,
                                             reinterpret_cast<void**>(m_value), context);
            }
        } else if constexpr (detail::IsStructHolder<H>::value) {
            if (detail::NullFlag(context, index))
                m_value.Clear();
            // A reference parameter cannot be handed a missing structure.
            if constexpr (std::is_reference<A>::value) {
                if (!m_value.get())
                    return eInvalidArgument;
            }
        } else if constexpr (detail::IsObjHolder<H>::value) {
            if constexpr (std::is_same<R, Handle>::value) {
                using I = std::remove_pointer_t<A>;
                I* created = nullptr;
                const result_t made = CreateProxyFromHandle(
                    I::IID, &m_receive.value, reinterpret_cast<void**>(&created), context);
                if (PYX_FAILED(made))
                    return made;
                m_value.Reset();
                m_value.object = created;
                if (detail::NullFlag(context, index))
                    m_value.Reset();
            } else if (detail::NullFlag(context, index)) {
                m_value.Reset();
                m_value.out = nullptr;
            }
        }
        (void)context;
        (void)index;
        return sOK;
    }

    // Stub side: the argument as the method takes it.
    decltype(auto) Argument() noexcept
    {
        if constexpr (detail::IsStructHolder<H>::value) {
            if constexpr (std::is_reference<A>::value)
                return static_cast<A>(*m_value.get());
            else
                return static_cast<A>(m_value.get());
        } else if constexpr (detail::IsObjHolder<H>::value) {
            if constexpr (std::is_same<R, Handle>::value)
                return static_cast<A>(m_value.object);
            else
                return static_cast<A>(m_value.out);
        } else {
            return static_cast<H&>(m_value);
        }
    }
    // The holder (stub side) or the bound argument (proxy side).
    H& Value() noexcept { return m_value; }

private:
    void Bind(Void&) noexcept {}
    void Bind(Handle&) noexcept {}
    template <class T> void Bind(ByRef<T>& part) noexcept
    {
        part.pointer = const_cast<T*>(&m_value);
    }
    template <class X> void Bind(StrPtr<X>& part) noexcept
    {
        using V = std::remove_const_t<X>;
        const V* structure = nullptr;
        if constexpr (std::is_pointer<A>::value)
            structure = m_value;
        else
            structure = &m_value;
        if (structure)
            part.record = SerOwnedPointerRecord{const_cast<V*>(structure),
                                                SerObjId_Unqualified<V>::eIID, nullptr};
    }
    template <class X> void Bind(StrRef<X>& part) noexcept { part.record = &m_value.record; }

    H m_value;
    R m_receive;
    S m_send;
};

// Argument tuples, in parameter order; also the form of a declaration (a
// tuple of tags, the result first).
template <class... E> struct Tuple;
template <> struct Tuple<>
{
    static constexpr uint32_t kSize = 0;
    Tuple() = default;
    template <class F> void ForEach(F&&) noexcept {}
};
template <class E0, class... Rest> struct Tuple<E0, Rest...>
{
    static constexpr uint32_t kSize = 1 + sizeof...(Rest);

    Tuple() = default;
    template <class X0, class... Xs>
    explicit Tuple(X0&& x0, Xs&&... xs) : head(std::forward<X0>(x0)), tail(std::forward<Xs>(xs)...)
    {
    }
    Tuple(const Tuple&) = delete;
    Tuple& operator=(const Tuple&) = delete;

    template <class F> void ForEach(F&& f) noexcept
    {
        f(head);
        tail.ForEach(f);
    }

    E0 head;
    Tuple<Rest...> tail;
};
template <class A0> using Tuple1 = Tuple<A0>;
template <class A0, class A1> using Tuple2 = Tuple<A0, A1>;
template <class A0, class A1, class A2> using Tuple3 = Tuple<A0, A1, A2>;
template <class A0, class A1, class A2, class A3> using Tuple4 = Tuple<A0, A1, A2, A3>;
template <class A0, class A1, class A2, class A3, class A4>
using Tuple5 = Tuple<A0, A1, A2, A3, A4>;
template <class A0, class A1, class A2, class A3, class A4, class A5>
using Tuple6 = Tuple<A0, A1, A2, A3, A4, A5>;

namespace detail {

// Tag to the element of each side.
template <class Tag> struct ArgumentOf;
template <class T> struct ArgumentOf<tags::Out<tags::Scalar<T&>>>
{
    using Proxy = RemoteArgument3<T&, ByRef<T>, T&, Void>;
    using Stub = RemoteArgument3<T&, Void, T, ByRef<T>>;
};
template <class T> struct ArgumentOf<tags::In<tags::Scalar<const T&>>>
{
    using Proxy = RemoteArgument3<const T&, Void, const T&, ByRef<const T>>;
    using Stub = RemoteArgument3<const T&, ByRef<const T>, T, Void>;
};
template <class T> struct ArgumentOf<tags::In<tags::Scalar<T>>>
{
    static_assert(!std::is_reference<T>::value, "an In scalar is T const& or T by value");
    using Proxy = RemoteArgument3<T&, Void, T&, ByRef<T>>;
    using Stub = RemoteArgument3<T&, ByRef<T>, T, Void>;
};
template <class T> struct ArgumentOf<tags::InOut<tags::Scalar<T&>>>
{
    using Proxy = RemoteArgument3<T&, ByRef<T>, T&, ByRef<T>>;
    using Stub = RemoteArgument3<T&, ByRef<T>, T, ByRef<T>>;
};
template <class S> struct ArgumentOf<tags::In<tags::Struct<const S&>>>
{
    using Proxy = RemoteArgument3<const S&, Void, const S&, StrPtr<const S>>;
    using Stub = RemoteArgument3<const S&, StrRef<const S>, Struct<const S>, Void>;
};
template <class S> struct ArgumentOf<tags::In<tags::Struct<const S*>>>
{
    using Proxy = RemoteArgument3<const S*, Void, const S*, StrPtr<const S>>;
    using Stub = RemoteArgument3<const S*, StrRef<const S>, Struct<const S>, Void>;
};
template <class S> struct ArgumentOf<tags::InOut<tags::Struct<S&>>>
{
    using Proxy = RemoteArgument3<S&, StrPtr<S>, S&, StrPtr<S>>;
    using Stub = RemoteArgument3<S&, StrRef<S>, Struct<S>, StrRef<S>>;
};
template <class S> struct ArgumentOf<tags::Out<tags::Struct<S*>>>
{
    using Proxy = RemoteArgument3<S*, StrPtr<S>, S*, Void>;
    using Stub = RemoteArgument3<S*, Void, Struct<S>, StrRef<S>>;
};
template <class I> struct ArgumentOf<tags::In<tags::Object<I*>>>
{
    using Proxy = RemoteArgument3<I*, Void, I*, Handle>;
    using Stub = RemoteArgument3<I*, Handle, Obj<I>, Void>;
};
template <class I> struct ArgumentOf<tags::Out<tags::Object<I**>>>
{
    using Proxy = RemoteArgument3<I**, Handle, I**, Void>;
    using Stub = RemoteArgument3<I**, Void, Obj<I>, Handle>;
};

template <class Decl> struct TuplesOf;
template <class... Tags> struct TuplesOf<Tuple<Tags...>>
{
    static_assert(sizeof...(Tags) >= 1 && sizeof...(Tags) <= kMaxArguments,
                  "a method declares its result and at most nine parameters");
    using Proxy = Tuple<typename ArgumentOf<Tags>::Proxy...>;
    using Stub = Tuple<typename ArgumentOf<Tags>::Stub...>;
};

// The engines' view of one call's arguments. Slot order: destructor,
// Marshal, Demarshal, GetSendDescriptor, GetReceiveDescriptor, GetSendData,
// GetReceiveData, Invoke.
class IArgumentsAbstraction5
{
public:
    virtual ~IArgumentsAbstraction5() = default;
    virtual result_t Marshal(MarshalContext& context) = 0;
    virtual result_t Demarshal(MarshalContext& context) = 0;
    // Both descriptors are built in the same storage: building one
    // overwrites the other.
    virtual const SerObjDescriptorEntry* GetSendDescriptor() = 0;
    virtual const SerObjDescriptorEntry* GetReceiveDescriptor() = 0;
    virtual void* GetSendData() = 0;
    virtual void* GetReceiveData() = 0;
    // Stub side: calls the method on `target`; may throw what the method
    // throws. Proxy side: does nothing.
    virtual void Invoke(IObject* target) = 0;
};

// The descriptor storage of an abstraction and the passes over a tuple.
template <class TupleT> class ArgumentsAbstractionBase : public IArgumentsAbstraction5
{
public:
    explicit ArgumentsAbstractionBase(TupleT* tuple) noexcept : m_tuple(tuple) {}

    result_t Marshal(MarshalContext& context) override { return Pass(context, true); }
    result_t Demarshal(MarshalContext& context) override { return Pass(context, false); }
    const SerObjDescriptorEntry* GetSendDescriptor() override { return Build(true); }
    const SerObjDescriptorEntry* GetReceiveDescriptor() override { return Build(false); }
    void* GetSendData() override { return m_tuple; }
    void* GetReceiveData() override { return m_tuple; }

protected:
    TupleT* m_tuple;

private:
    result_t Pass(MarshalContext& context, bool marshal) noexcept
    {
        result_t result = sOK;
        m_tuple->ForEach([&](auto& argument) {
            const uint32_t index = context.argIndex++;
            if (PYX_FAILED(result))
                return;
            result =
                marshal ? argument.Marshal(context, index) : argument.Demarshal(context, index);
        });
        return result;
    }
    const SerObjDescriptorEntry* Build(bool send) noexcept
    {
        const unsigned char* base = reinterpret_cast<const unsigned char*>(m_tuple);
        uint32_t i = 0;
        m_tuple->ForEach([&](auto& argument) {
            const ArgumentTypeEntry& entry = send ? argument.SendEntry() : argument.ReceiveEntry();
            const void* part = send ? argument.SendPart() : argument.ReceivePart();
            m_fields[i] = SerObjFieldRecord{
                entry.type,
                "",
                entry.flags,
                static_cast<uint32_t>(static_cast<const unsigned char*>(part) - base),
                entry.size,
                nullptr,
                0,
                entry.helper,
                0};
            ++i;
        });
        m_fields[i] = SerFieldTableEnd();
        m_entry = SerObjDescriptorEntry{0, nullptr, 0, m_fields, nullptr};
        return &m_entry;
    }

    SerObjFieldRecord m_fields[kMaxArguments + 1];
    SerObjDescriptorEntry m_entry{};
};

// The proxy's abstraction over a tuple of references to the caller's
// arguments.
template <class TupleT> struct ArgumentsAbstraction5
{
    class Instance final : public ArgumentsAbstractionBase<TupleT>
    {
    public:
        explicit Instance(TupleT* tuple) noexcept : ArgumentsAbstractionBase<TupleT>(tuple) {}
        void Invoke(IObject*) override {}
    };
};

// The stub's abstraction: the same over the holders, and the call thunk.
template <class I, int N, class Tags, class TupleT> struct CallAbstraction5
{
    using Thunk = result_t (*)(I* target, TupleT& tuple);

    class Instance final : public ArgumentsAbstractionBase<TupleT>
    {
    public:
        Instance(TupleT* tuple, Thunk thunk) noexcept
            : ArgumentsAbstractionBase<TupleT>(tuple), m_thunk(thunk)
        {
        }
        // The target is the stub's I, passed as its IObject.
        void Invoke(IObject* target) override
        {
            this->m_tuple->head.Value() = m_thunk(static_cast<I*>(target), *this->m_tuple);
        }

    private:
        Thunk m_thunk;
    };
};

// Calls `method` on `target` with the holders of the tuple after its result.
template <auto Method, class I, class TupleT> struct StubThunk
{
    static result_t Call(I* target, TupleT& tuple) { return Apply(target, tuple.tail); }

private:
    template <class... E, class... Args>
    static result_t Apply(I* target, Tuple<E...>& rest, Args&&... args)
    {
        if constexpr (sizeof...(E) == 0) {
            (void)rest;
            return (target->*Method)(std::forward<Args>(args)...);
        } else {
            return Apply(target, rest.tail, std::forward<Args>(args)..., rest.head.Argument());
        }
    }
};

} // namespace detail

// --- proxy engine ---------------------------------------------------------------

// The state of one proxy.
class ProxyBase4
{
public:
    ProxyBase4() noexcept = default;
    ProxyBase4(const ProxyBase4&) = delete;
    ProxyBase4& operator=(const ProxyBase4&) = delete;
    ~ProxyBase4() = default;

    // Takes a reference to each of context words 4, 5, 3, 1, 2 and 6 (null
    // words stay null), copies word 7 and the handle. Returns 0.
    result_t Initialize(const ProxyStubContext& context, uint64_t handle) noexcept;

    // Carries out one method call: marshal, serialize, send, check and
    // deserialize the reply, demarshal.
    result_t SyncMethodProxy5(const MethodDescriptor& method,
                              detail::IArgumentsAbstraction5& arguments) noexcept;
    // The remote QueryInterface; refuses kLocalOnlyInterfaceIds with
    // 0x80000042 without sending anything.
    result_t InternalQueryInterface(iid_t iid, void** out) noexcept;

    uint32_t AddRef() noexcept
    {
        return static_cast<uint32_t>(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // The count after the decrement.
    int32_t DecrementRef() noexcept
    {
        return m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    }
    // Asked at count 0: true when the handle service keeps the proxy.
    bool KeptByHandleService() noexcept;

    IObject* Connection() const noexcept { return m_connection.get(); }
    IRemoteObjectManager* HandleService() const noexcept { return m_handleService.get(); }
    IRemotingSerializer* Serializer() const noexcept { return m_serializer.get(); }
    IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }
    IMetaInfoProvider* MetaInfo() const noexcept { return m_metaInfo.get(); }
    uint64_t GetHandle() const noexcept { return m_handle; }
    uint32_t Options() const noexcept { return m_options; }

private:
    objptr_t<IObject> m_connection;
    objptr_t<IRemoteObjectManager> m_handleService;
    objptr_t<IRemotingSerializer> m_serializer;
    objptr_t<IAllocator> m_allocator;
    objptr_t<ITracer> m_tracer;
    objptr_t<IMetaInfoProvider> m_metaInfo;
    uint64_t m_handle = 0;
    uint32_t m_options = 0;
    std::atomic<int32_t> m_refCount{1};
    ObjectModuleAutoLockTyped<ProxyBase4> m_moduleLock;
};

namespace detail {

// The proxy of one interface: its proxy class P (derived from the interface)
// and the proxy state. Allocated by a factory from the context's allocator;
// its final release frees it there.
template <class P> class ProxyObject3 final : public P
{
public:
    ProxyObject3() noexcept = default;

    uint32_t AddRef() override { return m_proxy.AddRef(); }
    uint32_t Release() override
    {
        const int32_t count = m_proxy.DecrementRef();
        assert(count >= 0 && "Release below zero");
        if (count != 0)
            return static_cast<uint32_t>(count);
        if (m_proxy.KeptByHandleService())
            return 1;
        objptr_t<IAllocator> allocator(m_proxy.GetAllocator());
        void* block = this;
        this->~ProxyObject3();
        if (allocator)
            allocator->Free(block);
        return 0;
    }
    result_t QueryInterface(iid_t iid, void** out) override
    {
        return m_proxy.InternalQueryInterface(iid, out);
    }

    ProxyBase4& Base() noexcept { return m_proxy; }
    // For a creator whose initialisation failed: the block stays allocated.
    void DestroyInPlace() noexcept { this->~ProxyObject3(); }

private:
    ~ProxyObject3() = default;

    ProxyBase4 m_proxy;
};

} // namespace detail

// The proxy state behind a proxy class's `this`.
template <class P> ProxyBase4& GetProxyBase(P* self) noexcept
{
    return static_cast<detail::ProxyObject3<P>*>(self)->Base();
}

// The body of a proxy method: builds the tuple (the result first, initialised
// to 0, then the caller's arguments) and its abstraction, calls
// SyncMethodProxy5, and answers its code when negative, else the method's
// result.
template <class Decl, class P, class... Args>
result_t CallProxyMethod(P* self, const MethodDescriptor& method, Args&&... args) noexcept
{
    using TupleT = typename detail::TuplesOf<Decl>::Proxy;
    static_assert(TupleT::kSize == 1 + sizeof...(Args), "one argument per declared parameter");
    int32_t result = 0;
    TupleT tuple(result, std::forward<Args>(args)...);
    typename detail::ArgumentsAbstraction5<TupleT>::Instance arguments(&tuple);
    const result_t code = GetProxyBase(self).SyncMethodProxy5(method, arguments);
    return PYX_FAILED(code) ? code : result;
}

// The proxy creator of a map entry: constructs the proxy in `memory`,
// initialises it from the context and the handle.
template <class P>
result_t CreateProxyObject(void* memory, const ProxyStubContext* context, const uint64_t* handle,
                           IObject** out) noexcept
{
    *out = nullptr;
    if (!context || !handle)
        return eInvalidArgument;
    auto* object = ::new (memory) detail::ProxyObject3<P>();
    const result_t initialised = object->Base().Initialize(*context, *handle);
    if (PYX_FAILED(initialised)) {
        // Nothing is kept: the block is the factory's to free.
        object->DestroyInPlace();
        return initialised;
    }
    *out = static_cast<IObject*>(static_cast<P*>(object));
    return sOK;
}

// --- stub engine --------------------------------------------------------------------

// The state of one stub.
class AbstractStub4 : public IObjectStub2
{
public:
    AbstractStub4() noexcept = default;
    AbstractStub4(const AbstractStub4&) = delete;
    AbstractStub4& operator=(const AbstractStub4&) = delete;

    uint32_t AddRef() override
    {
        return static_cast<uint32_t>(m_refCount.fetch_add(1, std::memory_order_relaxed) + 1);
    }
    // At 0: destroys the stub through DestroyStub and frees it through its
    // allocator.
    uint32_t Release() override;
    // 0 and IObjectStub2::IID: the stub itself; anything else 0x80000001.
    result_t QueryInterface(iid_t iid, void** out) override;
    result_t Reserved4() override { return sOK; }

    // Takes a reference to each of context words 0, 1, 2, 3 and 6 (null
    // words stay null) and copies word 7. Returns 0.
    result_t InitializeStub(const ProxyStubContext& context) noexcept;

    // Carries out one method call for `target`.
    result_t InvokeAbstractedMethod5(const MethodDescriptor& method,
                                     detail::IArgumentsAbstraction5& arguments,
                                     const unsigned char* request, uint32_t requestSize,
                                     IObject* connection, types::vector_t<unsigned char>& reply,
                                     IObject* target) noexcept;
    // The remote QueryInterface of `target`: the reply is 12 bytes {result;
    // handle low word, high word}, little-endian.
    result_t InvokeSpecialMethod3(const MethodDescriptor& method, const unsigned char* request,
                                  uint32_t requestSize, types::vector_t<unsigned char>& reply,
                                  IObject* connection, IObject* target) noexcept;

    IServiceLocator* GetServiceLocator() const noexcept { return m_locator.get(); }
    IAllocator* GetAllocator() const noexcept { return m_allocator.get(); }
    ITracer* GetTracer() const noexcept { return m_tracer.get(); }
    IRemotingSerializer* Serializer() const noexcept { return m_serializer.get(); }
    IMetaInfoProvider* MetaInfo() const noexcept { return m_metaInfo.get(); }
    uint32_t Options() const noexcept { return m_options; }

protected:
    ~AbstractStub4() = default;
    // Releases the five references; the derived destroy calls it.
    void ReleaseStubReferences() noexcept;

private:
    objptr_t<IServiceLocator> m_locator;
    objptr_t<IAllocator> m_allocator;
    objptr_t<ITracer> m_tracer;
    objptr_t<IRemotingSerializer> m_serializer;
    objptr_t<IMetaInfoProvider> m_metaInfo;
    uint32_t m_options = 0;
    std::atomic<int32_t> m_refCount{1};
};

// Holds the stub's target as interface I.
template <class I> class NoController
{
public:
    I* GetTarget() const noexcept { return m_target.get(); }
    void SetTarget(I* target) noexcept { m_target = target; }
    void ReleaseTarget() noexcept { m_target.reset(); }

private:
    objptr_t<I> m_target;
};

// One request as a method invoker of a stub receives it.
template <class I> struct StubCall
{
    AbstractStub4& stub;
    MethodDescriptor& method;
    const unsigned char* request;
    uint32_t requestSize;
    types::vector_t<unsigned char>& reply;
    IObject* connection;
    I* target;
};
template <class I> using StubInvoker = result_t (*)(StubCall<I>& call);

// The stub base of interface I: a stub class S derives from it and lists its
// invokers by method id in `static constexpr StubInvoker<I> kMethods[]`.
template <class I, class Controller> class StubBase4 : public AbstractStub4, public Controller
{
public:
    using Interface = I;

protected:
    ~StubBase4() = default;
};

// The method invoker of one method: the holders and the call abstraction,
// then the stub engine. `StaticAttributes` are the method's own.
template <class Decl, auto Method, uint16_t StaticAttributes = 0, class I>
result_t InvokeStubMethod(StubCall<I>& call) noexcept
{
    using TupleT = typename detail::TuplesOf<Decl>::Stub;
    call.method.staticAttributes = StaticAttributes;
    result_t result;
    try {
        TupleT tuple;
        typename detail::CallAbstraction5<I, 0, Decl, TupleT>::Instance arguments(
            &tuple, &detail::StubThunk<Method, I, TupleT>::Call);
        result = call.stub.InvokeAbstractedMethod5(call.method, arguments, call.request,
                                                   call.requestSize, call.connection, call.reply,
                                                   static_cast<IObject*>(call.target));
    } catch (...) {
        // A holder that cannot be constructed (no memory for a default
        // structure) fails the call like any other stub failure.
        result = eRemotingReplyFailed;
    }
    return result;
}

namespace detail {

// The stub of one interface over its stub class S.
template <class S> class StubObject3 final : public S
{
    using I = typename S::Interface;

public:
    StubObject3() noexcept = default;

    result_t Dispatch(uint32_t methodWord, const unsigned char* request, uint32_t requestSize,
                      types::vector_t<unsigned char>& reply, IObject* connection) override
    {
        MethodDescriptor method{I::IID, static_cast<uint16_t>(methodWord & 0xFFFFu), 0};
        const uint32_t id = methodWord & kMethodIdMask;
        constexpr uint32_t count =
            static_cast<uint32_t>(sizeof(S::kMethods) / sizeof(S::kMethods[0]));
        if (id < count) {
            StubCall<I> call{*this, method,     request,          requestSize,
                             reply, connection, this->GetTarget()};
            return S::kMethods[id](call);
        }
        if (id == kQueryInterfaceMethodId)
            return this->InvokeSpecialMethod3(method, request, requestSize, reply, connection,
                                              static_cast<IObject*>(this->GetTarget()));
        return eMethodNotFound;
    }
    void* DestroyStub() override
    {
        this->ReleaseTarget();
        this->ReleaseStubReferences();
        void* block = this;
        this->~StubObject3();
        return block;
    }

private:
    ~StubObject3() = default;
};

} // namespace detail

// The stub creator of a map entry: constructs the stub in `memory` around
// `local` (which must answer I).
template <class S>
result_t CreateStubObject(void* memory, const ProxyStubContext* context, IObject* local,
                          IObject** out) noexcept
{
    using I = typename S::Interface;
    *out = nullptr;
    if (!context || !local)
        return eInvalidArgument;
    auto* object = ::new (memory) detail::StubObject3<S>();
    object->InitializeStub(*context);
    I* target = nullptr;
    const result_t found = local->QueryInterface(I::IID, reinterpret_cast<void**>(&target));
    if (PYX_FAILED(found) || !target) {
        // No target was taken; the block is the factory's to free.
        object->DestroyStub();
        return PYX_FAILED(found) ? found : eInterfaceNotSupported;
    }
    object->SetTarget(target);
    target->Release();
    *out = static_cast<IObject*>(static_cast<IObjectStub2*>(object));
    return sOK;
}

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
