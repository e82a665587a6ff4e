// Structure descriptors: the run-time description through which generic code
// (serializers, structure holders, variants, the remoting engine) reaches a
// described structure without knowing its declared type.
//
// Descriptor entries, field tables and type records are constant data of the
// module that describes the structures; they are read without a lock and
// never freed. Offsets and sizes come from the compiler (offsetof, sizeof,
// SerMemberOffset for structures that are not standard-layout), so a table
// describes the structure as this build lays it out:
//
//     const pyx::SerObjFieldRecord kVmFields[] = {
//         {0x40, "name", 0, offsetof(Vm, name), sizeof(Vm::name), nullptr, 0, nullptr, 0},
//         pyx::SerFieldTableEnd(),
//     };
#pragma once

#include <pyx/iallocator.h>
#include <pyx/iobject.h>
#include <pyx/vector.h>

#include <cstdint>
#include <new>
#include <utility>

namespace pyx {
namespace types {

// Names one structure type in the whole system.
using serid_t = uint32_t;

} // namespace types

// The type id of a described structure T: specialised for each structure
// with a member `static constexpr types::serid_t eIID`.
template <class T> struct SerObjId_Unqualified;

// What a described type can do with its instances. One stateless static
// object per described type; slots in this order.
class SerObjDescriptorHelper
{
public:
    // Constructs an instance in place: a copy of `source`, or a default
    // instance when `source` is null.
    virtual void Construct(void* place, const void* source) = 0;
    // Allocates one instance through `allocator` (Alloc) and constructs it
    // as Construct does. Null when the allocation failed.
    virtual void* Create(const void* source, IAllocator* allocator) = 0;
    // Runs the destructor in place; the memory is not freed (the caller gives
    // it back to the allocator that created it).
    virtual void Destroy(void* object) = 0;
    virtual void CopyAssign(const void* source, void* destination) = 0;
    // Moves `source` into `destination` and answers true where the type
    // supports it; false leaves both unchanged and the caller copies.
    virtual bool Move(void* source, void* destination) = 0;

protected:
    ~SerObjDescriptorHelper() = default;
};

// One member of a described structure. A field table is an array of these
// in member order, ended by a record whose flags are kSerFieldTableEnd.
struct SerObjFieldRecord
{
    // A type code when the structure mode (SerStructMode) is 0; else the
    // type id of the nested, pointed-to or base structure.
    uint32_t type;
    // The storage key; null in the base pseudo-field and in the terminator.
    const char* name;
    uint32_t flags;
    // Byte offset from the start of the structure, from the compiler.
    uint32_t offset;
    // 0 for an embedded structure and the base pseudo-field.
    uint32_t size;
    // Field transformator, used when flags has 0x40000000.
    void* transformator;
    // Passed by the storage back end along with the value.
    uint32_t storageAttributes;
    // The vector helper (SerVectorHelper) of a vector or fixed-array field,
    // or the type record (SerObjTypeRecord) of a field that has one; else
    // null.
    const void* helper;
    uint32_t reserved;
};

// The flags of the terminator record; readers recognise the end of a field
// table by these flags alone.
constexpr uint32_t kSerFieldTableEnd = 0xFFFFFFFFu;

// The description of one structure type.
struct SerObjDescriptorEntry
{
    types::serid_t typeId;
    // The name without namespace; null in run-time argument descriptors.
    const char* name;
    // sizeof one instance, from the compiler.
    uint32_t size;
    // The first record of the field table.
    const SerObjFieldRecord* fields;
    // Null in run-time argument descriptors.
    SerObjDescriptorHelper* helper;
};

// What a field needs beyond its field record: embedded structures, base
// pseudo-fields and optional values point at one.
struct SerObjTypeRecord
{
    uint32_t recordKind; // 2; not read
    uint32_t reserved1;
    // The field's effective flags.
    uint32_t flags;
    uint32_t reserved2;
    // Embedded structure or base: the nested structure's size. Optional
    // value: the byte offset of the presence flag from the start of the
    // field.
    uint32_t size;
    // Vector field: its vector helper; optional value: the inner type record
    // of the contained value; else null.
    const void* inner;
    // The module-wide descriptor pointer of the nested or base structure
    // (SerObjDescriptorPointer); null, or pointing at null, when another
    // module describes it.
    const SerObjDescriptorEntry* const* descriptor;
    // Optional value: the helper of the contained value type.
    SerObjDescriptorHelper* valueHelper;
};

// The vector helper interface (pyx/serializable_vector.h).
class SerVectorHelper;

// --- type codes -------------------------------------------------------------
// The type member of a field in structure mode 0. Codes 0x00 to 0x41 are
// basic types (each travels as one variant alternative, see
// SerTypeToVariantTag); codes of 0x42 and above are no basic type.

namespace sertype {
constexpr uint32_t UInt8 = 0x02;
constexpr uint32_t UInt16 = 0x03;
constexpr uint32_t UInt32 = 0x04;
constexpr uint32_t UInt64 = 0x05;
constexpr uint32_t Boolean = 0x06;
constexpr uint32_t Int8 = 0x07;
// Signed 8-bit; with SerFlags::Vector the byte vector, with
// SerFlags::FixedArray a run of raw bytes (16-byte unique identifiers).
constexpr uint32_t Byte = 0x0F;
constexpr uint32_t Int16 = 0x11;
constexpr uint32_t Int32 = 0x12; // also enumerations
constexpr uint32_t Int64 = 0x13;
constexpr uint32_t Double = 0x20;
constexpr uint32_t String8 = 0x21;
constexpr uint32_t Void = 0x25; // nothing is stored or restored
constexpr uint32_t Bool = 0x26;
constexpr uint32_t DateTime = 0x27;
constexpr uint32_t Variant = 0x28;
constexpr uint32_t ByteRange = 0x29;
constexpr uint32_t ByteVector = 0x2A;
constexpr uint32_t String16 = 0x40;
constexpr uint32_t FirstNonBasic = 0x42;
// The type the serializer gives the "unique_id" entry.
constexpr uint32_t UniqueId = 0xFFFFFFFFu;
} // namespace sertype

// The variant alternative (pyx::types::variant_t tag) through which a value
// of basic type `code` travels: 0 for codes that cannot be stored (and for
// codes of 0x42 and above), and also 0 for 0x25 (void) and 0x28 (variant),
// which the serializer handles itself.
uint32_t SerTypeToVariantTag(uint32_t code) noexcept;

// --- flags --------------------------------------------------------------------

namespace serflags {
constexpr uint32_t KindMask = 0x00000FFFu;
constexpr uint32_t KindOptional = 0x025u; // optional value with a type record
constexpr uint32_t KindBase = 0x080u;     // in the base pseudo-field
constexpr uint32_t Indirect = 0x00000010u;
constexpr uint32_t Key = 0x00000040u;
constexpr uint32_t Vector = 0x00002000u;
constexpr uint32_t FixedArray = 0x00004000u;
constexpr uint32_t Pointer = 0x00008000u;
// The structure mode. Its values are 0 to 4; the mask stops below the
// companion bits 0x1000000 and 0x2000000, which combine with mode 1 in
// optional embedded structures (0x22010000).
constexpr uint32_t ModeMask = 0x00FF0000u;
constexpr uint32_t ModeShift = 16;
constexpr uint32_t ModeEmbedded = 0x00010000u;
constexpr uint32_t ModeOwnedPointer = 0x00020000u;
constexpr uint32_t ModeHolder = 0x00030000u;
constexpr uint32_t ModeBase = 0x00040000u;
constexpr uint32_t Enabled = 0x01000000u;     // followed by a one-byte "_enabled" switch
constexpr uint32_t Initialized = 0x02000000u; // optional value with an "_initialized" flag
constexpr uint32_t HasTypeRecord = 0x20000000u;
constexpr uint32_t Transformator = 0x40000000u;
constexpr uint32_t SpecificData = 0x80000000u;

// The combinations the system's tables use.
constexpr uint32_t BasicVector = Vector;
constexpr uint32_t StructVector = ModeEmbedded | Vector;           // 0x12000
constexpr uint32_t StructArray = ModeEmbedded | FixedArray;        // 0x14000
constexpr uint32_t EmbeddedStruct = HasTypeRecord | ModeEmbedded;  // 0x20010000
constexpr uint32_t BasePart = HasTypeRecord | ModeBase | KindBase; // 0x20040080
} // namespace serflags

// The values of the structure mode.
enum SerStructModeValue : uint32_t
{
    kSerModeBasic = 0,
    kSerModeEmbedded = 1,     // the structure lies in place
    kSerModeOwnedPointer = 2, // SerOwnedPointerRecord
    kSerModeHolder = 3,       // anydescrptr_holder_t<void>
    kSerModeBase = 4,         // the base part
};

inline uint32_t SerStructMode(uint32_t flags) noexcept
{
    return (flags & serflags::ModeMask) >> serflags::ModeShift;
}

// The type record of a field: the helper member when the field's kind is
// 0x25 or its flags carry HasTypeRecord; null otherwise or when the helper
// member is null.
inline const SerObjTypeRecord* SerGetTypeRecord(const SerObjFieldRecord& field) noexcept
{
    if (field.helper && ((field.flags & serflags::KindMask) == serflags::KindOptional ||
                         (field.flags & serflags::HasTypeRecord)))
        return static_cast<const SerObjTypeRecord*>(field.helper);
    return nullptr;
}

// The flags every reader decides on: the type record's when the field has
// one, else the field record's.
inline uint32_t SerEffectiveFlags(const SerObjFieldRecord& field) noexcept
{
    const SerObjTypeRecord* record = SerGetTypeRecord(field);
    return record ? record->flags : field.flags;
}

inline bool SerIsTableEnd(const SerObjFieldRecord& field) noexcept
{
    return field.flags == kSerFieldTableEnd;
}

// A bit of a field record's reserved word: the member holds a secret (a
// password). Stores, restores and copies carry it like any other value, and
// no reader of the serializers looks at it; code that writes described
// values into a trace or a diagnostic dump masks the members that carry it.
constexpr uint32_t kSerFieldSecret = 0x00000001u;

inline bool SerIsSecretField(const SerObjFieldRecord& field) noexcept
{
    return (field.reserved & kSerFieldSecret) != 0;
}

// The terminator record of a field table.
constexpr SerObjFieldRecord SerFieldTableEnd() noexcept
{
    return SerObjFieldRecord{0, nullptr, kSerFieldTableEnd, 0, 0, nullptr, 0, nullptr, 0};
}

// The descriptor that the type record of a field names: the entry behind
// its descriptor pointer, or null when there is none (the structure is
// described in another module and must be looked up by type id).
inline const SerObjDescriptorEntry* SerTypeRecordDescriptor(const SerObjFieldRecord& field) noexcept
{
    const SerObjTypeRecord* record = SerGetTypeRecord(field);
    if (!record)
        return nullptr;
    if (record->descriptor && *record->descriptor)
        return *record->descriptor;
    // An optional structure keeps the structure's own record inside.
    if ((field.flags & serflags::KindMask) == serflags::KindOptional && record->inner) {
        const SerObjTypeRecord* inner = static_cast<const SerObjTypeRecord*>(record->inner);
        if (inner->descriptor && *inner->descriptor)
            return *inner->descriptor;
    }
    return nullptr;
}

// The member of structure mode 2: an owned structure with its type id. The
// allocator owns the structure's memory and holds one reference.
struct SerOwnedPointerRecord
{
    void* object;
    types::serid_t typeId;
    IAllocator* allocator;
};

// --- helper objects -------------------------------------------------------------

// The helper of a copyable, default-constructible type T.
template <class T> class SerObjDescriptorImpl : public SerObjDescriptorHelper
{
public:
    void Construct(void* place, const void* source) override
    {
        if (source)
            ::new (place) T(*static_cast<const T*>(source));
        else
            ::new (place) T();
    }
    void* Create(const void* source, IAllocator* allocator) override
    {
        if (!allocator)
            return nullptr;
        void* block = allocator->Alloc(static_cast<uint32_t>(sizeof(T)));
        if (!block)
            return nullptr;
        try {
            Construct(block, source);
        } catch (...) {
            allocator->Free(block);
            throw;
        }
        return block;
    }
    void Destroy(void* object) override { static_cast<T*>(object)->~T(); }
    void CopyAssign(const void* source, void* destination) override
    {
        *static_cast<T*>(destination) = *static_cast<const T*>(source);
    }
    // Structures are copied, never moved; value types that can move
    // specialise this.
    bool Move(void*, void*) override { return false; }

    // The one helper object of T in this module.
    static SerObjDescriptorImpl* Instance() noexcept
    {
        static SerObjDescriptorImpl helper;
        return &helper;
    }
};

// The module-wide descriptor pointer of a described structure T: set by the
// describing module at load time, null in every other module. Type records
// and vector helpers point at it.
template <class T> struct SerObjDescriptorPointer
{
    static inline const SerObjDescriptorEntry* value = nullptr;
};

// The offset of a member from the start of its structure, for structures
// whose layout offsetof does not cover (polymorphic ones). Nothing is
// constructed.
template <class T, class M> uint32_t SerMemberOffset(M T::*member) noexcept
{
    alignas(T) static unsigned char storage[sizeof(T)];
    const T* object = reinterpret_cast<const T*>(storage);
    return static_cast<uint32_t>(reinterpret_cast<const unsigned char*>(&(object->*member)) -
                                 storage);
}

// --- lookup by type id ------------------------------------------------------------

// The descriptors of a process by type id, served through the service
// locator.
class IMetaInfoProvider : public IObject
{
public:
    static constexpr iid_t IID = 0xFE7DA4E6u;

