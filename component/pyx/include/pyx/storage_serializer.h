// The storage serializer: writes described structures into pyx::IStorage
// trees and reads them back, offered as pyx::IStorageSerializer and
// pyx::IStorageSerializer2. The walk belongs to SerializerBase; this class is
// its back end for storage nodes:
//
// - a structure is a node holding its "unique_id" and its fields as values,
//   nested structures as child nodes named by their fields;
// - a vector is a node named by its field; basic elements are values named
//   "0000", "0001", ... ("9999", then "10000"); structure elements are child
//   nodes named the same way, or by the element's key field (a UTF-16 string
//   field flagged serflags::Key, converted to UTF-8), in which case the key
//   is not written as a value and is restored from the node's name;
// - reading without Strict forgives missing values and nodes: the members
//   stay as they were.
//
// A vector read from a storage holds exactly the stored elements afterwards;
// keyed vectors with two elements of one key are refused (0x80010105) on
// both sides.
//
// The object counts itself (0 after construction: whoever creates it takes
// the first reference) and may serve several threads at once: every call
// keeps its state in its own contexts. A storage node must not be used by
// two calls at the same time.
#pragma once

#include <pyx/istorage.h>
#include <pyx/object.h>
#include <pyx/serializer.h>

#include <cstdint>

namespace pyx {

// A member that passes through a transformator of its own
// (serflags::Transformator, the field record's transformator word). Slots 0,
// 2 and 6 are not called by the storage serializer. Answering 0x80000043
// hands the member back to the serializer.
class IFieldTransformator
{
public:
    virtual result_t Reserved0() = 0;
    virtual result_t Store(const void* member, IStorage* node) = 0;
    virtual result_t Reserved2() = 0;
    virtual result_t Restore(void** member, IStorage* node) = 0;
    // Above 1: the forms with a service locator are called.
    virtual uint32_t GetVersion() = 0;
    virtual result_t StoreWithLocator(IServiceLocator* locator, const void* member,
                                      IStorage* node) = 0;
    virtual result_t Reserved6() = 0;
    virtual result_t RestoreWithLocator(IServiceLocator* locator, void** member,
                                        IStorage* node) = 0;

protected:
    ~IFieldTransformator() = default;
};

// The context of one structure level of a storage walk.
struct StorageSerializationContext : SerializationContext
{
    // 1: the key field of the structure is written and read as an ordinary
    // value; 0: the node's own name carries the key.
    bool storeKey = true;
    // The head of the chain of error reports, or null when none is wanted.
    IObject** errors = nullptr;
    // The position of the vector element being processed; -1 outside
    // vectors.
    int32_t index = -1;
};

class StorageSerializer
    : public SimpleObjectBase<StandardServiceStrategy, IStorageSerializer, IStorageSerializer2>,
      public SerializerBase
{
public:
    // Takes the allocator and tracer from the locator (GetInterfaceException
    // when either is missing) and keeps the locator.
    explicit StorageSerializer(IServiceLocator* locator);
    ~StorageSerializer() override;

    // Creates an object for `locator` and hands it out with one reference;
    // the construction failure's code otherwise (*out untouched).
    static result_t Create(IServiceLocator* locator, IStorageSerializer** out) noexcept;

    // IStorageSerializer
    result_t Serialize(const anydescrptr_t<void>& object, IStorage* storage) override;
    result_t SerializeObject(IStorage* storage, const void* structure,
                             const SerObjDescriptorEntry* descriptor) override;
    result_t Deserialize(anydescrptr_holder_t<void>& holder, IStorage* storage) override;
    result_t DeserializeObject(IStorage* storage, void** structure,
                               const SerObjDescriptorEntry* descriptor) override;

    // IStorageSerializer2
    result_t Serialize(const anydescrptr_t<void>& object, IStorage* storage, uint32_t flags,
                       IObject** errors) override;
    result_t Deserialize(anydescrptr_t<void>& target, IStorage* storage, uint32_t flags,
                         IObject** errors) override;

    // The walk's entries stay reachable beside the interface operations.
    using SerializerBase::Deserialize;
    using SerializerBase::Serialize;

    // Back end of the structure serializer.
    result_t StoreValue(SerializationContext& context, const char* name, uint32_t type,
                        const types::variant_t& value, const SerObjFieldRecord* field) override;
    result_t RestoreValue(SerializationContext& context, const char* name, uint32_t type,
                          types::variant_t& value, const SerObjFieldRecord* field) override;
    result_t StoreStruct(SerializationContext& context, const char* name, uint32_t type,
                         const void* structure, const SerObjDescriptorEntry* descriptor,
                         uint32_t mode) override;
    result_t RestoreStruct(SerializationContext& context, const char* name, uint32_t type,
                           void** structure, const SerObjDescriptorEntry** descriptor,
                           const SerObjFieldRecord* field, uint32_t mode) override;
    result_t StoreVector(SerializationContext& context, const char* name, uint32_t type,
                         const void* vector, const SerObjFieldRecord& field) override;
    result_t RestoreVector(SerializationContext& context, const char* name, uint32_t type,
                           void** vector, const SerObjFieldRecord& field) override;
    result_t StoreCustom(SerializationContext& context, const void* member,
                         const SerObjFieldRecord& field) override;
    result_t RestoreCustom(SerializationContext& context, void** member,
                           const SerObjFieldRecord& field) override;
    result_t FilterResult(SerializationContext& context, result_t result) override;
    result_t ReportError(SerializationContext& context, const SerObjDescriptorEntry* descriptor,
                         const SerObjFieldRecord* field, result_t result) override;

protected:
    // A context for a nested level: flags and errors of the parent, its own
    // node, descriptor and key rule, index -1.
    static StorageSerializationContext ChildContext(StorageSerializationContext& parent,
                                                    IStorage* node,
                                                    const SerObjDescriptorEntry* descriptor,
                                                    bool storeKey) noexcept;
    // 0x80010102 and 0x80010103 become 0 unless the context is strict.
    static result_t NotFoundRule(const SerializationContext& context, result_t result) noexcept;

private:
    result_t StoreStructNode(StorageSerializationContext& context, const char* name,
                             const void* structure, const SerObjDescriptorEntry* descriptor,
                             uint32_t mode, bool storeKey);
    // Reads a structure from an opened node, with the rule of RestoreStruct.
    result_t RestoreStructFromNode(StorageSerializationContext& context, IStorage* node,
                                   void** structure, const SerObjDescriptorEntry** descriptor,
                                   bool storeKey);
    result_t StoreStructVector(StorageSerializationContext& parent,
                               StorageSerializationContext& context, const void* vector,
                               const SerObjFieldRecord& field);
    result_t RestoreStructVector(StorageSerializationContext& parent,
                                 StorageSerializationContext& context, void* vector,
                                 const SerObjFieldRecord& field);
    result_t SerializeEntry(IStorage* storage, const void* structure,
                            const SerObjDescriptorEntry* descriptor, uint32_t flags,
                            IObject** errors);
    result_t DeserializeEntry(IStorage* storage, void** structure,
                              const SerObjDescriptorEntry** descriptor, uint32_t flags,
                              IObject** errors);
};

} // namespace pyx
