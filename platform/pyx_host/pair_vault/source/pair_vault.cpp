// The key/value storage module: its factory and the storage nodes.
#include "database.h"

#include <pyx/guarded.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/storage_names.h>
#include <pyx/textconv.h>
#include <pyx_host/pair_vault.h>

#include <memory>
#include <string>

namespace pair_vault {

namespace {

using pyx::types::variant_t;

// One node of a storage file. Nodes hold the file open; the last one closes
// it (rolling back what was not flushed).
class Node final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IStorage>
{
public:
    Node(std::shared_ptr<Database> database, node_id_t id) noexcept
        : m_database(std::move(database)), m_id(id)
    {
    }

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override
    {
        if (!name || !node)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        node_id_t child = 0;
        const pyx::result_t created = m_database->CreateChild(m_id, name, child);
        if (PYX_FAILED(created))
            return created;
        return HandOut(child, node);
    }

    pyx::result_t DeleteNode(const char* name) override
    {
        if (!name)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        return m_database->DeleteChild(m_id, name);
    }

    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override
    {
        if (!node)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        node_id_t child = 0;
        const pyx::result_t found = m_database->ChildByIndex(m_id, index, child);
        if (PYX_FAILED(found))
            return found;
        return HandOut(child, node);
    }

    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override
    {
        if (!name || !node)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        node_id_t child = 0;
        const pyx::result_t found = m_database->ChildByName(m_id, name, child);
        if (PYX_FAILED(found))
            return found;
        return HandOut(child, node);
    }

    pyx::result_t GetName(char* buffer, uint32_t* length) override
    {
        return Named([&](std::string& name) { return m_database->NodeName(m_id, name); }, buffer,
                     length);
    }

    pyx::result_t GetNodesCount(uint32_t* count) override
    {
        if (!count)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        return m_database->ChildCount(m_id, *count);
    }

    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return Named([&](std::string& name) { return m_database->ChildName(m_id, index, name); },
                     buffer, length);
    }

    pyx::result_t GetValuesCount(uint32_t* count) override
    {
        if (!count)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        return m_database->ValueCount(m_id, *count);
    }

    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override
    {
        return Named([&](std::string& name) { return m_database->ValueName(m_id, index, name); },
                     buffer, length);
    }

    pyx::result_t SetValue(const char* name, const variant_t* value, uint32_t) override
    {
        if (!name || !value)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        return m_database->SetValue(m_id, name, *value);
    }

    pyx::result_t GetValueByIndex(uint32_t index, variant_t* value, uint32_t) override
    {
        if (!value)
            return pyx::eInvalidArgument;
        return Read(
            [&](variant_t& stored) { return m_database->GetValueByIndex(m_id, index, stored); },
            *value);
    }

    pyx::result_t GetValue(const char* name, variant_t* value, uint32_t) override
    {
        if (!name || !value)
            return pyx::eInvalidArgument;
        return Read([&](variant_t& stored) { return m_database->GetValue(m_id, name, stored); },
                    *value);
    }

    pyx::result_t Flush() override
    {
        std::lock_guard<std::mutex> lock(m_database->mutex());
        return m_database->Flush();
    }

private:
    pyx::result_t HandOut(node_id_t id, pyx::IStorage** out) noexcept
    {
        Node* node = new (std::nothrow) Node(m_database, id);
        if (!node)
            return pyx::eOutOfMemory;
        pyx::objptr_t<Node> holder(node);
        *out = holder.Detach();
        return pyx::sOK;
    }

    template <class F> pyx::result_t Named(F&& get, char* buffer, uint32_t* length) noexcept
    {
        if (!length)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            std::string name;
            {
                std::lock_guard<std::mutex> lock(m_database->mutex());
                const pyx::result_t found = get(name);
                if (PYX_FAILED(found))
                    return found;
            }
            return pyx::CopyStorageName(name, buffer, length);
        });
    }

    // The stored value, given in the alternative the caller asks for.
    template <class F> pyx::result_t Read(F&& get, variant_t& value) noexcept
    {
        return pyx::Guarded([&]() -> pyx::result_t {
            variant_t stored;
            {
                std::lock_guard<std::mutex> lock(m_database->mutex());
                const pyx::result_t found = get(stored);
                if (PYX_FAILED(found))
                    return found;
            }
            return value.AssignValueOf(stored);
        });
    }

    std::shared_ptr<Database> m_database;
    node_id_t m_id;
};

using AllocatorOnly = pyx::ServiceStrategyAdapter<pyx::AllocatorProvider>;

class KeyValueStorageFactory : public pyx::ObjectRootEx<AllocatorOnly>,
                               public pyx_host::IKeyValueStorageFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx_host::IKeyValueStorageFactory>;

    explicit KeyValueStorageFactory(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t OpenStorage(const pyx::string16_t& path, uint32_t flags,
                              pyx::IStorage** root) override
    {
        if (!root || path.empty() || (flags & ~uint32_t(kReadOnly)))
            return pyx::eInvalidArgument;
        *root = nullptr;
        return pyx::Guarded([&]() -> pyx::result_t {
            std::string utf8;
            const pyx::result_t converted =
                pyx::text::Utf16ToUtf8(path.data(), path.data() + path.size(), utf8, 0);
            if (PYX_FAILED(converted))
                return converted;
            if (utf8.find('\0') != std::string::npos)
                return pyx::eInvalidArgument;
            std::shared_ptr<Database> database;
            const pyx::result_t opened = Database::Open(utf8, (flags & kReadOnly) != 0, database);
            if (PYX_FAILED(opened))
                return opened;
            pyx::objptr_t<Node> node(new Node(std::move(database), kRootNode));
            *root = node.Detach();
            return pyx::sOK;
        });
    }
};

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<KeyValueStorageFactory>(pyx_host::kKeyValueStorageFactoryClassId),
};

} // namespace
} // namespace pair_vault

PYX_MODULE_ENTRY(pyx::MakeClassTable(pair_vault::kClasses))
