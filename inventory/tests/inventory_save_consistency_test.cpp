// A stored inventory is always one save whole: a reader of the storage file
// during saves (another connection, and the manager's own load) sees the old
// or the new inventory, and a writer killed at a random point of a save,
// whole or of what changed, leaves the one or the other, never a refused or
// mixed one.
#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <testsupport/child_test.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IInventoryLoader;
using vzm::inventory::IInventoryManager;
namespace mob_type = vzm::inventory::mob_type;
namespace mi = vzm::inventory::mob_info;

const char* const kFileVariable = "VZM_SAVE_CONSISTENCY_FILE";

// One of two inventories told apart by their ids and their records: "a"
// has 230 machines, "b" 310, so that the two saves differ in their parts.
struct Version
{
    const char* prefix;
    uint32_t machines;
};
const Version kVersions[] = {{"a", 230}, {"b", 310}};

std::string Id(const Version& version, uint32_t i)
{
    return std::string(version.prefix) + "-vm-" + std::to_string(i);
}

void Fill(Services& services, IInventoryBuilder* builder, const Version& version)
{
    const std::string root = std::string(version.prefix) + "-root";
    EXPECT_EQ(builder->AddMobId(string8_t(root.c_str())), pyx::sOK);
    EXPECT_EQ(builder->SetRoot(string8_t(root.c_str())), pyx::sOK);
    for (uint32_t i = 0; i < version.machines; ++i) {
        const std::string id = Id(version, i);
        auto vm = MakeRecord<mi::VirtualMachine>(id.c_str(), mob_type::VirtualMachine,
                                                 version.prefix[0] == 'a' ? u"first" : u"second");
        vm.uuid = Guid(static_cast<uint8_t>(i));
        vm.host = root.c_str();
        EXPECT_EQ(builder->AddMobId(string8_t(id.c_str())), pyx::sOK);
        EXPECT_EQ(builder->SetParent(string8_t(id.c_str()), string8_t(root.c_str())), pyx::sOK);
        EXPECT_EQ(builder->SetData(string8_t(id.c_str()), kMobInfo, services.Record(vm)), pyx::sOK);
    }
}

objptr_t<IInventory> Build(Services& services, const Version& version)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    Fill(services, builder.get(), version);
    return inventory;
}

result_t Save(IInventory* inventory)
{
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(inventory->QueryInterface(IInventoryLoader::IID, loader.Ref()), pyx::sOK);
    return loader->SaveToFile(pyx::string16_t());
}

// Which version `inventory` holds, whole: its index, or -1 with the reason.
int WhichVersion(IInventory* inventory, std::string& reason)
{
    vector_t<string8_t> ids;
    if (PYX_FAILED(inventory->GetAllMobIds(ids)) || ids.empty()) {
        reason = "no ids";
        return -1;
    }
    for (int v = 0; v < 2; ++v) {
        const Version& version = kVersions[v];
        if (ids.size() != version.machines + 1 || !(ids[0].c_str()[0] == version.prefix[0]))
            continue;
        for (const string8_t& id : ids)
            if (id.c_str()[0] != version.prefix[0]) {
                reason = "ids of both versions";
                return -1;
            }
        const auto last =
            ReadRecord<mi::VirtualMachine>(inventory, Id(version, version.machines - 1).c_str());
        if (!(last.name == pyx::string16_t(v == 0 ? u"first" : u"second"))) {
            reason = "a record of the other version";
            return -1;
        }
        return v;
    }
    reason = std::to_string(ids.size()) + " ids, the first " + std::string(ids[0].c_str());
    return -1;
}

// Loads the file through a connection of its own; what `judge` finds in it
// (the version or generation it holds), or -1 with the reason.
int Load(const std::string& path, int (*judge)(IInventory*, std::string&), std::string& reason)
{
    Services services;
    VaultStorage vault(services, path);
    if (PYX_FAILED(vault.opened())) {
        reason = "the file does not open";
        return -1;
    }
    vault.UseVault();
    objptr_t<IInventory> loaded = services.NewInventory();
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(pyx::QueryInterface(loaded, loader.Ref()), pyx::sOK);
    const result_t result = loader->LoadFromFile(pyx::string16_t());
    if (PYX_FAILED(result)) {
        char text[64];
        std::snprintf(text, sizeof text, "refused: 0x%08X", static_cast<unsigned>(result));
        reason = text;
        return -1;
    }
    return judge(loaded.get(), reason);
}

