// The remoting serializer: the structure serializer's walk with a binary
// back end. Every value is written field by field in little-endian order; see
// docs/remoting-wire-format.md.
#include <pyx_host/remoting_loopback.h>

#include <pyx/alloc.h>
#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/refcount.h>
#include <pyx/serializable_vector.h>
#include <pyx/serializer.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <pthread.h>
#include <string>

namespace pyx_host {
namespace remoting {

namespace {

using pyx::result_t;
using pyx::SerializationContext;
using pyx::SerObjDescriptorEntry;
using pyx::SerObjFieldRecord;
using pyx::types::variant_t;

// The room a thread's write buffer keeps between calls.
constexpr size_t kKeptBufferSize = 1u << 20;

// The bytes of a block being written: appends check for room inline and
// grow by doubling.
class WireBuffer
{
public:
    WireBuffer() noexcept = default;
    WireBuffer(const WireBuffer&) = delete;
    WireBuffer& operator=(const WireBuffer&) = delete;
    ~WireBuffer() { std::free(m_data); }

    void clear() noexcept { m_size = 0; }
    const char* data() const noexcept { return m_data; }
    size_t size() const noexcept { return m_size; }
    size_t capacity() const noexcept { return m_capacity; }
    // Gives the block back when it has grown beyond `keep` bytes.
    void Trim(size_t keep) noexcept
    {
        if (m_capacity > keep) {
            std::free(m_data);
            m_data = nullptr;
            m_size = m_capacity = 0;
        }
    }

    void append(const void* bytes, size_t count)
    {
        if (count > m_capacity - m_size)
            Grow(count);
        if (count)
            std::memcpy(m_data + m_size, bytes, count);
        m_size += count;
    }

private:
    void Grow(size_t count)
    {
        size_t wanted = m_capacity ? m_capacity * 2 : 4096;
        while (wanted - m_size < count)
            wanted *= 2;
        void* grown = std::realloc(m_data, wanted);
        if (!grown)
            throw std::bad_alloc();
        m_data = static_cast<char*>(grown);
        m_capacity = wanted;
    }

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// Each thread's write buffer hangs on a thread key, not on a thread-local
// object: a thread-local object with a destructor keeps its module loaded
// until its thread ends, and the GUI thread of a console host outlives the
// plug-in that loaded this module. The key goes with the module; the calling
// thread's buffer goes with it, those of threads still running are left.
class ThreadBufferKey
{
public:
    ThreadBufferKey() noexcept { m_created = ::pthread_key_create(&m_key, &Destroy) == 0; }
    ~ThreadBufferKey()
    {
        if (!m_created)
            return;
        delete static_cast<WireBuffer*>(::pthread_getspecific(m_key));
        ::pthread_setspecific(m_key, nullptr);
        ::pthread_key_delete(m_key);
    }
    ThreadBufferKey(const ThreadBufferKey&) = delete;
    ThreadBufferKey& operator=(const ThreadBufferKey&) = delete;

    // This thread's buffer, or null when the key cannot hold one.
    WireBuffer* Current()
    {
        if (!m_created)
            return nullptr;
        auto* buffer = static_cast<WireBuffer*>(::pthread_getspecific(m_key));
        if (!buffer) {
            auto owned = std::make_unique<WireBuffer>();
            if (::pthread_setspecific(m_key, owned.get()) != 0)
                return nullptr;
            buffer = owned.release();
        }
        return buffer;
    }

private:
    static void Destroy(void* buffer) { delete static_cast<WireBuffer*>(buffer); }

    pthread_key_t m_key{};
    bool m_created = false;
};

ThreadBufferKey& BufferKey()
{
    static ThreadBufferKey key;
    return key;
}

// How deep structures may nest in one block. Holders name the type they
// hold, so the bytes alone could otherwise nest a structure in itself until
// the stack runs out.
constexpr uint32_t kMaxNesting = 64;

// The context of one block: the bytes written or the bytes still to read.
struct BinaryContext : SerializationContext
{
    WireBuffer* out = nullptr;
    const unsigned char* next = nullptr;
    const unsigned char* end = nullptr;
    // Structures around this one.
    uint32_t depth = 0;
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
        context.depth = parent.depth + 1;
    }
    bool TooDeep() const noexcept { return context.depth > kMaxNesting; }
    ~ChildContext() { parent.next = context.next; }

