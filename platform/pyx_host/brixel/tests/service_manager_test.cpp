// The service manager module loaded as the service-manager loader loads it,
// started from manifests written into a temporary plug-in folder.
#include "brixel_fixtures.h"
#include <testsupport/test_root.h>

#include <framework/services/base_services_settings.h>
#include <framework/services/iservice_manager.h>
#include <pyx/descriptor.h>
#include <pyx/istorage.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx_host/pair_vault.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

namespace {

using namespace brixel_fixture;
using framework::services::BaseServicesSettings;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;
namespace keys = pyx::service_manager_keys;

// The test asks for these three through plain pyx::IObject pointers, so it checks that they are
// offered and calls none of their own methods.
constexpr pyx::iid_t kXmlStreamStorageFactory = 0x47EAA67Du;
constexpr pyx::iid_t kStorageSerializer = 0x16FB48D6u;
constexpr pyx::iid_t kBinarySerializer = 0x239FC1DBu;

bool IsLoaded(const std::string& path)
{
    return win32::FindLoadedModule(path.c_str(), false) != nullptr;
}

// SetUp copies these into the plug-in folder and TearDown checks that they are gone from the
// process. A module added to the manifests has to be listed here to get both.
const char* const kFixtureModules[] = {"brixel_fixture_service.so", "brixel_fixture_schema_a.so",
                                       "brixel_fixture_schema_b.so"};

// The order of the two services matters: the object of class 0xF1C00002 looks for the counter
// while it is being created, so the counter has to be registered first. Class 0xF1C00003 is
// offered but not started, because creating it fails.
const char* const kServiceManifest = "# services\n"
                                     "module brixel_fixture_service.so\n"
                                     "  class 0xF1C00001\n"
                                     "  class 0xF1C00002\n"
                                     "  class 0xF1C00003\n"
                                     "  service 0xF1C00001 0x1234 0xF1C0A001 0xF1C0A002\n"
                                     "  service 0xF1C00002 0x1235 0xF1C0A003\n";
const char* const kSchemaAManifest = "module brixel_fixture_schema_a.so\n"
                                     "  class 0xF1A00001\n"
                                     "  metainfo 0xF1A00001\n";
const char* const kSchemaBManifest = "module brixel_fixture_schema_b.so\n"
                                     "  class 0xF1B00001\n"
                                     "  metainfo 0xF1B00001\n";

// Gives each test its own plug-in folder, root and loaded service manager module. The test's local
// pointers are gone by the time TearDown runs, so the reference counts and loaded modules checked
// there show what the manager itself failed to give back.
class ServiceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_plugin = m_temp / "plugin";
        ASSERT_EQ(::mkdir(m_plugin.c_str(), 0700), 0);
        // Real copies: the manager refuses modules outside the plug-in folder.
        for (const char* module : kFixtureModules)
            WriteFile(m_plugin + "/" + module,
                      ReadFile(std::string(BRIXEL_FIXTURE_DIR) + "/" + module));
        // The third manifest holds only a comment, so the default set also covers a manifest that
        // names no module.
        WriteManifests(kServiceManifest, kSchemaAManifest, "# nothing\n", kSchemaBManifest);

