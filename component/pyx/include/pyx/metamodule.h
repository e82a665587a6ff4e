// The frame of a metadata module: a component module without behaviour of
// its own that serves the structure descriptors of another module's
// structures by type id, and the proxies and stubs of its interfaces.
//
// A metadata module supplies
// - for each structure T: a field table, a descriptor entry, and T's
//   module-wide descriptor pointer (SerObjDescriptorPointer<T>) set to that
//   entry at load time;
// - its registry table: {type id, descriptor entry} pairs in a fixed order;
// - its registry class, TypeDescriptorStaticRegistryImpl over that table,
//   named <namespace>::SDMapNamespace::TypeDescriptorStaticRegistry;
// - its class table (registry and, where it has one, the proxy/stub factory)
//   under PYX_MODULE_ENTRY.
//
// Field records are built here from member pointers, so offsets and sizes
// are the compiler's:
//
//     const pyx::SerObjFieldRecord kVmFields[] = {
//         pyx::SerBaseField<inventory::mob_info::VirtualMachine>(),
//         pyx::SerPlainField(pyx::sertype::String8, "moRef", &VirtualMachine::moRef),
//         pyx::SerVectorField(0x780C695Fu, "customFields", pyx::serflags::StructVector,
//                             &VirtualMachine::customFields),
//         pyx::SerFieldTableEnd(),
//     };
//     const pyx::SerObjDescriptorEntry kVmEntry =
//         pyx::SerDescriptorEntry<VirtualMachine>("VirtualMachine", kVmFields);
//
// Everything here is immutable once the module's load-time initialisers
// have run; any thread may read it without a lock.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/object.h>
#include <pyx/optional.h>
#include <pyx/serializable_vector.h>
#include <pyx/vector.h>

#include <cstddef>
#include <cstdint>

namespace pyx {

// --- registry table ------------------------------------------------------------

// One pair of a registry table.
struct StructRegistryPair
{
    types::serid_t typeId;
    const SerObjDescriptorEntry* descriptor;
};

// A module's registry table: `count` pairs from `pairs`.
struct StructRegistryTable
{
    const StructRegistryPair* pairs;
    uint32_t count;
};

template <size_t N>
constexpr StructRegistryTable MakeStructRegistryTable(const StructRegistryPair (&pairs)[N]) noexcept
{
    return StructRegistryTable{pairs, static_cast<uint32_t>(N)};
}

// The pair of a described structure T.
template <class T>
constexpr StructRegistryPair StructRegistryPairFor(const SerObjDescriptorEntry& entry) noexcept
{
    return StructRegistryPair{SerObjId_Unqualified<T>::eIID, &entry};
}

namespace detail {

// The first pair with `typeId`: 0 and its descriptor in *descriptor; else
// 0x8000004C and *descriptor untouched. A null out pointer answers
// 0x80000046.
result_t LookupStructRegistry(const StructRegistryTable& table, types::serid_t typeId,
                              const SerObjDescriptorEntry** descriptor) noexcept;

// Reserves room for the table's pair count, then appends the type ids in
// table order behind what `ids` holds. 0x80000041 when the vector cannot
// grow; the ids appended before that stay.
result_t AppendStructRegistryIds(const StructRegistryTable& table,
                                 types::vector_t<types::serid_t>& ids) noexcept;

} // namespace detail

// --- registry class ----------------------------------------------------------------

// The services of a registry object: only the allocator its memory came
// from. A locator without a tracer still gets a registry.
using MetaModuleServiceStrategy =
    CompositeServiceStrategyHelper<ServiceStrategyAdapter<AllocatorProvider>>;

// The registry of a metadata module: a read-only view of the table that
// `Table::Get()` returns (a `const StructRegistryTable&`). Created as
// Object<T, LocatorObjectFactory> by the module's factory; every instance
// reads the same module-wide table. The first interface is
// IStructMetaInfoRegistry (what interface id 0 answers), the second
// IMetaInfoProvider.
template <class Table>
class TypeDescriptorStaticRegistryImpl : public ObjectRootEx<MetaModuleServiceStrategy>,
                                         public IStructMetaInfoRegistry,
                                         public IMetaInfoProvider
{
public:
    using Interfaces = InterfaceList<IStructMetaInfoRegistry, IMetaInfoProvider>;

    explicit TypeDescriptorStaticRegistryImpl(IServiceLocator* locator) : ObjectRootEx(locator) {}

    // IStructMetaInfoRegistry
    result_t GetStructIds(types::vector_t<types::serid_t>& ids) override
    {
        return detail::AppendStructRegistryIds(Table::Get(), ids);
    }
    result_t LookupStructMetaInfo(types::serid_t typeId,
                                  const SerObjDescriptorEntry** descriptor) override
    {
        return detail::LookupStructRegistry(Table::Get(), typeId, descriptor);
    }
    result_t Reserved5() override { return eNotImplemented; }
    result_t Reserved6() override { return eNotImplemented; }

    // IMetaInfoProvider
    result_t GetMetaInfo(types::serid_t typeId, const SerObjDescriptorEntry** descriptor) override
    {
        return detail::LookupStructRegistry(Table::Get(), typeId, descriptor);
    }
    result_t Reserved4() override { return eNotImplemented; }
    // A static registry takes no registrations.
    result_t RegisterMetaInfo(types::serid_t, const SerObjDescriptorEntry*) override
    {
        return eNotImplemented;
    }

protected:
    ~TypeDescriptorStaticRegistryImpl() = default;
};

// --- type records --------------------------------------------------------------------
// Built once, on first use, under the thread-safe initialisation of
// function-local statics. They name the module-wide descriptor pointer of
// the nested structure, never its entry, so a structure described in
// another module (whose pointer stays null here) is looked up by type id.

// An embedded structure T.
template <class T> const SerObjTypeRecord* SerEmbeddedTypeRecord() noexcept
{
    static const SerObjTypeRecord record{2,
                                         0,
                                         serflags::EmbeddedStruct,
                                         0,
                                         static_cast<uint32_t>(sizeof(T)),
                                         nullptr,
                                         &SerObjDescriptorPointer<T>::value,
                                         nullptr};
    return &record;
}

// The base part Base of a derived structure.
template <class Base> const SerObjTypeRecord* SerBaseTypeRecord() noexcept
{
    static const SerObjTypeRecord record{2,
                                         0,
                                         serflags::BasePart,
                                         0,
                                         static_cast<uint32_t>(sizeof(Base)),
                                         nullptr,
                                         &SerObjDescriptorPointer<Base>::value,
                                         nullptr};
    return &record;
}

// An optional basic value (types::optional_t<T>): the presence flag lies
// kFlagOffset bytes into the member; T's helper constructs and destroys it.
template <class T> const SerObjTypeRecord* SerOptionalTypeRecord() noexcept
{
    static const SerObjTypeRecord inner{2,
                                        0,
                                        serflags::Initialized,
                                        0,
                                        types::optional_t<T>::kFlagOffset,
                                        nullptr,
                                        nullptr,
                                        SerObjDescriptorImpl<T>::Instance()};
    static const SerObjTypeRecord record{2,
                                         0,
                                         serflags::HasTypeRecord | serflags::Initialized,
                                         0,
                                         types::optional_t<T>::kFlagOffset,
                                         &inner,
                                         nullptr,
                                         SerObjDescriptorImpl<T>::Instance()};
    return &record;
}

// --- field records -----------------------------------------------------------------

namespace detail {

constexpr SerObjFieldRecord SerFieldRecord(uint32_t type, const char* name, uint32_t flags,
                                           uint32_t offset, uint32_t size,
                                           const void* helper) noexcept
{
    return SerObjFieldRecord{type, name, flags, offset, size, nullptr, 0, helper, 0};
}

} // namespace detail

// A basic value (strings, numbers, booleans, time stamps); flags 0.
template <class S, class M>
SerObjFieldRecord SerPlainField(uint32_t type, const char* name, M S::*member) noexcept
{
    return detail::SerFieldRecord(type, name, 0, SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(M)), nullptr);
}

