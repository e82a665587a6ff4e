// The three settings modules under the real service manager, from the
// product's manifest in a temporary plug-in folder, with the schema modules
// and the real dictionary module: every interface through the root locator
// (the converters made on their first look-up), the default console policy
// against a stored reference, a version-0 policy converted with English and
// Russian lines, and every module unloaded at the end.
#include <testsupport/test_root.h>

#include <framework/services/base_services_settings.h>
#include <profile_store/idefault_av_settings_provider.h>
#include <text_catalog/itext_catalog_provider_construct.h>
#include <text_catalog_schema/text_catalog_provider_settings.h>
#include <vzm_external_services/idefault_settings_provider.h>
#include <vzm_external_services/isettings_converter.h>
#include <vzm_policy/idefault_vzm_policy_provider.h>
#include <vzm_policy/inmr_settings_converter.h>
#include <vzm_policy/ivzm_policy_converter.h>

#include <framework/services/iservice_manager.h>
#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/istorage.h>
#include <pyx/module.h>
#include <pyx/storage_serializer.h>
#include <pyx/xml_storage.h>
#include <win32/module.h>

#include <testsupport/settings_modules.h>
#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

using framework::services::BaseServicesSettings;
using pyx::objptr_t;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;

// The same list drives the copy in SetUp and the unload check in TearDown, so a module added to it
// is both installed and checked.
const auto& kModules = testsupport::kSettingsModules;
const char* const kMainManifest = testsupport::kSettingsModulesMainManifest;
const char* const kDictionaries[] = {"vzm_policy_converter", "scan_task_settings_converter"};
// Has to equal the id that vzm_policy.h gives VzmPolicy. The descriptor found by this id is laid
// over a void pointer to a VzmPolicy, so the id of another structure would apply the wrong field
// offsets to its memory.
constexpr uint32_t kPolicyTypeId = 0x452A9493u;