TEST(SaveConsistency, AReaderOfTheFileSeesOneSaveWhole)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "inventory.kvdb";
    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    const objptr_t<IInventory> versions[] = {Build(services, kVersions[0]),
                                             Build(services, kVersions[1])};
    ASSERT_EQ(Save(versions[0].get()), pyx::sOK);

    // A failure stops both sides before it is reported: the writer must
    // not outlive the test.
    // The writer goes on until the reader has loaded several times while it
    // wrote, however fast one save is against one load. Each save waits until
    // a load has begun since the last one ended: a writer that takes the file
    // again at once can lock a reader on a starved CPU out for good (the
    // storage answers it "busy" after its own wait), which says nothing of
    // what a load sees.
    std::atomic<bool> writing{true}, stop{false};
    std::atomic<int> saves{0}, loadsSoFar{0};
    std::mutex turns;
    std::condition_variable turned;
    int loadsBegun = 0;
    std::thread writer([&] {
        for (int round = 1; !stop && (round <= 12 || loadsSoFar < 4); ++round) {
            EXPECT_EQ(Save(versions[round % 2].get()), pyx::sOK) << "round " << round;
            ++saves;
            std::unique_lock<std::mutex> lock(turns);
            const int begun = loadsBegun;
            turned.wait(lock, [&] { return stop || loadsBegun != begun; });
        }
        writing = false;
    });
    int loads = 0;
    std::string failure;
    while (failure.empty() && writing) {
        {
            std::lock_guard<std::mutex> lock(turns);
            ++loadsBegun;
        }
        turned.notify_one();
        std::string reason;
        if (Load(path, WhichVersion, reason) < 0)
            failure = "load " + std::to_string(loads) + " after " + std::to_string(saves) +
                      " saves: " + reason;
        loadsSoFar = ++loads;
    }
    {
        std::lock_guard<std::mutex> lock(turns);
        stop = true;
    }
    turned.notify_one();
    writer.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(loads, 3);
    RecordProperty("loads", loads);
}

