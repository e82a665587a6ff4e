// The storage tree interface and the serializer interfaces that write
// described structures into it.
//
// A storage is a tree of nodes. A node has a name, ordered child nodes and
// ordered named values; names are narrow zero-terminated texts, values
// travel as pyx::types::variant_t. Any store can sit behind the interface
// (parameter trees, XML or JSON documents, key-value databases); a store
// that does not support an operation answers 0x80000043.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/iobject.h>
#include <pyx/variant.h>

#include <cstdint>

namespace pyx {

class IStorage : public IObject
{
public:
    static constexpr iid_t IID = 0xFCBEDE64u;

    // Adds a child node named `name` after the existing ones and hands it
    // out with one reference.
    virtual result_t CreateNode(const char* name, IStorage** node) = 0;
    // Removes the child node named `name` (the first one, when several carry
    // the name); 0x80010103 when there is none.
    virtual result_t DeleteNode(const char* name) = 0;
    // The child node at `index` (storage order) with one reference;
    // 0x80000046 for an index at or beyond the count.
    virtual result_t GetNodeByIndex(uint32_t index, IStorage** node) = 0;
    // The existing child node named `name` with one reference; 0x80010103
    // when there is none (some stores answer 0x8000004C).
    virtual result_t GetNode(const char* name, IStorage** node) = 0;

    // Names are read in two steps. On entry *length is the room of `buffer`
    // in characters; on return it is the name's length in characters, the
    // terminator not counted. With a null buffer only the length is
    // returned. A buffer too short for the name answers 0x80000044 and
    // writes nothing; the terminator is written only when there is room for
    // it, so a buffer of exactly the name's length is enough.
    virtual result_t GetName(char* buffer, uint32_t* length) = 0;
    virtual result_t GetNodesCount(uint32_t* count) = 0;
    // The name of the child node at `index`; 0x80000046 beyond the count.
    virtual result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) = 0;
    virtual result_t GetValuesCount(uint32_t* count) = 0;
    // The name of the value at `index`; 0x80000046 beyond the count.
    virtual result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) = 0;

    // Writes the value named `name`: a new name is added after the existing
    // values, an existing one is replaced in place. A reference variant
    // writes the value it points to; a byte range writes its bytes.
    // `attributes` is the storage-attributes word of the field being stored
    // (0 without one).
    virtual result_t SetValue(const char* name, const types::variant_t* value,
                              uint32_t attributes) = 0;
    // Reads the value at `index` as GetValue does.
    virtual result_t GetValueByIndex(uint32_t index, types::variant_t* value,
                                     uint32_t attributes) = 0;
    // Reads the value named `name` into `value`, whose tag gives the wanted
    // alternative (see variant_t::AssignValueOf): a reference is written
    // through its pointer, an empty variant takes the stored alternative.
    // 0x80010102 when there is no such value; an error result (0x8000005D
    // and the like) when the stored value cannot be given in that
    // alternative, `value` then unchanged.
    virtual result_t GetValue(const char* name, types::variant_t* value, uint32_t attributes) = 0;
    // Writes buffered changes to the backing store.
    virtual result_t Flush() = 0;

protected:
    ~IStorage() = default;
};

// Writes described structures into storages and reads them back, all flags
// clear. Null storages and structures answer 0x80000072.
class IStorageSerializer : public IObject
{
public:
    static constexpr iid_t IID = 0x16FB48D6u;

    // Only the structure pointer and descriptor of `object` are read.
    virtual result_t Serialize(const anydescrptr_t<void>& object, IStorage* storage) = 0;
    virtual result_t SerializeObject(IStorage* storage, const void* structure,
                                     const SerObjDescriptorEntry* descriptor) = 0;
    // Reads into the holder's structure; an empty holder takes the structure
    // created for it (with its descriptor and the serializer's allocator).
    virtual result_t Deserialize(anydescrptr_holder_t<void>& holder, IStorage* storage) = 0;
    // *structure null: the structure is created and handed out through it
    // (the caller frees it through the serializer's allocator). A null
    // descriptor is found by the stored "unique_id".
    virtual result_t DeserializeObject(IStorage* storage, void** structure,
                                       const SerObjDescriptorEntry* descriptor) = 0;

protected:
    ~IStorageSerializer() = default;
};

// The same with flags and error reports.
class IStorageSerializer2 : public IObject
{
public:
    static constexpr iid_t IID = 0x7CC64BFFu;

    struct Flags
    {
        // No "unique_id" is written, and none is expected when reading.
        static constexpr uint32_t OmitUniqueId = 0x1;
        // Reading only: a missing value or node is an error.
        static constexpr uint32_t Strict = 0x2;
        // No "_initialized" companions are written or read.
        static constexpr uint32_t AssumeInitialized = 0x4;
    };

    // Takes OmitUniqueId and AssumeInitialized. When `errors` is not null
    // and the call fails, *errors receives the head of the chain of error
    // reports (pyx::IStorageSerializerError, possibly null), owned by the
    // caller; on success nothing is stored there.
    virtual result_t Serialize(const anydescrptr_t<void>& object, IStorage* storage, uint32_t flags,
                               IObject** errors) = 0;
    // Reads into the structure `target` points at; when it points at null,
    // the created structure, its descriptor and the serializer's allocator
    // are stored into `target`, which the caller then frees as a holder
    // would. Takes all three flags.
    virtual result_t Deserialize(anydescrptr_t<void>& target, IStorage* storage, uint32_t flags,
                                 IObject** errors) = 0;

protected:
    ~IStorageSerializer2() = default;
};

} // namespace pyx