// Builds a plug-in folder of its own, starts the service manager from it and checks afterwards
// that nothing stayed registered or loaded. SetUp lays out the files and fills m_settings, Start
// turns them into a manager, and the helpers reach the services through m_root. Every service
// pointer has to be released before the manager, and the manager before TearDown, which counts
// what is left and then frees the module that holds the manager's code.
class SettingsModulesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_plugin = m_temp / "plugin";
        ASSERT_EQ(::mkdir(m_plugin.c_str(), 0700), 0);
        const std::string source = VZM_PLUGIN_DIR;
        // The modules are loaded from these copies, so TearDown can look each one up by its full
        // path in the temporary folder.
        for (const char* module : kModules)
            WriteFile(m_plugin + "/" + module, ReadFile(source + "/" + module));
        for (const char* lang : {"en", "ru"}) {
            const std::string locs = "/skin/resources/" + std::string(lang) + "/locs";
            // mkdir makes one level at a time, so parents come first. Its result is ignored
            // because on the second pass, for "ru", both folders exist already and the call fails;
            // "locs" is new for each language and is therefore asserted.
            for (const char* part : {"/skin", "/skin/resources"})
                ::mkdir((m_plugin + part).c_str(), 0700);
            ::mkdir((m_plugin + "/skin/resources/" + lang).c_str(), 0700);
            ASSERT_EQ(::mkdir((m_plugin + locs).c_str(), 0700), 0);
            // Each language folder gets the English files beside its own: "ru" ends up with four
            // files, two dictionaries times two languages. For "en" both turns of the inner loop
            // name the same file, which is written twice with the same content.
            for (const char* id : kDictionaries)
                for (const std::string& file_lang : {std::string("en"), std::string(lang)}) {
                    const std::string file = locs + "/" + id + "_" + file_lang + ".conf";
                    WriteFile(m_plugin + file, ReadFile(source + file));
                }
        }
        WriteFile(m_plugin + "/main.pyxsm", kMainManifest);
        WriteFile(m_plugin + "/vzm.pyxsm", ReadFile(source + "/vzm.pyxsm"));
        // These two manifests are named in m_settings like the others, so the files have to exist,
        // but they bring in no module.
        for (const char* name : {"probe.pyxsm", "infra_manager.pyxsm"})
            WriteFile(m_plugin + "/" + name, "# nothing\n");
        m_module = win32::LoadModule(BRIXEL_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        m_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        ASSERT_NE(m_getFactory, nullptr);
        m_settings.baseFolder = U16(m_plugin);
        for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            m_settings.manifests.push_back(U16(m_plugin + "/" + name));
        m_settings.serviceManagerModulePath = U16(BRIXEL_MODULE_PATH);
    }
    // GoogleTest calls this even when an assertion in SetUp has failed, so m_module may still be
    // null. The registry and the modules are checked first, and the module with the service
    // manager's code is freed last.
    void TearDown() override
    {
        EXPECT_EQ(m_root.registry.Entries(), 0u);
        for (const char* module : kModules)
            EXPECT_EQ(win32::FindLoadedModule((m_plugin + "/" + module).c_str(), false), nullptr)
                << module << " is still loaded";
        if (m_module)
            win32::FreeModule(m_module);
    }

    // Goes from the exported function to an object factory, from there to the service manager
    // factory, and then to the manager. The first failing step returns its own code. Both
    // factories are locals, so on success the caller is left holding just the manager.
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
    // A failed look-up is recorded without stopping the test, as the ASSERT macros work only in
    // functions returning void. The result can then be empty, and a caller that needs it has to
    // check.
    template <class T> objptr_t<T> Get(uint32_t serviceId = 0)
    {
        objptr_t<T> out;
        EXPECT_EQ(m_root.GetInterface(T::IID, serviceId, out.Ref()), pyx::sOK)
            << std::hex << T::IID;
        return out;
    }
    // The dictionary language and folder of the process, as the console's
    // start-up sets them after the service manager.
    void SetLanguage(const std::string& lang)
    {
        // A failed assertion leaves this function alone, not the test that called it. The provider
        // is constructed again on each call, which is how the test changes from Russian to English
        // within one process.
        auto construct = Get<vzm::ITextCatalogProviderConstruct>();
        ASSERT_TRUE(construct);
        vzm::TextCatalogProviderSettings settings;
        settings.lang = U16(lang);
        settings.path = U16(m_plugin + "/skin/resources/" + lang + "/locs");
        ASSERT_EQ(construct->Construct(&settings), pyx::sOK);
    }
    // The policy as the storage serializer writes it into an XML file.
    std::string StoredForm(const vzm::VzmPolicy& policy)
    {
        auto meta = Get<pyx::IMetaInfoProvider>();
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        EXPECT_EQ(meta->GetMetaInfo(kPolicyTypeId, &descriptor), pyx::sOK);
        auto serializer = Get<pyx::IStorageSerializer2>();
        auto xml = Get<pyx::IXmlStorageFactory>();
        const std::string file = m_temp / "policy.xml";
        // The storage opens an existing document, so an empty root is written first. The file name
        // is the same on every call, and this also discards the policy of the call before.
        WriteFile(file, "<?xml version=\"1.0\"?>\n<root/>\n");
        const pyx::string16_t name = U16(file);
        // The factory takes a bare pointer without a length. Copying by length into a
        // std::u16string guarantees the closing zero.
        std::u16string zeroTerminated(name.data(), name.size());
        objptr_t<pyx::IStorage> storage;
        EXPECT_EQ(xml->CreateXmlStorageFromFile(zeroTerminated.c_str(), false, storage.Ref()),
                  pyx::sOK);
        // The expectations above do not stop the function, so it leaves before a null storage or
        // descriptor is used.
        if (!storage || !descriptor)
            return "";
        // The descriptor pointer carries no const, hence the cast. Restore passes the same
        // OmitUniqueId flag, so both directions agree on the stored form.
        EXPECT_EQ(serializer->Serialize(
                      pyx::anydescrptr_t<void>(const_cast<vzm::VzmPolicy*>(&policy), descriptor),
                      storage.get(), pyx::IStorageSerializer2::Flags::OmitUniqueId, nullptr),
                  pyx::sOK);
        // The storage is still open when the file is read back, so its content has to be written
        // out first.
        EXPECT_EQ(storage->Flush(), pyx::sOK);
        return ReadFile(file);
    }

    // Everything the test asks of the started modules; holds nothing after.
    void Exercise();

    // The policy stored in the XML file `file`.
    bool Restore(const std::string& file, vzm::VzmPolicy& policy)
    {
        // The mirror of StoredForm, filling an object the caller supplies; the test hands in a
        // newly made policy each time. Only sOK counts as success, so any other code, even a
        // non-failing one, gives false.
        auto meta = Get<pyx::IMetaInfoProvider>();
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        EXPECT_EQ(meta->GetMetaInfo(kPolicyTypeId, &descriptor), pyx::sOK);
        auto serializer = Get<pyx::IStorageSerializer2>();
        auto xml = Get<pyx::IXmlStorageFactory>();
        const pyx::string16_t name = U16(file);
        std::u16string zeroTerminated(name.data(), name.size());
        objptr_t<pyx::IStorage> storage;
        EXPECT_EQ(xml->CreateXmlStorageFromFile(zeroTerminated.c_str(), true, storage.Ref()),
                  pyx::sOK);
        if (!storage || !descriptor)
            return false;
        pyx::anydescrptr_t<void> target(&policy, descriptor);
        return serializer->Deserialize(target, storage.get(),
                                       pyx::IStorageSerializer2::Flags::OmitUniqueId,
                                       nullptr) == pyx::sOK;
    }

    // Members are destroyed in reverse order, so the folder outlives the settings and the root
    // declared after it.
    testsupport::TempFolder m_temp;
    std::string m_plugin;
    BaseServicesSettings m_settings;
    brixel_test::TestRoot m_root;
    win32::ModuleHandle m_module = nullptr;
    pyx::GetObjectFactoryFunction m_getFactory = nullptr;
};

