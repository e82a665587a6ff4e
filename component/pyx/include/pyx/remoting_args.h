// The argument engine of remoting: objects passed by handle, the run-time
// argument descriptors, the tags a method declaration is written in, the
// argument tuples and the abstractions through which proxy and stub marshal
// them.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/remoting_layer.h>
#include <pyx/serializable_vector.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

namespace pyx {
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
} // namespace remoting
} // namespace pyx
