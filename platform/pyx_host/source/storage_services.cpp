/*
 * Wraps IStorage trees in three ways: a view that keeps values in child nodes, a store of whole
 * described objects under names, and a service that forwards to a root storage. The exported
 * functions at the end build two factories and the service through Make, and the factories build
 * the other wrappers on request. The wrappers cache nothing: each call goes straight to the
 * wrapped storage, and errors travel back as result codes. An out pointer for a new wrapper is
 * written only after its creation succeeded.
 */
#include <pyx_host/storage_services.h>

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/storage_serializer.h>
#include <pyx/textconv.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <string>

namespace pyx_host {

namespace {

using pyx::IStorage;
using pyx::result_t;
using pyx::types::variant_t;

// Folds the three codes by which a storage may report absence into one answer. Callers rely on it
// in different ways: GetValue and GetData turn it into one fixed code, while SetData takes it as
// nothing to delete.
bool IsMissing(result_t result) noexcept
{
    return result == pyx::eNotFound || result == pyx::eFileNotFound || result == pyx::ePathNotFound;
}

// Child nodes pass through; each value lives in a child node of its name,
// as the value "value" of that node.
class ValuesFreeAdapter : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IStorage
{
public:
    using Interfaces = pyx::InterfaceList<IStorage>;

    // The node is not checked here; CreateValuesFreeStorageAdapter refuses null before it
    // constructs the adapter.
    explicit ValuesFreeAdapter(IStorage* node) noexcept : m_node(node) {}

    result_t CreateNode(const char* name, IStorage** node) override
    {
        // The node comes from the wrapped storage as it is, with no new adapter around it. A
        // caller that wants the same view one level down has to adapt the child itself.
        return m_node->CreateNode(name, node);
    }
    result_t DeleteNode(const char* name) override { return m_node->DeleteNode(name); }
    result_t GetNodeByIndex(uint32_t index, IStorage** node) override
    {
        return m_node->GetNodeByIndex(index, node);
    }
    result_t GetNode(const char* name, IStorage** node) override
    {
        return m_node->GetNode(name, node);
    }
    result_t GetName(char* buffer, uint32_t* length) override
    {
        return m_node->GetName(buffer, length);
    }
    result_t GetNodesCount(uint32_t* count) override { return m_node->GetNodesCount(count); }
    result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return m_node->GetNodeName(index, buffer, length);
    }
    // Values are child nodes here: they are counted and named as nodes.
    result_t GetValuesCount(uint32_t*) override { return pyx::eNotImplemented; }
    result_t GetValueName(uint32_t, char*, uint32_t*) override { return pyx::eNotImplemented; }
    result_t GetValueByIndex(uint32_t, variant_t*, uint32_t) override
    {
        return pyx::eNotImplemented;
    }
    // SetValue("Port", 80) finds or appends the child node "Port" and sets its value "value" to
    // 80. A second call with the same name reuses that child, so it overwrites rather than adds.
    // If the write fails, a child appended just before stays in place.
    result_t SetValue(const char* name, const variant_t* value, uint32_t attributes) override
    {
        pyx::objptr_t<IStorage> child;
        const result_t found = pyx::storage::GetOrAppendNode(m_node.get(), name, child.Ref());
        if (PYX_FAILED(found))
            return found;
        return child->SetValue("value", value, attributes);
    }
    result_t GetValue(const char* name, variant_t* value, uint32_t attributes) override
    {
        pyx::objptr_t<IStorage> child;
        const result_t found = m_node->GetNode(name, child.Ref());
        // To the caller an absent child node is an absent value, so whichever of the three codes
        // the storage gave, the answer is eFileNotFound. Other failures pass through unchanged.
        if (IsMissing(found))
            return pyx::eFileNotFound;
        if (PYX_FAILED(found))
            return found;
        // A child that exists but holds no "value", such as an ordinary node of that name, is
        // answered with the child's own code; the mapping above does not apply to it.
        return child->GetValue("value", value, attributes);
    }
    result_t Flush() override { return m_node->Flush(); }

private:
    pyx::objptr_t<IStorage> m_node;
};

class StorageAdapterFactory : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                              public pyx::IStorageAdapterFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IStorageAdapterFactory>;