        m_module = win32::LoadModule(BRIXEL_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        // The entry points are fetched by their exported names, as a loader does that does not
        // link against the module.
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        m_canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
            win32::GetProcAddress(m_module, "pyxCanUnloadModule"));
        ASSERT_NE(m_getFactory, nullptr);
        ASSERT_NE(m_canUnload, nullptr);
    }

    // Runs after the test body, when the fixture's own reference to each root object is the only
    // one that may remain, hence the counts of 1. A leftover here means that the manager's release
    // did not undo a step of its start.
    void TearDown() override
    {
        EXPECT_EQ(m_root.registry.Entries(), 0u) << "everything registered is unregistered";
        EXPECT_TRUE(m_root.locators.Locators().empty());
        EXPECT_EQ(m_root.RefCount(), 1u);
        EXPECT_EQ(m_root.registry.RefCount(), 1u);
        EXPECT_EQ(m_root.locators.RefCount(), 1u);
        EXPECT_EQ(m_root.tracer.RefCount(), 1u);
        EXPECT_EQ(m_root.allocator.LiveBlocks(), 0u);
        for (const char* module : kFixtureModules)
            EXPECT_FALSE(IsLoaded(m_plugin + "/" + module)) << module;
        EXPECT_FALSE(IsLoaded(PAIR_VAULT_MODULE_PATH));
        // GoogleTest calls TearDown even when a fatal assertion ended SetUp early, so the pointers
        // may still be null. The question has to come before FreeModule, since the function lies
        // in the module being freed; 0 says that none of the module's objects is left.
        if (m_canUnload) {
            EXPECT_EQ(m_canUnload(), 0);
        }
        if (m_module)
            win32::FreeModule(m_module);
    }

    // Replaces all four files that Settings() lists. An empty string gives a manifest that names
    // nothing, which is allowed. A test that starts the manager again calls this first to change
    // what the next start reads.
    void WriteManifests(const std::string& main, const std::string& probe,
                        const std::string& infraManager, const std::string& vzm)
    {
        WriteFile(m_plugin + "/main.pyxsm", main);
        WriteFile(m_plugin + "/probe.pyxsm", probe);
        WriteFile(m_plugin + "/infra_manager.pyxsm", infraManager);
        WriteFile(m_plugin + "/vzm.pyxsm", vzm);
    }

    // The record as product initialisation fills it, module paths completed.
    BaseServicesSettings Settings()
    {
        // The manifests are listed in load order: main, probe, infra_manager, vzm. With the
        // default texts the service module comes first, then schema A, then schema B, and the
        // order of the type ids expected from the metadata provider rests on that.
        BaseServicesSettings settings;
        settings.baseFolder = U16(m_plugin);
        for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            settings.manifests.push_back(U16(m_plugin + "/" + name));
        settings.keyValueModulePath = U16(PAIR_VAULT_MODULE_PATH);
        settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
        // The pyxsm folder is not created here; a start with writable storages has to manage
        // without it. A flag of false opens a storage for writing, true opens it read-only.
        settings.settingsStorage.path = U16(m_temp / "pyxsm/vzm_console_settings.kvdb");
        settings.settingsStorage.flag = false;
        settings.persistentStorage.path = U16(m_temp / "pyxsm/vzm_console_persistent_storage.kvdb");
        settings.persistentStorage.flag = false;
        return settings;
    }

    // Takes the loader's route: the object factory for the class id, from it the manager factory,
    // from that the manager. Both factories are released on return, so the manager has to live on
    // without them. A failing step's code is returned unchanged. The settings may be null, which a
    // test uses.
    pyx::result_t Start(const BaseServicesSettings* settings, pyx::objptr_t<pyx::IObject>& manager)
    {
        pyx::objptr_t<pyx::IObjectFactory> objectFactory;
        pyx::result_t result =
            m_getFactory(&m_root, pyx::kServiceManagerFactoryClassId, objectFactory.Ref());
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<pyx::IServiceManagerFactory> factory;
        result =
            objectFactory->CreateInstance(&m_root, pyx::IServiceManagerFactory::IID, factory.Ref());
        if (PYX_FAILED(result))
            return result;
        return factory->CreateServiceManager(&m_root, settings, manager.Ref());
    }

    // The locator the manager added to the root.
    pyx::IServiceLocator* ManagerLocator()
    {
        // Holds only while a manager is running, which adds exactly one locator. The returned
        // pointer carries no reference of its own, so it must not be used after the manager is
        // released.
        const auto locators = m_root.locators.Locators();
        EXPECT_EQ(locators.size(), 1u);
        return locators.empty() ? nullptr : locators[0];
    }

    // Asks by T::IID, so the requested interface follows from the type. The service id may be 0, a
    // service key or, at the manager's locator, a class id. A failure is recorded without ending
    // the test and gives a null pointer, so a caller that dereferences the result depends on the
    // look-up having worked.
    template <class T> pyx::objptr_t<T> Get(pyx::IServiceLocator* locator, uint32_t serviceId = 0)
    {
        pyx::objptr_t<T> out;
        EXPECT_EQ(locator->GetInterface(T::IID, serviceId, out.Ref()), pyx::sOK)
            << std::hex << T::IID << " " << serviceId;
        return out;
    }

    // Declared first and so destroyed last: the files stay in place until the root and the other
    // members are gone.
    testsupport::TempFolder m_temp;
    std::string m_plugin;
    brixel_test::TestRoot m_root;
    win32::ModuleHandle m_module = nullptr;
    // This pointer and the next one lead into m_module and are of no use once it is freed.
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
    pyx::CanUnloadModuleFunction m_canUnload = nullptr;
};

