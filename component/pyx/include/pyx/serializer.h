// The structure serializer: walks a described structure (pyx/descriptor.h)
// into abstract storage operations and back. It decides for every member by
// its type code and flags how it travels (a basic value as a variant, a
// nested structure, a vector, an optional value with its companion, a
// variant member, transformed bytes), writes a "unique_id" entry naming the
// structure's type, finds descriptors of nested structures by type id and
// creates the structures it restores. It never touches a storage itself: a
// derived class supplies the back end (StoreValue to RestoreCustom).
//
// Results: negative codes stop the walk of the current structure. While
// reading, a missing entry (0x8000004C, 0x80010102, 0x80010103), a skipped
// type (0x80000057) and an unknown type id (0x80000076) are forgiven unless
// the context is strict.
//
// The serializer holds no state of a single call: every call carries its
// own contexts, so one serializer may serve several threads as far as its
// back end allows.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/trace.h>
#include <pyx/variant.h>

#include <cstdint>

namespace pyx {

class IServiceLocator;
class IStorage;

// Converts the bytes of byte-vector members marked as specific data
// (serflags::SpecificData). Both operations answer 0 when `out` holds the
// converted bytes, 1 when the bytes are to be used unchanged, a negative
// result code on failure.
class ISpecificDataTransformator : public IObject
{
public:
    virtual result_t Encode(const SerObjFieldRecord* field, const types::byte_range_t& bytes,
                            types::byte_vector_t& out) = 0;
    virtual result_t Decode(const SerObjFieldRecord* field, const types::byte_range_t& bytes,
                            types::byte_vector_t& out) = 0;

protected:
    ~ISpecificDataTransformator() = default;
};

// The record passed down the walk, one per structure level. Back ends that
// need more derive from it and build every context of a call themselves.
struct SerializationContext
{
    // The context of the enclosing structure; null at the top.
    SerializationContext* parent = nullptr;
    // The structure being walked.
    const SerObjDescriptorEntry* descriptor = nullptr;
    // The record being processed; the walk sets it before each member.
    const SerObjFieldRecord* field = nullptr;
    // No "unique_id" is written, and none is required when reading.
    bool omitUniqueId = false;
    // Reading: a missing member is an error.
    bool strict = false;
    // No "_initialized" companions are written or read.
    bool assumeInitialized = false;
    // The storage node of this level (used by the back end only).
    IStorage* node = nullptr;
};

namespace detail {

// A local copy of a field record and, when the field has one, of its type
// record, so that flags can be cleared without touching the tables. Not
// copyable: the record points at its own type record.
class SerFieldCopy
{
public:
    explicit SerFieldCopy(const SerObjFieldRecord& field) noexcept : m_field(field)
    {
        if (const SerObjTypeRecord* record = SerGetTypeRecord(field)) {
            m_type = *record;
            m_field.helper = &m_type;
            m_hasType = true;
        }
    }
    SerFieldCopy(const SerFieldCopy&) = delete;
    SerFieldCopy& operator=(const SerFieldCopy&) = delete;

    const SerObjFieldRecord& field() const noexcept { return m_field; }
    bool hasTypeRecord() const noexcept { return m_hasType; }
    // Clears bits in the effective flags.
    void ClearFlags(uint32_t bits) noexcept { EffectiveFlags() &= ~bits; }
    // Replaces the structure mode in the effective flags.
    void SetMode(uint32_t mode) noexcept
    {
        EffectiveFlags() = (EffectiveFlags() & ~serflags::ModeMask) | mode;
    }
    void SetName(const char* name) noexcept { m_field.name = name; }
    void SetOffset(uint32_t offset) noexcept { m_field.offset = offset; }
    void SetSize(uint32_t size) noexcept { m_field.size = size; }

private:
    uint32_t& EffectiveFlags() noexcept { return m_hasType ? m_type.flags : m_field.flags; }

    SerObjFieldRecord m_field;
    SerObjTypeRecord m_type{};
    bool m_hasType = false;
};

// A field name followed by a companion suffix ("_enabled", "_initialized",
// "_type"), on the stack for short names.
class SerCompanionName
{
public:
    SerCompanionName(const char* name, const char* suffix);
    SerCompanionName(const SerCompanionName&) = delete;
    SerCompanionName& operator=(const SerCompanionName&) = delete;
    ~SerCompanionName();
    const char* c_str() const noexcept { return m_text; }

private:
    char m_inline[96];
    char* m_text;
};

} // namespace detail

class SerializerBase
{
public:
    SerializerBase(const SerializerBase&) = delete;
    SerializerBase& operator=(const SerializerBase&) = delete;

    // Stores one structure: its "unique_id" (unless the context omits it),
    // then its fields. 0x8000006B without a registry or usable provider,
    // 0x80000046 without a descriptor.
    virtual result_t Serialize(SerializationContext& context, const void* structure,
                               const SerObjDescriptorEntry* descriptor);
    // Reads one structure into *structure, creating it when it is null. A
    // null *descriptor is found by the stored "unique_id" and handed out. A
    // stored "unique_id" that differs from the given descriptor answers
    // 0x8000004A and creates nothing. A structure hanging on a pointer
    // member whose "unique_id" is missing stays null (result 0).
    virtual result_t Deserialize(SerializationContext& context, void** structure,
                                 const SerObjDescriptorEntry** descriptor);

