// Storage services of the host that keep described structures in a storage
// tree, and the helpers over them: a child node looked up or appended, a
// node emptied of its child nodes, and a serializable data storage made over
// a node.
//
// The services are host services reached through the service locator:
// - the persistent storage service (0x0EECD30A) is the root node of the
//   host's persistent key/value storage;
// - the storage adapter factory (0xCFD465F9) makes a "values-free" adapter
//   over a node: every value set on the adapter is kept as a child node of
//   the adapted node, so that a store refusing structured values can still
//   hold described objects;
// - the serializable data storage factory (0x6E70FD8A) makes a data storage
//   over a node: SetData(name, object) replaces the child node `name` with
//   the object as the storage serializer writes it, GetData(name, holder)
//   reads it back, and a missing name answers 0x8000004C.
// docs/storage-services.md describes them in full.
#pragma once

#include <pyx/anydescrptr.h>
#include <pyx/iservicelocator.h>
#include <pyx/istorage.h>
#include <pyx/itracer.h>
#include <pyx/objclient.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/trace.h>

#include <cstdint>
#include <vector>

namespace pyx {

// The root node of the host's persistent storage: the pyx::IStorage slots
// under an id of its own.
class IPersistentStorageService : public IStorage
{
public:
    static constexpr iid_t IID = 0x0EECD30Au;

protected:
    ~IPersistentStorageService() = default;
};

// The optional face of a storage node whose store can show the node's
// subtree as it was made durable at one moment. A reader that walks a large
// subtree through a snapshot sees it whole, also while a writer replaces it,
// and reads it at the store's bulk speed. Stores that cannot do this do not
// answer the interface.
class IStorageSnapshotSource : public IObject
{
public:
    static constexpr iid_t IID = 0x51A95A07u;

    // A read-only copy of this node as last made durable (flushed), one
    // reference in *snapshot: changes that are pending, here or elsewhere,
    // are not in it, nor is anything made durable later. It and every node
    // reached through it answer 0x80000045 to changes. 0x80010103 when the
    // node has never been made durable. Writers of the store wait while a
    // snapshot lives before they make changes durable: release it soon.
    virtual result_t TakeSnapshot(IStorage** snapshot) = 0;

protected:
    ~IStorageSnapshotSource() = default;
};

class IStorageAdapterFactory : public IObject
{
public:
    static constexpr iid_t IID = 0xCFD465F9u;

    // An adapter over `storage` that keeps values as child nodes; one
    // reference in *adapted. 0x80000046 for a null argument.
    virtual result_t CreateValuesFreeStorageAdapter(IStorage* storage, IStorage** adapted) = 0;

protected:
    ~IStorageAdapterFactory() = default;
};

// Described objects under names. Names are UTF-16 and become node names in
// UTF-8.
class ISerializableDataStorage : public IObject
{
public:
    static constexpr iid_t IID = 0x3B9E51C7u;

    // Reads the object stored under `name` into the holder (an empty holder
    // takes the structure created for it). 0x8000004C when nothing is
    // stored under the name.
    virtual result_t GetData(const string16_t& name, anydescrptr_holder_t<void>& object) = 0;
    // Replaces what is stored under `name` with `object`.
    virtual result_t SetData(const string16_t& name, const anydescrptr_t<void>& object) = 0;

protected:
    ~ISerializableDataStorage() = default;
};

class ISerializableDataStorageFactory : public IObject
{
public:
    static constexpr iid_t IID = 0x6E70FD8Au;

