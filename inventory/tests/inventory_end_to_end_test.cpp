// inventory.so under the real service manager: started from manifests in a
// temporary plug-in folder with the key/value storage and both schema
// modules, a 2,000-node inventory built, the host restarted, the inventory
// restored from the storage file; a damaged storage file is refused and
// left as it was.
#include <testsupport/test_root.h>
#include <testsupport/wait_until.h>

#include <framework/services/base_services_settings.h>
#include <infra_manager_schema/structures.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_manager.h>
#include <inventory/imob_id_finder.h>
#include <inventory_schema/structures.h>

#include <framework/services/iservice_manager.h>
#include <pyx/anydescrptr.h>
#include <pyx/module.h>
#include <pyx/objclient.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>

namespace {

using framework::services::BaseServicesSettings;
using pyx::objptr_t;
using pyx::types::string8_t;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;
using namespace vzm::inventory;

// SetUp puts this text in front of the contents of inventory.pyxsm, so main.pyxsm declares both
// schema modules ahead of whatever that file declares. The module names have to match the files
// SetUp copies into the plug-in folder.
const char* const kMainManifest = "module inventory_schema.so\n"
                                  "  class 0xFED7BB5E\n"
                                  "  class 0x74B9AEA8\n"
                                  "  metainfo 0xFED7BB5E\n"
                                  "module infra_manager_schema.so\n"
                                  "  class 0x3C765326\n"
                                  "  class 0xB61846D0\n"
                                  "  metainfo 0x3C765326\n";

// SetUp only prepares the plug-in folder, the settings and the module; the test starts the host
// itself, as often as it needs, with Start(). Every start within a test uses the same settings and
// storage file, which is what lets a later host restore what an earlier one saved.
class EndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_plugin = m_temp / "plugin";
        ASSERT_EQ(::mkdir(m_plugin.c_str(), 0700), 0);
        for (const char* module :
             {"inventory_schema.so", "infra_manager_schema.so", "inventory.so"})
            WriteFile(m_plugin + "/" + module,
                      ReadFile(std::string(VZM_PLUGIN_DIR) + "/" + module));
        WriteFile(m_plugin + "/main.pyxsm",
                  kMainManifest + ReadFile(std::string(VZM_PLUGIN_DIR) + "/inventory.pyxsm"));
        // The settings below list four manifests. These three hold a comment line only, so they
        // exist but declare nothing.
        for (const char* name : {"probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            WriteFile(m_plugin + "/" + name, "# nothing\n");
        m_module = win32::LoadModule(BRIXEL_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        // The cast is unchecked: the export must have exactly the signature of
        // GetObjectFactoryFunction.
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        ASSERT_NE(m_getFactory, nullptr);
        m_settings.baseFolder = U16(m_plugin);
        for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            m_settings.manifests.push_back(U16(m_plugin + "/" + name));
        m_settings.keyValueModulePath = U16(PAIR_VAULT_MODULE_PATH);
        m_settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
        // The storage lies in the temporary folder beside the plug-in folder, so it outlives each
        // host and goes with the fixture.
        m_settings.persistentStorage.path = U16(StorageFile());
        m_settings.persistentStorage.flag = false;
    }
    // Runs even when an assertion in SetUp failed, hence the check of m_module. The registry is
    // looked at before the module is unloaded, because code that still-registered objects need may
    // live in that module.
    void TearDown() override
    {
        EXPECT_EQ(m_root.registry.Entries(), 0u);
        if (m_module)
            win32::FreeModule(m_module);
    }
    std::string StorageFile() const { return m_temp / "pyxsm/vzm_console_persistent_storage.kvdb"; }

    // Goes from the module's exported function to its object factory, from there to the service
    // manager factory, and from that to the manager. The first failure is returned at once, with
    // `manager` not yet passed to any call. The caller ends the host by letting go of `manager`,
    // so the tests keep it in a block of its own.
    pyx::result_t Start(objptr_t<pyx::IObject>& manager)
    {
        objptr_t<pyx::IObjectFactory> objectFactory;
        pyx::result_t result =
            m_getFactory(&m_root, pyx::kServiceManagerFactoryClassId, objectFactory.Ref());
        if (PYX_FAILED(result))
            return result;
        objptr_t<pyx::IServiceManagerFactory> factory;
        result =
            objectFactory->CreateInstance(&m_root, pyx::IServiceManagerFactory::IID, factory.Ref());
        if (PYX_FAILED(result))
            return result;
        return factory->CreateServiceManager(&m_root, &m_settings, manager.Ref());
    }
    // Asks the root for the interface by its IID. A failure is recorded but does not stop the
    // test, and the message shows the IID in hexadecimal.
    template <class T> objptr_t<T> Get()
    {
        objptr_t<T> out;
        EXPECT_EQ(m_root.GetInterface(T::IID, 0, out.Ref()), pyx::sOK) << std::hex << T::IID;
        return out;
    }

    // Declared first and so destroyed last: the folder is still there while the other members are
    // torn down.
    testsupport::TempFolder m_temp;
    std::string m_plugin;
    BaseServicesSettings m_settings;
    // Shared by all hosts of a test. The test never clears its tracer, so a message looked for
    // after the second start could also stem from the first.
    brixel_test::TestRoot m_root;
    win32::ModuleHandle m_module = nullptr;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
};

// The property under which the test stores each machine's record.
constexpr uint32_t kMobInfo = 0xCC263B4Cu;

// Three hosts run one after the other over one storage file: the first fills it, the second
// restores from it, and the third meets it damaged.
TEST_F(EndToEnd, BuildRestartRestore)
{
    m_root.tracer.SetMaxLevel(600);
    pyx::guid_t selfUuid;
    {
        objptr_t<pyx::IObject> host;
        ASSERT_EQ(Start(host), pyx::sOK) << m_root.tracer.LastText();
        objptr_t<IInventoryManager> manager = Get<IInventoryManager>();
        ASSERT_TRUE(manager);
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        objptr_t<pyx::IMetaInfoProvider> meta = Get<pyx::IMetaInfoProvider>();
        ASSERT_EQ(meta->GetMetaInfo(0x88B06FF9u, &descriptor), pyx::sOK);

        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        ASSERT_EQ(builder->AddMobId(string8_t("vc")), pyx::sOK);
        ASSERT_EQ(builder->SetRoot(string8_t("vc")), pyx::sOK);
        char id[32];
        // 1,999 machines and the root make the 2,000 nodes that the restored inventory is counted
        // against.
        for (int i = 0; i < 1999; ++i) {
            std::snprintf(id, sizeof(id), "vm-%d", i);
            vzm::vcenter::mob_info::VirtualMachine vm;
            vm.mobId = id;
            vm.mobType = mob_type::VirtualMachine;
            // The loop number alone keeps the uuids apart: vm-1234 gets Data1 = 0x4D2, and its
            // uuid is kept for the searches before and after the restart.
            vm.uuid.Data1 = static_cast<uint32_t>(i);
            if (i == 1234)
                selfUuid = vm.uuid;
            // A new holder for each machine, since the variant below takes this one by move.
            pyx::anydescrptr_holder_t<void> holder;
            holder.CopyFrom(&vm, descriptor, &m_root.allocator);
            ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
            ASSERT_EQ(builder->SetParent(string8_t(id), string8_t("vc")), pyx::sOK);
            ASSERT_EQ(
                builder->SetData(string8_t(id), kMobInfo, pyx::types::variant_t(std::move(holder))),
                pyx::sOK);
        }
        ASSERT_EQ(builder->Commit(), pyx::sOK);
        // The builder is let go before the search, so the answer cannot depend on its still being
        // held.
        builder.reset();

        objptr_t<IMobIdFinder> finder = Get<IMobIdFinder>();
        string8_t found;
        ASSERT_EQ(finder->FindMobIdByUuid(selfUuid, found), pyx::sOK);
        EXPECT_TRUE(found == string8_t("vm-1234"));
    }
    // With the first host gone nothing may stay registered, so the next one can get the inventory
    // only from the file. Nothing above waits for the save: the restore also shows that it was
    // complete when the host ended.
    EXPECT_EQ(m_root.registry.Entries(), 0u);

    {
        objptr_t<pyx::IObject> host;
        ASSERT_EQ(Start(host), pyx::sOK) << m_root.tracer.LastText();
        // The start leaves the storage to the first reader.
        EXPECT_FALSE(m_root.tracer.Contains("Persistent inventory loaded successfully."));
        objptr_t<IInventory> inventory;
        // This first read triggers the restore: the message is absent just before it and present
        // just after.
        ASSERT_EQ(Get<IInventoryManager>()->GetFullInventory(inventory.Ref()), pyx::sOK);
        EXPECT_TRUE(m_root.tracer.Contains("Persistent inventory loaded successfully."));
        pyx::types::vector_t<string8_t> ids;
        ASSERT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
        EXPECT_EQ(ids.size(), 2000u);
        EXPECT_FALSE(m_root.tracer.Contains("Can't persist inventory"));
        string8_t found;
        // Finding the uuid again shows that the records came back, not only the ids counted above.
        ASSERT_EQ(Get<IMobIdFinder>()->FindMobIdByUuid(selfUuid, found), pyx::sOK);
        EXPECT_TRUE(found == string8_t("vm-1234"));
    }

    // A damaged storage file does not stop the start: the first reader's
    // restore is refused with the file's code, there is no current
    // inventory, and the file is left as it was (a commit cannot save).
    std::string bytes = ReadFile(StorageFile());
    // Keeps the loop below inside the string, and shows that a save really reached the file.
    ASSERT_GT(bytes.size(), 100u);
    // The storage is an SQLite database, whose header is its first 100 bytes, so the file is no
    // longer recognised as one. `bytes` also serves as the expected contents at the end.
    for (size_t i = 0; i < 100; ++i)
        bytes[i] = static_cast<char>(0xA5);
    WriteFile(StorageFile(), bytes);
    {
        objptr_t<pyx::IObject> host;
        ASSERT_EQ(Start(host), pyx::sOK) << m_root.tracer.LastText();
        objptr_t<IInventoryManager> manager = Get<IInventoryManager>();
        objptr_t<IInventory> inventory;
        // The reader is told only that there is no inventory; the error of the restore shows in
        // the trace.
        EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::eNotFound);
        EXPECT_TRUE(
            m_root.tracer.Contains("Can't restore inventory from persistent storage. Error: "));
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        ASSERT_EQ(builder->AddMobId(string8_t("vc")), pyx::sOK);
        // Commit succeeds although nothing can be stored: the failed save surfaces later, and only
        // in the trace.
        ASSERT_EQ(builder->Commit(), pyx::sOK);
        // The commit's save runs on the manager's saver thread.
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] { return m_root.tracer.Contains("Can't persist inventory to file"); }));
    }
    // Compared after the block, when the host is gone, so that a late write by it would be noticed
    // too.
    EXPECT_EQ(ReadFile(StorageFile()), bytes);
}

} // namespace
