#include "product_fakes.h"

#include <settingsaccessor/tests/console_fakes.h>
#include <settingsaccessor/tests/settings_fixture.h>

#include <od/detail/nmr_trace_text.h>
#include <od/detail/policy_controller.h>
#include <od/detail/task_controllers.h>
#include <settingsaccessor/settings_storage.h>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using framework::FieldPathList;
using wd::settings::SettingsWrapperPtr;

constexpr const char16_t kProduct[] = u"Product";
constexpr const char16_t kVersion[] = u"1.0.0";

class Controllers : public ::testing::Test
{
protected:
    Controllers()
        : table(VDPlugin_CreateInterfaceTable()), storage(VDSS_CreateSettingsStorage(nullptr)),
          task(VDPAR_CreateParams())
    {
        EXPECT_EQ(framework::RegisterTaskSettingsMetaInfo(), pyx::sOK);
        product_detail::initialization::SetProductConfiguration(pyx::string16_t(kProduct),
                                                                pyx::string16_t(kVersion));
        table->Set(u"POLICY_SETTINGS", storage.get());
        CAutoPtr<Value> name(VDPAR::CreateValue(u"task"));
        task->SetValue(u"TASK_NAME", name.get());
        table->Set(u"TASK_PARAMS", task.get());
        services.host.Clear();
    }
    void Store(const char16_t* section, const CAutoPtr<Params>& params)
    {
        ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, section, params.get()), pyx::sOK);
    }
    void StoreCompleteSections()
    {
        Store(u"VDEVP_NF_SECTION", Tree({{u"complete", VDPAR::CreateValue(true)}}));
        Store(u".NETWORKLISTS", Tree({{u"complete", VDPAR::CreateValue(true)}}));
    }
    SettingsWrapperPtr PolicyWrapper()
    {
        SettingsWrapperPtr wrapper = wd::settings::CreatePolicySettingsWrapper();
        wrapper->Init(table.get());
        return wrapper;
    }
    // A stored policy written through a first wrapper.
    void StorePolicy(uint32_t version)
    {
        SettingsWrapperPtr writer = PolicyWrapper();
        EXPECT_EQ(writer->CreateDefaultProfile(), pyx::sOK);
        framework::ProfileCast<VzmPolicy>(writer->GetProfile())->Get()->version = version;
        boost::shared_ptr<framework::Profile> profile = writer->GetProfile();
        framework::PolicyVDPluginSettingsAccessor accessor(
            kProduct, kVersion, u"VZM_POLICY", table.get(),
            utils::CreateParamsConverter(GetServiceLocator()).get());
        ASSERT_EQ(accessor.SaveSettings(profile), pyx::sOK);
        services.host.Clear();
    }
    uint32_t Writes() { return storage->Calls(VDSS::Operation::Write); }

    SettingsServices services;
    FailureLog failures;
    ScopedProductServices product;
    boost::shared_ptr<FakeDefaults>& defaults = product.defaults;
    boost::shared_ptr<FakeNmr>& nmr = product.nmr;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<VDSS::TestableSettingsStorage> storage;
    CAutoPtr<Params> task;
};

TEST_F(Controllers, TaskWrapperFactory)
{
    for (const char16_t* name : {u"VmAllScannerTaskType", u"VmListScannerTaskType",
                                 u"UpdaterTaskType", u"RollbackTaskType", u"AutopatchTaskType"})
        EXPECT_TRUE(wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(name)));
    for (const char16_t* name : {u"vmallscannertasktype", u""}) {
        try {
            wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(name));
            ADD_FAILURE() << "accepted";
        } catch (const pyx::InvalidArgumentException& e) {
            EXPECT_TRUE(e.GetDescriptionText() == u"Unsupported task type");
        }
    }
}

TEST_F(Controllers, AnUninitialisedScanWrapperReadsItsDefaults)
{
    SettingsWrapperPtr wrapper =
        wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(u"VmAllScannerTaskType"));
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    auto profile = framework::ProfileCast<ScanTaskSettings>(wrapper->GetProfile());
    EXPECT_EQ(profile->Get()->version, 8u);
    EXPECT_EQ(profile->Get()->workDuration, 7200000u);
    EXPECT_TRUE(profile->Get()->productInfo.productName.empty());
    EXPECT_FALSE(wrapper->IsModified());
    EXPECT_EQ(wrapper->UpgradeProfileFromStorage(), pyx::eNotFound);
}

