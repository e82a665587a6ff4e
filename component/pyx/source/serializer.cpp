/*
 * Walks a descriptor's table of field records and moves each field between a structure in memory
 * and a storage that is reached through StoreValue and RestoreValue. Serialize and Deserialize
 * handle the type id first and then run the field loop. Each field passes through a chain of steps
 * that strip one wrapper flag at a time from a copy of its record, until a plain value, a nested
 * structure or a base remains. The store and restore chains mirror each other in layer order and
 * companion names, so a change to one needs the same change in the other. A registry or an enabled
 * provider must be in place before either entry point is called, and creating objects also needs
 * the allocator.
 */
#include <pyx/serializer.h>

#include "serializer_internal.h"

#include <pyx/anydescrptr.h>
#include <pyx/iservicelocator.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <pyx/serializable_vector.h>

#include <cstdlib>
#include <cstring>

namespace pyx {

using serializer_internal::Bytes;
using serializer_internal::SwitchedValueSize;
using types::byte_range_t;
using types::byte_vector_t;
using types::variant_t;

namespace {

// Name under which the type id travels. Serialize writes it ahead of the fields and Deserialize
// asks for it before anything else, so both must use the same text.
constexpr const char kUniqueId[] = "unique_id";

// A vector field with a type record whose elements its transformator takes
// (optional values excepted): the walk does not visit its elements itself.
bool HasCustomElements(const SerObjFieldRecord& field) noexcept
{
    return field.transformator && (field.flags & serflags::HasTypeRecord) &&
           (field.flags & serflags::Vector) &&
           (field.flags & serflags::KindMask) != serflags::KindOptional;
}

// The vectors and fixed arrays whose elements the walk visits one by one
// (byte vectors and arrays travel as one value).
bool IsElementWise(uint32_t flags, const SerObjFieldRecord& field) noexcept
{
    // The flags argument holds the effective flags worked out by the caller, while
    // HasCustomElements looks at the raw flags in the record.
    return (flags & (serflags::Vector | serflags::FixedArray)) && field.type != sertype::Byte &&
           !HasCustomElements(field);
}

} // namespace

namespace detail {

// Builds name plus suffix in the inline buffer if the text and its terminator fit, otherwise on
// the heap. "size" with "_enabled" needs 4 + 8 + 1 = 13 bytes. A null name counts as empty and
// leaves the suffix alone.
SerCompanionName::SerCompanionName(const char* name, const char* suffix)
{
    const size_t nameLength = name ? std::strlen(name) : 0;
    const size_t suffixLength = std::strlen(suffix);
    const size_t total = nameLength + suffixLength + 1;
    m_text = total <= sizeof(m_inline) ? m_inline : static_cast<char*>(std::malloc(total));
    if (!m_text)
        throw std::bad_alloc();
    // Skipped for an empty or null name, because memcpy must not be given a null source even for
    // zero bytes.
    if (nameLength)
        std::memcpy(m_text, name, nameLength);
    // The extra byte copies the suffix's own terminator, which ends the joined text.
    std::memcpy(m_text + nameLength, suffix, suffixLength + 1);
}

SerCompanionName::~SerCompanionName()
{
    // Comparing with the inline buffer is the only record of where the text lives, so m_text must
    // keep the address the constructor gave it.
    if (m_text != m_inline)
        std::free(m_text);
}

} // namespace detail

// The three lookups are not checked here. A missing provider shows up when HasLookup is asked, a
// missing allocator when CreateObject is called.
SerializerBase::SerializerBase(IServiceLocator* locator)
{
    GetInterface(locator, 0, m_provider.Ref());
    GetInterface(locator, 0, m_allocator.Ref());
    GetInterface(locator, 0, m_tracer.Ref());
}

SerializerBase::~SerializerBase() = default;

// Uses the same condition as GetMetaInfo, so a true answer means that at least one source will be
// asked for descriptors.
bool SerializerBase::HasLookup() const noexcept
{
    return m_registry || (m_useProvider && m_provider);
}

// Groups the codes that mean "the storage has no such value", as opposed to a value that is there
// but cannot be read. Non-strict restoring forgives exactly this group, together with two
// type-related codes.
bool SerializerBase::IsMissing(result_t result) noexcept
{
    return result == eNotFound || result == eFileNotFound || result == ePathNotFound;
}

// Tells whether a single value of this type has a variant alternative to travel in.
// StoreBasicValue turns down the same types, with eMethodNotFound for the non-basic ones and
// eInvalidType for the two empty tags.
bool SerializerBase::IsStorableType(uint32_t type) noexcept
{
    if (type >= sertype::FirstNonBasic)
        return false;
    const uint32_t tag = SerTypeToVariantTag(type);
    return tag != types::vtEmpty && tag != types::vtMarker;
}

// A field with a type record keeps its vector helper in the record, other fields keep it directly.
// The casts are unchecked, so this suits only vector and fixed array fields, and callers must
// handle a null answer.
const SerVectorHelper* SerializerBase::VectorHelperOf(const SerObjFieldRecord& field) noexcept
{
    if (const SerObjTypeRecord* record = SerGetTypeRecord(field))
        return static_cast<const SerVectorHelper*>(record->inner);
    return static_cast<const SerVectorHelper*>(field.helper);
}

// A descriptor in the field's type record wins and costs no lookup; otherwise field.type serves as
// the type id. A failed lookup always comes back as eMetaInfoNotFound, which non-strict restoring
// skips.
result_t SerializerBase::EmbeddedDescriptor(const SerObjFieldRecord& field,
                                            const SerObjDescriptorEntry** descriptor)
{
    if (const SerObjDescriptorEntry* known = SerTypeRecordDescriptor(field)) {
        *descriptor = known;
        return sOK;
    }
    if (PYX_FAILED(GetMetaInfo(field.type, descriptor)))
        return eMetaInfoNotFound;
    return sOK;
}

// --- entry ----------------------------------------------------------------------

result_t SerializerBase::Serialize(SerializationContext& context, const void* structure,
                                   const SerObjDescriptorEntry* descriptor)
{
    if (!HasLookup())
        return eNotInitialized;
    if (!descriptor)
        return eInvalidArgument;
    // Without the id the reader must already know the type, since Deserialize can pick a
    // descriptor by itself only from a stored id.
    if (!context.omitUniqueId) {
        const variant_t id(static_cast<uint32_t>(descriptor->typeId));
        // A store that cannot take the type id cannot give the structure
        // back either: the failure is the caller's, not forgotten.
        const result_t stored = StoreValue(context, kUniqueId, sertype::UniqueId, id, nullptr);
        if (PYX_FAILED(stored))
            return stored;
    }
    uint32_t word = 0;
    // The false says that this is the structure's own table; the walk into a base passes true.
    return StoreFields(context, descriptor, structure, false, &word);
}

// A descriptor passed in must agree with the stored id, while a null one is looked up from that id
// and handed back. A null *structure makes RestoreFields create the object.
result_t SerializerBase::Deserialize(SerializationContext& context, void** structure,
                                     const SerObjDescriptorEntry** descriptor)
{
    if (!HasLookup())
        return eNotInitialized;
    variant_t id(static_cast<uint32_t>(0));
    // Asked for even when omitUniqueId is set: a failed read may then be ignored, but an id that
    // does arrive is still compared with the given descriptor.
    const result_t read = RestoreValue(context, kUniqueId, sertype::UniqueId, id, nullptr);

    // The parent's field is the one this nested structure belongs to. Only the two pointer-like
    // modes may lack an id without error; for an embedded structure the missing id goes on to the
    // checks below.
    if (context.parent && context.parent->field && IsMissing(read) && !context.omitUniqueId) {
        const uint32_t mode = SerStructMode(SerEffectiveFlags(*context.parent->field));
        if (mode == kSerModeOwnedPointer || mode == kSerModeHolder)
            return sOK; // nothing stored behind the pointer: it keeps its value
    }

    if (*descriptor) {
        if (PYX_SUCCEEDED(read)) {
            if (id.ToUnsigned<uint32_t>() != (*descriptor)->typeId)
                return eNotMatched;
        } else if (!context.omitUniqueId) {
            // With omitUniqueId set, a failed read falls through and the given descriptor is used
            // unconfirmed.
            return read;
        }
    } else {
        if (PYX_FAILED(read))
            return read;
        // Looked up into a local, so the caller's descriptor stays null if the type is unknown.
        const SerObjDescriptorEntry* found = nullptr;
        if (PYX_FAILED(GetMetaInfo(id.ToUnsigned<uint32_t>(), &found)))
            return eMetaInfoNotFound;
        *descriptor = found;
    }
    // A descriptor that is already set is kept.
    if (!context.descriptor)
        context.descriptor = *descriptor; // for the reports of its fields
    uint32_t count = 0;
    return RestoreFields(context, *descriptor, structure, false, &count);
}

// --- hooks ----------------------------------------------------------------------

void SerializerBase::OnBeginStore(SerializationContext&) {}
// The default passes the result through.
result_t SerializerBase::OnEndStore(SerializationContext&, result_t result)
{
    return result;
}
void SerializerBase::OnBeginRestore(SerializationContext&) {}
result_t SerializerBase::OnEndRestore(SerializationContext&, result_t result)
{
    return result;
}
void SerializerBase::BeforeStoreFields(SerializationContext&) {}
// Whatever this returns becomes the result of StoreFields, on failure as well as on success.
result_t SerializerBase::AfterStoreFields(SerializationContext&, result_t result)
{
    return result;
}
void SerializerBase::BeforeRestoreFields(SerializationContext&) {}
// Runs before RestoreFields decides about cleanup. An override that turns a failure into success
// therefore keeps a newly created object, and one that turns success into failure gets it
// destroyed.
result_t SerializerBase::FilterResult(SerializationContext&, result_t result)
{
    return result;
}
// Both walks ignore the returned value, so a report cannot change the outcome or resume the walk.
result_t SerializerBase::ReportError(SerializationContext&, const SerObjDescriptorEntry*,
                                     const SerObjFieldRecord*, result_t)
{
    return sOK;
}

// --- the walk ---------------------------------------------------------------------

result_t SerializerBase::StoreFields(SerializationContext& context,
                                     const SerObjDescriptorEntry* descriptor, const void* structure,
                                     bool, uint32_t*)
{
    // The walk stops at the first real failure, and fields stored before it stay in the storage.
    // AfterStoreFields runs in either case, so it can close what BeforeStoreFields opened.
    BeforeStoreFields(context);
    result_t result = sOK;
    for (const SerObjFieldRecord* field = descriptor->fields; field && !SerIsTableEnd(*field);
         ++field) {
        // Set before the field is handled, because nested contexts look at their parent's field,
        // as Deserialize does when an id is missing.
        context.field = field;
        result = StoreOneField(context, structure, *field);
        if (result == eMethodNotFound) {
            result = sOK; // a type the storage cannot take is skipped
            continue;
        }
        if (PYX_FAILED(result)) {
            ReportError(context, descriptor, field, result);
            break;
        }
    }
    // Success codes are not levelled here: a table whose last field is of type Void ends with
    // sFalse, whereas RestoreFields turns such a code into sOK.
    return AfterStoreFields(context, result);
}

result_t SerializerBase::RestoreFields(SerializationContext& context,
                                       const SerObjDescriptorEntry* descriptor, void** structure,
                                       bool, uint32_t* count)
{
    // Remembers who made the object, since only one created here may be destroyed after a failure.
    bool created = false;
    if (!*structure) {
        const result_t made = CreateObject(context, descriptor, structure);
        if (PYX_FAILED(made))
            return made;
        created = true;
    }
    BeforeRestoreFields(context);
    *count = 0;
    result_t result = sOK;
    for (const SerObjFieldRecord* field = descriptor->fields; field && !SerIsTableEnd(*field);
         ++field) {
        context.field = field;
        result = RestoreOneField(context, *structure, *field);
        // Only sOK counts as a restored field. With the results sOK, sFalse and a forgiven
        // eNotFound, the count ends at 1 and the walk succeeds.
        if (result == sOK) {
            ++*count;
        } else if (!context.strict && (IsMissing(result) || result == eMethodNotFound ||
                                       result == eMetaInfoNotFound)) {
            // The forgiven field is passed over and the next one is tried. In strict mode the same
            // codes end the walk.
            result = sOK;
        } else if (PYX_FAILED(result)) {
            // Reports under the context's descriptor, so a field of a base is reported under the
            // structure the context stands for and not under the base.
            ReportError(context, context.descriptor, field, result);
            break;
        }
    }
    result = FilterResult(context, result);
    // DestroyObject also sets the pointer back to null, so the caller never receives a half-filled
    // object. A structure the caller supplied stays, with the fields read up to the failure.
    if (PYX_FAILED(result) && created)
        DestroyObject(context, descriptor, structure);
    return PYX_FAILED(result) ? result : sOK;
}

// The record's offset is applied here and in RestoreOneField. From then on member is the address
// of the value itself, and the later steps must not add the offset again.
result_t SerializerBase::StoreOneField(SerializationContext& context, const void* structure,
                                       const SerObjFieldRecord& field)
{
    return StoreOneFieldImpl(context, Bytes(structure) + field.offset, field);
}

result_t SerializerBase::RestoreOneField(SerializationContext& context, void* structure,
                                         const SerObjFieldRecord& field)
{
    return RestoreBasicValueField(context, Bytes(structure) + field.offset, field);
}

// Strips one layer per call: specific data, Pointer, elements, Enabled, Initialized, Indirect.
// Each recursion clears the flag it handled, so it comes to an end. A field with Pointer and
// Vector, for example, is followed to its pointee first and then stored element by element.
result_t SerializerBase::StoreOneFieldImpl(SerializationContext& context, const void* member,
                                           const SerObjFieldRecord& field)
{
    if (field.transformator) {
        const result_t custom = StoreCustom(context, member, field);
        // eNotImplemented means that the custom conversion declines and the normal path goes on.
        // Any other answer, including a failure, is final.
        if (custom != eNotImplemented)
            return custom;
    }
    const uint32_t flags = SerEffectiveFlags(field);

    if (flags & serflags::SpecificData) {
        // The record is const and belongs to the descriptor's table, so flags, size and name are
        // changed on a local copy only.
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::SpecificData);
        if ((flags & serflags::Vector) && field.type == sertype::Byte) {
            if (!m_transformator) {
                TraceWarning("SerializerBase::StoreOneFieldImpl: serialize specific data without "
                             "transformator");
                return StoreOneFieldImpl(context, member, copy.field());
            }
            const byte_vector_t& bytes = *static_cast<const byte_vector_t*>(member);
            // The cast is needed because byte_range_t is built from non-const pointers.
            unsigned char* first = const_cast<unsigned char*>(bytes.data());
            const byte_range_t range{first, first + bytes.size()};
            byte_vector_t encoded(bytes.get_allocator());
            const result_t answer = m_transformator->Encode(&copy.field(), range, encoded);
            // sFalse means the encoder left the bytes as they are, so the member itself is stored;
            // sOK means that encoded holds the bytes to store. Any other success code is taken as
            // an error.
            if (answer == sFalse)
                return StoreOneFieldImpl(context, member, copy.field());
            if (answer == sOK)
                return StoreOneFieldImpl(context, &encoded, copy.field());
            return PYX_FAILED(answer) ? answer : eUnexpected;
        }
        // Only byte vectors can be encoded. Other types are stored as ordinary values after the
        // warning.
        TraceWarning(
            "SerializerBase::StoreOneFieldImpl: serialize unsupported specific data type: ", flags,
            ", ", field.type);
        return StoreOneFieldImpl(context, member, copy.field());
    }