    // --- back end --------------------------------------------------------------

    // Writes a named value. `field` is null for "unique_id".
    virtual result_t StoreValue(SerializationContext& context, const char* name, uint32_t type,
                                const types::variant_t& value, const SerObjFieldRecord* field) = 0;
    // Reads a named value into `value` (owning tags are assigned, reference
    // tags written through). A missing entry answers 0x8000004C, 0x80010102
    // or 0x80010103.
    virtual result_t RestoreValue(SerializationContext& context, const char* name, uint32_t type,
                                  types::variant_t& value, const SerObjFieldRecord* field) = 0;
    // mode 2: embedded, always present; mode 3: by pointer, may be null.
    virtual result_t StoreStruct(SerializationContext& context, const char* name, uint32_t type,
                                 const void* structure, const SerObjDescriptorEntry* descriptor,
                                 uint32_t mode) = 0;
    // In mode 3 a null *structure may be created and handed out together
    // with its descriptor.
    virtual result_t RestoreStruct(SerializationContext& context, const char* name, uint32_t type,
                                   void** structure, const SerObjDescriptorEntry** descriptor,
                                   const SerObjFieldRecord* field, uint32_t mode) = 0;
    virtual result_t StoreVector(SerializationContext& context, const char* name, uint32_t type,
                                 const void* vector, const SerObjFieldRecord& field) = 0;
    virtual result_t RestoreVector(SerializationContext& context, const char* name, uint32_t type,
                                   void** vector, const SerObjFieldRecord& field) = 0;
    // Members with a field transformator; 0x80000043 means not handled.
    virtual result_t StoreCustom(SerializationContext& context, const void* member,
                                 const SerObjFieldRecord& field) = 0;
    virtual result_t RestoreCustom(SerializationContext& context, void** member,
                                   const SerObjFieldRecord& field) = 0;

    // --- hooks ---------------------------------------------------------------------
    // 10 to 13 are not called by the walk; derived classes may use them.

    virtual void OnBeginStore(SerializationContext& context);
    virtual result_t OnEndStore(SerializationContext& context, result_t result);
    virtual void OnBeginRestore(SerializationContext& context);
    virtual result_t OnEndRestore(SerializationContext& context, result_t result);
    // Around the fields of one structure.
    virtual void BeforeStoreFields(SerializationContext& context);
    virtual result_t AfterStoreFields(SerializationContext& context, result_t result);
    virtual void BeforeRestoreFields(SerializationContext& context);
    virtual result_t FilterResult(SerializationContext& context, result_t result);

    // --- the walk ------------------------------------------------------------------

    virtual result_t StoreFields(SerializationContext& context,
                                 const SerObjDescriptorEntry* descriptor, const void* structure,
                                 bool isBase, uint32_t* word);
    // A structure created here is destroyed again when reading fails.
    virtual result_t RestoreFields(SerializationContext& context,
                                   const SerObjDescriptorEntry* descriptor, void** structure,
                                   bool isBase, uint32_t* count);
    virtual result_t StoreOneField(SerializationContext& context, const void* structure,
                                   const SerObjFieldRecord& field);
    virtual result_t StoreOneFieldImpl(SerializationContext& context, const void* member,
                                       const SerObjFieldRecord& field);
    virtual result_t RestoreOneField(SerializationContext& context, void* structure,
                                     const SerObjFieldRecord& field);
    virtual result_t RestoreBasicValueField(SerializationContext& context, void* member,
                                            const SerObjFieldRecord& field);
    virtual result_t StoreFieldValue(SerializationContext& context, const void* member,
                                     const SerObjFieldRecord& field);
    virtual result_t RestoreFieldValue(SerializationContext& context, void** member,
                                       const SerObjFieldRecord& field);
    virtual result_t StoreBasicValue(SerializationContext& context, const void* member,
                                     const SerObjFieldRecord& field);
    virtual result_t RestoreBasicValue(SerializationContext& context, void** member,
                                       const SerObjFieldRecord& field);
    // A member failed; answers 0 here.
    virtual result_t ReportError(SerializationContext& context,
                                 const SerObjDescriptorEntry* descriptor,
                                 const SerObjFieldRecord* field, result_t result);
    // The descriptor of the structure a structure-valued member holds, or
    // null (basic members, empty pointers, unknown type ids).
    virtual const SerObjDescriptorEntry* GetFieldDescriptor(const void* member,
                                                            const SerObjFieldRecord& field);
    // Creates a default structure with the serializer's allocator:
    // 0x80000041 when it cannot be allocated.
    virtual result_t CreateObject(SerializationContext& context,
                                  const SerObjDescriptorEntry* descriptor, void** structure);
    // Destroys and frees a structure made by CreateObject; *structure null.
    virtual result_t DestroyObject(SerializationContext& context,
                                   const SerObjDescriptorEntry* descriptor, void** structure);

