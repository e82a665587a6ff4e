// The descriptor-driven copy and compare of structures: one walk over the
// field records of both structures that either copies the first into the
// second or answers whether they are equal.
#include <pyx/serializer.h>

#include "serializer_internal.h"

#include <pyx/anydescrptr.h>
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

// Byte size of the plain alternatives.
uint32_t PlainTagSize(uint32_t tag) noexcept
{
    // A tag outside this list yields 0, so a memmove or memcmp over that size touches no bytes.
    switch (tag) {
    case types::vtBool:
    case types::vtInt8:
    case types::vtUInt8:
        return 1;
    case types::vtInt16:
    case types::vtUInt16:
        return 2;
    case types::vtInt32:
    case types::vtUInt32:
        return 4;
    case types::vtInt64:
    case types::vtUInt64:
    case types::vtDouble:
    case types::vtDateTime:
        return 8;
    default:
        return 0;
    }
}

// Equal sizes are required first, so memcmp stays inside both ranges, and two empty ranges are
// equal without their possibly null pointers reaching memcmp.
bool SameBytes(const unsigned char* a, uint32_t aSize, const unsigned char* b, uint32_t bSize)
{
    return aSize == bSize && (aSize == 0 || std::memcmp(a, b, aSize) == 0);
}

// The plain value of `tag` at a and b: equal?
bool SamePlain(uint32_t tag, const void* a, const void* b)
{
    // Any nonzero byte counts as true: a bool held as 1 equals one held as 2, which memcmp would
    // tell apart.
    if (tag == types::vtBool)
        return (*Bytes(a) != 0) == (*Bytes(b) != 0);
    // Compared by value, not by bytes: 0.0 equals -0.0, and a NaN equals nothing, so a structure
    // holding one differs even from its own copy.
    if (tag == types::vtDouble)
        return *static_cast<const double*>(a) == *static_cast<const double*>(b);
    return std::memcmp(a, b, PlainTagSize(tag)) == 0;
}

} // namespace

// Works in place on a target that must already be a constructed structure of the same descriptor,
// because strings and vectors in it are assigned to. When a member fails, the members before it
// have already been overwritten.
result_t SerializerBase::CopyStruct(const SerObjDescriptorEntry* descriptor, const void* source,
                                    void* target)
{
    if (!descriptor || !source || !target)
        return eInvalidArgument;
    if (source == target)
        return sOK;
    return PairFields(PairOp::Copy, descriptor, source, target);
}

// Answers sOK for equal, sFalse at the first difference and a failure code when a member cannot be
// compared, so the result has to be tested against sOK itself.
result_t SerializerBase::CompareStruct(const SerObjDescriptorEntry* descriptor, const void* first,
                                       const void* second)
{
    if (!descriptor || !first || !second)
        return eInvalidArgument;
    // The const is cast away only to share PairFields with the copy; the compare branches assign
    // nothing through the second pointer.
    return PairFields(PairOp::Compare, descriptor, first, const_cast<void*>(second));
}

result_t SerializerBase::PairFields(PairOp op, const SerObjDescriptorEntry* descriptor,
                                    const void* first, void* second)
{
    // A descriptor without a field table is an empty structure: nothing is copied and two of them
    // are equal.
    for (const SerObjFieldRecord* field = descriptor->fields; field && !SerIsTableEnd(*field);
         ++field) {
        const result_t result =
            PairMember(op, *field, Bytes(first) + field->offset, Bytes(second) + field->offset);
        // Anything but sOK ends the walk, so sFalse stops a compare at the first differing member
        // just as a failure does.
        if (result != sOK)
            return result;
    }
    return sOK;
}

