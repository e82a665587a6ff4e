// Stored files damaged by hand: each starts from a file of two generations
// (a whole save, then a save of what changed), has one thing changed with
// SQLite, and is loaded read-only and read-write. Every damage is refused
// with its code, the inventory that was to be loaded into stays as it was,
// the file stays byte for byte what it was, and no load reaches for more
// memory than the file could justify.
#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_updater.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IInventoryLoader;
using vzm::inventory::IInventoryUpdater;
using vzm::inventory::Inventory;
namespace detail = vzm::inventory::detail;

result_t Save(const objptr_t<IInventory>& inventory)
{
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(pyx::QueryInterface(inventory, loader.Ref()), pyx::sOK);
    return loader->SaveToFile(pyx::string16_t());
}

result_t Load(const objptr_t<IInventory>& inventory)
{
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(pyx::QueryInterface(inventory, loader.Ref()), pyx::sOK);
    return loader->LoadFromFile(pyx::string16_t());
}

std::vector<std::string> All(const objptr_t<IInventory>& inventory)
{
    vector_t<string8_t> ids;
    EXPECT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
    return Ids(ids);
}

// The root "vc", n1 ... n40 below it and x-1 ... x-9 below n1, each with
// property 5.
objptr_t<IInventory> Build(Services& services)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    const auto add = [&](const std::string& id, const char* parent) {
        EXPECT_EQ(builder->AddMobId(string8_t(id.c_str())), pyx::sOK);
        EXPECT_EQ(builder->SetData(string8_t(id.c_str()), 5, variant_t(int32_t(id.size()))),
                  pyx::sOK);
        if (parent) {
            EXPECT_EQ(builder->SetParent(string8_t(id.c_str()), string8_t(parent)), pyx::sOK);
        }
    };
    add("vc", nullptr);
    EXPECT_EQ(builder->SetRoot(string8_t("vc")), pyx::sOK);
    for (int i = 1; i <= 40; ++i)
        add("n" + std::to_string(i), "vc");
    for (int i = 1; i <= 9; ++i)
        add("x-" + std::to_string(i), "n1");
    return inventory;
}