    if (flags & serflags::Pointer) {
        const void* pointee = *static_cast<const void* const*>(member);
        if (!pointee)
            return sOK; // nothing to store behind a null pointer
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Pointer);
        return StoreOneFieldImpl(context, pointee, copy.field());
    }

    // Checked before the switch flags, so vectors and arrays handled element by element never
    // reach the Enabled and Initialized steps below.
    if (IsElementWise(flags, field)) {
        if (!VectorHelperOf(field))
            return eInvalidType;
        return StoreVector(context, field.name, field.type, member, field);
    }

    // The value comes first in memory and its flag byte directly behind it: with a size of 4, the
    // value fills bytes 0 to 3 and the flag is byte 4. The value is stored even when the flag is
    // off, so a disabled setting survives.
    if (flags & serflags::Enabled) {
        uint32_t size = 0;
        const result_t sized = SwitchedValueSize(field, size);
        if (PYX_FAILED(sized))
            return sized;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Enabled);
        // The copy must describe the value alone, without the flag byte.
        copy.SetSize(size);
        const result_t stored = StoreOneFieldImpl(context, member, copy.field());
        if (PYX_FAILED(stored))
            return stored;
        const variant_t enabled(Bytes(member)[size] != 0);
        // A field named "width" gets its flag stored as "width_enabled", after the value.
        // Restoring reads the two in the same order.
        const detail::SerCompanionName name(field.name, "_enabled");
        return StoreValue(context, name.c_str(), field.type, enabled, &field);
    }

    if (flags & serflags::Initialized) {
        const SerObjTypeRecord* record = SerGetTypeRecord(field);
        if (!record)
            return eInvalidType;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Initialized);
        copy.SetSize(record->size);
        // The flag byte lies right behind the value, at byte 8 for a record size of 8.
        const bool present = Bytes(member)[record->size] != 0;
        result_t result = sOK;
        // The flag is stored ahead of the value, because the reader must know whether to construct
        // one. Under assumeInitialized no flag is written, and an absent value leaves no trace at
        // all.
        if (!context.assumeInitialized) {
            const variant_t initialized(present);
            const detail::SerCompanionName name(field.name, "_initialized");
            result = StoreValue(context, name.c_str(), field.type, initialized, &field);
            if (PYX_FAILED(result))
                return result;
        }
        if (present)
            return StoreOneFieldImpl(context, member, copy.field());
        return result;
    }

    // Followed after the switch flags, so with Indirect the flag byte lies beside the pointer,
    // while with Pointer it lies beside the value pointed to.
    if (flags & serflags::Indirect) {
        const void* pointee = *static_cast<const void* const*>(member);
        if (!pointee)
            return sOK;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Indirect);
        return StoreOneFieldImpl(context, pointee, copy.field());
    }

    // Reached once no wrapper layer is left; the structure mode decides the rest.
    return StoreFieldValue(context, member, field);
}

