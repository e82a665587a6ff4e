// The key/value storage module: its factory and the storage nodes.
#include "database.h"

#include <pyx/guarded.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/storage_names.h>
#include <pyx/textconv.h>
#include <pyx_host/pair_vault.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <memory>
#include <string>

namespace pair_vault {

namespace {

using pyx::types::variant_t;

// A node of a snapshot: read-only, served from the pieces the snapshot read.
// The node a snapshot was taken of holds its own level (its values and its
// children's names); a child opened from it reads its whole subtree at once,
// so a reader that walks the children one by one holds one child's subtree
// in memory at a time.
class SnapshotNode final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IStorage>
{
public:
    using Piece = Snapshot::Piece;

    // `index` must lie inside `piece`, since no method checks it later. The callers pass 0 for the
    // node a piece was read for, or an index taken from a `children` list of the same piece.
    SnapshotNode(std::shared_ptr<Snapshot> snapshot, std::shared_ptr<const Piece> piece,
                 uint32_t index) noexcept
        : m_snapshot(std::move(snapshot)), m_piece(std::move(piece)), m_index(index)
    {
    }

    // Changes are refused as in a read-only file.
    pyx::result_t CreateNode(const char*, pyx::IStorage**) override { return pyx::eAccessDenied; }
    // Arguments are not looked at before the refusal, so a null name also answers eAccessDenied
    // here and not eInvalidArgument.
    pyx::result_t DeleteNode(const char*) override { return pyx::eAccessDenied; }
    pyx::result_t SetValue(const char*, const variant_t*, uint32_t) override
    {
        return pyx::eAccessDenied;
    }
    // Succeeds because a snapshot node never has changes pending; code that flushes whatever
    // storage it was given works on it too.
    pyx::result_t Flush() override { return pyx::sOK; }

    pyx::result_t GetNodeByIndex(uint32_t index, pyx::IStorage** node) override
    {
        if (!node)
            return pyx::eInvalidArgument;
        const Snapshot::Node& self = Self();
        // `index` counts within this node's children, while the entry found there is an index into
        // the whole piece. With children {4, 7}, index 1 opens piece entry 7 and index 2 is
        // refused.
        if (index >= self.children.size())
            return pyx::eInvalidArgument;
        return Open(self.children[index], node);
    }

    pyx::result_t GetNode(const char* name, pyx::IStorage** node) override
    {
        if (!name || !node)
            return pyx::eInvalidArgument;
        // A linear search with an exact, case-sensitive comparison. It needs only the names, so it
        // also works on a level whose children are not loaded yet.
        for (uint32_t child : Self().children)
            if ((*m_piece)[child].name == name)
                return Open(child, node);
        return pyx::ePathNotFound;
    }

    pyx::result_t GetName(char* buffer, uint32_t* length) override
    {
        if (!length)
            return pyx::eInvalidArgument;
        // `buffer` is passed on as it came; only `length` is checked in this class, and the copy
        // itself is left to CopyStorageName.
        return pyx::CopyStorageName(Self().name, buffer, length);
    }

    pyx::result_t GetNodesCount(uint32_t* count) override
    {
        if (!count)
            return pyx::eInvalidArgument;
        *count = static_cast<uint32_t>(Self().children.size());
        return pyx::sOK;
    }

    pyx::result_t GetNodeName(uint32_t index, char* buffer, uint32_t* length) override
    {
        if (!length)
            return pyx::eInvalidArgument;
        const Snapshot::Node& self = Self();
        if (index >= self.children.size())
            return pyx::eInvalidArgument;
        return pyx::CopyStorageName((*m_piece)[self.children[index]].name, buffer, length);
    }

    pyx::result_t GetValuesCount(uint32_t* count) override
    {
        if (!count)
            return pyx::eInvalidArgument;
        *count = static_cast<uint32_t>(Self().values.size());
        return pyx::sOK;
    }

    pyx::result_t GetValueName(uint32_t index, char* buffer, uint32_t* length) override
    {
        if (!length)
            return pyx::eInvalidArgument;
        const Snapshot::Node& self = Self();
        if (index >= self.values.size())
            return pyx::eInvalidArgument;
        return pyx::CopyStorageName(self.values[index].name, buffer, length);
    }