// A types::vector_t member: of basic values (`flags` serflags::BasicVector,
// `type` the element's type code, serflags::Byte for byte vectors) or of
// structures (serflags::StructVector, `type` the element's type id). Its
// helper is the vector type's SerVectorHelperImpl.
template <class S, class T, class A>
SerObjFieldRecord SerVectorField(uint32_t type, const char* name, uint32_t flags,
                                 types::vector_t<T, A> S::*member) noexcept
{
    using V = types::vector_t<T, A>;
    return detail::SerFieldRecord(type, name, flags, SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(V)),
                                  SerVectorHelperImpl<V>::Instance());
}

// A structure embedded by value; the record has size 0, the type record the
// structure's size.
template <class S, class M>
SerObjFieldRecord SerEmbeddedField(const char* name, M S::*member) noexcept
{
    return detail::SerFieldRecord(SerObjId_Unqualified<M>::eIID, name, serflags::EmbeddedStruct,
                                  SerMemberOffset(member), 0, SerEmbeddedTypeRecord<M>());
}

// An optional basic value of type code `type` (types::optional_t).
template <class S, class T>
SerObjFieldRecord SerOptionalField(uint32_t type, const char* name,
                                   types::optional_t<T> S::*member) noexcept
{
    using M = types::optional_t<T>;
    return detail::SerFieldRecord(type, name, serflags::KindOptional, SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(M)), SerOptionalTypeRecord<T>());
}

// The base pseudo-field: the first record of a derived structure's table.
template <class Base> SerObjFieldRecord SerBaseField() noexcept
{
    return SerObjFieldRecord{
        SerObjId_Unqualified<Base>::eIID, nullptr, serflags::BasePart, 0, 0, nullptr, 0,
        SerBaseTypeRecord<Base>(),        0};
}

// The record with the secret marker set (SerIsSecretField).
inline SerObjFieldRecord SerSecretField(SerObjFieldRecord field) noexcept
{
    field.reserved |= kSerFieldSecret;
    return field;
}

// --- descriptor entries ------------------------------------------------------------

// The entry of structure T over its field table.
template <class T>
SerObjDescriptorEntry SerDescriptorEntry(const char* name, const SerObjFieldRecord* fields) noexcept
{
    return SerObjDescriptorEntry{SerObjId_Unqualified<T>::eIID, name,
                                 static_cast<uint32_t>(sizeof(T)), fields,
                                 SerObjDescriptorImpl<T>::Instance()};
}

// Sets T's module-wide descriptor pointer to `entry`; a module calls it for
// each of its structures from its load-time initialisers.
template <class T> void SetSerObjDescriptorPointer(const SerObjDescriptorEntry& entry) noexcept
{
    SerObjDescriptorPointer<T>::value = &entry;
}

} // namespace pyx