result_t SerializerBase::StoreFieldValue(SerializationContext& context, const void* member,
                                         const SerObjFieldRecord& field)
{
    const uint32_t mode = SerStructMode(SerEffectiveFlags(field));
    switch (mode) {
    case kSerModeBasic:
        return StoreBasicValue(context, member, field);
    case kSerModeEmbedded: {
        const SerObjDescriptorEntry* descriptor = nullptr;
        const result_t found = EmbeddedDescriptor(field, &descriptor);
        if (PYX_FAILED(found))
            return found;
        return StoreStruct(context, field.name, field.type, member, descriptor, 2);
    }
    case kSerModeOwnedPointer: {
        const SerOwnedPointerRecord& record = *static_cast<const SerOwnedPointerRecord*>(member);
        // Unlike a null behind Pointer, which stores nothing, an empty owned pointer is still
        // passed to StoreStruct, without a descriptor.
        if (!record.object)
            return StoreStruct(context, field.name, field.type, nullptr, nullptr, 3);
        const SerObjDescriptorEntry* descriptor = nullptr;
        // The type comes from the record and not from field.type, so the object is stored by the
        // descriptor of what is actually held.
        if (PYX_FAILED(GetMetaInfo(record.typeId, &descriptor)))
            return eMetaInfoNotFound;
        return StoreStruct(context, field.name, field.type, record.object, descriptor, 3);
    }
    case kSerModeHolder: {
        const anydescrptr_holder_t<void>& holder =
            *static_cast<const anydescrptr_holder_t<void>*>(member);
        return StoreStruct(context, field.name, field.type, holder.get(),
                           holder.get() ? holder.descriptor() : nullptr, 3);
    }
    case kSerModeBase: {
        const SerObjDescriptorEntry* descriptor = nullptr;
        const result_t found = EmbeddedDescriptor(field, &descriptor);
        if (PYX_FAILED(found))
            return found;
        uint32_t word = 0;
        // A base's fields go into the same context, side by side with the derived ones, with no id
        // and no nesting. The base's hooks run a second time within the outer walk.
        return StoreFields(context, descriptor, member, true, &word);
    }
    default:
        return eInvalidType;
    }
}

