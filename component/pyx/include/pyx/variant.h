// The variant: one value of any basic framework type, or a structure, as it
// travels across generic interfaces (storages, the structure serializer,
// per-object data of components).
//
// Besides owning values a variant can hold a reference: a pointer to a value
// of one alternative that lives elsewhere. A reference is plain data: the
// variant never copies, destroys or frees what it points to, and it must not
// outlive it. The serializer hands storages references so that a restored
// value is written straight into a structure's member:
//     pyx::types::variant_t value = pyx::types::variant_t::MakeReference(&member);
//     storage->GetValue("name", &value, 0); // writes member in place
//
// Value access is unchecked: Get<T>() reaches the value at its place
// whatever the tag says; test the tag first (Is<T>(), GetTag()).
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/datetime.h>
#include <pyx/iobject.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace pyx {

namespace types {

using byte_vector_t = vector_t<unsigned char>;

// Bytes that the holder of the range does not own: [first, last).
struct byte_range_t
{
    unsigned char* first = nullptr;
    unsigned char* last = nullptr;

    uint32_t size() const noexcept { return static_cast<uint32_t>(last - first); }
};

// The alternatives. A reference has vtReference combined with an owning tag
// (0x4000 to 0x4011, and 0x5007 for the byte vector).
enum variant_tag_t : uint32_t
{
    vtEmpty = 0,
    vtMarker = 1, // value-less, distinct from empty; no conversion accepts it
    vtBool = 2,
    vtInt8 = 3,
    vtInt16 = 4,
    vtInt32 = 5,
    vtInt64 = 6,
    vtUInt8 = 7,
    vtUInt16 = 8,
    vtUInt32 = 9,
    vtUInt64 = 10,
    vtDouble = 11,
    vtDateTime = 12,
    vtObject = 13,   // an IObject* holding one reference
    vtString8 = 14,  // string8_t
    vtString16 = 15, // string16_t
    vtByteRange = 16,
    vtStruct = 17, // anydescrptr_holder_t<void>
    vtVector = 0x1000,
    vtByteVector = 0x1007, // byte_vector_t, the only vector a variant holds
    vtReference = 0x4000,
};

// The tag of the alternative that holds a T.
template <class T> struct variant_tag_of;
template <> struct variant_tag_of<bool> : std::integral_constant<uint32_t, vtBool>
{
};
template <> struct variant_tag_of<int8_t> : std::integral_constant<uint32_t, vtInt8>
{
};
template <> struct variant_tag_of<int16_t> : std::integral_constant<uint32_t, vtInt16>
{
};
template <> struct variant_tag_of<int32_t> : std::integral_constant<uint32_t, vtInt32>
{
};
template <> struct variant_tag_of<int64_t> : std::integral_constant<uint32_t, vtInt64>
{
};
template <> struct variant_tag_of<uint8_t> : std::integral_constant<uint32_t, vtUInt8>
{
};
template <> struct variant_tag_of<uint16_t> : std::integral_constant<uint32_t, vtUInt16>
{
};
template <> struct variant_tag_of<uint32_t> : std::integral_constant<uint32_t, vtUInt32>
{
};
template <> struct variant_tag_of<uint64_t> : std::integral_constant<uint32_t, vtUInt64>
{
};
template <> struct variant_tag_of<double> : std::integral_constant<uint32_t, vtDouble>
{
};
template <> struct variant_tag_of<datetime_t> : std::integral_constant<uint32_t, vtDateTime>
{
};
template <> struct variant_tag_of<IObject*> : std::integral_constant<uint32_t, vtObject>
{
};
template <> struct variant_tag_of<string8_t> : std::integral_constant<uint32_t, vtString8>
{
};
template <> struct variant_tag_of<string16_t> : std::integral_constant<uint32_t, vtString16>
{
};
template <> struct variant_tag_of<byte_range_t> : std::integral_constant<uint32_t, vtByteRange>
{
};
template <>
struct variant_tag_of<anydescrptr_holder_t<void>> : std::integral_constant<uint32_t, vtStruct>
{
};
template <> struct variant_tag_of<byte_vector_t> : std::integral_constant<uint32_t, vtByteVector>
{
};

class variant_t
{
public:
    // Room for the largest alternative, a framework string.
    static constexpr uint32_t kValueSize = sizeof(string8_t) > sizeof(string16_t)
                                               ? uint32_t(sizeof(string8_t))
                                               : uint32_t(sizeof(string16_t));