    // --- lookups ---------------------------------------------------------------------

    // The registry when set, then the provider; 0x80000076 (traced) when
    // neither knows the id. Never throws.
    result_t GetMetaInfo(types::serid_t typeId, const SerObjDescriptorEntry** descriptor);
    // The first field whose effective flags carry serflags::Key, searching
    // the base structure when the structure has none; null when none.
    const SerObjFieldRecord* FindKeyField(const SerObjDescriptorEntry* descriptor);
    // Below 0x42 and travelling as a variant alternative other than 0 and 1.
    static bool IsStorableType(uint32_t type) noexcept;
    // 0x8000004C, 0x80010102 or 0x80010103.
    static bool IsMissing(result_t result) noexcept;

    // --- copy and compare through the descriptor --------------------------------------

    // Copies every described member of `source` into `target`, two live
    // instances of `descriptor`'s type, walking the field table as storing
    // does: basic values by their type codes, base and nested structures,
    // vectors and fixed arrays (the target is resized to the source's
    // count), optional values (constructed or destroyed as the source's
    // flag says), switched values, variants, held structures (deep copies)
    // and followed pointers. Members of a type that travels as no variant
    // alternative answer 0x8000005D; types of 0x42 and above are left as
    // they are. A null pointer in the target where the source's must be
    // followed answers 0x80000046.
    result_t CopyStruct(const SerObjDescriptorEntry* descriptor, const void* source, void* target);
    // Compares two live instances member by member in the same walk: 0 when
    // every described member is equal, 1 at the first that differs, a
    // negative code when a member cannot be compared.
    result_t CompareStruct(const SerObjDescriptorEntry* descriptor, const void* first,
                           const void* second);

    // Configuration; none of it is set by the system itself. The registry
    // and transformator are held with one reference.
    void SetRegistry(IStructMetaInfoRegistry* registry) noexcept { m_registry = registry; }
    void SetUseProvider(bool use) noexcept { m_useProvider = use; }
    void SetTransformator(ISpecificDataTransformator* transformator) noexcept
    {
        m_transformator = transformator;
    }

    // Not counted for the caller; null when the locator had none.
    IAllocator* GetSerializerAllocator() const noexcept { return m_allocator.get(); }
    ITracer* GetSerializerTracer() const noexcept { return m_tracer.get(); }

protected:
    // Asks the locator (service id 0) for the provider, the allocator and
    // the tracer; a missing one leaves its member null and is not reported.
    explicit SerializerBase(IServiceLocator* locator);
    ~SerializerBase();

    // The vector helper of a vector or fixed-array field: the field's helper
    // word, or its type record's inner member when it has a type record.
    static const SerVectorHelper* VectorHelperOf(const SerObjFieldRecord& field) noexcept;
    // The descriptor of an embedded or base structure: its type record's,
    // else looked up by the field's type id (0x80000076).
    result_t EmbeddedDescriptor(const SerObjFieldRecord& field,
                                const SerObjDescriptorEntry** descriptor);
    // A structure created for a pointer member (modes 2 and 3) is taken by
    // the member: the record or holder gets it with its descriptor and the
    // serializer's allocator.
    void AdoptCreated(uint32_t mode, void* member, void* structure,
                      const SerObjDescriptorEntry* descriptor);

    // Trace lines at level 500.
    template <class... Values> void TraceWarning(const Values&... values) const noexcept
    {
        detail::TraceLine(m_tracer.get(), trace_level::Warning, values...);
    }

private:
    enum class PairOp
    {
        Copy,
        Compare
    };
    result_t PairFields(PairOp op, const SerObjDescriptorEntry* descriptor, const void* first,
                        void* second);
    result_t PairMember(PairOp op, const SerObjFieldRecord& field, const void* first, void* second);
    result_t PairVector(PairOp op, const SerObjFieldRecord& field, const void* first, void* second);
    result_t PairBasic(PairOp op, const SerObjFieldRecord& field, const void* first, void* second);
    result_t PairHolders(PairOp op, const void* first, void* second);
    result_t PairOwnedPointers(PairOp op, const void* first, void* second);
    result_t PairVariants(PairOp op, const void* first, void* second);

    bool HasLookup() const noexcept;
    result_t StoreVariantMember(SerializationContext& context, const void* member,
                                const SerObjFieldRecord& field);
    result_t RestoreVariantMember(SerializationContext& context, void* member,
                                  const SerObjFieldRecord& field);

    objptr_t<IMetaInfoProvider> m_provider;
    objptr_t<IAllocator> m_allocator;
    objptr_t<ITracer> m_tracer;
    objptr_t<IStructMetaInfoRegistry> m_registry;
    bool m_useProvider = true;
    objptr_t<ISpecificDataTransformator> m_transformator;
};

} // namespace pyx