// The failure code matters here: StoreFields skips a field on eMethodNotFound but stops the walk
// on eInvalidType.
result_t SerializerBase::StoreBasicValue(SerializationContext& context, const void* member,
                                         const SerObjFieldRecord& field)
{
    const uint32_t type = field.type;
    variant_t value;
    if (type == sertype::Void)
        return sFalse;
    if (type == sertype::Bool) {
        // Read as a raw byte, so any non-zero value counts as true.
        value = *Bytes(member) != 0;
    } else if (type == sertype::Variant) {
        return StoreVariantMember(context, member, field);
    } else if (type >= sertype::FirstNonBasic) {
        return eMethodNotFound;
    } else {
        const uint32_t tag = SerTypeToVariantTag(type);
        if (tag == types::vtEmpty || tag == types::vtMarker)
            return eInvalidType;
        if (type == sertype::Byte) {
            if (field.flags & serflags::Vector) {
                value.AssignFrom(types::vtByteVector, member);
            } else if (SerEffectiveFlags(field) & serflags::FixedArray) {
                unsigned char* first = const_cast<unsigned char*>(Bytes(member));
                // For a fixed byte array the field size is its length in bytes: a size of 16 gives
                // the range from member up to member + 16.
                value = byte_range_t{first, first + field.size};
            } else {
                value.AssignFrom(types::vtInt8, member);
            }
        } else {
            value.AssignFrom(tag, member);
        }
    }
    return StoreValue(context, field.name, type, value, &field);
}