    pyx::result_t GetValueByIndex(uint32_t index, variant_t* value, uint32_t) override
    {
        if (!value)
            return pyx::eInvalidArgument;
        const Snapshot::Node& self = Self();
        if (index >= self.values.size())
            return pyx::eInvalidArgument;
        // The value is assigned from the piece and not moved out of it, because the piece is const
        // and may be shared by other nodes. The unnamed last parameter is ignored.
        return pyx::Guarded([&] { return value->AssignValueOf(self.values[index].value); });
    }

    pyx::result_t GetValue(const char* name, variant_t* value, uint32_t) override
    {
        if (!name || !value)
            return pyx::eInvalidArgument;
        for (const Snapshot::Value& stored : Self().values)
            if (stored.name == name)
                return pyx::Guarded([&] { return value->AssignValueOf(stored.value); });
        // A missing value and a missing child have different codes: GetNode answers ePathNotFound,
        // this method eFileNotFound. Callers can tell the two apart.
        return pyx::eFileNotFound;
    }

private:
    // The reference stays valid as long as this node lives, because m_piece is never replaced and
    // the piece is not changed once a node holds it.
    const Snapshot::Node& Self() const noexcept { return (*m_piece)[m_index]; }

    // Gives out the child at `child`, an index into m_piece. The function is noexcept, so
    // everything that allocates stays inside Guarded; an exception leaving the function would end
    // the process. `*out` is written only on success.
    pyx::result_t Open(uint32_t child, pyx::IStorage** out) noexcept
    {
        return pyx::Guarded([&]() -> pyx::result_t {
            std::shared_ptr<const Piece> piece = m_piece;
            uint32_t index = child;
            // Decides whether the child can share this piece. Take a level with the node at 0 and
            // children at 1 and 2: opening 2 finds it not loaded, reads its subtree by id into a
            // new piece, and the child becomes entry 0 there. Opening a child of that node finds
            // it loaded, so it shares the new piece and keeps its own index. The subtree is not
            // stored in the parent, so opening 2 again reads it again.
            if (!(*m_piece)[child].loaded) {
                auto subtree = std::make_shared<Piece>();
                const pyx::result_t read = m_snapshot->ReadSubtree((*m_piece)[child].id, *subtree);
                if (PYX_FAILED(read))
                    return read;
                piece = std::move(subtree);
                index = 0;
            }
            pyx::objptr_t<SnapshotNode> node(new SnapshotNode(m_snapshot, std::move(piece), index));
            *out = node.Detach();
            return pyx::sOK;
        });
    }