// Covers the three ways to reach an object: by interface alone, by interface and key, and by
// interface and class id. The first two give the one registered object, the last a new one. The
// counter's numbers show which object was reached and how often it was used before.
TEST_F(ServiceManagerTest, StartsFromTheManifestsAndServesSingletonsAndClasses)
{
    const BaseServicesSettings settings = Settings();
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
    for (const char* module : kFixtureModules)
        EXPECT_TRUE(IsLoaded(m_plugin + "/" + module)) << module;

    // The start objects, registered under their keys in the root's registry.
    auto counter = Get<ICounter>(&m_root);
    // The key written in the manifest leads to the same object as the interface alone.
    auto sameCounter = Get<ICounter>(&m_root, 0x1234);
    EXPECT_EQ(counter, sameCounter);
    EXPECT_STREQ(Get<IModuleName>(&m_root, 0x1234)->Name(), "brixel_fixture_service");
    // The dependent object was created after the counter and found it.
    EXPECT_EQ(Get<IDependent>(&m_root)->SeenAtCreation(), 1u);
    // The dependent object drew 1 during its creation, so the next number of the shared counter is
    // 2.
    EXPECT_EQ(counter->Next(), 2u);

    // The manager's own locator: singletons by (iid, 0) and by key, new
    // objects by (iid, class id).
    pyx::IServiceLocator* locator = ManagerLocator();
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(Get<ICounter>(locator), counter);
    EXPECT_EQ(Get<ICounter>(locator, 0x1234), counter);
    auto fresh = Get<ICounter>(locator, kCounterClass);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, counter);
    // A new object counts from 1 on its own, while the registered counter has already reached 2.
    EXPECT_EQ(fresh->Next(), 1u);
    auto viaRoot = Get<IModuleName>(&m_root, kCounterClass); // reaches the locator last
    EXPECT_NE(viaRoot.get(), nullptr);
    pyx::objptr_t<ICounter> none;
    // 0x999 is neither a key nor a class id. The next look-up names a known class that lacks the
    // interface. Both give the same code, and the pointer stays null.
    EXPECT_EQ(locator->GetInterface(ICounter::IID, 0x999, none.Ref()), pyx::eInterfaceNotSupported);
    EXPECT_EQ(locator->GetInterface(IDependent::IID, kCounterClass, none.Ref()),
              pyx::eInterfaceNotSupported);
    EXPECT_EQ(none, nullptr);
    // When a class is found but its creation fails, the caller gets the object's own code and not
    // eInterfaceNotSupported.
    EXPECT_EQ(locator->GetInterface(ICounter::IID, kFailingClass, none.Ref()), kFailingResult);

    // The host's built-in services.
    pyx::objptr_t<pyx::IObject> xml, serializer, binary;
    EXPECT_EQ(m_root.GetInterface(kXmlStreamStorageFactory, 0, xml.Ref()), pyx::sOK);
    EXPECT_EQ(m_root.GetInterface(kStorageSerializer, 0, serializer.Ref()), pyx::sOK);
    EXPECT_EQ(m_root.GetInterface(kBinarySerializer, 0, binary.Ref()), pyx::sOK);

    // These go before the manager because a module with live objects is not unloaded, and TearDown
    // expects all fixture modules to be gone.
    fresh.reset();
    viaRoot.reset();
    counter.reset();
    sameCounter.reset();
    xml.reset();
    serializer.reset();
    binary.reset();
    manager.reset();
    // TearDown checks that everything is unregistered and unloaded.
}

