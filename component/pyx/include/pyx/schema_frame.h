// What a schema module needs beyond the metadata-module frame
// (pyx/metamodule.h) and the remoting engine (pyx/remoting.h, which brings
// the remote forms and shorthands of pyx/schema_remoting.h):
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
// - in pyx/schema_remoting.h (through pyx/remoting.h): the remote forms of
//   these value types (in and in-out scalars) and of an interface pointer
//   passed in both directions, and shorthands for the proxy/stub classes of
//   a module: a declaration with the usual int result, a proxy body
//   addressed by method index, a stub class over a list of invokers, and a
//   map over a whole entry table.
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

} // namespace pyx
