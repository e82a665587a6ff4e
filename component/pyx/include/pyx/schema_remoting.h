// The remoting side of a schema module: the remote forms of the schema value
// types (enumerations, guids, variants), an interface pointer passed in both
// directions, and the shorthands for a module's proxy and stub classes and
// its map. Included through pyx/remoting.h by proxy/stub sources.
#pragma once

#include <pyx/remoting_args.h>
#include <pyx/remoting_map.h>
#include <pyx/remoting_proxy.h>
#include <pyx/remoting_stub.h>
#include <pyx/schema_frame.h>
#include <pyx/value_types.h>
#include <pyx/variant.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace pyx {

// --- remote forms -------------------------------------------------------------------

namespace remoting {
namespace detail {

// Enumerations travel as their 32-bit representation, variants as variants.
template <class E, uint32_t D>
struct BasicTypeCode<enum_value_t<E, uint32_t, D>>
    : std::integral_constant<uint32_t, sertype::Int32>
{
};
template <>
struct BasicTypeCode<types::variant_t> : std::integral_constant<uint32_t, sertype::Variant>
{
};

// A guid travels as its 16 raw bytes.
template <> struct ScalarEntry<guid_t>
{
    static const ArgumentTypeEntry& Get() noexcept
    {
        static const ArgumentTypeEntry entry{sertype::Byte,
                                             serflags::Indirect | serflags::FixedArray,
                                             static_cast<uint32_t>(sizeof(guid_t)), nullptr};
        return entry;
    }
};

// The proxy side of an interface pointer passed in both directions: the
// caller's object goes out as a handle; the handle the callee sends back is
// taken over as a proxy and released at once, since a pointer passed by
// value has no place to receive it (the callee's reference is given back
// instead of being leaked on the other side). A null pointer travels as the
// null handle and sets the argument's null flag.
template <class I> class InOutObjectProxyArgument
{
public:
    using argument_type = I*;
    using holder_type = I*;

    explicit InOutObjectProxyArgument(I* object) noexcept : m_value(object) {}
    InOutObjectProxyArgument(const InOutObjectProxyArgument&) = delete;
    InOutObjectProxyArgument& operator=(const InOutObjectProxyArgument&) = delete;

    static const ArgumentTypeEntry& SendEntry() noexcept { return PartEntry<Handle>::Get(); }
    static const ArgumentTypeEntry& ReceiveEntry() noexcept { return PartEntry<Handle>::Get(); }
    const void* SendPart() const noexcept { return &m_send; }
    const void* ReceivePart() const noexcept { return &m_receive; }

    result_t Marshal(MarshalContext& context, uint32_t index) noexcept
    {
        if (!m_value)
            SetNullFlag(context, index);
        return MarshalObjectToHandle(I::IID, m_value, &m_send.value, context);
    }
    result_t Demarshal(MarshalContext& context, uint32_t) noexcept
    {
        I* returned = nullptr;
        const result_t made = CreateProxyFromHandle(I::IID, &m_receive.value,
                                                    reinterpret_cast<void**>(&returned), context);
        if (PYX_FAILED(made))
            return made;
        if (returned)
            returned->Release();
        return sOK;
    }

    I*& Value() noexcept { return m_value; }

private:
    I* m_value;
    Handle m_receive;
    Handle m_send;
};

// InOut<Object<I*>>: the stub receives a proxy of the caller's object, calls
// the method with it and sends the object its holder then holds back.
template <class I> struct ArgumentOf<tags::InOut<tags::Object<I*>>>
{
    using Proxy = InOutObjectProxyArgument<I>;
    using Stub = RemoteArgument3<I*, Handle, Obj<I>, Handle>;
};

} // namespace detail

// --- proxy/stub shorthands ------------------------------------------------------

// A method's declaration whose result is the usual int: the result first,
// then the parameters' tags.
template <class... Parameters>
using MethodDecl = Tuple<tags::Out<tags::Scalar<int&>>, Parameters...>;

// The body of a proxy method: method `index` of the proxy's interface, with
// static attributes 0.
template <class Decl, class P, class... Args>
result_t CallProxyMethodAt(P* self, uint16_t index, Args&&... args) noexcept
{
    return CallProxyMethod<Decl>(self, MethodDescriptor{P::IID, index, 0},
                                 std::forward<Args>(args)...);
}

// The stub class of interface I whose target is held by NoController: the
// invokers in method-id order.
//
//     using IThing_Stub = pyx::remoting::StubOf<IThing,
//         &pyx::remoting::InvokeStubMethod<GetName_Decl, &IThing::GetName>>;
template <class I, StubInvoker<I>... Methods> class StubOf : public StubBase4<I, NoController<I>>
{
    static_assert(sizeof...(Methods) > 0, "a stub serves at least one method");

public:
    static constexpr StubInvoker<I> kMethods[] = {Methods...};
};

// A module's map over all of a constant entry table.
template <std::size_t N>
constexpr ProxyStubMap ProxyStubMapOf(const ProxyStubMapEntry (&entries)[N]) noexcept
{
    return ProxyStubMap{entries, static_cast<uint32_t>(N)};
}

} // namespace remoting
} // namespace pyx