    result_t CreateValuesFreeStorageAdapter(IStorage* storage, IStorage** adapted) override
    {
        // The adapter's noexcept constructor has no way to refuse a null storage, so it is turned
        // down here.
        if (!storage || !adapted)
            return pyx::eInvalidArgument;
        using Adapter = pyx::Object<ValuesFreeAdapter, pyx::SimpleObjectFactory>;
        Adapter* created = nullptr;
        const result_t result = Adapter::CreateObject(&created, storage);
        if (PYX_FAILED(result))
            return result;
        *adapted = created;
        return pyx::sOK;
    }
};

// Keeps one object per name, each in a child node of its own below m_storage; the serializer
// decides what goes inside that node.
class SerializableDataStorage : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                                public pyx::ISerializableDataStorage
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ISerializableDataStorage>;

    SerializableDataStorage(IStorage* storage, pyx::IStorageSerializer* serializer) noexcept
        : m_storage(storage), m_serializer(serializer)
    {
    }

    result_t GetData(const pyx::string16_t& name, pyx::anydescrptr_holder_t<void>& object) override
    {
        // Utf8 reports a bad name by throwing, so the conversion has to stay inside the guarded
        // lambda and not move in front of it.
        return pyx::Guarded([&]() -> result_t {
            const std::string node = Utf8(name);
            pyx::objptr_t<IStorage> child;
            const result_t found = m_storage->GetNode(node.c_str(), child.Ref());
            // Absence becomes eNotFound whichever code the storage used, so callers can tell "no
            // such object" from a real failure by testing one code. Note that
            // ValuesFreeAdapter::GetValue reports eFileNotFound instead.
            if (IsMissing(found))
                return pyx::eNotFound;
            if (PYX_FAILED(found))
                return found;
            return m_serializer->Deserialize(object, child.get());
        });
    }

    // Replaces the object instead of merging into it. The old node is deleted first, as anything
    // the new object does not write would otherwise survive from the old one and be read back with
    // it. From the delete on the old object is gone, whatever the later steps return.
    result_t SetData(const pyx::string16_t& name, const pyx::anydescrptr_t<void>& object) override
    {
        return pyx::Guarded([&]() -> result_t {
            const std::string node = Utf8(name);
            const result_t deleted = m_storage->DeleteNode(node.c_str());
            // The first write of a name finds nothing to delete, and that is no error. Any other
            // failure stops here, before a new node is created beside one that could not be
            // removed.
            if (PYX_FAILED(deleted) && !IsMissing(deleted))
                return deleted;
            pyx::objptr_t<IStorage> child;
            const result_t created = m_storage->CreateNode(node.c_str(), child.Ref());
            if (PYX_FAILED(created))
                return created;
            return m_serializer->Serialize(object, child.get());
        });
    }

private:
    // Storage names are UTF-8 while callers pass UTF-16. A name that cannot be converted, for
    // instance one with a lone surrogate, raises an exception carrying eInvalidArgument, so call
    // this within pyx::Guarded only.
    static std::string Utf8(const pyx::string16_t& name)
    {
        std::string text;
        const result_t converted =
            pyx::text::Utf16ToUtf8(name.data(), name.data() + name.size(), text, 0);
        if (PYX_FAILED(converted))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eInvalidArgument)
                << "a name is not valid UTF-16";
        return text;
    }

    pyx::objptr_t<IStorage> m_storage;
    pyx::objptr_t<pyx::IStorageSerializer> m_serializer;
};

// Unlike the other classes here it keeps a service locator, because each storage it creates needs
// a serializer.
class SerializableDataStorageFactory
    : public pyx::ObjectRootEx<pyx::ServiceStrategyAdapter<pyx::ServiceLocatorProvider>>,
      public pyx::ISerializableDataStorageFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ISerializableDataStorageFactory>;

    explicit SerializableDataStorageFactory(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
    {
    }

    result_t CreateSerializableDataStorage(IStorage* storage,
                                           pyx::ISerializableDataStorage** dataStorage) override
    {
        if (!storage || !dataStorage)
            return pyx::eInvalidArgument;
        pyx::objptr_t<pyx::IStorageSerializer> serializer;
        // The serializer is looked up on each call and not in the constructor. The factory can
        // thus be created before a serializer is available, and a missing one shows up as the
        // failure of this call.
        result_t result = pyx::GetInterface(GetServiceLocator(), serializer.Ref());
        if (PYX_FAILED(result))
            return result;
        using Data = pyx::Object<SerializableDataStorage, pyx::SimpleObjectFactory>;
        Data* created = nullptr;
        result = Data::CreateObject(&created, storage, serializer.get());
        if (PYX_FAILED(result))
            return result;
        *dataStorage = created;
        return pyx::sOK;
    }
};