    // A data storage over `storage`, one reference in *dataStorage.
    virtual result_t CreateSerializableDataStorage(IStorage* storage,
                                                   ISerializableDataStorage** dataStorage) = 0;

protected:
    ~ISerializableDataStorageFactory() = default;
};

namespace storage {

// The child `name` of `storage`, appended when the lookup answers
// 0x8000004C, 0x80010102 or 0x80010103. The result of the last call; *node
// is written only on success.
inline result_t GetOrAppendNode(IStorage* storage, const char* name, IStorage** node) noexcept
{
    if (!storage || !node)
        return eInvalidArgument;
    objptr_t<IStorage> found;
    result_t result = storage->GetNode(name, found.Ref());
    if (result == eNotFound || result == eFileNotFound || result == ePathNotFound)
        result = storage->CreateNode(name, found.Ref());
    if (PYX_FAILED(result))
        return result;
    *node = found.Detach();
    return result;
}

// Removes every child node of `node`, always the first one by name; values
// stay. The first failure ends the loop and is returned.
inline result_t Clear(IStorage* node) noexcept
{
    if (!node)
        return eInvalidArgument;
    uint32_t count = 0;
    result_t result = node->GetNodesCount(&count);
    if (PYX_FAILED(result))
        return result;
    try {
        std::vector<char> name;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t length = 0;
            result = node->GetNodeName(0, nullptr, &length);
            if (PYX_FAILED(result))
                return result;
            name.assign(length + 1, '\0');
            uint32_t room = length + 1;
            result = node->GetNodeName(0, name.data(), &room);
            if (PYX_FAILED(result))
                return result;
            result = node->DeleteNode(name.data());
            if (PYX_FAILED(result))
                return result;
        }
    } catch (...) {
        return ::pyx::detail::ResultFromCurrentException();
    }
    return result;
}

} // namespace storage
} // namespace pyx

namespace helpers {

namespace detail {

constexpr const char* kSerializableStorageFile = "vzmmain\\helpers\\serializable_storage";

// The check trace of a failed step: file ":" line "(" step "),(" condition
// ") failed: result = " code.
inline pyx::result_t TraceStep(pyx::ITracer* tracer, int32_t line, const char* step,
                               pyx::result_t result) noexcept
{
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                               pyx::detail::TraceCheckLocation{kSerializableStorageFile, line, step,
                                                               "PYX_SUCCEEDED(_result)"},
                               "result = ", pyx::detail::TraceResult{result});
    return result;
}

} // namespace detail

// A serializable data storage over a values-free adapter of `node`, through
// the two factories of `sl`; each failing step is traced at level 300
// through the locator's tracer and returned. *dataStorage is written only
// on success.
inline pyx::result_t CreateSerializableDataStorage(pyx::IServiceLocator* sl, pyx::IStorage* node,
                                                   pyx::ISerializableDataStorage** dataStorage)
{
    if (!sl || !node || !dataStorage)
        return pyx::eInvalidArgument;
    pyx::objptr_t<pyx::ITracer> tracer;
    pyx::GetInterface(sl, tracer.Ref());
    pyx::objptr_t<pyx::ISerializableDataStorageFactory> serializableStorageFactory;
    pyx::result_t result = detail::TraceStep(
        tracer.get(), __LINE__, "pyx::GetInterface(sl, serializableStorageFactory.Ref())",
        pyx::GetInterface(sl, serializableStorageFactory.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorageAdapterFactory> storageAdapterFactory;
    result = detail::TraceStep(tracer.get(), __LINE__,
                               "pyx::GetInterface(sl, storageAdapterFactory.Ref())",
                               pyx::GetInterface(sl, storageAdapterFactory.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::IStorage> adaptedStorage;
    result = detail::TraceStep(
        tracer.get(), __LINE__,
        "storageAdapterFactory->CreateValuesFreeStorageAdapter(storage, adaptedStorage.Ref())",
        storageAdapterFactory->CreateValuesFreeStorageAdapter(node, adaptedStorage.Ref()));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<pyx::ISerializableDataStorage> created;
    result = detail::TraceStep(
        tracer.get(), __LINE__,
        "dataStorageFactory->CreateSerializableDataStorage(adaptedStorage, dataStorage)",
        serializableStorageFactory->CreateSerializableDataStorage(adaptedStorage.get(),
                                                                  created.Ref()));
    if (PYX_FAILED(result))
        return result;
    *dataStorage = created.Detach();
    return result;
}

} // namespace helpers