    BinaryContext& parent;
    BinaryContext context;
};

// The host is little-endian: the low `bytes` bytes of a number are its
// wire form.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the wire format is little-endian");

void PutUnsigned(WireBuffer& out, uint64_t value, unsigned bytes)
{
    char wire[8];
    std::memcpy(wire, &value, sizeof(wire));
    out.append(wire, bytes);
}

result_t GetUnsigned(BinaryContext& context, uint64_t* value, unsigned bytes)
{
    if (static_cast<size_t>(context.end - context.next) < bytes)
        return pyx::eInvalidSize;
    uint64_t read = 0;
    std::memcpy(&read, context.next, bytes);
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
            // One buffer per thread keeps its room from call to call.
            WireBuffer own;
            WireBuffer* kept = BufferKey().Current();
            WireBuffer& bytes = kept ? *kept : own;
            bytes.clear();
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
            bytes.Trim(kKeptBufferSize);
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
        WireBuffer& out = *Binary(context).out;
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
            out.append(reinterpret_cast<const char*>(text.data()), size_t(text.size()) * 2);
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
        // The walk hands a variant of the wanted alternative (mostly a
        // reference to the member): the value is written into it in place,
        // only once all of it has been read.
        BinaryContext& in = Binary(context);
        const uint32_t kind = value.GetKind();
        if (WidthOf(kind) || kind == pyx::types::vtString8 || kind == pyx::types::vtString16)
            return RestorePlain(context, value.GetValueAddress(), kind);
        uint32_t count = 0;
        switch (kind) {
        case pyx::types::vtEmpty:
        case pyx::types::vtMarker:
            return pyx::sOK;
        case pyx::types::vtByteVector:
        case pyx::types::vtByteRange: {
            result_t got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 1);
            if (PYX_FAILED(got))
                return got;
            variant_t read;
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

    // A present structure is read into the target in place. When an
    // argument's record has none (a null pointer on this side), the bytes
    // are read into a structure of the serializer's own and dropped, so that
    // nothing is created for the caller. A pointer member of a structure
    // that has none gets the structure created for it and handed out.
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
        if (child.TooDeep())
            return pyx::eInvalidSize;
        uint32_t count = 0;
        if (*structure)
            return RestoreFields(child.context, found, structure, false, &count);
        if (context.parent) {
            const result_t read = RestoreFields(child.context, found, structure, false, &count);
            if (PYX_SUCCEEDED(read))
                *descriptor = found;
            return read;
        }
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

    // Plain members (booleans, numbers, date-times, strings) go straight
    // between the member and the wire, without a variant or the walk's
    // further steps in between; the wire form is the one StoreValue and
    // RestoreValue give. Everything else takes the walk's own way.
    result_t StoreOneField(SerializationContext& context, const void* structure,
                           const SerObjFieldRecord& field) override
    {
        if (const uint32_t kind = PlainFieldKind(field))
            return StorePlain(context, static_cast<const unsigned char*>(structure) + field.offset,
                              kind);
        // Skipped by the walk: nothing is written, and nothing is read back.
        if (TravelsAsNothing(field))
            return pyx::eMethodNotFound;
        return SerializerBase::StoreOneField(context, structure, field);
    }

    result_t RestoreOneField(SerializationContext& context, void* structure,
                             const SerObjFieldRecord& field) override
    {
        if (const uint32_t kind = PlainFieldKind(field))
            return RestorePlain(context, static_cast<unsigned char*>(structure) + field.offset,
                                kind);
        if (TravelsAsNothing(field))
            return pyx::sFalse;
        return SerializerBase::RestoreOneField(context, structure, field);
    }

    // A holder travels with the type id of the structure it holds, since it
    // may hold any structure (a credentials record of one of several
    // schemes), and the receiving holder is given a new structure of that
    // type: a presence byte, then, when present, the type id and the fields.
    result_t StoreFieldValue(SerializationContext& context, const void* member,
                             const SerObjFieldRecord& field) override
    {
        if (pyx::SerStructMode(pyx::SerEffectiveFlags(field)) != pyx::kSerModeHolder)
            return SerializerBase::StoreFieldValue(context, member, field);
        // A variant's structure comes as a described pointer, which lays out
        // its structure and descriptor as a holder does.
        const auto& holder = *static_cast<const pyx::anydescrptr_holder_t<void>*>(member);
        BinaryContext& out = Binary(context);
        if (!holder.get()) {
            PutUnsigned(*out.out, 0, 1);
            return pyx::sOK;
        }
        const SerObjDescriptorEntry* descriptor = holder.descriptor();
        if (!descriptor)
            return pyx::eMetaInfoNotFound;
        PutUnsigned(*out.out, 1, 1);
        PutUnsigned(*out.out, descriptor->typeId, 4);
        ChildContext child(out, descriptor);
        uint32_t word = 0;
        return StoreFields(child.context, descriptor, holder.get(), false, &word);
    }

    // The holder changes only once the whole structure has been read; a type
    // this side does not know is refused (0x80000076).
    result_t RestoreFieldValue(SerializationContext& context, void** member,
                               const SerObjFieldRecord& field) override
    {
        if (pyx::SerStructMode(pyx::SerEffectiveFlags(field)) != pyx::kSerModeHolder)
            return SerializerBase::RestoreFieldValue(context, member, field);
        auto& holder = *static_cast<pyx::anydescrptr_holder_t<void>*>(*member);
        BinaryContext& in = Binary(context);
        uint64_t present = 0;
        result_t step = GetUnsigned(in, &present, 1);
        if (PYX_FAILED(step))
            return step;
        if (present > 1)
            return pyx::eInvalidVersion;
        if (!present) {
            holder.reset();
            return pyx::sOK;
        }
        uint64_t typeId = 0;
        step = GetUnsigned(in, &typeId, 4);
        if (PYX_FAILED(step))
            return step;
        const SerObjDescriptorEntry* descriptor = holder.descriptor();
        if (!descriptor || descriptor->typeId != typeId) {
            descriptor = nullptr;
            if (PYX_FAILED(GetMetaInfo(static_cast<pyx::types::serid_t>(typeId), &descriptor)))
                return pyx::eMetaInfoNotFound;
        }
        void* structure = nullptr;
        uint32_t count = 0;
        {
            ChildContext child(in, descriptor);
            step = child.TooDeep()
                       ? pyx::eInvalidSize
                       : RestoreFields(child.context, descriptor, &structure, false, &count);
        }
        if (PYX_FAILED(step))
            return step;
        holder.Take(structure, descriptor, GetSerializerAllocator());
        return pyx::sOK;
    }

    result_t StoreBasicValue(SerializationContext& context, const void* member,
                             const SerObjFieldRecord& field) override
    {
        const uint32_t kind = PlainKind(field.type);
        if (kind == pyx::types::vtEmpty)
            return SerializerBase::StoreBasicValue(context, member, field);
        return StorePlain(context, member, kind);
    }

    result_t RestoreBasicValue(SerializationContext& context, void** member,
                               const SerObjFieldRecord& field) override
    {
        const uint32_t kind = PlainKind(field.type);
        if (kind == pyx::types::vtEmpty)
            return SerializerBase::RestoreBasicValue(context, member, field);
        return RestorePlain(context, *member, kind);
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

    // A member of a type that no storage takes (codes of 0x42 and above in
    // the basic mode): the walk skips it on writing, so reading skips it too
    // and both sides stay at the same byte.
    static bool TravelsAsNothing(const SerObjFieldRecord& field) noexcept
    {
        return pyx::SerStructMode(pyx::SerEffectiveFlags(field)) == pyx::kSerModeBasic &&
               field.type >= pyx::sertype::FirstNonBasic;
    }

    // The plain kind of a member that no flag, type record or transformator
    // sends another way; vtEmpty (0) for every other member.
    static uint32_t PlainFieldKind(const SerObjFieldRecord& field) noexcept
    {
        if (field.transformator || pyx::SerEffectiveFlags(field) != 0)
            return pyx::types::vtEmpty;
        return PlainKind(field.type);
    }

    static result_t StorePlain(SerializationContext& context, const void* member, uint32_t kind)
    {
        WireBuffer& out = *Binary(context).out;
        switch (kind) {
        case pyx::types::vtBool:
            PutUnsigned(out, *static_cast<const unsigned char*>(member) != 0 ? 1 : 0, 1);
            return pyx::sOK;
        case pyx::types::vtString8: {
            const auto& text = *static_cast<const pyx::types::string8_t*>(member);
            PutUnsigned(out, text.size(), 4);
            out.append(text.data(), text.size());
            return pyx::sOK;
        }
        case pyx::types::vtString16: {
            const auto& text = *static_cast<const pyx::types::string16_t*>(member);
            PutUnsigned(out, text.size(), 4);
            out.append(reinterpret_cast<const char*>(text.data()), size_t(text.size()) * 2);
            return pyx::sOK;
        }
        default:
            PutUnsigned(out, BitsOf(kind, member), WidthOf(kind));
            return pyx::sOK;
        }
    }

    // The member changes only once all of its value has been read.
    static result_t RestorePlain(SerializationContext& context, void* member, uint32_t kind)
    {
        BinaryContext& in = Binary(context);
        uint32_t count = 0;
        result_t got;
        switch (kind) {
        case pyx::types::vtString8:
            got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 1);
            if (PYX_FAILED(got))
                return got;
            static_cast<pyx::types::string8_t*>(member)->assign(
                reinterpret_cast<const char*>(in.next), count);
            in.next += count;
            return pyx::sOK;
        case pyx::types::vtString16: {
            got = GetCount(in, &count);
            if (PYX_SUCCEEDED(got))
                got = CheckRun(in, count, 2);
            if (PYX_FAILED(got))
                return got;
            auto& text = *static_cast<pyx::types::string16_t*>(member);
            text.resize(count);
            if (count)
                std::memcpy(text.data(), in.next, size_t(count) * 2); // little-endian units
            in.next += size_t(count) * 2;
            return pyx::sOK;
        }
        default: {
            uint64_t bits = 0;
            got = GetUnsigned(in, &bits, WidthOf(kind));
            if (PYX_SUCCEEDED(got))
                SetBits(kind, member, bits);
            return got;
        }
        }
    }

    // The alternative of a member type that travels as a plain value: a
    // boolean, a fixed-width number or date-time, or a string; vtEmpty for
    // every other type (bytes, variants, types of no alternative).
    static uint32_t PlainKind(uint32_t type) noexcept
    {
        // Worked out once for every basic type code.
        struct Table
        {
            uint32_t kinds[pyx::sertype::FirstNonBasic];
            Table() noexcept
            {
                for (uint32_t code = 0; code < pyx::sertype::FirstNonBasic; ++code) {
                    const uint32_t tag = pyx::SerTypeToVariantTag(code);
                    const bool plain = WidthOf(tag) || tag == pyx::types::vtString8 ||
                                       tag == pyx::types::vtString16;
                    kinds[code] = plain ? tag : uint32_t(pyx::types::vtEmpty);
                }
                kinds[pyx::sertype::Bool] = pyx::types::vtBool;
                kinds[pyx::sertype::Void] = pyx::types::vtEmpty;
                kinds[pyx::sertype::Variant] = pyx::types::vtEmpty;
                kinds[pyx::sertype::Byte] = pyx::types::vtEmpty;
            }
        };
        static const Table table;
        return type < pyx::sertype::FirstNonBasic ? table.kinds[type]
                                                  : uint32_t(pyx::types::vtEmpty);
    }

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