// Lets a root storage be offered as a service: each method, those for values included, hands its
// arguments to m_root unchanged and returns its code.
class PersistentStorageService : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                                 public pyx::IPersistentStorageService
{
public:
    // Interface id 0 and 0x0EECD30A; pyx::IStorage shares the address.
    using Interfaces = pyx::InterfaceList<pyx::IPersistentStorageService>;

    explicit PersistentStorageService(IStorage* root) noexcept : m_root(root) {}

    result_t CreateNode(const char* name, IStorage** node) override
    {
        return m_root->CreateNode(name, node);
    }
    result_t DeleteNode(const char* name) override { return m_root->DeleteNode(name); }
    result_t GetNodeByIndex(uint32_t index, IStorage** node) override
    {
        return m_root->GetNodeByIndex(index, node);
    }
    result_t GetNode(const char* name, IStorage** node) override
    {
        return m_root->GetNode(name, node);
    }
    result_t GetName(char* buffer, uint32_t* length) override
    {
        return m_root->GetName(buffer, length);
    }
    result_t GetNodesCount(uint32_t* count) override { return m_root->GetNodesCount(count); }
    result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return m_root->GetNodeName(index, buffer, length);
    }
    result_t GetValuesCount(uint32_t* count) override { return m_root->GetValuesCount(count); }
    result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return m_root->GetValueName(index, buffer, length);
    }
    result_t SetValue(const char* name, const variant_t* value, uint32_t attributes) override
    {
        return m_root->SetValue(name, value, attributes);
    }
    result_t GetValueByIndex(uint32_t index, variant_t* value, uint32_t attributes) override
    {
        return m_root->GetValueByIndex(index, value, attributes);
    }
    result_t GetValue(const char* name, variant_t* value, uint32_t attributes) override
    {
        return m_root->GetValue(name, value, attributes);
    }
    result_t Flush() override { return m_root->Flush(); }

private:
    pyx::objptr_t<IStorage> m_root;
};

// Common end of the exported functions: checks the out pointer, creates T from the arguments and
// publishes it as an IObject. Being noexcept, it relies on CreateObject to report failure as a
// code.
template <class T, class... Args> result_t Make(pyx::IObject** out, Args&&... args) noexcept
{
    if (!out)
        return pyx::eInvalidArgument;
    using Made = pyx::Object<T, pyx::SimpleObjectFactory>;
    Made* created = nullptr;
    // The cast below takes the new object back from the pyx::Object wrapper to T, so that AsObject
    // works on the interfaces T declares.
    const result_t result = Made::CreateObject(&created, std::forward<Args>(args)...);
    if (PYX_FAILED(result))
        return result;
    *out = pyx::detail::AsObject(static_cast<T*>(created));
    return pyx::sOK;
}

} // namespace

result_t CreateStorageAdapterFactory(pyx::IServiceLocator*, pyx::IObject** factory)
{
    // The locator stays unused, since the adapters call on no service; null is accepted for it
    // here.
    return Make<StorageAdapterFactory>(factory);
}

result_t CreateSerializableDataStorageFactory(pyx::IServiceLocator* locator, pyx::IObject** factory)
{
    // The factory stores the locator and uses it later, so null is refused now rather than at the
    // first storage created. Make checks the out pointer.
    if (!locator)
        return pyx::eInvalidArgument;
    return Make<SerializableDataStorageFactory>(factory, locator);
}

result_t CreatePersistentStorageService(pyx::IStorage* root, pyx::IObject** service)
{
    // PersistentStorageService forwards to the root without testing it, so a null root must not
    // get past this point.
    if (!root)
        return pyx::eInvalidArgument;
    return Make<PersistentStorageService>(service, root);
}

} // namespace pyx_host