    // 0 and the entry; 0x8000004C for an unknown type id, *descriptor then
    // untouched.
    virtual result_t GetMetaInfo(types::serid_t typeId,
                                 const SerObjDescriptorEntry** descriptor) = 0;
    // Reserved; answers 0x80000043.
    virtual result_t Reserved4() = 0;
    // Adds a descriptor of the program's own; the registries of metadata
    // modules refuse it with 0x80000043.
    virtual result_t RegisterMetaInfo(types::serid_t typeId,
                                      const SerObjDescriptorEntry* descriptor) = 0;

protected:
    ~IMetaInfoProvider() = default;
};

// The registry of one metadata module.
class IStructMetaInfoRegistry : public IObject
{
public:
    static constexpr iid_t IID = 0xA53230CBu;

    // Appends the known type ids; 0x80000041 when the vector cannot grow.
    virtual result_t GetStructIds(types::vector_t<types::serid_t>& ids) = 0;
    // As IMetaInfoProvider::GetMetaInfo.
    virtual result_t LookupStructMetaInfo(types::serid_t typeId,
                                          const SerObjDescriptorEntry** descriptor) = 0;
    // Reserved; answer 0x80000043.
    virtual result_t Reserved5() = 0;
    virtual result_t Reserved6() = 0;

protected:
    ~IStructMetaInfoRegistry() = default;
};

} // namespace pyx
