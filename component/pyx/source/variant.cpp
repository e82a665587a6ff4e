/*
 * Stores one value of a run-time kind in a fixed in-place buffer, with a tag that says which type
 * currently lives there. Copies, moves and assignments first look at the tags: equal kinds assign
 * onto the live value, while different kinds reset the target, build the new value in the raw
 * bytes and then set the tag. A tag carrying the `vtReference` bit marks a pointer to a value held
 * elsewhere, which the variant does not own. The helpers at the top do the work per kind on
 * untyped addresses, so they serve both the variant's own storage and referenced values. Tag and
 * buffer must always agree, because destruction picks the destructor by the tag alone.
 */
#include <pyx/variant.h>

#include <pyx/results.h>

#include <cmath>
#include <typeinfo>

namespace pyx {
namespace types {

namespace {

using holder_t = anydescrptr_holder_t<void>;

// Values are built by placement new in the variant's byte array, so a type that outgrew it would
// overwrite what follows.
static_assert(sizeof(holder_t) <= variant_t::kValueSize, "the holder fits the variant");
static_assert(sizeof(byte_vector_t) <= variant_t::kValueSize, "the byte vector fits the variant");
static_assert(alignof(string8_t) <= 8 && alignof(holder_t) <= 8 && alignof(byte_vector_t) <= 8,
              "the variant's value is 8-byte aligned");

// Relies on the numeric order of the kind constants: everything up to `vtStruct` is accepted, and
// the byte vector is named separately. A new constant inside that range counts as known at once,
// and then needs its own case in the copy, move and destroy switches if it owns a resource.
bool IsOwningKind(uint32_t kind) noexcept
{
    return kind <= vtStruct || kind == vtByteVector;
}

bool IsKnownTag(uint32_t tag) noexcept
{
    // The reference bit is masked off, so a reference is known exactly when the kind it refers to
    // is.
    return IsOwningKind(tag & ~uint32_t(vtReference));
}

// Byte size of the plain (resource-free) alternatives; 0 for the others.
uint32_t PlainSize(uint32_t kind) noexcept
{
    switch (kind) {
    case vtBool:
    case vtInt8:
    case vtUInt8:
        return 1;
    case vtInt16:
    case vtUInt16:
        return 2;
    case vtInt32:
    case vtUInt32:
        return 4;
    case vtInt64:
    case vtUInt64:
    case vtDouble:
    case vtDateTime:
        return 8;
    case vtByteRange:
        return sizeof(byte_range_t);
    default:
        // Kinds without a payload, such as `vtEmpty` and `vtMarker`, end here, so a bytewise copy
        // of them moves nothing.
        return 0;
    }
}

// The holder has no move operation of its own: its three fields change hands
// bit for bit and the source is rebuilt empty in place, so that the
// structure is handed over without a copy and without being destroyed.
void RelocateHolder(void* to, holder_t& from) noexcept
{
    // The destination must be raw storage. A live holder there would be overwritten without its
    // destructor, so callers destroy it or reset the variant first.
    std::memcpy(to, static_cast<void*>(&from), sizeof(holder_t));
    ::new (static_cast<void*>(&from)) holder_t();
}

// Constructs a copy of the value of owning kind `kind` at `from` in the raw
// storage `to`. Plain kinds are copied bytewise.
void ConstructCopy(uint32_t kind, void* to, const void* from)
{
    switch (kind) {
    case vtObject: {
        IObject* object = *static_cast<IObject* const*>(from);
        // The copy holds its own reference, which `DestroyOwned` gives back. A null object is
        // valid and is stored as it is.
        if (object)
            object->AddRef();
        std::memcpy(to, &object, sizeof(object));
        break;
    }
    case vtString8:
        ::new (to) string8_t(*static_cast<const string8_t*>(from));
        break;
    case vtString16:
        ::new (to) string16_t(*static_cast<const string16_t*>(from));
        break;
    case vtStruct:
        ::new (to) holder_t(*static_cast<const holder_t*>(from));
        break;
    case vtByteVector:
        ::new (to) byte_vector_t(*static_cast<const byte_vector_t*>(from));
        break;
    default:
        std::memcpy(to, from, PlainSize(kind));
        break;
    }
}

// Copy-assigns the value of owning kind `kind` at `from` to the live value of
// the same kind at `to`.
void AssignCopy(uint32_t kind, void* to, const void* from)
{
    switch (kind) {
    case vtObject: {
        IObject* object = *static_cast<IObject* const*>(from);
        // The new reference is taken before the old one is released. If both pointers name the
        // same object, the opposite order could destroy it in between.
        if (object)
            object->AddRef();
        IObject* old;
        std::memcpy(&old, to, sizeof(old));
        std::memcpy(to, &object, sizeof(object));
        if (old)
            old->Release();
        break;
    }
    case vtString8:
        *static_cast<string8_t*>(to) = *static_cast<const string8_t*>(from);
        break;
    case vtString16:
        *static_cast<string16_t*>(to) = *static_cast<const string16_t*>(from);
        break;
    case vtStruct: {
        holder_t* target = static_cast<holder_t*>(to);
        const holder_t* source = static_cast<const holder_t*>(from);
        if (target != source)
            *target = *source;
        break;
    }
    case vtByteVector:
        *static_cast<byte_vector_t*>(to) = *static_cast<const byte_vector_t*>(from);
        break;
    default:
        // memmove, because a referenced value may be the very storage being assigned to.
        std::memmove(to, from, PlainSize(kind));
        break;
    }
}

template <class U> U FromDouble(double value) noexcept
{
    // Truncation toward zero; values the integer cannot take saturate
    // instead of being undefined.
    if (std::isnan(value))
        return 0;
    // Only a 64-bit target can hold values from 2^63 up, and those must be converted through
    // uint64_t: 1e19 arrives intact this way, though it exceeds INT64_MAX.
    if (sizeof(U) == 8 && value >= 9223372036854775808.0) {
        if (value >= 18446744073709551616.0)
            return static_cast<U>(~uint64_t{0});
        return static_cast<U>(static_cast<uint64_t>(value));
    }
    // The literal rounds to 2^63 as a double, so every value that gets past this test fits int64_t
    // from above.
    if (value >= 9223372036854775807.0)
        return static_cast<U>(INT64_MAX);
    if (value <= -9223372036854775808.0)
        return static_cast<U>(INT64_MIN);
    // Going through int64_t gives negative values a defined result: -1.5 becomes -1 and then
    // 0xFFFFFFFF for uint32_t. A narrower target keeps the low bits, so 300.7 read as uint8_t
    // gives 44.
    return static_cast<U>(static_cast<int64_t>(value));
}

// Reads a numeric value of any kind as the unsigned type `U`. Known kinds that are not numbers
// throw std::bad_cast, while an unknown kind leaves `out` as the caller set it.
template <class U> void ReadIntegerAt(uint32_t kind, const void* at, U& out)
{
    switch (kind) {
    case vtBool:
    case vtUInt8:
        out = static_cast<U>(*static_cast<const uint8_t*>(at));
        return;
    case vtInt8:
        // Signed kinds are widened with their sign before the cast, so an int8_t of -1 fills all
        // bits of `U` and the caller can reinterpret the result as signed.
        out = static_cast<U>(static_cast<int64_t>(*static_cast<const int8_t*>(at)));
        return;
    case vtInt16:
        out = static_cast<U>(static_cast<int64_t>(*static_cast<const int16_t*>(at)));
        return;
    case vtUInt16:
        out = static_cast<U>(*static_cast<const uint16_t*>(at));
        return;
    case vtInt32:
        out = static_cast<U>(static_cast<int64_t>(*static_cast<const int32_t*>(at)));
        return;
    case vtUInt32:
        out = static_cast<U>(*static_cast<const uint32_t*>(at));
        return;
    case vtInt64:
        out = static_cast<U>(*static_cast<const int64_t*>(at));
        return;
    case vtUInt64:
        out = static_cast<U>(*static_cast<const uint64_t*>(at));
        return;
    case vtDouble:
        out = FromDouble<U>(*static_cast<const double*>(at));
        return;
    case vtEmpty:
    case vtMarker:
    case vtDateTime:
    case vtObject:
    case vtString8:
    case vtString16:
    case vtByteRange:
    case vtStruct:
    case vtByteVector:
        throw std::bad_cast();
    default:
        return; // unknown: unchanged
    }
}

} // namespace

variant_t::variant_t(const variant_t& source)
{
    CopyFrom(source);
}

variant_t::variant_t(variant_t&& source) noexcept
{
    MoveFrom(source);
}

variant_t& variant_t::operator=(const variant_t& source)
{
    if (this != &source)
        CopyFrom(source);
    return *this;
}

variant_t& variant_t::operator=(variant_t&& source) noexcept
{
    if (this != &source)
        MoveFrom(source);
    return *this;
}

// Takes a reference of its own, so the caller keeps the one it had. A null pointer still gives the
// variant the kind `vtObject`, not `vtEmpty`.
variant_t::variant_t(IObject* object) noexcept
{
    if (object)
        object->AddRef();
    std::memcpy(m_value, &object, sizeof(object));
    m_tag = vtObject;
}

variant_t::variant_t(const anydescrptr_holder_t<void>& value)
{
    ::new (static_cast<void*>(m_value)) holder_t(value);
    m_tag = vtStruct;
}

variant_t::variant_t(anydescrptr_holder_t<void>&& value) noexcept
{
    RelocateHolder(m_value, value);
    m_tag = vtStruct;
}

variant_t& variant_t::operator=(IObject* object) noexcept
{
    if (m_tag == vtObject) {
        // The helpers expect the address of the stored value, which for an object is the pointer
        // itself; hence the address of the parameter.
        AssignCopy(vtObject, m_value, &object);
    } else {
        Reset();
        ConstructCopy(vtObject, m_value, &object);
        m_tag = vtObject;
    }
    return *this;
}

variant_t& variant_t::operator=(const anydescrptr_holder_t<void>& value)
{
    if (m_tag == vtStruct) {
        AssignCopy(vtStruct, m_value, &value);
    } else {
        Reset();
        ::new (static_cast<void*>(m_value)) holder_t(value);
        m_tag = vtStruct;
    }
    return *this;
}

variant_t& variant_t::operator=(anydescrptr_holder_t<void>&& value) noexcept
{
    // The argument may be the holder inside this very variant. Resetting would then destroy it
    // before it could be relocated.
    if (reinterpret_cast<holder_t*>(m_value) == &value)
        return *this;
    Reset();
    RelocateHolder(m_value, value);
    m_tag = vtStruct;
    return *this;
}

// Ends the lifetime of the current value but changes neither the tag nor the bytes, so the caller
// must set a new state before the variant is used or destroyed again. References match no case
// because of their extra bit, so the value they point to is left alone.
void variant_t::DestroyOwned() noexcept
{
    switch (m_tag) {
    case vtObject: {
        IObject* object = Get<IObject*>();
        if (object)
            object->Release();
        break;
    }
    case vtString8:
        Get<string8_t>().~string8_t();
        break;
    case vtString16:
        Get<string16_t>().~string16_t();
        break;
    case vtStruct:
        Get<holder_t>().~holder_t();
        break;
    case vtByteVector:
        Get<byte_vector_t>().~byte_vector_t();
        break;
    default:
        break;
    }
}

// An unknown source tag leaves this variant unchanged. Copying a reference copies only the
// pointer, so both variants then refer to the same value.
void variant_t::CopyFrom(const variant_t& source)
{
    const uint32_t tag = source.m_tag;
    if (!IsKnownTag(tag))
        return;
    if (tag & vtReference) {
        SetRawReference(tag, source.GetReferencePointer());
        return;
    }
    if (m_tag == tag) {
        AssignCopy(tag, m_value, source.m_value);
        return;
    }
    Reset();
    ConstructCopy(tag, m_value, source.m_value);
    // Set only after construction, so that a copy that throws does not leave a tag naming a value
    // that was never built.
    m_tag = tag;
}

// Takes over the source's resources and then resets the source. The two must be different
// variants, which the move assignment checks: in the struct case the target's holder is destroyed
// before the source's is read.
void variant_t::MoveFrom(variant_t& source) noexcept
{
    const uint32_t tag = source.m_tag;
    if (!IsKnownTag(tag))
        return;
    if (m_tag == tag) {
        switch (tag) {
        case vtString8:
            Get<string8_t>() = std::move(source.Get<string8_t>());
            break;
        case vtString16:
            Get<string16_t>() = std::move(source.Get<string16_t>());
            break;
        case vtByteVector:
            Get<byte_vector_t>() = std::move(source.Get<byte_vector_t>());
            break;
        case vtStruct:
            // Relocation overwrites raw bytes, so the holder living here has to be destroyed
            // first.
            Get<holder_t>().~holder_t();
            RelocateHolder(m_value, source.Get<holder_t>());
            break;
        case vtObject: {
            // The source's reference is taken over.
            IObject* old = Get<IObject*>();
            Get<IObject*>() = source.Get<IObject*>();
            // With the pointer nulled, the source has nothing left to release and the reference
            // count stays as it was.
            source.Get<IObject*>() = nullptr;
            if (old)
                old->Release();
            break;
        }
        default:
            // Plain values and references own nothing, so the whole buffer can be copied whatever
            // the kind.
            std::memcpy(m_value, source.m_value, sizeof(m_value));
            break;
        }
    } else {
        Reset();
        switch (tag) {
        case vtString8:
            ::new (static_cast<void*>(m_value)) string8_t(std::move(source.Get<string8_t>()));
            break;
        case vtString16:
            ::new (static_cast<void*>(m_value)) string16_t(std::move(source.Get<string16_t>()));
            break;
        case vtByteVector:
            ::new (static_cast<void*>(m_value))
                byte_vector_t(std::move(source.Get<byte_vector_t>()));
            break;
        case vtStruct:
            RelocateHolder(m_value, source.Get<holder_t>());
            break;
        case vtObject:
            Get<IObject*>() = source.Get<IObject*>();
            source.Get<IObject*>() = nullptr;
            break;
        default:
            std::memcpy(m_value, source.m_value, sizeof(m_value));
            break;
        }
        m_tag = tag;
    }
    source.Reset();
}

// `value` is the address of a value of kind `tag`. For a reference tag that address itself is
// stored, so the value must outlive its use through this variant.
void variant_t::AssignFrom(uint32_t tag, const void* value)
{
    if (!IsKnownTag(tag))
        return;
    if (tag & vtReference) {
        SetRawReference(tag, value);
        return;
    }
    // These kinds have no payload, so `value` is not read.
    if (tag == vtEmpty || tag == vtMarker) {
        Reset();
        m_tag = tag;
        return;
    }
    if (m_tag == tag) {
        AssignCopy(tag, m_value, value);
        return;
    }
    Reset();
    ConstructCopy(tag, m_value, value);
    m_tag = tag;
}

// The old value is dropped before the tag is examined, so it is gone even when the answer is
// `eNotSupported`. Objects, byte ranges and references have no default here and get that answer.
result_t variant_t::InitDefault(uint32_t tag)
{
    Reset();
    switch (tag) {
    case vtEmpty:
    case vtMarker:
        m_tag = tag;
        return sOK;
    case vtBool:
    case vtInt8:
    case vtInt16:
    case vtInt32:
    case vtInt64:
    case vtUInt8:
    case vtUInt16:
    case vtUInt32:
    case vtUInt64:
    case vtDouble:
        std::memset(m_value, 0, 8);
        m_tag = tag;
        return sOK;
    case vtDateTime:
        Construct(datetime_t(0));
        return sOK;
    case vtString8:
        Construct(string8_t());
        return sOK;
    case vtString16:
        Construct(string16_t());
        return sOK;
    case vtStruct:
        ::new (static_cast<void*>(m_value)) holder_t();
        m_tag = vtStruct;
        return sOK;
    case vtByteVector:
        Construct(byte_vector_t());
        return sOK;
    default:
        return eNotSupported;
    }
}

void variant_t::ReadInteger(uint8_t& out) const
{
    ReadIntegerAt(GetKind(), GetValueAddress(), out);
}
void variant_t::ReadInteger(uint16_t& out) const
{
    ReadIntegerAt(GetKind(), GetValueAddress(), out);
}
void variant_t::ReadInteger(uint32_t& out) const
{
    ReadIntegerAt(GetKind(), GetValueAddress(), out);
}
void variant_t::ReadInteger(uint64_t& out) const
{
    ReadIntegerAt(GetKind(), GetValueAddress(), out);
}

// Assigns through to the value rather than rebinding: apart from an empty target, which takes on
// the source's kind, the target keeps its kind and the source must match it.
result_t variant_t::AssignValueOf(const variant_t& source)
{
    const uint32_t sourceKind = source.GetKind();
    if (!IsKnownTag(source.m_tag) || !IsKnownTag(m_tag))
        return eInvalidType;
    const void* from = source.GetValueAddress();
    if (m_tag == vtEmpty) {
        AssignFrom(sourceKind, from);
        return sOK;
    }
    const uint32_t kind = GetKind();
    // A byte range is a window on memory held elsewhere, so the bytes are written into that memory
    // and the range stays as it is. The sizes must be equal: a 4-byte range refuses 3 bytes with
    // `eInvalidSize`.
    if (kind == vtByteRange) {
        const unsigned char* bytes = nullptr;
        uint32_t count = 0;
        if (sourceKind == vtByteRange) {
            const byte_range_t& range = *static_cast<const byte_range_t*>(from);
            bytes = range.first;
            count = range.size();
        } else if (sourceKind == vtByteVector) {
            const byte_vector_t& vector = *static_cast<const byte_vector_t*>(from);
            bytes = vector.data();
            count = vector.size();
        } else {
            return eInvalidType;
        }
        const byte_range_t& target = *static_cast<const byte_range_t*>(GetValueAddress());
        if (target.size() != count)
            return eInvalidSize;
        // Source and target ranges may overlap, hence memmove; a count of 0 skips the call, as the
        // pointers may then be null.
        if (count)
            std::memmove(target.first, bytes, count);
        return sOK;
    }
    if (kind != sourceKind)
        return eInvalidType;
    AssignCopy(kind, GetValueAddress(), from);
    return sOK;
}

} // namespace types
} // namespace pyx
