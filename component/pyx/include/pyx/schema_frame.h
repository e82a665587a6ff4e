// What a schema module needs beyond the metadata-module frame
// (pyx/metamodule.h) and the remoting engine (pyx/remoting.h):
//
// - the value types its structures and interfaces are made of
//   (pyx/value_types.h): enumerations held as `enum_value_t<E, uint32_t, 0>`
//   (type code 0x12) and 16-byte identifiers `guid_t` (type code 0x0F with
//   the fixed-array flag);
// - field records of the remaining kinds: raw 16-byte identifiers, fixed
//   arrays of values or structures, optional structures and holders of one
//   polymorphic object;
// - the look-up pair of a structure read from its descriptor slot, so that a
//   module fills its slots first and its look-up table from them;
// - the remote forms of these value types (in and in-out scalars) and of an
//   interface pointer passed in both directions;
// - shorthands for the proxy/stub classes of a module: a declaration with
//   the usual int result, a proxy body addressed by method index, a stub
//   class over a list of invokers, and a map over a whole entry table.
//
// A schema module lays out its load-time work in one source file, in this
// order, so that the order of dynamic initialisation is the order of the
// file:
//
//     const pyx::SerObjFieldRecord kVmFields[] = {...};          // field tables
//     const pyx::SerObjDescriptorEntry kVm =
//         pyx::SerDescriptorEntry<VirtualMachine>("VirtualMachine", kVmFields);
//     struct Slots { Slots() { pyx::SetSerObjDescriptorPointer<VirtualMachine>(kVm); } };
//     const Slots kSlots;                                          // 1. slots
//     const pyx::StructRegistryPair kPairs[] = {
//         pyx::StructRegistryPairFromSlot<VirtualMachine>(),       // 2. table
//     };
//
// A structure that is described but not listed has its slot filled and no
// pair: other structures reach it through their field records, a look-up
// by its type id fails.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/metamodule.h>
#include <pyx/optional.h>
#include <pyx/remoting.h>
#include <pyx/serializable_vector.h>
#include <pyx/value_types.h>
#include <pyx/variant.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace pyx {

// --- field records ------------------------------------------------------------------

// A member held as a raw run of bytes (16-byte identifiers): type 0x0F with
// the fixed-array flag, the member's whole size, no helper.
template <class S, class M>
SerObjFieldRecord SerFixedBytesField(const char* name, M S::*member) noexcept
{
    static_assert(std::is_trivially_copyable<M>::value, "raw bytes are copied as they lie");
    return detail::SerFieldRecord(sertype::Byte, name, serflags::FixedArray,
                                  SerMemberOffset(member), static_cast<uint32_t>(sizeof(M)),
                                  nullptr);
}

// A fixed array T[N]: of basic values (`flags` serflags::FixedArray, `type`
// the element's type code) or of structures (serflags::StructArray, `type`
// the element's type id). The size word is the whole array's; the helper is
// the array type's SerVectorHelperImpl.
template <class S, class T, std::size_t N>
SerObjFieldRecord SerFixedArrayField(uint32_t type, const char* name, uint32_t flags,
                                     T (S::*member)[N]) noexcept
{
    return detail::SerFieldRecord(type, name, flags, SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(T[N])),
                                  SerVectorHelperImpl<T[N]>::Instance());
}

// The type record of an optional structure T (types::optional_t<T>): the
// presence flag lies kFlagOffset bytes into the member; the structure's
// descriptor comes from its slot, or by type id when another module
// describes it; T's helper constructs and destroys the value.
template <class T> const SerObjTypeRecord* SerOptionalStructTypeRecord() noexcept
{
    static const SerObjTypeRecord inner{2,
                                        0,
                                        serflags::EmbeddedStruct,
                                        0,
                                        static_cast<uint32_t>(sizeof(T)),
                                        nullptr,
                                        &SerObjDescriptorPointer<T>::value,
                                        nullptr};
    static const SerObjTypeRecord record{2,
                                         0,
                                         serflags::HasTypeRecord | serflags::Initialized |
                                             serflags::ModeEmbedded,
                                         0,
                                         types::optional_t<T>::kFlagOffset,
                                         &inner,
                                         &SerObjDescriptorPointer<T>::value,
                                         SerObjDescriptorImpl<T>::Instance()};
    return &record;
}

// An optional structure member (kind 0x25): the value held inline, followed
// by its presence byte; the size word counts both.
template <class S, class T>
SerObjFieldRecord SerOptionalStructField(const char* name, types::optional_t<T> S::*member) noexcept
{
    return detail::SerFieldRecord(
        SerObjId_Unqualified<T>::eIID, name, serflags::KindOptional, SerMemberOffset(member),
        static_cast<uint32_t>(sizeof(types::optional_t<T>)), SerOptionalStructTypeRecord<T>());
}

// A holder of one polymorphic object (structure mode 3): the structure of
// type id `type` or one derived from it, kept with its own descriptor.
template <class S>
SerObjFieldRecord SerHolderField(types::serid_t type, const char* name,
                                 anydescrptr_holder_t<void> S::*member) noexcept
{
    return detail::SerFieldRecord(type, name, serflags::ModeHolder, SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(anydescrptr_holder_t<void>)),
                                  nullptr);
}

// --- look-up table ------------------------------------------------------------------

// The look-up pair of T as its descriptor slot holds it now: a module builds
// its table after it has filled the slots (null when it has not).
template <class T> StructRegistryPair StructRegistryPairFromSlot() noexcept
{
    return StructRegistryPair{SerObjId_Unqualified<T>::eIID, SerObjDescriptorPointer<T>::value};
}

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
