// The remoting serializer: the structure serializer's walk with a binary
// back end. Every value is written field by field in little-endian order; see
// docs/remoting-wire-format.md.
#include <pyx_host/remoting_loopback.h>

#include <pyx/alloc.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/refcount.h>
#include <pyx/serializable_vector.h>
#include <pyx/serializer.h>

#include <cstring>
#include <new>
#include <string>

namespace pyx_host {
namespace remoting {

namespace {

using pyx::result_t;
using pyx::SerializationContext;
using pyx::SerObjDescriptorEntry;
using pyx::SerObjFieldRecord;
using pyx::types::variant_t;

// The context of one block: the bytes written or the bytes still to read.
struct BinaryContext : SerializationContext
{
    std::string* out = nullptr;
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
};

BinaryContext& Binary(SerializationContext& context)
{
    return static_cast<BinaryContext&>(context);
}

// A child context for a nested structure: same buffer, same position.
struct ChildContext
{
    ChildContext(BinaryContext& parent, const SerObjDescriptorEntry* descriptor) : parent(parent)
    {
        context.parent = &parent;
        context.descriptor = descriptor;
        context.omitUniqueId = true;
        context.strict = true;
        context.out = parent.out;
        context.next = parent.next;
        context.end = parent.end;
    }
    ~ChildContext() { parent.next = context.next; }

    BinaryContext& parent;
    BinaryContext context;
};

void PutUnsigned(std::string& out, uint64_t value, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

result_t GetUnsigned(BinaryContext& context, uint64_t* value, unsigned bytes)
{
    if (static_cast<size_t>(context.end - context.next) < bytes)
        return pyx::eInvalidSize;
    uint64_t read = 0;
    for (unsigned i = 0; i < bytes; ++i)
        read |= static_cast<uint64_t>(context.next[i]) << (8 * i);
    context.next += bytes;
    *value = read;
    return pyx::sOK;
}

result_t GetCount(BinaryContext& context, uint32_t* count)
{
    uint64_t value = 0;
    const result_t read = GetUnsigned(context, &value, 4);
    *count = static_cast<uint32_t>(value);
    return read;
}

// A length-prefixed run of `size`-byte units that must fit in what is left.
result_t CheckRun(const BinaryContext& context, uint32_t count, uint32_t size)
{
    if (static_cast<uint64_t>(count) * size > static_cast<uint64_t>(context.end - context.next))
        return pyx::eInvalidSize;
    return pyx::sOK;
}

unsigned WidthOf(uint32_t kind)
{
    switch (kind) {
    case pyx::types::vtBool:
    case pyx::types::vtInt8:
    case pyx::types::vtUInt8:
        return 1;
    case pyx::types::vtInt16:
    case pyx::types::vtUInt16:
        return 2;
    case pyx::types::vtInt32:
    case pyx::types::vtUInt32:
        return 4;
    case pyx::types::vtInt64:
    case pyx::types::vtUInt64:
    case pyx::types::vtDouble:
    case pyx::types::vtDateTime:
        return 8;
    default:
        return 0;
    }
}

// The bits of a fixed-width alternative as an unsigned number.
uint64_t BitsOf(uint32_t kind, const void* value)
{
    switch (kind) {
    case pyx::types::vtBool:
        return *static_cast<const bool*>(value) ? 1 : 0;
    case pyx::types::vtDateTime:
        return static_cast<const pyx::datetime_t*>(value)->GetValue();
    default: {
        uint64_t bits = 0;
        // The host is little-endian: the low bytes of `bits` take the value.
        std::memcpy(&bits, value, WidthOf(kind));
        return bits;
    }
    }
}

void SetBits(uint32_t kind, void* value, uint64_t bits)
{
    switch (kind) {
    case pyx::types::vtBool:
        *static_cast<bool*>(value) = bits != 0;
        break;
    case pyx::types::vtDateTime:
        static_cast<pyx::datetime_t*>(value)->SetValue(bits);
        break;
    default:
        std::memcpy(value, &bits, WidthOf(kind));
        break;
    }
}

class RemotingSerializer final : public pyx::SerializerBase,
                                 public pyx::remoting::IRemotingSerializer
{
public:
    explicit RemotingSerializer(pyx::IServiceLocator* locator) : SerializerBase(locator) {}

    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override
    {
        const uint32_t count = m_refs.Decrement();
        if (count == 0)
            delete this;
        return count;
    }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (!out)
            return pyx::eInvalidArgument;
        if (iid == 0 || iid == pyx::remoting::IRemotingSerializer::IID) {
            *out = static_cast<pyx::remoting::IRemotingSerializer*>(this);
            AddRef();
            return pyx::sOK;
        }
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }

    result_t Reserved3() override { return pyx::eNotImplemented; }

    result_t SerializeBlock(const void* data, const SerObjDescriptorEntry* descriptor,
                            pyx::IAllocator* allocator, void** block, uint32_t* size) override
    {
        if (!data || !descriptor || !block || !size)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            std::string bytes;
            BinaryContext context;
            context.descriptor = descriptor;
            context.omitUniqueId = true;
            context.strict = true;
            context.out = &bytes;
            uint32_t word = 0;
            const result_t stored = StoreFields(context, descriptor, data, false, &word);
            if (PYX_FAILED(stored))
                return stored;
            if (bytes.size() > 0xFFFFFFFFu)
                return pyx::eInvalidSize;
            const uint32_t length = static_cast<uint32_t>(bytes.size());
            void* made =
                allocator ? allocator->Alloc(length) : pyx::detail::ProcessHeapAlloc(length);
            if (!made)
                return pyx::eOutOfMemory;
            if (length)
                std::memcpy(made, bytes.data(), length);
            *block = made;
            *size = length;
            return pyx::sOK;
        });
    }