TEST_F(Controllers, ScanDefaultsByTaskType)
{
    const struct
    {
        const char16_t* name;
        uint32_t scope;
    } cases[] = {{u"VmAllScannerTaskType", 0}, {u"VmListScannerTaskType", 1}};
    for (const auto& c : cases) {
        SettingsWrapperPtr wrapper =
            wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(c.name));
        wrapper->Init(table.get());
        ASSERT_EQ(wrapper->CreateDefaultProfile(), pyx::sOK);
        EXPECT_EQ(
            framework::ProfileCast<ScanTaskSettings>(wrapper->GetProfile())->Get()->scanScopeType,
            c.scope);
        EXPECT_FALSE(wrapper->IsModified());
        // Saved and read back, the envelope holds the scope.
        ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
        CAutoPtr<Params> settings = utils::LookupPath(u"TASK_SETTINGS_BASE.settings", task.get(),
                                                      utils::LookupPathAction::None);
        ASSERT_TRUE(settings);
        EXPECT_EQ(Get(settings.get(), u"scanScopeType")->GetInt(), static_cast<int32_t>(c.scope));
    }
}

TEST_F(Controllers, TasksWithoutSettingsAreNeverModified)
{
    CAutoPtr<Params> old = Tree({{u"x", VDPAR::CreateValue(true)}});
    task->SetValue(u"TASK_SETTINGS_BASE", CAutoPtr<Value>(Nested(old)).get());
    for (const char16_t* name : {u"UpdaterTaskType", u"RollbackTaskType", u"AutopatchTaskType"}) {
        SettingsWrapperPtr wrapper = wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(name));
        wrapper->Init(table.get());
        EXPECT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
        EXPECT_FALSE(wrapper->IsModified());
        EXPECT_EQ(wrapper->UpgradeProfileFromStorage(), pyx::eNotFound);
    }
    // The auto-patch task saves without the envelope.
    SettingsWrapperPtr autopatch =
        wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(u"AutopatchTaskType"));
    autopatch->Init(table.get());
    ASSERT_EQ(autopatch->SaveProfile(), pyx::sOK);
    EXPECT_FALSE(task->HasValue(u"TASK_SETTINGS_BASE"));
    EXPECT_TRUE(task->HasValue(u"TASK_NAME"));
}

TEST_F(Controllers, ClusterWrapperHasNoSettings)
{
    SettingsWrapperPtr cluster = wd::settings::CreateClusterSettingsWrapper();
    cluster->Init(table.get());
    EXPECT_FALSE(cluster->GetProfile());
    EXPECT_EQ(cluster->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_FALSE(cluster->IsModified());
    bool flag = true;
    EXPECT_EQ(cluster->GetIsRbackReadonly(flag), pyx::eNotSupported);
    EXPECT_TRUE(flag);
    FieldPathList paths;
    paths.push_back(pyx::string16_t(u"kept"));
    EXPECT_EQ(cluster->GetFieldIdList1(paths), pyx::eNotSupported);
    EXPECT_EQ(paths.size(), 1u);
}

TEST_F(Controllers, DefaultPolicyProfile)
{
    SettingsWrapperPtr wrapper = PolicyWrapper();
    ASSERT_EQ(wrapper->CreateDefaultProfile(), pyx::sOK);
    auto profile = framework::ProfileCast<VzmPolicy>(wrapper->GetProfile());
    const auto& ids = profile->Current().mandatory.Ids();
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()),
              (std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9, 10}));
    EXPECT_TRUE(profile->Current().locked.Ids().empty());
    EXPECT_FALSE(profile->IsChanged());
    EXPECT_TRUE(wrapper->IsModified()) << "the console sections were never read";
}

TEST_F(Controllers, CompleteSectionsAreNotWrittenAgain)
{
    StorePolicy(8);
    StoreCompleteSections();
    SettingsWrapperPtr wrapper = PolicyWrapper();
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_FALSE(wrapper->IsModified());
    const uint32_t writes = Writes();
    ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
    EXPECT_EQ(Writes(), writes + 1) << "only the policy section";
    EXPECT_TRUE(services.host.Traced("PolicyController: Skip to save network params list"));
    EXPECT_TRUE(services.host.Traced("PolicyController: Skip to save event params list"));
}