// Takes one layer off the member per call: pointer, vector, switch, presence flag, and last the
// structure mode. Each layer recurses with a copy of the field record whose flag is cleared, which
// is what ends the recursion. A switched value behind a pointer, for instance, takes three calls:
// follow the pointer, split off the switch, then reach PairBasic.
result_t SerializerBase::PairMember(PairOp op, const SerObjFieldRecord& field, const void* first,
                                    void* second)
{
    const uint32_t flags = SerEffectiveFlags(field);
    const bool copy = op == PairOp::Copy;

    if (flags & (serflags::Pointer | serflags::Indirect)) {
        const void* from = *static_cast<const void* const*>(first);
        void* to = *static_cast<void* const*>(second);
        // Two null pointers are equal, and a null one differs from any other.
        if (!copy && (!from || !to))
            return from == to ? sOK : sFalse;
        if (!from)
            return sOK; // nothing to copy behind a null pointer
        // The copy writes through the target's own pointer and allocates nothing, so the target
        // must already point to an object.
        if (!to)
            return eInvalidArgument;
        detail::SerFieldCopy followed(field);
        followed.ClearFlags(serflags::Pointer | serflags::Indirect);
        return PairMember(op, followed.field(), from, to);
    }

    // Byte vectors and byte arrays are left to PairBasic, which takes them as one block instead of
    // element by element.
    if ((flags & (serflags::Vector | serflags::FixedArray)) && field.type != sertype::Byte)
        return PairVector(op, field, first, second);

    // The switch is the byte right after the value. Without a type record a field of size 5 has a
    // value of 4 bytes and its switch at offset 4. The value is paired whatever the switches say,
    // so two members that are both switched off still differ when their values do.
    if (flags & serflags::Enabled) {
        uint32_t size = 0;
        const result_t sized = SwitchedValueSize(field, size);
        if (PYX_FAILED(sized))
            return sized;
        detail::SerFieldCopy value(field);
        value.ClearFlags(serflags::Enabled);
        value.SetSize(size);
        const result_t result = PairMember(op, value.field(), first, second);
        if (result != sOK)
            return result;
        if (copy) {
            // The switch is copied as it is, while the compare below takes every nonzero byte as
            // on.
            Bytes(second)[size] = Bytes(first)[size];
            return sOK;
        }
        return (Bytes(first)[size] != 0) == (Bytes(second)[size] != 0) ? sOK : sFalse;
    }

    // The byte after the value tells whether an object has been constructed there. A copy
    // therefore has four cases: neither side present does nothing, only the target present
    // destroys, only the source present constructs, and both present falls through to an ordinary
    // member copy.
    if (flags & serflags::Initialized) {
        const SerObjTypeRecord* record = SerGetTypeRecord(field);
        if (!record || !record->valueHelper)
            return eInvalidType;
        const bool present = Bytes(first)[record->size] != 0;
        unsigned char& flag = Bytes(second)[record->size];
        if (!copy) {
            if (present != (flag != 0))
                return sFalse;
            if (!present)
                return sOK;
        } else if (!present) {
            if (flag) {
                // The flag goes down before the value is destroyed, so the member is not marked as
                // present while Destroy runs.
                flag = 0;
                record->valueHelper->Destroy(second);
            }
            return sOK;
        } else if (!flag) {
            // There is no object to assign to yet, so Construct gets the source directly and the
            // member walk is skipped. The flag is raised only afterwards, so a Construct that
            // throws leaves the member absent.
            record->valueHelper->Construct(second, first);
            flag = 1;
            return sOK;
        }
        detail::SerFieldCopy value(field);
        value.ClearFlags(serflags::Initialized);
        value.SetSize(record->size);
        return PairMember(op, value.field(), first, second);
    }

    switch (SerStructMode(flags)) {
    case kSerModeBasic:
        return PairBasic(op, field, first, second);
    case kSerModeEmbedded:
    case kSerModeBase: {
        const SerObjDescriptorEntry* descriptor = nullptr;
        const result_t found = EmbeddedDescriptor(field, &descriptor);
        if (PYX_FAILED(found))
            return found;
        return PairFields(op, descriptor, first, second);
    }
    case kSerModeOwnedPointer:
        return PairOwnedPointers(op, first, second);
    case kSerModeHolder:
        return PairHolders(op, first, second);
    default:
        return eInvalidType;
    }
}