    result_t DeserializeBlock(const pyx::remoting::RemotingByteRange& bytes,
                              pyx::remoting::RemotingTarget& target, uint32_t* consumed,
                              uint32_t) override
    {
        if (!target.data || !target.descriptor || !consumed || bytes.end < bytes.first ||
            (!bytes.first && bytes.end))
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            BinaryContext context;
            context.descriptor = target.descriptor;
            context.omitUniqueId = true;
            context.strict = true;
            context.next = bytes.first;
            context.end = bytes.end;
            void* data = target.data;
            uint32_t count = 0;
            const result_t read = RestoreFields(context, target.descriptor, &data, false, &count);
            *consumed = static_cast<uint32_t>(context.next - bytes.first);
            return read;
        });
    }

    // --- back end ------------------------------------------------------------

    result_t StoreValue(SerializationContext& context, const char*, uint32_t,
                        const variant_t& value, const SerObjFieldRecord*) override
    {
        std::string& out = *Binary(context).out;
        const uint32_t kind = value.GetKind();
        const void* at = value.GetValueAddress();
        if (const unsigned width = WidthOf(kind)) {
            PutUnsigned(out, BitsOf(kind, at), width);
            return pyx::sOK;
        }
        switch (kind) {
        case pyx::types::vtEmpty:
        case pyx::types::vtMarker:
            return pyx::sOK;
        case pyx::types::vtString8: {
            const auto& text = *static_cast<const pyx::types::string8_t*>(at);
            PutUnsigned(out, text.size(), 4);
            out.append(text.data(), text.size());
            return pyx::sOK;
        }
        case pyx::types::vtString16: {
            const auto& text = *static_cast<const pyx::types::string16_t*>(at);
            PutUnsigned(out, text.size(), 4);
            for (uint32_t i = 0; i < text.size(); ++i)
                PutUnsigned(out, static_cast<uint16_t>(text.data()[i]), 2);
            return pyx::sOK;
        }
        case pyx::types::vtByteVector: {
            const auto& bytes = *static_cast<const pyx::types::byte_vector_t*>(at);
            PutUnsigned(out, bytes.size(), 4);
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return pyx::sOK;
        }
        case pyx::types::vtByteRange: {
            const auto& range = *static_cast<const pyx::types::byte_range_t*>(at);
            PutUnsigned(out, range.size(), 4);
            out.append(reinterpret_cast<const char*>(range.first), range.size());
            return pyx::sOK;
        }
        default:
            // Objects and structures in variants do not travel by value.
            return pyx::eInvalidType;
        }
    }

    result_t RestoreValue(SerializationContext& context, const char*, uint32_t, variant_t& value,
                          const SerObjFieldRecord*) override
    {
        BinaryContext& in = Binary(context);
        const uint32_t kind = value.GetKind();
        variant_t read;
        if (const unsigned width = WidthOf(kind)) {
            uint64_t bits = 0;
            const result_t got = GetUnsigned(in, &bits, width);
            if (PYX_FAILED(got))
                return got;
            if (PYX_FAILED(read.InitDefault(kind)))
                return pyx::eInvalidType;
            SetBits(kind, read.GetValueAddress(), bits);
            return value.AssignValueOf(read);
        }
        uint32_t count = 0;
        switch (kind) {
        case pyx::types::vtEmpty:
        case pyx::types::vtMarker:
            return pyx::sOK;
        case pyx::types::vtString8: {
            result_t got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 1);
            if (PYX_FAILED(got))
                return got;
            pyx::types::string8_t text(reinterpret_cast<const char*>(in.next), count);
            in.next += count;
            read = std::move(text);
            return value.AssignValueOf(read);
        }
        case pyx::types::vtString16: {
            result_t got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 2);
            if (PYX_FAILED(got))
                return got;
            pyx::types::string16_t text;
            text.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                uint64_t unit = 0;
                GetUnsigned(in, &unit, 2);
                text.push_back(static_cast<char16_t>(unit));
            }
            read = std::move(text);
            return value.AssignValueOf(read);
        }
        case pyx::types::vtByteVector:
        case pyx::types::vtByteRange: {
            result_t got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 1);
            if (PYX_FAILED(got))
                return got;
            pyx::types::byte_vector_t bytes;
            bytes.append(in.next, count);
            in.next += count;
            read = std::move(bytes);
            return value.AssignValueOf(read);
        }
        default:
            return pyx::eInvalidType;
        }
    }

    // Mode 2: always present. Mode 3: a presence byte, then the fields.
    result_t StoreStruct(SerializationContext& context, const char*, uint32_t,
                         const void* structure, const SerObjDescriptorEntry* descriptor,
                         uint32_t mode) override
    {
        BinaryContext& out = Binary(context);
        if (mode == 3) {
            PutUnsigned(*out.out, structure ? 1 : 0, 1);
            if (!structure)
                return pyx::sOK;
        }
        if (!descriptor)
            return pyx::eMetaInfoNotFound;
        ChildContext child(out, descriptor);
        uint32_t word = 0;
        return StoreFields(child.context, descriptor, structure, false, &word);
    }

    // A present structure is read into the target in place. When the target
    // has none (a null pointer on this side), the bytes are read into a
    // structure of the serializer's own and dropped, so that nothing is
    // created for the caller.
    result_t RestoreStruct(SerializationContext& context, const char*, uint32_t type,
                           void** structure, const SerObjDescriptorEntry** descriptor,
                           const SerObjFieldRecord*, uint32_t mode) override
    {
        BinaryContext& in = Binary(context);
        if (mode == 3) {
            uint64_t present = 0;
            const result_t got = GetUnsigned(in, &present, 1);
            if (PYX_FAILED(got))
                return got;
            if (present > 1)
                return pyx::eInvalidVersion;
            if (!present)
                return pyx::sOK;
        }
        const SerObjDescriptorEntry* found = *descriptor;
        if (!found && PYX_FAILED(GetMetaInfo(type, &found)))
            return pyx::eMetaInfoNotFound;
        ChildContext child(in, found);
        uint32_t count = 0;
        if (*structure)
            return RestoreFields(child.context, found, structure, false, &count);
        void* dropped = nullptr;
        const result_t read = RestoreFields(child.context, found, &dropped, false, &count);
        DestroyObject(child.context, found, &dropped);
        return read;
    }

    // A count, then each element as its own field. Structure elements are
    // written with the descriptor that the field gives for them, so that a
    // vector of a type that no registry lists still travels.
    result_t StoreVector(SerializationContext& context, const char*, uint32_t, const void* vector,
                         const SerObjFieldRecord& field) override
    {
        const pyx::SerVectorHelper* helper = VectorHelperOf(field);
        uint32_t count = 0;
        uint32_t size = 0;
        const SerObjDescriptorEntry* described = nullptr;
        result_t step = helper->GetCount(vector, &count);
        if (PYX_SUCCEEDED(step))
            step = helper->GetElementSize(&size);
        if (PYX_SUCCEEDED(step) && count)
            step = ElementDescriptor(*helper, field, &described);
        if (PYX_FAILED(step))
            return step;
        PutUnsigned(*Binary(context).out, count, 4);
        pyx::detail::SerFieldCopy element(field);
        element.ClearFlags(pyx::serflags::Vector | pyx::serflags::FixedArray);
        element.SetOffset(0);
        element.SetSize(size);
        for (uint32_t i = 0; i < count; ++i) {
            void* at = nullptr;
            step = helper->GetElement(const_cast<void*>(vector), i, &at);
            if (PYX_SUCCEEDED(step))
                step = described ? StoreStruct(context, field.name, field.type, at, described, 2)
                                 : StoreOneFieldImpl(context, at, element.field());
            if (PYX_FAILED(step))
                return step;
        }
        return pyx::sOK;
    }

    result_t RestoreVector(SerializationContext& context, const char*, uint32_t, void** vector,
                           const SerObjFieldRecord& field) override
    {
        BinaryContext& in = Binary(context);
        const pyx::SerVectorHelper* helper = VectorHelperOf(field);
        uint32_t count = 0;
        uint32_t size = 0;
        const SerObjDescriptorEntry* described = nullptr;
        result_t step = GetCount(in, &count);
        // Every element takes at least one byte on the wire: a count beyond
        // the bytes left is refused before anything is allocated.
        if (PYX_SUCCEEDED(step))
            step = CheckRun(in, count, 1);
        if (PYX_SUCCEEDED(step))
            step = helper->GetElementSize(&size);
        // An element type that cannot be read leaves the vector as it was.
        if (PYX_SUCCEEDED(step) && count)
            step = ElementDescriptor(*helper, field, &described);
        if (PYX_SUCCEEDED(step))
            step = helper->Resize(*vector, count);
        if (PYX_FAILED(step))
            return step;
        pyx::detail::SerFieldCopy element(field);
        element.ClearFlags(pyx::serflags::Vector | pyx::serflags::FixedArray);
        element.SetOffset(0);
        element.SetSize(size);
        for (uint32_t i = 0; i < count; ++i) {
            void* at = nullptr;
            step = helper->GetElement(*vector, i, &at);
            if (PYX_SUCCEEDED(step))
                step = described ? RestoreStruct(context, field.name, field.type, &at, &described,
                                                 &field, 2)
                                 : RestoreBasicValueField(context, at, element.field());
            if (PYX_FAILED(step))
                return step;
        }
        return pyx::sOK;
    }

    result_t StoreCustom(SerializationContext&, const void*, const SerObjFieldRecord&) override
    {
        return pyx::eNotImplemented;
    }
    result_t RestoreCustom(SerializationContext&, void**, const SerObjFieldRecord&) override
    {
        return pyx::eNotImplemented;
    }