// Follows one provider through its whole life: descriptors from the loaded modules, run-time
// registrations beside them, the same set seen through the second interface, and a look-up after
// the manager has let go of the modules.
TEST_F(ServiceManagerTest, OneMetaInfoProviderAsksEveryMetadataModule)
{
    const BaseServicesSettings settings = Settings();
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
    auto provider = Get<pyx::IMetaInfoProvider>(&m_root);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(Get<pyx::IMetaInfoProvider>(&m_root, keys::kMetaInfoProvider), provider);

    const struct
    {
        pyx::types::serid_t typeId;
        const char* name;
    } cases[] = {{kTypeA1, "A1"}, {kTypeA2, "A2"}, {kTypeB1, "B1"}};
    for (const auto& c : cases) {
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        ASSERT_EQ(provider->GetMetaInfo(c.typeId, &entry), pyx::sOK) << std::hex << c.typeId;
        EXPECT_STREQ(entry->name, c.name) << "modules are asked in load order";
    }
    // The address 8 is only a marker and is never dereferenced. Finding it unchanged afterwards
    // shows that a failed look-up leaves the output alone.
    const pyx::SerObjDescriptorEntry* untouched = reinterpret_cast<pyx::SerObjDescriptorEntry*>(8);
    EXPECT_EQ(provider->GetMetaInfo(0xC0000001u, &untouched), pyx::eNotFound);
    EXPECT_EQ(untouched, reinterpret_cast<pyx::SerObjDescriptorEntry*>(8));

    // Run-time registrations.
    static const pyx::SerObjFieldRecord kNoFields[] = {
        {0, nullptr, pyx::kSerFieldTableEnd, 0, 0, nullptr, 0, nullptr, 0}};
    // Static because the provider keeps the pointers it is given and does not copy the entries;
    // they have to outlive the registration. The field table consists of its end record alone, so
    // it describes no fields.
    static const pyx::SerObjDescriptorEntry own{0xC0000001u, "Own", 4, kNoFields, nullptr};
    static const pyx::SerObjDescriptorEntry clash{kTypeA1, "Clash", 4, kNoFields, nullptr};
    ASSERT_EQ(provider->RegisterMetaInfo(own.typeId, &own), pyx::sOK);
    EXPECT_EQ(provider->RegisterMetaInfo(own.typeId, &own), pyx::sOK) << "the same entry again";
    // Has the type id of the first entry but is a different object, which separates a true
    // conflict from registering the same entry again.
    static const pyx::SerObjDescriptorEntry other{0xC0000001u, "Other", 4, kNoFields, nullptr};
    EXPECT_EQ(provider->RegisterMetaInfo(other.typeId, &other), pyx::eAlreadyDone);
    EXPECT_EQ(provider->RegisterMetaInfo(clash.typeId, &clash), pyx::eAlreadyDone);
    // The entry carries 0xC0000001 while the call says 0xC0000002; an entry is accepted only under
    // its own id.
    EXPECT_EQ(provider->RegisterMetaInfo(0xC0000002u, &own), pyx::eInvalidArgument);
    EXPECT_EQ(provider->RegisterMetaInfo(0xC0000002u, nullptr), pyx::eInvalidArgument);
    const pyx::SerObjDescriptorEntry* entry = nullptr;
    ASSERT_EQ(provider->GetMetaInfo(own.typeId, &entry), pyx::sOK);
    // Compares addresses: the look-up returns the registered entry itself.
    EXPECT_EQ(entry, &own);
    EXPECT_EQ(provider->Reserved4(), pyx::eNotImplemented);

    // The same descriptors through the structure-registry interface.
    auto registry = Get<pyx::IStructMetaInfoRegistry>(&m_root);
    ASSERT_NE(registry, nullptr);
    entry = nullptr;
    ASSERT_EQ(registry->LookupStructMetaInfo(kTypeB1, &entry), pyx::sOK);
    EXPECT_STREQ(entry->name, "B1");
    pyx::types::vector_t<pyx::types::serid_t> ids;
    ASSERT_EQ(registry->GetStructIds(ids), pyx::sOK);
    // Four ids and no more: the refused registrations left nothing behind. The run-time id comes
    // last, after those of the modules.
    EXPECT_EQ(std::vector<pyx::types::serid_t>(ids.begin(), ids.end()),
              (std::vector<pyx::types::serid_t>{kTypeA1, kTypeA2, kTypeB1, own.typeId}));
    registry.reset();

    // A provider kept past the manager's release no longer reaches the
    // unloaded modules.
    manager.reset();
    EXPECT_EQ(provider->GetMetaInfo(kTypeA1, &entry), pyx::eNotFound);
    provider.reset();
}