    variant_t() noexcept = default;
    // Copies by the source's tag; a source with an unknown tag gives an empty
    // variant.
    variant_t(const variant_t& source);
    // The source is left empty.
    variant_t(variant_t&& source) noexcept;
    ~variant_t() { DestroyValue(); }

    variant_t& operator=(const variant_t& source);
    variant_t& operator=(variant_t&& source) noexcept;

    // --- owning alternatives ---------------------------------------------

    explicit variant_t(bool value) noexcept { Construct(value); }
    explicit variant_t(int8_t value) noexcept { Construct(value); }
    explicit variant_t(int16_t value) noexcept { Construct(value); }
    explicit variant_t(int32_t value) noexcept { Construct(value); }
    explicit variant_t(int64_t value) noexcept { Construct(value); }
    explicit variant_t(uint8_t value) noexcept { Construct(value); }
    explicit variant_t(uint16_t value) noexcept { Construct(value); }
    explicit variant_t(uint32_t value) noexcept { Construct(value); }
    explicit variant_t(uint64_t value) noexcept { Construct(value); }
    explicit variant_t(double value) noexcept { Construct(value); }
    explicit variant_t(const datetime_t& value) noexcept { Construct(value); }
    // Takes a reference of its own on a non-null object.
    explicit variant_t(IObject* object) noexcept;
    explicit variant_t(const string8_t& value) { Construct(value); }
    explicit variant_t(string8_t&& value) noexcept { Construct(std::move(value)); }
    explicit variant_t(const string16_t& value) { Construct(value); }
    explicit variant_t(string16_t&& value) noexcept { Construct(std::move(value)); }
    explicit variant_t(const byte_range_t& value) noexcept { Construct(value); }
    // A deep copy of the held structure, through its descriptor.
    explicit variant_t(const anydescrptr_holder_t<void>& value);
    explicit variant_t(anydescrptr_holder_t<void>&& value) noexcept;
    explicit variant_t(const byte_vector_t& value) { Construct(value); }
    explicit variant_t(byte_vector_t&& value) noexcept { Construct(std::move(value)); }

    // --- references ----------------------------------------------------------

    // A reference to `value` (tag of T combined with vtReference).
    template <class T> static variant_t MakeReference(T* value) noexcept
    {
        variant_t result;
        result.SetReference(value);
        return result;
    }
    template <class T> void SetReference(T* value) noexcept
    {
        SetRawReference(variant_tag_of<T>::value | vtReference, value);
    }
    // `tag` must be a reference tag; the pointer itself is stored.
    void SetRawReference(uint32_t tag, const void* value) noexcept
    {
        DestroyValue();
        std::memcpy(m_value, &value, sizeof(value));
        m_tag = tag;
    }

    // --- typed assignment ------------------------------------------------------
    // The same alternative is assigned in place; otherwise the old value is
    // destroyed first. A failing copy leaves the variant empty.