// Brings the target to the source's count, or compares the counts, and then pairs the elements one
// by one. A copy that fails midway leaves the target resized, with only the first elements copied.
result_t SerializerBase::PairVector(PairOp op, const SerObjFieldRecord& field, const void* first,
                                    void* second)
{
    const SerVectorHelper* helper = VectorHelperOf(field);
    if (!helper)
        return eInvalidType;
    void* from = const_cast<void*>(first);
    uint32_t count = 0;
    result_t result = helper->GetCount(from, &count);
    if (PYX_FAILED(result))
        return result;
    if (op == PairOp::Copy) {
        result = helper->Resize(second, count);
        if (PYX_FAILED(result))
            return result;
    } else {
        uint32_t other = 0;
        result = helper->GetCount(second, &other);
        if (PYX_FAILED(result))
            return result;
        if (other != count)
            return sFalse;
    }
    // Leaving here keeps the element descriptor from being looked up, so empty vectors pass even
    // when their element type is unknown.
    if (count == 0)
        return sOK;

    const uint32_t mode = SerStructMode(SerEffectiveFlags(field));
    const SerObjDescriptorEntry* elementDescriptor = nullptr;
    // The field record is reused for the single element: without the vector flags PairMember would
    // not come back here for each element, and GetElement already yields the element's own
    // address, hence offset 0.
    detail::SerFieldCopy element(field);
    element.ClearFlags(serflags::Vector | serflags::FixedArray);
    element.SetOffset(0);
    if (mode == kSerModeEmbedded) {
        // The vector's helper is asked first; the type id of the field serves only when the helper
        // has no descriptor.
        if (PYX_FAILED(helper->GetElementDescriptor(&elementDescriptor)) || !elementDescriptor) {
            if (PYX_FAILED(GetMetaInfo(field.type, &elementDescriptor)))
                return eMetaInfoNotFound;
        }
    } else if (mode == kSerModeBasic) {
        uint32_t size = 0;
        result = helper->GetElementSize(&size);
        if (PYX_FAILED(result))
            return result;
        // PairMember derives the place of a switch from this size when there is no type record, so
        // it has to be the size of one element and not of the whole member.
        element.SetSize(size);
    }
    for (uint32_t i = 0; i < count; ++i) {
        void* a = nullptr;
        void* b = nullptr;
        result = helper->GetElement(from, i, &a);
        if (PYX_SUCCEEDED(result))
            result = helper->GetElement(second, i, &b);
        if (PYX_FAILED(result))
            return result;
        // Only embedded elements have a descriptor here and go straight to their fields; the rest
        // need PairMember to sort out their mode.
        result = elementDescriptor ? PairFields(op, elementDescriptor, a, b)
                                   : PairMember(op, element.field(), a, b);
        if (result != sOK)
            return result;
    }
    return sOK;
}

result_t SerializerBase::PairBasic(PairOp op, const SerObjFieldRecord& field, const void* first,
                                   void* second)
{
    const bool copy = op == PairOp::Copy;
    const uint32_t type = field.type;
    // Members of these types stay uncopied and count as equal.
    if (type == sertype::Void || type >= sertype::FirstNonBasic)
        return sOK; // nothing that the walk can take
    if (type == sertype::Variant)
        return PairVariants(op, first, second);
    uint32_t tag = SerTypeToVariantTag(type);
    if (tag == types::vtEmpty || tag == types::vtMarker)
        return eInvalidType;
    if (type == sertype::Byte) {
        // A byte field has three shapes: a byte_vector_t with the Vector flag, field.size bytes
        // held inline as a fixed array, or otherwise a single byte that the default branch below
        // handles.
        if (field.flags & serflags::Vector) {
            tag = types::vtByteVector;
        } else if (SerEffectiveFlags(field) & serflags::FixedArray) {
            if (copy) {
                std::memmove(second, first, field.size);
                return sOK;
            }
            return std::memcmp(first, second, field.size) == 0 ? sOK : sFalse;
        }
    }
    switch (tag) {
    case types::vtString8: {
        const types::string8_t& a = *static_cast<const types::string8_t*>(first);
        types::string8_t& b = *static_cast<types::string8_t*>(second);
        if (copy)
            b = a;
        return copy || a == b ? sOK : sFalse;
    }
    case types::vtString16: {
        const string16_t& a = *static_cast<const string16_t*>(first);
        string16_t& b = *static_cast<string16_t*>(second);
        if (copy)
            b = a;
        return copy || a == b ? sOK : sFalse;
    }
    case types::vtByteVector: {
        const byte_vector_t& a = *static_cast<const byte_vector_t*>(first);
        byte_vector_t& b = *static_cast<byte_vector_t*>(second);
        if (copy)
            b = a;
        return copy || SameBytes(a.data(), a.size(), b.data(), b.size()) ? sOK : sFalse;
    }
    // A copied range points at the same bytes as its source and is valid only as long as they are.
    // The compare looks at the bytes, so ranges at different addresses can be equal.
    case types::vtByteRange: {
        const byte_range_t& a = *static_cast<const byte_range_t*>(first);
        byte_range_t& b = *static_cast<byte_range_t*>(second);
        if (copy)
            b = a; // the bytes belong to neither structure
        return copy || SameBytes(a.first, a.size(), b.first, b.size()) ? sOK : sFalse;
    }
    default:
        if (copy) {
            std::memmove(second, first, PlainTagSize(tag));
            return sOK;
        }
        return SamePlain(tag, first, second) ? sOK : sFalse;
    }
}

result_t SerializerBase::PairHolders(PairOp op, const void* first, void* second)
{
    const anydescrptr_holder_t<void>& a = *static_cast<const anydescrptr_holder_t<void>*>(first);
    anydescrptr_holder_t<void>& b = *static_cast<anydescrptr_holder_t<void>*>(second);
    if (op == PairOp::Copy) {
        if (&a != &b)
            b = a;
        return sOK;
    }
    if (!a.get() || !b.get())
        return a.get() == b.get() ? sOK : sFalse;
    // The type ids must agree before the walk, because the descriptor of the first object is
    // applied to both.
    if (a.type_id() != b.type_id())
        return sFalse;
    return PairFields(op, a.descriptor(), a.get(), b.get());
}

