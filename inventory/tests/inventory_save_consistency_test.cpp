// A stored inventory is always one save whole: a reader of the storage file
// during saves (another connection, and the manager's own load) sees the old
// or the new inventory, and a writer killed at a random point of a save
// leaves the one or the other, never a refused or mixed one.
#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_manager.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

// Loads the file through a connection of its own; the version it holds.
int LoadVersion(const std::string& path, std::string& reason)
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
    return WhichVersion(loaded.get(), reason);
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
    std::atomic<bool> writing{true}, stop{false};
    std::atomic<int> saves{0};
    std::thread writer([&] {
        for (int round = 1; round <= 12 && !stop; ++round) {
            EXPECT_EQ(Save(versions[round % 2].get()), pyx::sOK) << "round " << round;
            ++saves;
        }
        writing = false;
    });
    int loads = 0;
    std::string failure;
    while (failure.empty() && (writing || loads < 3)) {
        std::string reason;
        if (LoadVersion(path, reason) < 0)
            failure = "load " + std::to_string(loads) + " after " + std::to_string(saves) +
                      " saves: " + reason;
        ++loads;
    }
    stop = true;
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

TEST(SaveConsistency, AWriterKilledDuringASaveLeavesOneSaveWhole)
{
    using Clock = std::chrono::steady_clock;
    testsupport::TempFolder folder;
    const std::string path = folder / "inventory.kvdb";
    testsupport::ScopedEnv file(kFileVariable, path.c_str());
    std::mt19937 random(20240601);
    int seen[2] = {0, 0};
    for (int trial = 0; trial < 50; ++trial) {
        int output[2];
        ASSERT_EQ(::pipe(output), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::close(output[0]);
            ::close(output[1]);
            ::execl("/proc/self/exe", "inventory_test", "--gtest_also_run_disabled_tests",
                    "--gtest_filter=SaveConsistency.DISABLED_Writer", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        // Two or three saves are let through, the time of the last one taken
        // as the length of a save; then the writer is killed at a random
        // point of the next save, whichever version that writes, however
        // fast this build saves.
        const int saves = 2 + static_cast<int>(random() % 2);
        std::string said;
        std::vector<Clock::time_point> ends;
        char buffer[64];
        ssize_t got;
        while (static_cast<int>(ends.size()) < saves &&
               (got = ::read(output[0], buffer, sizeof buffer)) > 0) {
            said.append(buffer, static_cast<size_t>(got));
            for (size_t at; (at = said.find("saved\n")) != std::string::npos;) {
                said.erase(0, at + 6);
                ends.push_back(Clock::now());
            }
        }
        if (static_cast<int>(ends.size()) == saves) {
            const auto save = ends.back() - ends[ends.size() - 2];
            std::this_thread::sleep_for(std::chrono::duration_cast<Clock::duration>(
                save * (static_cast<double>(random() % 1000) / 1000.0)));
        }
        ::kill(child, SIGKILL);
        ::close(output[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(static_cast<int>(ends.size()), saves) << "trial " << trial << ": " << said;
        ASSERT_TRUE(WIFSIGNALED(status)) << "trial " << trial << ": the writer ended by itself";
        std::string reason;
        const int version = LoadVersion(path, reason);
        ASSERT_GE(version, 0) << "trial " << trial << ": " << reason;
        ++seen[version];
    }
    // Both versions were left behind at some point, so kills fell on
    // different saves.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

} // namespace
} // namespace inventory_test