private:
    ~RemotingSerializer() = default;

    // The descriptor of the elements of a vector of embedded structures: the
    // one the vector helper or the field's type record carries; only when
    // neither has one, the one the provider knows by the field's type id
    // (0x80000076 when it knows none). Null for elements that are no
    // embedded structure: basic values, and owned pointers and holders,
    // which name their structure's type themselves.
    result_t ElementDescriptor(const pyx::SerVectorHelper& helper, const SerObjFieldRecord& field,
                               const SerObjDescriptorEntry** descriptor)
    {
        *descriptor = nullptr;
        if (pyx::SerStructMode(pyx::SerEffectiveFlags(field)) != pyx::kSerModeEmbedded)
            return pyx::sOK;
        const SerObjDescriptorEntry* found = nullptr;
        if (PYX_SUCCEEDED(helper.GetElementDescriptor(&found)) && found) {
            *descriptor = found;
            return pyx::sOK;
        }
        if (const pyx::SerObjTypeRecord* record = pyx::SerGetTypeRecord(field)) {
            if (record->descriptor && *record->descriptor) {
                *descriptor = *record->descriptor;
                return pyx::sOK;
            }
        }
        found = nullptr;
        if (PYX_FAILED(GetMetaInfo(field.type, &found)) || !found)
            return pyx::eMetaInfoNotFound;
        *descriptor = found;
        return pyx::sOK;
    }

    pyx::detail::RefCount m_refs;
};

} // namespace

pyx::result_t CreateRemotingSerializer(pyx::IServiceLocator* locator,
                                       pyx::remoting::IRemotingSerializer** out) noexcept
{
    if (!locator || !out)
        return pyx::eInvalidArgument;
    const pyx::result_t guarded = pyx::Guarded([&]() -> pyx::result_t {
        *out = new RemotingSerializer(locator);
        return pyx::sOK;
    });
    if (guarded != pyx::sOK)
        return guarded;
    return pyx::sOK;
}

} // namespace remoting
} // namespace pyx_host