result_t SerializerBase::StoreVariantMember(SerializationContext& context, const void* member,
                                            const SerObjFieldRecord& field)
{
    const variant_t& value = *static_cast<const variant_t*>(member);
    // Keeps the low 13 bits of the tag, which drops the reference bit 0x4000, so a referenced
    // value is treated by its plain kind.
    const uint32_t kind = value.GetTag() & 0x1FFFu;
    // Refused before anything is written, so no type companion is left in the storage without its
    // value. A byte vector is the one vector kind let through.
    if (kind == types::vtObject || kind == types::vtByteRange ||
        ((kind & types::vtVector) && kind != types::vtByteVector))
        return eNotSupported;
    // The kind is stored first, because the reader has to prepare a variant of that kind before it
    // can read the value.
    const detail::SerCompanionName typeName(field.name, "_type");
    const result_t typed =
        StoreValue(context, typeName.c_str(), sertype::Variant, variant_t(kind), &field);
    if (PYX_FAILED(typed))
        return typed;
    // The kind says everything about these two, so no value follows.
    if (kind == types::vtEmpty || kind == types::vtMarker)
        return typed;
    if (kind == types::vtStruct) {
        detail::SerFieldCopy copy(field);
        // The structure's address is passed directly, so the offset no longer applies. The name
        // "value" replaces the field's own name, and RestoreVariantMember must use the same one.
        copy.SetOffset(0);
        copy.SetMode(serflags::ModeHolder);
        copy.SetName("value");
        const anydescrptr_holder_t<void>& holder =
            *static_cast<const anydescrptr_holder_t<void>*>(value.GetValueAddress());
        // Refers to the held structure without copying or owning it.
        const anydescrptr_t<void> reference(holder.get(), holder.descriptor());
        // StoreFieldValue reads this reference through the holder type and calls only get and
        // descriptor on it. Any further use of the holder in that branch must also hold for a
        // plain reference.
        return StoreFieldValue(context, &reference, copy.field());
    }
    return StoreValue(context, field.name, sertype::Variant, value, &field);
}

// --- reading -------------------------------------------------------------------------