std::u16string Std(const pyx::types::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

TEST_F(SettingsModulesEndToEnd, ServesConvertsAndUnloads)
{
    m_root.tracer.SetMaxLevel(500);
    {
        // The inner block ends the manager's life before TearDown counts the registry entries.
        objptr_t<pyx::IObject> manager;
        ASSERT_EQ(Start(manager), pyx::sOK) << m_root.tracer.LastText();
        // Set before any converter is made, because a converter takes its lines from the language
        // current at its creation.
        SetLanguage("ru");
        // Runs as a function of its own so that its service pointers are gone before the manager
        // is reset. That also holds when an assertion inside it fails and returns early.
        Exercise();
        manager.reset();
    }
}

void SettingsModulesEndToEnd::Exercise()
{
    {

        auto av = Get<vzm::profile_store::IDefaultAvSettingsProvider>();
        auto provider = Get<vzm::IDefaultVzmPolicyProvider>();
        auto nmr = Get<vzm::INmrSettingsConverter>();
        auto taskDefaults = Get<vzm::vm_list_scanner_task::IDefaultSettingsProvider>();
        auto converter = Get<vzm::IVzmPolicyConverter>();
        auto taskConverter = Get<vzm::vm_list_scanner_task::ISettingsConverter>();
        ASSERT_TRUE(av && provider && nmr && taskDefaults && converter && taskConverter);
        EXPECT_EQ(Get<vzm::IVzmPolicyConverter>(), converter) << "kept after its first look-up";

        // The default console policy against the stored reference.
        vzm::VzmPolicy defaults;
        ASSERT_EQ(provider->GetDefaultPolicyForGui(defaults), pyx::sOK);
        const std::string stored = StoredForm(defaults);
        const std::string reference = std::string(VZM_POLICY_FIXTURES) + "/default_gui_policy.xml";
        // Only the presence of the variable matters, so even the value 0 rewrites the reference.
        // The comparison below then runs against the text just written.
        if (std::getenv("VZM_UPDATE_FIXTURES"))
            WriteFile(reference, stored);
        EXPECT_EQ(stored, ReadFile(reference));

        // A policy as version 0 stored it (a custom profile with the old
        // "Pass" action, a wildcard folder path, no URL-filter action),
        // converted with Russian lines.
        const std::string oldPolicy = std::string(VZM_POLICY_FIXTURES) + "/version0_policy.xml";
        if (std::getenv("VZM_UPDATE_FIXTURES")) {
            vzm::VzmPolicy written;
            vzm::profile_store::Profile custom;
            custom.id = pyx::types::string8_t("custom-1");
            custom.name = U16("Web servers");
            custom.protectionSettings.scanLevel = 0xFFFFFFFFu;
            custom.protectionSettings.actions.forInfected = 6;
            custom.fileFilter.paths.push_back(
                vzm::profile_store::FileFilterPath{true, U16("d:\\logs\\*.log")});
            written.protectionPolicy.profiles.profiles.push_back(custom);
            WriteFile(oldPolicy, StoredForm(written));
        }
        vzm::VzmPolicy policy;
        ASSERT_TRUE(Restore(oldPolicy, policy));
        // Shows that the fixture really starts at version 0; a policy already at version 8 would
        // not exercise the upgrade steps.
        ASSERT_EQ(policy.version, 0u);
        ASSERT_EQ(policy.protectionPolicy.profiles.profiles.size(), 1u);
        pyx::types::vector_t<pyx::types::string16_t> ru;
        ASSERT_EQ(converter->UpgradePolicyWithMessages(policy, ru), pyx::sOK);
        EXPECT_EQ(policy.version, 8u);
        // Taken after the upgrade, since a change to the vector could move its elements. The
        // stored action 6 has become 1, and the wildcard path has left the folder list for the
        // file masks.
        const auto& custom = policy.protectionPolicy.profiles.profiles[0];
        EXPECT_EQ(custom.protectionSettings.actions.forInfected, 1u);
        EXPECT_TRUE(custom.fileFilter.paths.empty());
        // Guards the first and last elements read below.
        ASSERT_GE(ru.size(), 8u);
        EXPECT_EQ(Std(ru[0]), u"Профиль \"Основной профиль\": список исключений файлов был пуст и "
                              u"заменён исключениями по умолчанию.");
        bool customNamed = false;
        for (const auto& line : ru)
            customNamed = customNamed || Std(line).find(u"\"Web servers\"") != std::u16string::npos;
        EXPECT_TRUE(customNamed);
        EXPECT_EQ(Std(ru.back()),
                  u"Профиль \"Web servers\": исключённые папки, записанные с "
                  u"подстановочными знаками, перенесены в исключённые маски файлов.");

        // A converter made now reads the dictionary of the language set now:
        // (interface id, class id) makes a new one.
        SetLanguage("en");
        objptr_t<vzm::IVzmPolicyConverter> english;
        ASSERT_EQ(m_root.GetInterface(vzm::IVzmPolicyConverter::IID, 0x0738A6B6u, english.Ref()),
                  pyx::sOK);
        EXPECT_NE(english, converter);
        // Restored anew, because the first policy is already at version 8 and would yield other
        // lines.
        vzm::VzmPolicy again;
        ASSERT_TRUE(Restore(oldPolicy, again));
        pyx::types::vector_t<pyx::types::string16_t> en;
        ASSERT_EQ(english->UpgradePolicyWithMessages(again, en), pyx::sOK);
        EXPECT_EQ(en.size(), ru.size());
        EXPECT_EQ(Std(en[0]), u"Profile \"Main profile\": the file exclusions were empty and have "
                              u"been replaced by the default exclusions.");

        // The scan-task side.
        vzm::vm_list_scanner_task::VmListScannerTaskSettings task;
        ASSERT_EQ(taskDefaults->GetDefaultSettings(U16("VmAllScannerTaskType"), task), pyx::sOK);
        // Puts an unsupported action into otherwise default settings, so exactly one correction
        // line is expected.
        task.version = 5;
        task.avSettings.actions.forInfected = 0;
        pyx::types::vector_t<pyx::types::string16_t> taskLines;
        ASSERT_EQ(taskConverter->NormalizeOnLoad(task, &taskLines), pyx::sOK);
        ASSERT_EQ(taskLines.size(), 1u);
        // Still Russian although the language is now English: this converter was made at the top
        // of the function, while Russian was set.
        EXPECT_EQ(
            Std(taskLines[0]),
            u"Действие над заражёнными объектами не поддерживается этой версией и исправлено.");
        EXPECT_EQ(taskConverter->NormalizeOnSave(task), pyx::sOK);
    }
}

} // namespace