// Writes the two generations into `path`: the whole save of Build(), then
// the save of a copy with n2 changed, n3 deleted and n50 added.
void WriteTwoGenerations(const std::string& path)
{
    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    objptr_t<IInventory> first = Build(services);
    static_cast<Inventory*>(first.get())->Seal();
    ASSERT_EQ(Save(first), pyx::sOK);
    objptr_t<IInventory> second = CopyOf(first);
    objptr_t<IInventoryUpdater> updater;
    ASSERT_EQ(pyx::QueryInterface(second, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->SetData(string8_t("n2"), 5, variant_t(int32_t(-2))), pyx::sOK);
    ASSERT_EQ(updater->DelMobId(string8_t("n3")), pyx::sOK);
    ASSERT_EQ(updater->AddMobId(string8_t("n50")), pyx::sOK);
    ASSERT_EQ(updater->SetParent(string8_t("n50"), string8_t("vc")), pyx::sOK);
    static_cast<Inventory*>(second.get())->Seal();
    ASSERT_EQ(Save(second), pyx::sOK);
}

// The bytes of one consistent record: `id` below "vc" with property 5.
std::string RecordOf(const std::string& id)
{
    Services services;
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    EXPECT_EQ(services.registry.GetMetaInfo(0x5D09D3F0u, &descriptor), pyx::sOK);
    objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    EXPECT_EQ(pyx::GetInterface(&services.locator, serializer.Ref()), pyx::sOK);
    detail::InventoryHolder record;
    record.mobList.push_back(string8_t(id.data(), static_cast<uint32_t>(id.size())));
    detail::InventoryHolderParents link;
    link.parent = "vc";
    link.child = record.mobList[0];
    record.parentsList.push_back(link);
    detail::InventoryHolderData data;
    data.mobId = record.mobList[0];
    data.propId = 5;
    data.data = variant_t(int32_t(1));
    record.dataList.push_back(data);
    void* block = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(serializer->SerializeBlock(&record, descriptor, nullptr, &block, &size), pyx::sOK);
    const std::string bytes(static_cast<const char*>(block), size);
    pyx::detail::ProcessHeapFree(block);
    return bytes;
}

// Runs `sql` on the file, with TREE and RECORDS standing for the ids of
// the inventory's node and of its child "records", and ?1, ?2 bound to
// `first` and `second` as blobs.
void Damage(const std::string& path, std::string sql, const std::string& first,
            const std::string& second)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto scalar = [&](const char* query) {
        sqlite3_stmt* statement = nullptr;
        long long id = -1;
        if (sqlite3_prepare_v2(db, query, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            id = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return std::to_string(id);
    };
    const std::string tree =
        scalar("SELECT id FROM nodes WHERE parent = 1 AND name = CAST('vzm_inventory_tree' AS "
               "BLOB)");
    const std::string records = scalar(
        ("SELECT id FROM nodes WHERE parent = " + tree + " AND name = CAST('records' AS BLOB)")
            .c_str());
    for (const auto& [word, id] :
         {std::make_pair("TREE", tree), std::make_pair("RECORDS", records)})
        for (size_t at = sql.find(word); at != std::string::npos; at = sql.find(word, at))
            sql.replace(at, std::strlen(word), id);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << ": " << sql;
    sqlite3_bind_blob(statement, 1, first.data(), static_cast<int>(first.size()), SQLITE_STATIC);
    sqlite3_bind_blob(statement, 2, second.data(), static_cast<int>(second.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db) << ": " << sql;
    EXPECT_GT(sqlite3_changes(db), 0) << sql;
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// The kilobytes of address space the process has mapped.
rlim_t MappedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return rlim_t(std::stoull(line.substr(7))) * 1024;
    return 0;
}

// While it lives, the process may map at most `room` bytes more than it
// has: an allocation beyond that fails, and the load that made it answers
// something else than the code a case expects. What the address sanitizer
// reserved up front is part of what the process has, so the room is the
// same under it.
class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(rlim_t room)
    {
        m_ok = getrlimit(RLIMIT_AS, &m_saved) == 0;
        rlimit limited = m_saved;
        limited.rlim_cur = MappedBytes() + room;
        if (m_saved.rlim_max != RLIM_INFINITY && limited.rlim_cur > m_saved.rlim_max)
            limited.rlim_cur = m_saved.rlim_max;
        m_ok = m_ok && setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit()
    {
        if (m_ok)
            setrlimit(RLIMIT_AS, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

TEST(DamagedStore, EveryDamageIsRefusedWithItsCodeAndTheFileIsLeftAsItWas)
{
    testsupport::TempFolder folder;
    const std::string pristine = folder / "pristine.kvdb";
    ASSERT_NO_FATAL_FAILURE(WriteTwoGenerations(pristine));
    const std::string q1 = RecordOf("q1"), empty = RecordOf(""),
                      zero = RecordOf(std::string("z\0z", 3));
    const char* const value = "UPDATE node_values SET ";
    struct Case
    {
        const char* name;
        std::string sql; // empty: the file is cut to half its size
        std::string first, second;
        result_t expected;
    };
    const auto record = [&](const char* name, const char* set) {
        return value + std::string(set) + " WHERE node = RECORDS AND name = CAST('" + name +
               "' AS BLOB)";
    };
    const auto onTree = [&](const char* name, const char* set) {
        return value + std::string(set) + " WHERE node = TREE AND name = CAST('" + name +
               "' AS BLOB)";
    };
    const auto insert = [](const char* name) {
        return "INSERT INTO node_values(node, position, name, type, data) SELECT RECORDS, "
               "MAX(position) + 1, " +
               std::string(name) + ", 4103, ?1 FROM node_values WHERE node = RECORDS";
    };
    const Case cases[] = {
        // The node.
        {"partsCount removed, the records still there",
         "DELETE FROM node_values WHERE node = TREE AND name = CAST('partsCount' AS BLOB)", "", "",
         pyx::eBasesCorrupted},
        {"partsCount 0, the records still there", onTree("partsCount", "data = 0"), "", "",
         pyx::eBasesCorrupted},
        {"partsCount of another type", onTree("partsCount", "type = 14, data = CAST('x' AS BLOB)"),
         "", "", pyx::eBasesCorrupted},
        {"rootId of another type", onTree("rootId", "type = 5, data = 7"), "", "",
         pyx::eBasesCorrupted},
        {"rootId removed",
         "DELETE FROM node_values WHERE node = TREE AND name = CAST('rootId' AS BLOB)", "", "",
         pyx::eBasesCorrupted},
        {"saveId removed",
         "DELETE FROM node_values WHERE node = TREE AND name = CAST('saveId' AS BLOB)", "", "",
         pyx::eBasesCorrupted},
        {"form of another type", onTree("form", "type = 14, data = CAST('2' AS BLOB)"), "", "",
         pyx::eBasesCorrupted},
        {"form 0, a save still being written", onTree("form", "data = 0"), "", "",
         pyx::eBasesCorrupted},
        {"form 1", onTree("form", "data = 1"), "", "", pyx::eInvalidVersion},
        {"form 3", onTree("form", "data = 3"), "", "", pyx::eInvalidVersion},
        {"form 0xFFFFFFFF", onTree("form", "data = 4294967295"), "", "", pyx::eInvalidVersion},
        {"records removed", "DELETE FROM nodes WHERE id = RECORDS", "", "", pyx::eBasesCorrupted},
        // The records' names.
        {"the record of n1 replaced by a consistent record of q1", record("n1", "data = ?1"), q1,
         "", pyx::eBasesCorrupted},
        {"x-1 renamed w-1", record("x-1", "name = CAST('w-1' AS BLOB)"), "", "",
         pyx::eBasesCorrupted},
        {"the root vc stored under v0", record("vc", "name = CAST('v0' AS BLOB)"), "", "",
         pyx::eBasesCorrupted},
        {"an empty id under the name of its bytes", insert("x'01'"), empty, "",
         pyx::eBasesCorrupted},
        {"an id with a zero byte under its plain name", insert("x'7a007a'"), zero, "",
         pyx::eBasesCorrupted},
        {"an id with a zero byte under the name it ends at", insert("CAST('z' AS BLOB)"), zero, "",
         pyx::eBasesCorrupted},
        // The records' bytes.
        {"a record cut short", record("n4", "data = substr(data, 1, length(data) - 3)"), "", "",
         pyx::eBasesCorrupted},
        {"trailing bytes", record("n4", "data = CAST(data || x'00' AS BLOB)"), "", "",
         pyx::eBasesCorrupted},
        {"a huge count of ids",
         record("n4", "data = CAST(substr(data, 1, 4) || x'ffffffff' || substr(data, 9) AS BLOB)"),
         "", "", pyx::eBasesCorrupted},
        {"a huge length of the id",
         record("n4", "data = CAST(substr(data, 1, 8) || x'ffffffff' || substr(data, 13) AS BLOB)"),
         "", "", pyx::eBasesCorrupted},
        {"a value of another type", record("n4", "type = 5, data = 4"), "", "",
         pyx::eBasesCorrupted},
        // The file.
        {"the file cut to half its size", "", "", "", pyx::eBasesCorrupted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "damaged.kvdb";
        std::remove(path.c_str());
        testsupport::WriteFile(path, testsupport::ReadFile(pristine));
        if (c.sql.empty()) {
            const std::string bytes = testsupport::ReadFile(path);
            testsupport::WriteFile(path, bytes.substr(0, bytes.size() / 2));
        } else {
            ASSERT_NO_FATAL_FAILURE(Damage(path, c.sql, c.first, c.second));
        }
        const std::string damaged = testsupport::ReadFile(path);
        for (const uint32_t flags : {uint32_t(pyx_host::IKeyValueStorageFactory::kReadOnly), 0u}) {
            SCOPED_TRACE(flags ? "read-only" : "read-write");
            Services services;
            objptr_t<IInventory> kept = services.NewInventory();
            objptr_t<IInventoryBuilder> builder;
            ASSERT_EQ(pyx::QueryInterface(kept, builder.Ref()), pyx::sOK);
            ASSERT_EQ(builder->AddMobId(string8_t("kept")), pyx::sOK);
            result_t answer = pyx::sOK;
            {
                AddressSpaceLimit limit(rlim_t(512) << 20);
                EXPECT_TRUE(limit.ok());
                VaultStorage vault(services, path, flags);
                answer = vault.opened();
                if (PYX_SUCCEEDED(answer)) {
                    vault.UseVault();
                    answer = Load(kept);
                }
            }
            EXPECT_EQ(answer, c.expected);
            EXPECT_EQ(All(kept), std::vector<std::string>{"kept"});
            EXPECT_TRUE(testsupport::ReadFile(path) == damaged) << "the file is as it was";
        }
    }

    // The file undamaged loads, under the same bound.
    Services services;
    objptr_t<IInventory> loaded = services.NewInventory();
    {
        AddressSpaceLimit limit(rlim_t(512) << 20);
        VaultStorage vault(services, pristine, pyx_host::IKeyValueStorageFactory::kReadOnly);
        ASSERT_EQ(vault.opened(), pyx::sOK);
        vault.UseVault();
        ASSERT_EQ(Load(loaded), pyx::sOK);
    }
    EXPECT_EQ(All(loaded).size(), 50u);
}

// A record stored under another name than its id's was taken, and a later
// save of what changed wrote the deletion under the id's name, leaving the
// record to come back at the next load. Now the load refuses the file, so
// no save takes it for its base: the next whole save, as the next
// connection's build makes it, replaces every record.
TEST(DamagedStore, ANodeStoredUnderAnotherNameAndDeletedDoesNotComeBack)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "stored.kvdb";
    ASSERT_NO_FATAL_FAILURE(WriteTwoGenerations(path));
    ASSERT_NO_FATAL_FAILURE(
        Damage(path,
               "UPDATE node_values SET name = CAST('w-1' AS BLOB) WHERE node = RECORDS AND "
               "name = CAST('x-1' AS BLOB)",
               "", ""));

    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    objptr_t<IInventory> loaded = services.NewInventory();
    ASSERT_EQ(Load(loaded), pyx::eBasesCorrupted);
    // Without a stored base, the inventory that drops x-1 is saved whole.
    objptr_t<IInventory> built = Build(services);
    objptr_t<IInventoryUpdater> updater;
    ASSERT_EQ(pyx::QueryInterface(built, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->DelMobId(string8_t("x-1")), pyx::sOK);
    static_cast<Inventory*>(built.get())->Seal();
    ASSERT_EQ(Save(built), pyx::sOK);
    objptr_t<IInventory> again = services.NewInventory();
    ASSERT_EQ(Load(again), pyx::sOK);
    EXPECT_EQ(All(again), All(built));
    const std::vector<std::string> ids = All(again);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "x-1"), 0);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "w-1"), 0);

    // And a save of what changed over a sound file deletes for good.
    static_cast<Inventory*>(again.get())->Seal();
    objptr_t<IInventory> next = CopyOf(again);
    ASSERT_EQ(pyx::QueryInterface(next, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->DelMobId(string8_t("x-2")), pyx::sOK);
    static_cast<Inventory*>(next.get())->Seal();
    ASSERT_EQ(Save(next), pyx::sOK);
    objptr_t<IInventory> last = services.NewInventory();
    ASSERT_EQ(Load(last), pyx::sOK);
    EXPECT_EQ(All(last), All(next));
    EXPECT_EQ(All(last).size(), 48u);
}

} // namespace
} // namespace inventory_test
