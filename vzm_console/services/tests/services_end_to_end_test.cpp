// The product services started as the plug-in starts them, over the real
// host modules (tracing, service manager, key/value storage, the older
// framework's core, localization) and the three settings modules with their
// schema modules and the dictionary module, in a temporary plug-in folder
// laid out from the build's: the service registry helper, the dictionary
// provider, the localization and the default settings service in start-up
// order; then a policy normalised with Russian lines, a profile's settings
// through the JSON storage to a file and back, an exclusion list through
// XML, and the events helper's section and list over the console stand-in.
#include "services/defaultsettingsprovider/defaultsettingsprovider.h"
#include "services/events/events_helper.h"
#include "services/exportimport/exclusion_list.h"
#include "services/exportimport/export_import_utils.h"
#include "services/serviceregistryhelper/serviceregistry.h"
#include "services/tests/services_fixture.h"

#include <base_services.h>
#include <framework/localizer/localizer.h>

#include <pyx/anydescrptr.h>
#include <pyx/descriptor.h>
#include <pyx/objclient.h>
#include <pyx/storage_serializer.h>
#include <testsupport/settings_modules.h>
#include <testsupport/temp_env.h>
#include <win32/module.h>

#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ps = vzm::profile_store;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;

// The host modules, then the settings modules.
const char* const kHostModules[] = {"probe_services.so", "brixel.so", "pair_vault.so", "brcore.so",
                                    "lexicon_host.so"};

// One list serves the check for missing modules, the copying and the check in TearDown that
// nothing stays loaded, so a module added to it is covered by all three.
std::vector<std::string> Modules()
{
    std::vector<std::string> modules(std::begin(kHostModules), std::end(kHostModules));
    modules.insert(modules.end(), std::begin(testsupport::kSettingsModules),
                   std::end(testsupport::kSettingsModules));
    return modules;
}

std::u16string U16(const std::string& utf8)
{
    return QString::fromStdString(utf8).toStdU16String();
}

// Decodes the UTF-8 instead of widening bytes, so the Russian texts survive: "*.бак" is 8 bytes
// and becomes 5 UTF-16 units.
pyx::string16_t P16(const std::string& utf8)
{
    const std::u16string text = U16(utf8);
    return pyx::string16_t(text.data(), text.size());
}

// Gives the text the type of the u"" literals, so that the checks can compare the two and search
// in it.
std::u16string Std(const pyx::string16_t& text)
{
    return std::u16string(text.data(), text.size());
}

// Needs the running base services. The result of GetMetaInfo is not looked at: the pointer stays
// null when there is no provider or when the call sets nothing, and the caller checks for null.
const pyx::SerObjDescriptorEntry* Descriptor(pyx::types::serid_t id)
{
    const pyx::SerObjDescriptorEntry* descriptor = nullptr;
    const auto provider = pyx::GetInterface<pyx::IMetaInfoProvider>(GetServiceLocator());
    if (provider)
        provider->GetMetaInfo(id, &descriptor);
    return descriptor;
}

class ServicesEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string source = VZM_PLUGIN_DIR;
        // Looks for all modules before anything is copied. The skip leaves SetUp, the test body is
        // not run, and TearDown returns at once because m_started is still false.
        for (const std::string& module : Modules())
            if (!fs::exists(source + "/" + module))
                GTEST_SKIP() << module << " is not in " << source;
        m_folder = m_temp.Path() + "/plugin";
        fs::create_directory(m_folder);
        for (const std::string& module : Modules())
            fs::copy_file(source + "/" + module, m_folder + "/" + module);
        fs::copy(source + "/skin", m_folder + "/skin", fs::copy_options::recursive);
        testsupport::WriteFile(m_folder + "/main.pyxsm", testsupport::kSettingsModulesMainManifest);
        testsupport::WriteFile(m_folder + "/vzm.pyxsm",
                               testsupport::ReadFile(source + "/vzm.pyxsm"));
        // The settings below name four manifests, so these two have to exist, but a file with only
        // a comment adds no modules.
        for (const char* name : {"probe.pyxsm", "infra_manager.pyxsm"})
            testsupport::WriteFile(m_folder + "/" + name, "# nothing\n");

        // The skin folder and the language are set before the first service starts, so that a
        // service which asks for them during start-up already finds the Russian setup.
        m_environment.service->skin = U16(m_folder + "/skin");
        m_environment.service->language = "ru";
        framework::services::BaseServicesSettings settings;
        settings.baseFolder = P16(m_folder);
        for (const char* name : {"main.pyxsm", "probe.pyxsm", "infra_manager.pyxsm", "vzm.pyxsm"})
            settings.manifests.push_back(P16(m_folder + "/" + name));
        fs::create_directory(m_folder + "/pyxsm");
        settings.settingsStorage = {P16(m_folder + "/pyxsm/settings.kvdb"), false};
        settings.persistentStorage = {P16(m_folder + "/pyxsm/persistent.kvdb"), false};
        settings.traceLevel = 300;
        settings.traceFilePath = P16(m_folder + "/trace.");
        framework::services::InitBaseServices(settings);
        ASSERT_NE(nullptr, GetServiceLocator());
        // Set as soon as the base services run and before the remaining steps, so that when one of
        // those fails TearDown still frees the services and checks the modules.
        m_started = true;

        // The plug-in's start-up order.
        ASSERT_EQ(pyx::sOK, services::InitServiceRegistryHelper(U16(m_folder)));
        services::InitTextCatalog();
        ASSERT_TRUE(framework::services::InitLocalization(GetServiceLocator(), U16(m_folder),
                                                          U16(m_folder + "/skin"), "ru"));
        // Comes last because the default names and texts it gives out are localized ones, which
        // need the catalog and the localization set up above.
        m_defaults = services::CreateDefaultSettingsService();
    }

    // Takes the services down in roughly the reverse of the start-up order, with the base services
    // last because the others work through their locator.
    void TearDown() override
    {
        if (!m_started)
            return;
        // The fixture's own reference goes first; otherwise it would keep the service object alive
        // past FreeDefaultSettingsService and the unloading of the modules.
        m_defaults.reset();
        // SetUp does not start the events helper; the test obtains it through GetEventsHelper, and
        // it is freed here with the rest.
        services::FreeEventsHelper();
        services::FreeDefaultSettingsService();
        framework::services::FreeLocalization();
        services::FreeServiceRegistryHelper();
        framework::services::FreeBaseServices();
        for (const std::string& module : Modules())
            EXPECT_EQ(nullptr, win32::FindLoadedModule((m_folder + "/" + module).c_str(), false))
                << module << " is still loaded";
    }

    testsupport::TempFolder m_temp;
    servicestest::ScopedEnvironment m_environment;
    std::string m_folder;
    bool m_started = false;
    boost::shared_ptr<services::IDefaultSettingsService> m_defaults;
};