TEST_F(Controllers, AMissingEventSectionIsWrittenOnce)
{
    StorePolicy(8);
    Store(u".NETWORKLISTS", Tree({{u"complete", VDPAR::CreateValue(true)}}));
    SettingsWrapperPtr wrapper = PolicyWrapper();
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_TRUE(wrapper->IsModified());
    ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("PolicyController: Updating event params list..."));
    CAutoPtr<Params> written;
    EXPECT_EQ(ReadSS(storage.get(), kProduct, kVersion, u"VDEVP_NF_SECTION", &written), pyx::sOK);
    EXPECT_FALSE(wrapper->IsModified());
}

TEST_F(Controllers, AnUnreadableSectionIsNeitherRebuiltNorWritten)
{
    StorePolicy(8);
    Store(u"VDEVP_NF_SECTION", Tree({{u"complete", VDPAR::CreateValue(true)}}));
    Store(u".NETWORKLISTS", Tree({{u"administrator's", VDPAR::CreateValue(true)}}));
    SettingsWrapperPtr wrapper = PolicyWrapper();
    storage->FailNext(VDSS::Operation::Read, 1182); // the network lists
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("cannot be read"));
    EXPECT_FALSE(wrapper->IsModified());
    ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
    CAutoPtr<Params> lists;
    ASSERT_EQ(ReadSS(storage.get(), kProduct, kVersion, u".NETWORKLISTS", &lists), pyx::sOK);
    EXPECT_FALSE(lists->HasValue(u"complete")) << "the stored lists were overwritten";
}

TEST_F(Controllers, AFailedSectionSaveIsAnsweredAndRetried)
{
    StorePolicy(8);
    SettingsWrapperPtr wrapper = PolicyWrapper();
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    storage->FailNext(VDSS::Operation::Write, 1182); // the network lists
    EXPECT_EQ(wrapper->SaveProfile(), pyx::eUnexpected);
    EXPECT_TRUE(wrapper->IsModified());
    CAutoPtr<Params> events;
    EXPECT_EQ(ReadSS(storage.get(), kProduct, kVersion, u"VDEVP_NF_SECTION", &events), pyx::sOK)
        << "the other section is still written";
    EXPECT_EQ(wrapper->SaveProfile(), pyx::sOK);
    EXPECT_FALSE(wrapper->IsModified());
}

TEST_F(Controllers, NormalisationsShowAsChangesAndMessagesSurviveASave)
{
    StorePolicy(5);
    StoreCompleteSections();
    SettingsWrapperPtr wrapper = PolicyWrapper();
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_TRUE(wrapper->IsModified());
    ASSERT_EQ(wrapper->GetMessages().size(), 1u);

    storage->FailNext(VDSS::Operation::Write, 1184);
    EXPECT_EQ(wrapper->SaveProfile(), pyx::eAccessDenied);
    EXPECT_TRUE(services.host.Traced("OD: SettingsWrapper: Failed to save settings..."));
    EXPECT_TRUE(wrapper->IsModified());
    EXPECT_EQ(wrapper->SaveProfile(), pyx::sOK);
    EXPECT_FALSE(wrapper->IsModified());
    EXPECT_EQ(wrapper->GetMessages().size(), 1u);

    // A failed normalisation is traced with its code; the read goes on.
    defaults->loadResult = pyx::eUnexpected;
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("PolicyController: NormalizePolicyOnLoad failed: 0x80000040"));
}