// Starts the manager three times with one settings record: both storages writable, then the
// persistent one read-only over the file just written, then no storage at all.
TEST_F(ServiceManagerTest, OpensBothStoragesWritableOrReadOnlyByTheirFlag)
{
    BaseServicesSettings settings = Settings();
    {
        // Declared first in the block, so it is released after the storage pointers. The block has
        // to end before the file is examined and opened again.
        pyx::objptr_t<pyx::IObject> manager;
        ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
        // Both storages answer to the same interface. Without a key the settings storage is the
        // one returned, so the persistent storage has to be asked for by its key.
        auto settingsStorage = Get<pyx::IStorage>(&m_root);
        EXPECT_EQ(Get<pyx::IStorage>(&m_root, keys::kSettingsStorage), settingsStorage);
        auto persistent = Get<pyx::IStorage>(&m_root, keys::kPersistentStorage);
        ASSERT_NE(persistent, nullptr);
        EXPECT_NE(persistent, settingsStorage);
        pyx::types::variant_t value(uint32_t(42));
        ASSERT_EQ(persistent->SetValue("answer", &value, 0), pyx::sOK);
        ASSERT_EQ(persistent->Flush(), pyx::sOK);
    }
    struct stat info;
    ASSERT_EQ(::stat((m_temp / "pyxsm/vzm_console_persistent_storage.kvdb").c_str(), &info), 0);
    // The mask drops the file type bits; what remains must be access for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The value 42 has to come back from the file written by the first start, and the attempt to
    // write it again has to be refused.
    settings.persistentStorage.flag = true;
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
    auto persistent = Get<pyx::IStorage>(&m_root, keys::kPersistentStorage);
    pyx::types::variant_t read;
    ASSERT_EQ(persistent->GetValue("answer", &read, 0), pyx::sOK);
    EXPECT_EQ(read.Get<uint32_t>(), 42u);
    EXPECT_EQ(persistent->SetValue("answer", &read, 0), pyx::eAccessDenied);
    persistent.reset();
    manager.reset();

    // No storage paths: nothing is opened and the key/value module is not
    // needed.
    settings.settingsStorage.path = pyx::string16_t();
    settings.persistentStorage.path = pyx::string16_t();
    settings.keyValueModulePath = pyx::string16_t();
    ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
    pyx::objptr_t<pyx::IStorage> none;
    EXPECT_EQ(m_root.GetInterface(pyx::IStorage::IID, 0, none.Ref()), pyx::eInterfaceNotSupported);
    // Checked while the manager is still running, so the module was not loaded in the first place
    // and has not merely been unloaded again.
    EXPECT_FALSE(IsLoaded(PAIR_VAULT_MODULE_PATH));
    manager.reset();
}

// The persistent storage service: the storage's slots under an id of its
// own.
struct PersistentStorageService : pyx::IStorage
{
    // Hides the id inherited from pyx::IStorage, so Get<PersistentStorageService> asks for this
    // interface while calls still go through the methods of pyx::IStorage.
    static constexpr pyx::iid_t IID = 0x0EECD30Au;
};

// An existing persistent storage is opened, and checked, by its first use:
// a damaged one does not stop the start, answers its code to every call
// (through the storage and the persistent storage service alike) and is
// left as it was; the settings storage is still opened at the start.
TEST_F(ServiceManagerTest, AnExistingPersistentStorageIsOpenedByItsFirstUse)
{
    // 3000 bytes that form no storage. The whole content is compared at the end of the block's run
    // to prove that the failed opening changed nothing.
    const std::string damaged(3000, 'D');
    const std::string path = m_temp / "pyxsm/vzm_console_persistent_storage.kvdb";
    ::mkdir((m_temp / "pyxsm").c_str(), 0700);
    // The file has to exist before the start, since only an existing persistent storage has its
    // opening put off.
    WriteFile(path, damaged);
    BaseServicesSettings settings = Settings();
    {
        pyx::objptr_t<pyx::IObject> manager;
        ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
        // No complaint so far, although the file is damaged: the start has not tried to open it.
        EXPECT_FALSE(m_root.tracer.Contains("cannot open storage"));
        auto persistent = Get<pyx::IStorage>(&m_root, keys::kPersistentStorage);
        ASSERT_NE(persistent, nullptr);
        auto service = Get<PersistentStorageService>(&m_root);
        ASSERT_NE(service, nullptr);
        pyx::objptr_t<pyx::IStorage> node;
        // This is the first use, so the file is opened here, and the code and the trace appear now
        // and not at the start.
        EXPECT_EQ(persistent->GetNode("vzm_inventory_tree", node.Ref()), pyx::eBasesCorrupted);
        EXPECT_TRUE(m_root.tracer.Contains("vzm_console_persistent_storage.kvdb (damaged or not "
                                           "a storage)"))
            << m_root.tracer.LastText();
        // Cleared so that the check after the next call sees only what that call traces.
        m_root.tracer.Clear();
        // Goes through the other interface and gets the same code without a new trace, so the
        // failure of the first opening is kept and shared, and the file is not tried again.
        EXPECT_EQ(service->CreateNode("vzm_inventory_tree", node.Ref()), pyx::eBasesCorrupted);
        EXPECT_FALSE(m_root.tracer.Contains("cannot open storage")) << "opened once";
    }
    EXPECT_EQ(ReadFile(path), damaged);

    // A sound one is read and written through as before.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    {
        pyx::objptr_t<pyx::IObject> manager;
        ASSERT_EQ(Start(&settings, manager), pyx::sOK);
        auto persistent = Get<pyx::IStorage>(&m_root, keys::kPersistentStorage);
        pyx::types::variant_t value(uint32_t(7));
        ASSERT_EQ(persistent->SetValue("answer", &value, 0), pyx::sOK);
        ASSERT_EQ(persistent->Flush(), pyx::sOK);
    }
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK);
    auto persistent = Get<pyx::IStorage>(&m_root, keys::kPersistentStorage);
    pyx::types::variant_t read;
    ASSERT_EQ(persistent->GetValue("answer", &read, 0), pyx::sOK);
    EXPECT_EQ(read.Get<uint32_t>(), 7u);
}