result_t SerializerBase::RestoreBasicValueField(SerializationContext& context, void* member,
                                                const SerObjFieldRecord& field)
{
    // Undoes the layers in the order in which StoreOneFieldImpl applied them. A changed order here
    // would look for companions and values where storing did not put them.
    if (field.transformator) {
        const result_t custom = RestoreCustom(context, &member, field);
        if (custom != eNotImplemented)
            return custom;
    }
    const uint32_t flags = SerEffectiveFlags(field);

    if (flags & serflags::SpecificData) {
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::SpecificData);
        if ((flags & serflags::Vector) && field.type == sertype::Byte) {
            if (!m_transformator) {
                TraceWarning(
                    "SerializerBase::RestoreBasicValueField: deserialize specific data without "
                    "transformator");
                return RestoreBasicValueField(context, member, copy.field());
            }
            byte_vector_t& target = *static_cast<byte_vector_t*>(member);
            // Both the stored and the decoded bytes go to temporaries, so the target keeps its old
            // content if reading or decoding fails.
            byte_vector_t read(target.get_allocator());
            const result_t got = RestoreBasicValueField(context, &read, copy.field());
            if (PYX_FAILED(got))
                return got;
            const byte_range_t range{read.data(), read.data() + read.size()};
            byte_vector_t decoded(target.get_allocator());
            const result_t answer = m_transformator->Decode(&copy.field(), range, decoded);
            // The bytes were not encoded and are taken as read. The sFalse is passed on, so
            // RestoreFields does not count this field.
            if (answer == sFalse) {
                target = std::move(read);
                return answer;
            }
            if (answer == sOK) {
                target = std::move(decoded);
                return answer;
            }
            return PYX_FAILED(answer) ? answer : eUnexpected;
        }
        TraceWarning(
            "SerializerBase::RestoreBasicValueField: deserialize unsupported specific data type: ",
            flags, ", ", field.type);
        return RestoreBasicValueField(context, member, copy.field());
    }

    if (flags & serflags::Pointer) {
        void* pointee = *static_cast<void**>(member);
        // No memory is allocated for a plain pointer; the caller must aim it at a live value
        // beforehand. This code is not among the forgiven ones, so a null ends the walk even when
        // it is not strict.
        if (!pointee)
            return eInvalidArgument; // nowhere to put the value
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Pointer);
        return RestoreBasicValueField(context, pointee, copy.field());
    }

    if (IsElementWise(flags, field)) {
        if (!VectorHelperOf(field))
            return eInvalidType;
        return RestoreVector(context, field.name, field.type, &member, field);
    }

    if (flags & serflags::Enabled) {
        uint32_t size = 0;
        const result_t sized = SwitchedValueSize(field, size);
        if (PYX_FAILED(sized))
            return sized;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Enabled);
        copy.SetSize(size);
        // The value is read before its flag. If that read fails, the flag byte keeps its old
        // state.
        const result_t read = RestoreBasicValueField(context, member, copy.field());
        if (PYX_FAILED(read))
            return read;
        variant_t enabled;
        // The variant refers to the flag byte itself, so reading the companion writes straight
        // into the member.
        enabled.SetRawReference(types::vtBool | types::vtReference, Bytes(member) + size);
        const detail::SerCompanionName name(field.name, "_enabled");
        return RestoreValue(context, name.c_str(), field.type, enabled, &field);
    }

    if (flags & serflags::Initialized) {
        const SerObjTypeRecord* record = SerGetTypeRecord(field);
        // Restoring needs the value helper to construct and destroy the value, which storing does
        // not.
        if (!record || !record->valueHelper)
            return eInvalidType;
        SerObjDescriptorHelper* helper = record->valueHelper;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Initialized);
        copy.SetSize(record->size);
        unsigned char* flag = Bytes(member) + record->size;
        // Tells whether a live value lies in the member now; it decides below between
        // constructing, reading over and destroying.
        const unsigned char old = *flag;

        // No companion exists in this mode, so the value is constructed on trial and then read. If
        // it was new and the storage has nothing, the trial is undone and counts as success. Other
        // failures leave the new value live with its flag set.
        if (context.assumeInitialized) {
            if (!old)
                helper->Construct(member, nullptr);
            *flag = 1;
            result_t read = RestoreBasicValueField(context, member, copy.field());
            if (!old && IsMissing(read)) {
                *flag = 0;
                helper->Destroy(member);
                read = sOK;
            }
            return read;
        }

        variant_t initialized;
        // Reading through this reference overwrites the flag before the value has changed, which
        // is why the old flag is put back below until the value matches.
        initialized.SetRawReference(types::vtBool | types::vtReference, flag);
        const detail::SerCompanionName name(field.name, "_initialized");
        const result_t companion =
            RestoreValue(context, name.c_str(), field.type, initialized, &field);
        if (PYX_FAILED(companion))
            return companion;
        // The flag only ever says "live" while a live value lies there.
        const unsigned char now = *flag;
        *flag = old;
        // Four cases: 1 to 0 destroys the value, 0 to 0 does nothing, 0 to 1 constructs it and
        // then reads, and 1 to 1 reads over the existing one.
        if (!now) {
            if (old) {
                *flag = 0;
                // The flag is already cleared here, so it never announces a value that is being
                // destroyed.
                helper->Destroy(member);
            }
            return companion;
        }
        // The flag is set only after construction, so an exception from Construct leaves the
        // member marked as empty.
        if (!old)
            helper->Construct(member, nullptr);
        *flag = 1;
        // If this read fails, the value stays constructed and the flag stays set, so the member
        // remains consistent for its owner.
        return RestoreBasicValueField(context, member, copy.field());
    }

    if (flags & serflags::Indirect) {
        void* pointee = *static_cast<void**>(member);
        // As with Pointer, the target must already exist.
        if (!pointee)
            return eInvalidArgument;
        detail::SerFieldCopy copy(field);
        copy.ClearFlags(serflags::Indirect);
        return RestoreBasicValueField(context, pointee, copy.field());
    }

    return RestoreFieldValue(context, &member, field);
}

// Hands a newly created object to the member that will own it. The owned-pointer branch overwrites
// record.object without freeing it, so it may be called only when the member was empty.
void SerializerBase::AdoptCreated(uint32_t mode, void* member, void* structure,
                                  const SerObjDescriptorEntry* descriptor)
{
    if (mode == kSerModeOwnedPointer) {
        SerOwnedPointerRecord& record = *static_cast<SerOwnedPointerRecord*>(member);
        IAllocator* old = record.allocator;
        record.object = structure;
        record.typeId = descriptor ? descriptor->typeId : 0;
        record.allocator = m_allocator.get();
        // The new allocator is referenced before the old one is released. If both are the same
        // object, the count cannot drop to zero in between.
        if (record.allocator)
            record.allocator->AddRef();
        if (old)
            old->Release();
    } else if (mode == kSerModeHolder) {
        static_cast<anydescrptr_holder_t<void>*>(member)->Take(structure, descriptor,
                                                               m_allocator.get());
    }
}