TEST_F(Controllers, ReputationNetworkConsent)
{
    vzm::NmrPolicySettings settings;
    settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
        vzm::NmrSwitchSettings_5_0{true, true, false});
    nmr->extractResult = pyx::eUnexpected;
    wd::settings::PolicyController::NormalizeNmrAggreementVersion(settings);
    EXPECT_TRUE(settings.settings_5_0.get().isExtendedNmrEnabled) << "consent withdrawn";
    EXPECT_EQ(nmr->builds, 0);
    EXPECT_EQ(services.host.Find("failed to ExtractNmrSwitchSettings: ").size(), 1u);

    // Switched off, the agreements recorded stay as they are.
    nmr->extractResult = pyx::sOK;
    settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
        vzm::NmrSwitchSettings_5_0{false, false, false});
    wd::settings::PolicyController::NormalizeNmrAggreementVersion(settings);
    EXPECT_EQ(nmr->builds, 1);
    EXPECT_EQ(settings.agreementsInfo.acceptedAgreements.size(), 1u);

    // Switched on, the record takes this release's names and keeps only the
    // agreements it had: the one on statistics is not added.
    settings = vzm::NmrPolicySettings();
    settings.agreementsInfo.acceptedIn.productName.push_back({"en", u"Older release"});
    for (const char* id : {"old", "current"})
        settings.agreementsInfo.acceptedAgreements.push_back(pyx::types::string8_t(id));
    settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
        vzm::NmrSwitchSettings_5_0{true, false, true});
    wd::settings::PolicyController::NormalizeNmrAggreementVersion(settings);
    EXPECT_EQ(nmr->builds, 2);
    ASSERT_EQ(settings.agreementsInfo.acceptedAgreements.size(), 1u);
    EXPECT_EQ(settings.agreementsInfo.acceptedAgreements[0], pyx::types::string8_t("current"));
    ASSERT_EQ(settings.agreementsInfo.acceptedIn.productName.size(), 1u);
    EXPECT_EQ(settings.agreementsInfo.acceptedIn.productName[0].name,
              pyx::types::string16_t(u"Current agreements"));
    EXPECT_TRUE(settings.settings_5_0.get().isNmrEnabled);
}

TEST_F(Controllers, WithoutTheInformationProviderReadAndSaveFail)
{
    StorePolicy(8);
    services::SetNmrInfoProviderService(nullptr);
    SettingsWrapperPtr wrapper = PolicyWrapper();
    EXPECT_EQ(wrapper->ReadProfileFromStorage(), pyx::eUnknownException);
    const uint32_t writes = Writes();
    EXPECT_EQ(wrapper->SaveProfile(), pyx::eUnknownException);
    EXPECT_EQ(Writes(), writes);
}

// The console asks IsModified outside any try of its own: a missing helper
// of a console section is traced and counted as a change, and the save that
// follows answers its code.
TEST_F(Controllers, AMissingSectionHelperCountsAsAChangeThatTheSaveRefuses)
{
    StorePolicy(8);
    StoreCompleteSections();
    for (const bool events : {true, false}) {
        SCOPED_TRACE(events ? "events helper" : "network list helper");
        SettingsWrapperPtr wrapper = PolicyWrapper();
        ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
        ASSERT_FALSE(wrapper->IsModified());
        if (events)
            services::SetEventsHelper(nullptr);
        else
            services::SetNetworkListHelper(nullptr);
        services.host.Clear();
        bool modified = false;
        EXPECT_NO_THROW(modified = wrapper->IsModified());
        EXPECT_TRUE(modified);
        EXPECT_TRUE(services.host.Traced("PolicyController::IsModified: "));
        EXPECT_EQ(wrapper->SaveProfile(), pyx::eUnknownException);
        services::SetEventsHelper(product.builder);
        services::SetNetworkListHelper(product.builder);
    }
}

TEST(NmrTraceText, Forms)
{
    vzm::NmrPolicySettings settings;
    EXPECT_EQ(wd::settings::NmrTraceText(settings),
              "{agreementsInfo={acceptedIn={\n    \"productName\": \"\"\n}\n, "
              "acceptedAgreements=[]}}");
    vzm::product_info::LocalizedProductName name;
    name.lang = "en";
    name.name = pyx::string16_t(u"Product");
    settings.agreementsInfo.acceptedIn.productName.push_back(name);
    settings.agreementsInfo.acceptedAgreements.push_back(pyx::types::string8_t("a1"));
    settings.agreementsInfo.acceptedAgreements.push_back(pyx::types::string8_t("a2"));
    settings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
        vzm::NmrSwitchSettings_5_0{true, false, true});
    EXPECT_EQ(wd::settings::NmrTraceText(settings),
              "{agreementsInfo={acceptedIn={\n    \"productName\": [\n        {\n"
              "            \"lang\": \"en\",\n            \"name\": \"Product\"\n        }\n"
              "    ]\n}\n, acceptedAgreements=[a1, a2]}, settings_5_0={isNmrEnabled=1, "
              "isExtendedNmrEnabled=0, isLnmrEnabled=1}}");
}

} // namespace