    variant_t& operator=(bool value) noexcept { return AssignPlain(value); }
    variant_t& operator=(int8_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(int16_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(int32_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(int64_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(uint8_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(uint16_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(uint32_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(uint64_t value) noexcept { return AssignPlain(value); }
    variant_t& operator=(double value) noexcept { return AssignPlain(value); }
    variant_t& operator=(const datetime_t& value) noexcept { return AssignPlain(value); }
    variant_t& operator=(const byte_range_t& value) noexcept { return AssignPlain(value); }
    // The new object gets a reference before the old one is released.
    variant_t& operator=(IObject* object) noexcept;
    variant_t& operator=(const string8_t& value) { return AssignOwned(value); }
    variant_t& operator=(string8_t&& value) noexcept { return AssignOwned(std::move(value)); }
    variant_t& operator=(const string16_t& value) { return AssignOwned(value); }
    variant_t& operator=(string16_t&& value) noexcept { return AssignOwned(std::move(value)); }
    variant_t& operator=(const byte_vector_t& value) { return AssignOwned(value); }
    variant_t& operator=(byte_vector_t&& value) noexcept { return AssignOwned(std::move(value)); }
    variant_t& operator=(const anydescrptr_holder_t<void>& value);
    variant_t& operator=(anydescrptr_holder_t<void>&& value) noexcept;

    // Assigns the value at `value` as the alternative `tag`: for a reference
    // tag the pointer itself is stored; tags 0 and 1 need no value; an
    // unknown tag changes nothing.
    void AssignFrom(uint32_t tag, const void* value);

    // The zero value of `tag`: 0, false, date-time 0, empty strings, an empty
    // holder, an empty byte vector; tags 0 and 1 as such. Any other tag
    // (objects, byte ranges, references, unknown tags) leaves the variant
    // empty and answers 0x80000042.
    result_t InitDefault(uint32_t tag);

    // Destroys the value; the variant is empty afterwards.
    void Reset() noexcept
    {
        DestroyValue();
        m_tag = vtEmpty;
    }

    // --- tags --------------------------------------------------------------------

    uint32_t GetTag() const noexcept { return m_tag; }
    // The tag without the reference bit.
    uint32_t GetKind() const noexcept { return m_tag & ~uint32_t(vtReference); }
    bool IsReference() const noexcept { return (m_tag & vtReference) != 0; }
    bool IsEmpty() const noexcept { return m_tag == vtEmpty; }
    bool IsMarker() const noexcept { return m_tag == vtMarker; }
    // An owning T (not a reference to one).
    template <class T> bool Is() const noexcept { return m_tag == variant_tag_of<T>::value; }
    // A reference to a T.
    template <class T> bool IsReferenceTo() const noexcept
    {
        return m_tag == (variant_tag_of<T>::value | vtReference);
    }

    // --- value access (unchecked) -------------------------------------------------

    template <class T> T& Get() noexcept { return *reinterpret_cast<T*>(m_value); }
    template <class T> const T& Get() const noexcept
    {
        return *reinterpret_cast<const T*>(m_value);
    }
    // The pointer of a reference.
    void* GetReferencePointer() const noexcept
    {
        void* pointer;
        std::memcpy(&pointer, m_value, sizeof(pointer));
        return pointer;
    }
    // Where the value lies: in the variant for an owning tag, behind the
    // pointer for a reference.
    void* GetValueAddress() noexcept
    {
        return IsReference() ? GetReferencePointer() : static_cast<void*>(m_value);
    }
    const void* GetValueAddress() const noexcept
    {
        return IsReference() ? GetReferencePointer() : static_cast<const void*>(m_value);
    }

    // --- integer reads --------------------------------------------------------------
    // Booleans and unsigned integers are zero-extended, signed integers
    // sign-extended, a narrower read keeps the low bits, a double is
    // truncated toward zero. References read through their pointer. Throw
    // std::bad_cast for every other known alternative; an unknown tag leaves
    // `out` unchanged.

    void ReadInteger(uint8_t& out) const;
    void ReadInteger(uint16_t& out) const;
    void ReadInteger(uint32_t& out) const;
    void ReadInteger(uint64_t& out) const;
    template <class U> U ToUnsigned() const
    {
        U out = 0;
        ReadInteger(out);
        return out;
    }

    // --- storage side ---------------------------------------------------------------

    // Gives this variant the value of `source` without changing this
    // variant's alternative, as a storage answers a read: a reference is
    // written through its pointer, an owning value is assigned, an empty
    // variant takes the source's alternative and value. A byte range target
    // receives the bytes of a byte range or byte vector of its own length
    // (0x8000005C for another length). Any other difference of alternatives
    // answers 0x8000005D and changes nothing. Sources that are references
    // are read through their pointer.
    result_t AssignValueOf(const variant_t& source);

private:
    // Tags whose value owns resources.
    static bool Owns(uint32_t tag) noexcept
    {
        return tag == vtObject || tag == vtString8 || tag == vtString16 || tag == vtStruct ||
               tag == vtByteVector;
    }
    void DestroyValue() noexcept
    {
        if (Owns(m_tag))
            DestroyOwned();
    }
    void DestroyOwned() noexcept;

    template <class T> void Construct(T&& value)
    {
        using V = std::decay_t<T>;
        ::new (static_cast<void*>(m_value)) V(std::forward<T>(value));
        m_tag = variant_tag_of<V>::value;
    }
    template <class T> variant_t& AssignPlain(const T& value) noexcept
    {
        DestroyValue();
        Construct(value);
        return *this;
    }
    template <class T> variant_t& AssignOwned(T&& value)
    {
        using V = std::decay_t<T>;
        if (m_tag == variant_tag_of<V>::value) {
            Get<V>() = std::forward<T>(value);
        } else {
            Reset();
            Construct(std::forward<T>(value));
        }
        return *this;
    }
    // The copy and move visitors.
    void CopyFrom(const variant_t& source);
    void MoveFrom(variant_t& source) noexcept;

    uint32_t m_tag = vtEmpty;
    alignas(8) unsigned char m_value[kValueSize];
};

} // namespace types
} // namespace pyx