// The counter shows when an object is made, because the dependent one draws a number during its
// creation: 1 goes to the test, 2 to the dependent object at its first look-up, and 3 to the test
// again.
TEST_F(ServiceManagerTest, LazyServicesAreCreatedOnTheirFirstLookUpAndKept)
{
    // The dependent class stands before the counter it needs. As a plain service it would be
    // created too early; as a lazy one it is made only when asked for. The last line offers the
    // counter's interface a second time, from the class that cannot be created.
    WriteManifests("module brixel_fixture_service.so\n"
                   "  class 0xF1C00001\n"
                   "  class 0xF1C00002\n"
                   "  class 0xF1C00003\n"
                   "  lazy 0xF1C00002 0x2000 0xF1C0A003\n"
                   "  service 0xF1C00001 0x1234 0xF1C0A001\n"
                   "  lazy 0xF1C00003 0x2001 0xF1C0A001\n",
                   "", "", "");
    const BaseServicesSettings settings = Settings();
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK) << m_root.tracer.LastText();
    auto counter = Get<ICounter>(&m_root);
    // Had the start created the dependent object after the counter, that object would have drawn 1
    // and this call would return 2.
    EXPECT_EQ(counter->Next(), 1u) << "the dependent is not made at start";

    // First look-up through the root: made now, after the counter's start.
    auto dependent = Get<IDependent>(&m_root);
    ASSERT_TRUE(dependent);
    EXPECT_EQ(dependent->SeenAtCreation(), 2u);
    EXPECT_EQ(Get<IDependent>(&m_root), dependent);
    EXPECT_EQ(Get<IDependent>(ManagerLocator(), 0x2000), dependent);
    // 3 follows directly on 2, so the repeated look-ups through the root and by key created no
    // further object.
    EXPECT_EQ(counter->Next(), 3u);

    // The counter keeps the smaller key; a lazy service that cannot be made
    // answers its failure, and is tried again by the next look-up.
    EXPECT_EQ(Get<ICounter>(&m_root), counter);
    // The second pass has to give the failure code again; an attempt that failed must not leave an
    // empty entry that then counts as found.
    for (int attempt = 0; attempt < 2; ++attempt) {
        pyx::objptr_t<ICounter> failing;
        EXPECT_EQ(ManagerLocator()->GetInterface(ICounter::IID, 0x2001, failing.Ref()),
                  kFailingResult);
        EXPECT_FALSE(failing);
    }
    dependent.reset();
    counter.reset();
    manager.reset();

    // A lazy key is a key like the others.
    WriteManifests("module brixel_fixture_service.so\n"
                   "  class 0xF1C00001\n"
                   "  class 0xF1C00002\n"
                   "  service 0xF1C00001 0x1234 0xF1C0A001\n"
                   "  lazy 0xF1C00002 0x1234 0xF1C0A003\n",
                   "", "", "");
    // The unchanged settings serve again because they hold only the paths; the manifests are read
    // anew at each start.
    EXPECT_EQ(Start(&settings, manager), pyx::eAlreadyDone);
    EXPECT_TRUE(m_root.tracer.Contains("cannot register service key 0x00001234"));
    manager.reset();
}