result_t SerializerBase::RestoreFieldValue(SerializationContext& context, void** member,
                                           const SerObjFieldRecord& field)
{
    const uint32_t mode = SerStructMode(SerEffectiveFlags(field));
    switch (mode) {
    case kSerModeBasic:
        return RestoreBasicValue(context, member, field);
    case kSerModeEmbedded: {
        const SerObjDescriptorEntry* descriptor = nullptr;
        const result_t found = EmbeddedDescriptor(field, &descriptor);
        if (PYX_FAILED(found))
            return found;
        return RestoreStruct(context, field.name, field.type, member, &descriptor, &field, 2);
    }
    case kSerModeOwnedPointer: {
        SerOwnedPointerRecord& record = *static_cast<SerOwnedPointerRecord*>(*member);
        // Works on a local pointer, so the record changes only after a successful read of a new
        // object. An object already held is restored in place.
        void* structure = record.object;
        const SerObjDescriptorEntry* descriptor = nullptr;
        if (structure && PYX_FAILED(GetMetaInfo(record.typeId, &descriptor)))
            return eMetaInfoNotFound;
        const bool had = structure != nullptr;
        const result_t read =
            RestoreStruct(context, field.name, field.type, &structure, &descriptor, &field, 3);
        // Success with a null structure means that nothing was stored behind the pointer, and the
        // record stays as it was.
        if (PYX_SUCCEEDED(read) && !had && structure)
            AdoptCreated(mode, &record, structure, descriptor);
        return read;
    }
    case kSerModeHolder: {
        anydescrptr_holder_t<void>& holder = *static_cast<anydescrptr_holder_t<void>*>(*member);
        void* structure = holder.get();
        // An empty holder takes whatever type the storage names.
        const SerObjDescriptorEntry* descriptor = structure ? holder.descriptor() : nullptr;
        const bool had = structure != nullptr;
        const result_t read =
            RestoreStruct(context, field.name, field.type, &structure, &descriptor, &field, 3);
        // The descriptor may have been filled in by the read, and the holder needs it together
        // with the object.
        if (PYX_SUCCEEDED(read) && !had && structure)
            AdoptCreated(mode, &holder, structure, descriptor);
        return read;
    }
    case kSerModeBase: {
        const SerObjDescriptorEntry* descriptor = nullptr;
        const result_t found = EmbeddedDescriptor(field, &descriptor);
        if (PYX_FAILED(found))
            return found;
        uint32_t count = 0;
        // The base lies inside the existing object, so the pointer is not null and RestoreFields
        // neither creates nor destroys anything.
        return RestoreFields(context, descriptor, member, true, &count);
    }
    default:
        return eInvalidType;
    }
}

result_t SerializerBase::RestoreBasicValue(SerializationContext& context, void** member,
                                           const SerObjFieldRecord& field)
{
    const uint32_t type = field.type;
    if (type == sertype::Void)
        return sFalse;
    if (type == sertype::Bool) {
        unsigned char& target = *Bytes(*member);
        // Booleans go through a temporary, so the member changes only after a successful read and
        // then holds exactly 0 or 1.
        variant_t value(target != 0);
        const result_t read = RestoreValue(context, field.name, sertype::Bool, value, &field);
        if (PYX_SUCCEEDED(read)) {
            // The read may have left another alternative in the variant, so its type is checked
            // before the value is taken.
            if (!value.Is<bool>())
                return eInvalidType;
            target = value.Get<bool>() ? 1 : 0;
        }
        return read;
    }
    if (type == sertype::Variant)
        return RestoreVariantMember(context, *member, field);
    if (type >= sertype::FirstNonBasic)
        return eMethodNotFound;

    variant_t value;
    byte_range_t range;
    const uint32_t flags = SerEffectiveFlags(field);
    if (type == sertype::Byte && (flags & serflags::Vector)) {
        // A reference lets the storage fill the member directly, without a copy afterwards.
        value.SetRawReference(types::vtByteVector | types::vtReference, *member);
    } else if (type == sertype::Byte && (flags & serflags::FixedArray)) {
        // The range marks the array's limits for the storage. It is declared outside this branch
        // because the variant refers to it until RestoreValue returns.
        range.first = Bytes(*member);
        range.last = range.first + field.size;
        value.SetRawReference(types::vtByteRange | types::vtReference, &range);
    } else {
        // Types that travel as no alternative go as a reference of tag
        // 0x4000 or 0x4001, which no storage can fill.
        value.SetRawReference(SerTypeToVariantTag(type) | types::vtReference, *member);
    }
    return RestoreValue(context, field.name, type, value, &field);
}

result_t SerializerBase::RestoreVariantMember(SerializationContext& context, void* member,
                                              const SerObjFieldRecord& field)
{
    variant_t& target = *static_cast<variant_t*>(member);
    uint32_t kind = 0;
    // The variant refers to the local kind, so a successful read puts the stored number there.
    variant_t kindValue = variant_t::MakeReference(&kind);
    const detail::SerCompanionName typeName(field.name, "_type");
    const result_t typed =
        RestoreValue(context, typeName.c_str(), sertype::Variant, kindValue, &field);
    if (PYX_FAILED(typed))
        return typed;
    variant_t value;
    // A default value of the stored kind tells the storage what to read. A kind that cannot be
    // built is refused before the target is touched.
    if (PYX_FAILED(value.InitDefault(kind)))
        return eUnexpected;
    if (kind == types::vtStruct) {
        detail::SerFieldCopy copy(field);
        copy.SetOffset(0);
        copy.SetMode(serflags::ModeHolder);
        copy.SetName("value");
        // The target is replaced before the structure is read, because the holder must be filled
        // where it will stay. If that read fails, the old content is already gone.
        target = std::move(value);
        // Taken after the move, so that it points into the target and not into the emptied
        // temporary.
        void* holder = &target.Get<anydescrptr_holder_t<void>>();
        return RestoreFieldValue(context, &holder, copy.field());
    }
    if (kind == types::vtEmpty || kind == types::vtMarker) {
        target = std::move(value);
        return typed;
    }
    const result_t read = RestoreValue(context, field.name, sertype::Variant, value, &field);
    if (PYX_FAILED(read))
        return read;
    // Assigned only after a successful read, so a failure leaves the target's old value.
    target = std::move(value);
    return read;
}