TEST(SaveConsistency, TheManagersLoadDuringCommitsSeesOneSaveWhole)
{
    // The manager saves after every commit (interval 0) while its own load
    // reads the same storage through the same connection.
    testsupport::ScopedEnv interval("INVENTORY_PERSIST_INTERVAL", "0");
    testsupport::TempFolder folder;
    Services services;
    VaultStorage vault(services, folder / "inventory.kvdb");
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    objptr_t<IInventoryManager> manager;
    ASSERT_EQ(CreateInventoryManager(&services.locator, manager), pyx::sOK);
    auto commit = [&](const Version& version) {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        Fill(services, builder.get(), version);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    };
    commit(kVersions[0]);
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(pyx::QueryInterface(manager, loader.Ref()), pyx::sOK);
    // The commits' saves run on the manager's saver thread: the first
    // version is stored before the loads start.
    ASSERT_EQ(loader->SaveToFile(pyx::string16_t()), pyx::sOK);
    std::atomic<bool> writing{true}, stop{false};
    std::thread writer([&] {
        for (int round = 1; round <= 8 && !stop; ++round)
            commit(kVersions[round % 2]);
        writing = false;
    });
    int loads = 0;
    std::string failure;
    while (loader && failure.empty() && (writing || loads < 3)) {
        const result_t loaded = loader->LoadFromFile(pyx::string16_t());
        objptr_t<IInventory> current;
        std::string reason;
        if (PYX_FAILED(loaded))
            failure = "refused: " + std::to_string(loaded);
        else if (PYX_FAILED(manager->GetFullInventory(current.Ref())) ||
                 WhichVersion(current.get(), reason) < 0)
            failure = "load " + std::to_string(loads) + ": " + reason;
        ++loads;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(failure, "");
}

// The writer of the kill test, run as a process of its own by it: saves the
// two versions in turn into the file until it is killed, and says "saved" on
// its standard output after each save.
TEST(SaveConsistency, DISABLED_Writer)
{
    const char* path = std::getenv(kFileVariable);
    ASSERT_NE(path, nullptr);
    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    const objptr_t<IInventory> versions[] = {Build(services, kVersions[0]),
                                             Build(services, kVersions[1])};
    for (int round = 0;; ++round) {
        ASSERT_EQ(Save(versions[round % 2].get()), pyx::sOK);
        std::printf("saved\n");
        std::fflush(stdout);
    }
}

// Kills a writer (the disabled test `writer`, run as a child over a file of
// its own) at a random point of a save, 50 times, and loads what it left
// with `judge`, which answers the version found (>= 0) or -1 with the
// reason. Counts the versions found in `seen`.
void KillDuringSaves(const char* writer, int (*judge)(IInventory*, std::string&),
                     std::map<int, int>& seen)
{
    testsupport::TempFolder folder;
    const std::string path = folder / "inventory.kvdb";
    testsupport::ScopedEnv file(kFileVariable, path.c_str());
    using Clock = testsupport::ChildTest::Clock;
    std::mt19937 random(20240601);
    for (int trial = 0; trial < 50; ++trial) {
        testsupport::ChildTest child(writer);
        ASSERT_TRUE(child.started());
        // Two or three saves are let through, the time of the last one taken
        // as the length of a save; then the writer is killed at a random
        // point of the next save, whichever version that writes, however
        // fast this build saves.
        const size_t saves = 2 + random() % 2;
        ASSERT_TRUE(child.WaitForLines("saved", saves))
            << "trial " << trial << ": " << child.output();
        const auto save = child.times()[saves - 1] - child.times()[saves - 2];
        std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(
            save * (static_cast<double>(random() % 1000) / 1000.0)));
        ASSERT_TRUE(child.Kill()) << "trial " << trial << ": the writer ended by itself";
        std::string reason;
        const int version = Load(path, judge, reason);
        ASSERT_GE(version, 0) << "trial " << trial << ": " << reason;
        ++seen[version];
    }
}