    // Each node given out shares the snapshot, so one surviving node, even a deep one, keeps the
    // read transaction open and writers waiting. Readers should release their nodes when done.
    std::shared_ptr<Snapshot> m_snapshot;
    // Shared with the nodes opened from the same piece, so a child stays usable after its parent
    // is released. It is const after construction, which is why the getters take no lock.
    std::shared_ptr<const Piece> m_piece;
    uint32_t m_index;
};

// One node of a storage file. Nodes hold the file open; the last one closes
// it (rolling back what was not flushed).
class Node final : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, pyx::IStorage,
                                                pyx::IStorageSnapshotSource>
{
public:
    // Called with the file's mutex held.
    Node(std::shared_ptr<Database> database, node_id_t id, bool fresh = false) noexcept
        : m_database(std::move(database)), m_id(id)
    {
        // The constructor is noexcept while Attach may throw, so the exception has to end here.
        // m_attached is set only after Attach returned; otherwise the destructor would detach a
        // handle that was never registered.
        try {
            m_database->Attach(m_id, fresh);
            m_attached = true;
        } catch (...) {
            // Without its facts the node asks the file each time.
        }
    }
    ~Node()
    {
        // The lock lives in this inner block so that it is released before m_database is
        // destroyed. This node may hold the last reference, and the mutex goes away with the
        // Database. The destructor must not run on a thread that already holds the mutex, as
        // std::mutex is not recursive.
        if (m_attached) {
            std::lock_guard<std::mutex> lock(m_database->mutex());
            m_database->Detach(m_id);
        }
    }

    pyx::result_t TakeSnapshot(pyx::IStorage** snapshot) override
    {
        if (!snapshot)
            return pyx::eInvalidArgument;
        return pyx::Guarded([&]() -> pyx::result_t {
            // A connection of its own: the file's mutex is not needed.
            std::shared_ptr<Snapshot> taken;
            // Works on committed data only: a node created but not yet flushed is not found, and
            // pending values do not show. A caller that wants its latest changes in the snapshot
            // calls Flush first.
            pyx::result_t result = m_database->TakeSnapshot(m_id, taken);
            if (PYX_FAILED(result))
                return result;
            auto level = std::make_shared<Snapshot::Piece>();
            result = taken->ReadLevel(m_id, *level);
            if (PYX_FAILED(result))
                return result;
            pyx::objptr_t<SnapshotNode> node(
                new SnapshotNode(std::move(taken), std::move(level), 0));
            *snapshot = node.Detach();
            return pyx::sOK;
        });
    }

    pyx::result_t CreateNode(const char* name, pyx::IStorage** node) override
    {
        if (!name || !node)
            return pyx::eInvalidArgument;
        // Held until the new node is handed out, because the Node constructor calls Attach, which
        // needs the mutex. It also keeps other threads from deleting the child between its
        // creation and its registration.
        std::lock_guard<std::mutex> lock(m_database->mutex());
        node_id_t child = 0;
        const pyx::result_t created = m_database->CreateChild(m_id, name, child);
        if (PYX_FAILED(created))
            return created;
        // `true` tells the connection that the child is empty, so its next positions need no
        // query. The other callers of HandOut leave it false, since a node that was found may
        // already have entries.
        return HandOut(child, node, true);
    }

    pyx::result_t DeleteNode(const char* name) override
    {
        if (!name)
            return pyx::eInvalidArgument;
        std::lock_guard<std::mutex> lock(m_database->mutex());
        // Handles already open on the deleted child are not closed; they keep their id and answer
        // 0x80010103 from then on.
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
        // The change joins the file's pending transaction and is lost if the last node is released
        // before a Flush.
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
        // The transaction belongs to the file and not to this node, so this commits the pending
        // changes made through every node that shares the Database.
        return m_database->Flush();
    }

private:
    // With the file's mutex held.
    pyx::result_t HandOut(node_id_t id, pyx::IStorage** out, bool fresh = false) noexcept
    {
        // The nothrow form is needed because HandOut is noexcept and runs outside Guarded; a
        // failed allocation becomes a result code.
        Node* node = new (std::nothrow) Node(m_database, id, fresh);
        if (!node)
            return pyx::eOutOfMemory;
        // Nothing between here and Detach can fail, so the holder never destroys the node. That
        // matters because the destructor would lock the mutex the caller is holding.
        pyx::objptr_t<Node> holder(node);
        *out = holder.Detach();
        return pyx::sOK;
    }

    // Shared path of the three name getters: `get` fills a local string under the lock, and the
    // copy to the caller's buffer happens after the lock is released. When `get` fails, neither
    // `buffer` nor `length` is touched.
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
            // Read into a local first, because the alternative `value` holds on entry says what
            // the caller wants and must survive until AssignValueOf. A failed read therefore
            // leaves `value` as it was.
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
    bool m_attached = false;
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
        // Any flag bit outside kReadOnly is refused: kReadOnly alone leaves 0 after the mask, an
        // extra bit does not. `*root` is untouched for arguments refused here and null for every
        // later failure.
        if (!root || path.empty() || (flags & ~uint32_t(kReadOnly)))
            return pyx::eInvalidArgument;
        *root = nullptr;
        return pyx::Guarded([&]() -> pyx::result_t {
            std::string utf8;
            const pyx::result_t converted =
                pyx::text::Utf16ToUtf8(path.data(), path.data() + path.size(), utf8, 0);
            if (PYX_FAILED(converted))
                return converted;
            // A string16_t can carry a zero character inside, but SQLite takes the file name as a
            // C string. "a\0b" would be cut to "a" and open a different file.
            if (utf8.find('\0') != std::string::npos)
                return pyx::eInvalidArgument;
            std::shared_ptr<Database> database;
            const pyx::result_t opened = Database::Open(utf8, (flags & kReadOnly) != 0, database);
            if (PYX_FAILED(opened))
                return opened;
            // Declared after `database` so that it is released first; if creating the node throws,
            // the Database may be destroyed on the way out, and its mutex must be unlocked by
            // then. The Node constructor needs the lock for Attach.
            std::lock_guard<std::mutex> lock(database->mutex());
            pyx::objptr_t<Node> node(new Node(database, kRootNode));
            *root = node.Detach();
            return pyx::sOK;
        });
    }
};

// The table the module entry below is built from; a further class of this module needs its own
// line here.
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<KeyValueStorageFactory>(pyx_host::kKeyValueStorageFactoryClassId),
};

} // namespace
} // namespace pair_vault

PYX_MODULE_ENTRY(pyx::MakeClassTable(pair_vault::kClasses))