// Shows the exception to unloading everything: an object still held by a caller when the manager
// goes keeps its module in the process. The test has to clean up by hand, since TearDown expects
// the module to be gone.
TEST_F(ServiceManagerTest, AModuleWithLiveObjectsStaysLoaded)
{
    const BaseServicesSettings settings = Settings();
    pyx::objptr_t<pyx::IObject> manager;
    ASSERT_EQ(Start(&settings, manager), pyx::sOK);
    // Asked for by class id, so this is a new object owned by the test alone and not the
    // registered service that the manager releases.
    auto kept = Get<ICounter>(ManagerLocator(), kCounterClass);
    manager.reset();
    const std::string path = m_plugin + "/brixel_fixture_service.so";
    ASSERT_TRUE(IsLoaded(path)) << "unloading would pull the code from under a live object";
    EXPECT_TRUE(m_root.tracer.Contains("still has live objects and stays loaded"));
    // The call runs code of the module after the manager is gone, and the 1 confirms that the
    // object is a separate counter.
    EXPECT_EQ(kept->Next(), 1u);
    // Has to come before the module is freed below, because releasing the object still runs the
    // module's code.
    kept.reset();
    // The manager gave its handle up to the module's remaining objects;
    // here nothing holds the module any more.
    win32::FreeModule(win32::FindLoadedModule(path.c_str(), false));
}