TEST_F(ServicesEndToEnd, StartedServicesWorkTogether)
{
    // The Russian name shows that the service reaches the localization started in SetUp for "ru".
    EXPECT_EQ(u"Основной профиль", m_defaults->GetMainProfileName());

    // A policy as version 0 stored it, normalised with Russian lines.
    vzm::VzmPolicy policy;
    ASSERT_EQ(pyx::sOK, m_defaults->GetDefaultPolicyWithoutProductInfo(policy));
    EXPECT_EQ("ru", std::string(policy.uiSettings.lang.data(), policy.uiSettings.lang.size()));
    // A profile with a known name gives the normalisation something to report; the name is
    // searched for in the lines below.
    ps::Profile custom;
    custom.id = pyx::types::string8_t("custom-1");
    custom.name = P16("Web servers");
    custom.fileFilter.paths.push_back(ps::FileFilterPath{true, P16("d:\\logs\\*.log")});
    policy.protectionPolicy.profiles.profiles.push_back(custom);
    services::MessageList lines;
    ASSERT_EQ(pyx::sOK, m_defaults->NormalizePolicyOnLoad(policy, &lines));
    EXPECT_EQ(8u, policy.version);
    ASSERT_FALSE(lines.empty());
    bool russian = false;
    // One matching line is enough, so the test depends neither on the number of lines nor on their
    // order.
    for (const auto& line : lines)
        russian = russian || Std(line).find(u"Профиль \"Web servers\"") != std::u16string::npos;
    EXPECT_TRUE(russian);

    // A profile's settings through the JSON storage to a file and back.
    ps::ProfileSettings settings;
    ASSERT_EQ(pyx::sOK, m_defaults->GetDefaultProfileSettings(settings));
    // A mask with Cyrillic letters checks that text outside ASCII survives the file. It is
    // appended, so after reading it is expected at the back.
    settings.fileFilter.excludeMasks.push_back(P16("*.бак"));
    // The serializer gets the object as an untyped pointer, and this descriptor tells it which
    // fields lie behind it. Writing and reading both use it, so it must be the one for
    // ProfileSettings.
    const pyx::SerObjDescriptorEntry* descriptor =
        Descriptor(pyx::SerObjId_Unqualified<ps::ProfileSettings>::eIID);
    ASSERT_NE(nullptr, descriptor);
    const auto serializer = pyx::GetInterface<pyx::IStorageSerializer2>(GetServiceLocator());
    ASSERT_TRUE(serializer);
    // Used for both directions, so that reading does not look for an id that writing left out.
    const uint32_t flags = pyx::IStorageSerializer2::Flags::OmitUniqueId;
    // Returns void so that the fatal checks can be used inside. A failed one leaves only the
    // lambda, and the test itself goes on. Flush comes before the storage is released because the
    // file is read again right after the call.
    auto exportTo = [&](const std::string& path, ps::ProfileSettings& value) {
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx::sOK, services::export_import::detail::CreateJsonFileStorage(
                                GetServiceLocator(), P16(path), storage.Ref()));
        ASSERT_EQ(pyx::sOK, serializer->Serialize(pyx::anydescrptr_t<void>(&value, descriptor),
                                                  storage.get(), flags, nullptr));
        ASSERT_EQ(pyx::sOK, storage->Flush());
    };
    const std::string first = m_folder + "/profile.json";
    exportTo(first, settings);
    ps::ProfileSettings restored;
    {
        // The block ends the storage's life once the object is read, before the files are
        // compared.
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx::sOK, services::export_import::detail::OpenJsonFileStorage(
                                GetServiceLocator(), P16(first), storage.Ref()));
        pyx::anydescrptr_t<void> target(&restored, descriptor);
        ASSERT_EQ(pyx::sOK, serializer->Deserialize(target, storage.get(), flags, nullptr));
    }
    // Fatal, because back() on an empty vector is undefined. The original has at least the mask
    // added above, so equal sizes mean that there is an element to read.
    ASSERT_EQ(settings.fileFilter.excludeMasks.size(), restored.fileFilter.excludeMasks.size());
    EXPECT_EQ(u"*.бак", Std(restored.fileFilter.excludeMasks.back()));
    const std::string second = m_folder + "/again.json";
    exportTo(second, restored);
    // Comparing the two files covers the written fields without naming them: a value lost in
    // reading would differ in the second file. A field that is never written would not be noticed
    // here.
    EXPECT_EQ(testsupport::ReadFile(first), testsupport::ReadFile(second));

    // An exclusion list through XML.
    services::export_import::ExclusionList list;
    // The ampersand has to be escaped in XML, so getting "a&b" back shows that saving escapes it
    // and loading undoes that.
    list.paths.push_back(ps::FileFilterPath{true, P16("/srv/a&b")});
    list.excludeMasks.push_back(P16("*.tmp"));
    const std::string xml = m_folder + "/exclusions.xml";
    ASSERT_EQ(pyx::sOK,
              services::export_import::SaveExclusionsToXml(GetServiceLocator(), P16(xml), list));
    services::export_import::ExclusionList read;
    ASSERT_EQ(pyx::sOK,
              services::export_import::LoadExclusionsFromXml(GetServiceLocator(), P16(xml), read));
    ASSERT_EQ(1u, read.paths.size());
    EXPECT_EQ(u"/srv/a&b", Std(read.paths[0].path));
    EXPECT_TRUE(read.paths[0].isRecursive);
    ASSERT_EQ(1u, read.excludeMasks.size());

    // The events helper over the real dictionary and the console stand-in.
    const auto events = services::GetEventsHelper();
    ASSERT_TRUE(events);
    CAutoPtr<Params> section;
    ASSERT_EQ(pyx::sOK, events->BuildNotificationParams(nullptr, section));
    ASSERT_TRUE(section);
    // The test owns this container and lends it to GetEvents, which puts the "Events" value into
    // it.
    CAutoPtr<Params> console(VDPAR_CreateParams());
    events->GetEvents(console.get());
    CAutoPtr<Value> list71(console->GetValue(u"Events"));
    // The expected size is the number of events the helper reports, so adding or removing an event
    // means changing it.
    ASSERT_EQ(71u, list71->GetSize());
    EXPECT_EQ(u"Обнаружен вредоносный объект", events->LocalizeEventName(u"GNRL_EV_VIRUS_FOUND"));
}

} // namespace