// --- objects and lookups ------------------------------------------------------------------

const SerObjDescriptorEntry* SerializerBase::GetFieldDescriptor(const void* member,
                                                                const SerObjFieldRecord& field)
{
    // Null covers basic fields, empty pointers and holders, and failed lookups alike, so callers
    // cannot tell these cases apart.
    const SerObjDescriptorEntry* descriptor = nullptr;
    switch (SerStructMode(SerEffectiveFlags(field))) {
    case kSerModeEmbedded:
    case kSerModeBase:
        if (PYX_FAILED(EmbeddedDescriptor(field, &descriptor)))
            return nullptr;
        return descriptor;
    case kSerModeOwnedPointer: {
        const SerOwnedPointerRecord& record = *static_cast<const SerOwnedPointerRecord*>(member);
        if (!record.object || PYX_FAILED(GetMetaInfo(record.typeId, &descriptor)))
            return nullptr;
        return descriptor;
    }
    case kSerModeHolder: {
        const anydescrptr_holder_t<void>& holder =
            *static_cast<const anydescrptr_holder_t<void>*>(member);
        return holder.get() ? holder.descriptor() : nullptr;
    }
    default:
        return nullptr;
    }
}

result_t SerializerBase::CreateObject(SerializationContext&,
                                      const SerObjDescriptorEntry* descriptor, void** structure)
{
    // Restoring into structures that already exist works without an allocator; only creating new
    // ones needs it.
    if (!m_allocator)
        return eNotInitialized;
    if (!descriptor || !descriptor->helper)
        return eInvalidArgument;
    void* created = descriptor->helper->Create(nullptr, m_allocator.get());
    if (!created)
        return eOutOfMemory;
    *structure = created;
    return sOK;
}

// Ends the object's life and then returns its memory to m_allocator, so it fits only objects that
// CreateObject made with that allocator. A null object is left alone, and the descriptor must have
// a helper.
result_t SerializerBase::DestroyObject(SerializationContext&,
                                       const SerObjDescriptorEntry* descriptor, void** structure)
{
    if (*structure) {
        descriptor->helper->Destroy(*structure);
        m_allocator->Free(*structure);
        *structure = nullptr;
    }
    return sOK;
}

// The registry is asked first, so its entry hides one of the same id from the provider. A success
// without a descriptor counts as not found, and the caller's pointer is written only on a real
// hit.
result_t SerializerBase::GetMetaInfo(types::serid_t typeId,
                                     const SerObjDescriptorEntry** descriptor)
{
    const SerObjDescriptorEntry* found = nullptr;
    if (m_registry) {
        const result_t answer = m_registry->LookupStructMetaInfo(typeId, &found);
        if (PYX_SUCCEEDED(answer) && found) {
            *descriptor = found;
            return answer;
        }
    }
    if (m_useProvider && m_provider) {
        // Cleared so that nothing left by the registry's answer can pass for the provider's.
        found = nullptr;
        const result_t answer = m_provider->GetMetaInfo(typeId, &found);
        if (PYX_SUCCEEDED(answer) && found) {
            *descriptor = found;
            return answer;
        }
    }
    TraceWarning("SerializerBase::GetMetaInfo: result is pyx::eMetaInfoNotFound for object id - ",
                 static_cast<unsigned>(typeId));
    return eMetaInfoNotFound;
}

// Looks through a structure's own table before going to its base, so a derived key wins over an
// inherited one. The offset in the returned record counts from the structure whose table holds it.
const SerObjFieldRecord* SerializerBase::FindKeyField(const SerObjDescriptorEntry* descriptor)
{
    // Bounded so that a table naming itself as its own base ends.
    for (int depth = 0; descriptor && depth < 64; ++depth) {
        const SerObjFieldRecord* base = nullptr;
        for (const SerObjFieldRecord* field = descriptor->fields; field && !SerIsTableEnd(*field);
             ++field) {
            const uint32_t flags = SerEffectiveFlags(*field);
            if (flags & serflags::Key)
                return field;
            // Remembered and not followed at once, since a key may still come later in this table.
            // With several bases, only the last one is searched.
            if (SerStructMode(flags) == kSerModeBase)
                base = field;
        }
        if (!base)
            return nullptr;
        const SerObjDescriptorEntry* baseDescriptor = nullptr;
        if (PYX_FAILED(EmbeddedDescriptor(*base, &baseDescriptor)))
            return nullptr;
        descriptor = baseDescriptor;
    }
    return nullptr;
}

} // namespace pyx