// Each row changes one thing in a working setup and expects a result code, a trace that gives the
// reason, and no trace of the start left in the root or the process. After the table come the
// failures caused by a missing record or by the root itself.
TEST_F(ServiceManagerTest, RefusesBadStartUpsWithClearErrorsAndUndoesEverything)
{
    // The link leads to a real, loadable fixture module, so the refusal can only be due to where
    // the file lies.
    ASSERT_EQ(::symlink(std::string(BRIXEL_FIXTURE_DIR "/brixel_fixture_service.so").c_str(),
                        (m_plugin + "/outside.so").c_str()),
              0);
    WriteFile(m_plugin + "/not_a_module.so", "plain text");
    WriteFile(m_temp / "damaged.kvdb", std::string(3000, 'D'));

    using Edit = std::function<void(BaseServicesSettings&)>;
    // Builds an edit that rewrites the manifests and leaves the settings alone; infra_manager is
    // always empty. The inner lambda runs after this one has returned, so it copies the pointers.
    // They lead to string literals, which last as long as the program.
    const auto manifests = [this](const char* main, const char* probe, const char* vzm) {
        return [=](BaseServicesSettings&) { WriteManifests(main, probe, "", vzm); };
    };
    // The edit is applied to sound manifests and settings before the start. The trace is a part of
    // the expected message, searched for anywhere in the tracer's text.
    const struct
    {
        const char* name;
        Edit edit;
        pyx::result_t expected;
        std::string trace;
    } cases[] = {
        {"missing manifest",
         [this](BaseServicesSettings& s) { s.manifests.push_back(U16(m_plugin + "/extra.pyxsm")); },
         pyx::eFileNotFound, "/extra.pyxsm: the manifest cannot be read"},
        {"bad line in a later manifest",
         manifests(kServiceManifest, "module brixel_fixture_schema_a.so\n  klass 1\n",
                   kSchemaBManifest),
         pyx::eInvalidArgument, "probe.pyxsm:2: unknown keyword 'klass'"},
        {"module outside the plug-in folder",
         manifests("module outside.so\nclass 0xF1C00001\n", "", ""), pyx::eAccessDenied,
         "main.pyxsm:1: module 'outside.so' leads outside"},
        {"not a loadable module", manifests("module not_a_module.so\nclass 5\n", "", ""),
         static_cast<pyx::result_t>(0x800700C1u), "main.pyxsm:1: cannot load module"},
        {"module named twice",
         manifests(kServiceManifest, "module brixel_fixture_service.so\nclass 9\n", ""),
         pyx::eAlreadyDone, "is named twice"},
        {"class offered by two modules",
         manifests("module brixel_fixture_service.so\nclass 0xF1A00001\n", kSchemaAManifest, ""),
         pyx::eAlreadyDone, "class 0xF1A00001 of module"},
        // Refused before the first module is loaded: the file that cannot be
        // loaded is never tried.
        {"class offered by two modules, one of them no module",
         manifests(kServiceManifest, "module not_a_module.so\nclass 0xF1C00001\n", ""),
         pyx::eAlreadyDone,
         "probe.pyxsm:1: class 0xF1C00001 of module 'not_a_module.so' is offered by module "
         "'brixel_fixture_service.so' too"},
        {"module named twice in a later manifest",
         manifests(kServiceManifest, "", "module brixel_fixture_service.so\nclass 9\n"),
         pyx::eAlreadyDone, "is named twice (first at"},
        {"service key used twice",
         manifests(kServiceManifest, kSchemaAManifest,
                   "module brixel_fixture_schema_b.so\nclass 0xF1B00001\n"
                   "service 0xF1B00001 0x1234 0xA53230CB\n"),
         pyx::eAlreadyDone,
         "vzm.pyxsm:3: cannot register service key 0x00001234 (already registered)"},
        {"start object fails",
         manifests("module brixel_fixture_service.so\nclass 0xF1C00003\n"
                   "service 0xF1C00003 0x77 0xF1C0A001\n",
                   "", ""),
         kFailingResult, "main.pyxsm:3: cannot create class 0xF1C00003"},
        {"start object lacks an interface",
         manifests("module brixel_fixture_service.so\nclass 0xF1C00001\n"
                   "service 0xF1C00001 0x78 0xF1C0A001 0x12345678\n",
                   "", ""),
         pyx::eInterfaceNotSupported, "does not answer 0x12345678"},
        {"registry class that is no registry",
         manifests("module brixel_fixture_service.so\nclass 0xF1C00001\nmetainfo 0xF1C00001\n", "",
                   ""),
         pyx::eInterfaceNotSupported, "cannot create class 0xF1C00001 for pyx::IMetaInfoProvider"},
        {"storage without a key/value module",
         [](BaseServicesSettings& s) { s.keyValueModulePath = pyx::string16_t(); },
         pyx::eInvalidArgument, "the key/value module path is empty"},
        {"damaged storage",
         [this](BaseServicesSettings& s) { s.settingsStorage.path = U16(m_temp / "damaged.kvdb"); },
         pyx::eBasesCorrupted, "damaged.kvdb (damaged or not a storage)"},
        {"read-only storage that does not exist",
         [this](BaseServicesSettings& s) {
             // A read-only storage cannot be created, so a missing file fails the start, whereas a
             // missing writable storage is made new.
             s.persistentStorage.path = U16(m_temp / "absent.kvdb");
             s.persistentStorage.flag = true;
         },
         pyx::eFileNotFound, "cannot open storage"},
    };
    for (const auto& c : cases) {
        // Restores the sound manifests first, so an edit made by one row does not reach the next,
        // then lets the row apply its own change.
        WriteManifests(kServiceManifest, kSchemaAManifest, "", kSchemaBManifest);
        BaseServicesSettings settings = Settings();
        c.edit(settings);
        // Without this, a message left by an earlier row could satisfy the check of the current
        // one.
        m_root.tracer.Clear();
        pyx::objptr_t<pyx::IObject> manager;
        EXPECT_EQ(Start(&settings, manager), c.expected) << c.name;
        EXPECT_EQ(manager, nullptr);
        EXPECT_TRUE(m_root.tracer.Contains(c.trace)) << c.name << ": " << m_root.tracer.LastText();
        // Duplicates in the manifests are found before anything is loaded.
        if (c.expected == pyx::eAlreadyDone && c.trace.find("service key") == std::string::npos) {
            EXPECT_FALSE(m_root.tracer.Contains("loaded module")) << c.name;
        }
        // Checked inside the loop because TearDown sees only the state after the last start and
        // could not tell which row left something behind.
        EXPECT_EQ(m_root.registry.Entries(), 0u) << c.name;
        EXPECT_TRUE(m_root.locators.Locators().empty()) << c.name;
        for (const char* module : kFixtureModules)
            EXPECT_FALSE(IsLoaded(m_plugin + "/" + module)) << c.name << ": " << module;
    }
    // The storage was refused as damaged and must be neither repaired nor replaced.
    EXPECT_EQ(ReadFile(m_temp / "damaged.kvdb"), std::string(3000, 'D'));

    // The root must offer both registries; the record is required.
    BaseServicesSettings settings = Settings();
    pyx::objptr_t<pyx::IObject> manager;
    EXPECT_EQ(Start(nullptr, manager), pyx::eInvalidArgument);
    m_root.offerRegistry = false;
    EXPECT_EQ(Start(&settings, manager), pyx::eInterfaceNotSupported);
    EXPECT_TRUE(m_root.tracer.Contains("the root locator offers no service registry"));
    // Offered again so that the missing locator registry is the only reason left for the next
    // start to fail.
    m_root.offerRegistry = true;
    m_root.offerLocatorRegistry = false;
    EXPECT_EQ(Start(&settings, manager), pyx::eInterfaceNotSupported);
    EXPECT_TRUE(m_root.tracer.Contains("the root locator offers no service-locator registry"));
}

} // namespace