result_t SerializerBase::PairOwnedPointers(PairOp op, const void* first, void* second)
{
    const SerOwnedPointerRecord& a = *static_cast<const SerOwnedPointerRecord*>(first);
    SerOwnedPointerRecord& b = *static_cast<SerOwnedPointerRecord*>(second);
    if (op == PairOp::Compare) {
        if (!a.object || !b.object)
            return a.object == b.object ? sOK : sFalse;
        if (a.typeId != b.typeId)
            return sFalse;
        const SerObjDescriptorEntry* descriptor = nullptr;
        if (PYX_FAILED(GetMetaInfo(a.typeId, &descriptor)))
            return eMetaInfoNotFound;
        return PairFields(op, descriptor, a.object, b.object);
    }
    const SerObjDescriptorEntry* descriptor = nullptr;
    // The source's type is resolved before the target is touched, so an unknown type leaves the
    // target as it was.
    if (a.object && PYX_FAILED(GetMetaInfo(a.typeId, &descriptor)))
        return eMetaInfoNotFound;
    // With equal types the fields are copied into the object the target already has, which keeps
    // its address and its allocator.
    if (a.object && b.object && a.typeId == b.typeId)
        return PairFields(op, descriptor, a.object, b.object);
    void* created = nullptr;
    if (a.object) {
        if (!m_allocator || !descriptor->helper)
            return eNotInitialized;
        // The new object is made before the old one is destroyed, so a failed Create also leaves
        // the target unchanged.
        created = descriptor->helper->Create(a.object, m_allocator.get());
        if (!created)
            return eOutOfMemory;
    }
    if (b.object) {
        const SerObjDescriptorEntry* old = nullptr;
        // The old object may be of another type than the new one, so its own helper destroys it,
        // and its memory goes back to the allocator recorded beside it, which need not be this
        // serializer's.
        if (PYX_SUCCEEDED(GetMetaInfo(b.typeId, &old)) && old->helper && b.allocator) {
            old->helper->Destroy(b.object);
            b.allocator->Free(b.object);
        }
        b.object = nullptr;
    }
    // Nothing was created when the source is empty; the target then stays empty too.
    if (created)
        AdoptCreated(kSerModeOwnedPointer, &b, created, descriptor);
    return sOK;
}

result_t SerializerBase::PairVariants(PairOp op, const void* first, void* second)
{
    const variant_t& a = *static_cast<const variant_t*>(first);
    variant_t& b = *static_cast<variant_t*>(second);
    if (op == PairOp::Copy) {
        b = a;
        return sOK;
    }
    // The tags must match, without any conversion: an Int32 5 and an Int64 5 are different.
    if (a.GetTag() != b.GetTag())
        return sFalse;
    // References are equal when they refer to the same variable; the values behind them are not
    // looked at.
    if (a.IsReference())
        return a.GetReferencePointer() == b.GetReferencePointer() ? sOK : sFalse;
    const void* x = a.GetValueAddress();
    const void* y = b.GetValueAddress();
    switch (a.GetTag()) {
    case types::vtEmpty:
    case types::vtMarker:
        return sOK;
    case types::vtObject:
        // Objects are compared by identity, since an interface pointer offers no fields to walk.
        return a.Get<IObject*>() == b.Get<IObject*>() ? sOK : sFalse;
    case types::vtString8:
        return a.Get<types::string8_t>() == b.Get<types::string8_t>() ? sOK : sFalse;
    case types::vtString16:
        return a.Get<string16_t>() == b.Get<string16_t>() ? sOK : sFalse;
    case types::vtByteVector: {
        const byte_vector_t& p = a.Get<byte_vector_t>();
        const byte_vector_t& q = b.Get<byte_vector_t>();
        return SameBytes(p.data(), p.size(), q.data(), q.size()) ? sOK : sFalse;
    }
    case types::vtByteRange: {
        const byte_range_t& p = a.Get<byte_range_t>();
        const byte_range_t& q = b.Get<byte_range_t>();
        return SameBytes(p.first, p.size(), q.first, q.size()) ? sOK : sFalse;
    }
    case types::vtStruct:
        // The value of a structure variant is a holder, so it is compared like a holder member:
        // null, type id, then fields.
        return PairHolders(PairOp::Compare, x, const_cast<void*>(y));
    default:
        return SamePlain(a.GetTag(), x, y) ? sOK : sFalse;
    }
}

} // namespace pyx