TEST(SaveConsistency, AWriterKilledDuringASaveLeavesOneSaveWhole)
{
    std::map<int, int> seen;
    KillDuringSaves("SaveConsistency.DISABLED_Writer", WhichVersion, seen);
    // Both versions were left behind at some point, so kills fell on
    // different saves.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

// --- saves of what changed ------------------------------------------------------------------
//
// Generation N of the delta writer's inventory: a root, 300 machines and one
// node "x-N"; the first, middle and last machine and x-N carry the name
// "gen-N". Each generation is a copy of the one before with those four
// records written again, x-(N-1) deleted and x-N added, and each save writes
// only that difference.

constexpr uint32_t kDeltaMachines = 300;

std::string DeltaName(int generation)
{
    return "gen-" + std::to_string(generation);
}

variant_t DeltaRecord(Services& services, const std::string& id, int generation)
{
    const std::string name = DeltaName(generation);
    const std::u16string wide(name.begin(), name.end());
    auto vm = MakeRecord<mi::VirtualMachine>(id.c_str(), mob_type::VirtualMachine, wide.c_str());
    return services.Record(vm);
}

const uint32_t kDeltaTouched[] = {0, kDeltaMachines / 2, kDeltaMachines - 1};

// The generation `inventory` holds, whole; -1 with the reason otherwise.
int WhichGeneration(IInventory* inventory, std::string& reason)
{
    vector_t<string8_t> ids;
    if (PYX_FAILED(inventory->GetAllMobIds(ids)) || ids.size() != kDeltaMachines + 2) {
        reason = std::to_string(ids.size()) + " ids";
        return -1;
    }
    int generation = -1;
    for (const string8_t& id : ids)
        if (id.c_str()[0] == 'x') {
            if (generation >= 0) {
                reason = "two added nodes";
                return -1;
            }
            generation = std::atoi(id.c_str() + 2);
        }
    if (generation < 0) {
        reason = "no added node";
        return -1;
    }
    const std::string name = DeltaName(generation);
    const pyx::string16_t wide(std::u16string(name.begin(), name.end()).c_str());
    std::vector<std::string> touched{"x-" + std::to_string(generation)};
    for (uint32_t i : kDeltaTouched)
        touched.push_back("m-" + std::to_string(i));
    for (const std::string& id : touched)
        if (!(ReadRecord<mi::VirtualMachine>(inventory, id.c_str()).name == wide)) {
            reason = id + " is not of " + name;
            return -1;
        }
    return generation;
}

// Saves generation after generation into the file until it is killed, and
// says "saved" after each save. The first save writes the whole inventory.
TEST(SaveConsistency, DISABLED_DeltaWriter)
{
    const char* path = std::getenv(kFileVariable);
    ASSERT_NE(path, nullptr);
    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    objptr_t<IInventory> current = services.NewInventory();
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(pyx::QueryInterface(current, builder.Ref()), pyx::sOK);
        ASSERT_EQ(builder->AddMobId(string8_t("root")), pyx::sOK);
        ASSERT_EQ(builder->SetRoot(string8_t("root")), pyx::sOK);
        for (uint32_t i = 0; i < kDeltaMachines; ++i) {
            const std::string id = "m-" + std::to_string(i);
            ASSERT_EQ(builder->AddMobId(string8_t(id.c_str())), pyx::sOK);
            ASSERT_EQ(builder->SetParent(string8_t(id.c_str()), string8_t("root")), pyx::sOK);
            ASSERT_EQ(
                builder->SetData(string8_t(id.c_str()), kMobInfo, DeltaRecord(services, id, 0)),
                pyx::sOK);
        }
        ASSERT_EQ(builder->AddMobId(string8_t("x-0")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("x-0"), string8_t("root")), pyx::sOK);
        ASSERT_EQ(builder->SetData(string8_t("x-0"), kMobInfo, DeltaRecord(services, "x-0", 0)),
                  pyx::sOK);
    }
    for (int generation = 1;; ++generation) {
        dynamic_cast<vzm::inventory::Inventory*>(current.get())->Seal();
        ASSERT_EQ(Save(current.get()), pyx::sOK);
        std::printf("saved\n");
        std::fflush(stdout);
        objptr_t<vzm::inventory::detail::IInventoryCopier> copier;
        ASSERT_EQ(pyx::QueryInterface(current, copier.Ref()), pyx::sOK);
        objptr_t<IInventory> next;
        ASSERT_EQ(copier->CopyInventory(next.Ref()), pyx::sOK);
        objptr_t<vzm::inventory::IInventoryUpdater> updater;
        ASSERT_EQ(pyx::QueryInterface(next, updater.Ref()), pyx::sOK);
        for (uint32_t i : kDeltaTouched) {
            const std::string id = "m-" + std::to_string(i);
            ASSERT_EQ(updater->SetData(string8_t(id.c_str()), kMobInfo,
                                       DeltaRecord(services, id, generation)),
                      pyx::sOK);
        }
        const std::string gone = "x-" + std::to_string(generation - 1);
        const std::string added = "x-" + std::to_string(generation);
        ASSERT_EQ(updater->DelMobId(string8_t(gone.c_str())), pyx::sOK);
        ASSERT_EQ(updater->AddMobId(string8_t(added.c_str())), pyx::sOK);
        ASSERT_EQ(updater->SetParent(string8_t(added.c_str()), string8_t("root")), pyx::sOK);
        ASSERT_EQ(updater->SetData(string8_t(added.c_str()), kMobInfo,
                                   DeltaRecord(services, added, generation)),
                  pyx::sOK);
        current = next;
    }
}

TEST(SaveConsistency, AWriterKilledDuringASaveOfWhatChangedLeavesOneSaveWhole)
{
    std::map<int, int> seen;
    KillDuringSaves("SaveConsistency.DISABLED_DeltaWriter", WhichGeneration, seen);
    // Kills fell on saves of different generations: saves of a difference
    // were interrupted, not only the first, whole one.
    EXPECT_GT(seen.size(), 1u);
}

} // namespace
} // namespace inventory_test
