// Policies and tasks through the console stand-in's parameter-tree files,
// the real params converter and the real schema modules: authored in the
// console's form, read by a wrapper, edited, saved, and read back from the
// file by a new storage.
#include "product_fakes.h"

#include <settingsaccessor/tests/settings_fixture.h>

#include <od/detail/policy_controller.h>
#include <od/detail/task_controllers.h>
#include <settingsaccessor/settings_storage.h>

#include <console/params_file.h>
#include <testsupport/policy_samples.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using framework::FieldPathList;

constexpr const char16_t kProduct[] = u"Product";
constexpr const char16_t kVersion[] = u"1.0.0";
constexpr const char16_t kSection[] = u"VZM_POLICY";

std::vector<std::u16string> Plain(const FieldPathList& paths)
{
    std::vector<std::u16string> out;
    for (const auto& path : paths)
        out.emplace_back(path.data(), path.size());
    return out;
}

FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

class EndToEnd : public ::testing::Test
{
protected:
    EndToEnd()
        : path(folder.Path() + "/policy.params"), table(VDPlugin_CreateInterfaceTable()),
          converter(utils::CreateParamsConverter(GetServiceLocator()))
    {
        EXPECT_EQ(framework::RegisterTaskSettingsMetaInfo(), pyx::sOK);
        product_detail::initialization::SetProductConfiguration(pyx::string16_t(kProduct),
                                                                pyx::string16_t(kVersion));
    }

    // The authored policy in the console's form, with its two sections, in
    // a parameter-tree file.
    void Author(const char16_t* storageName)
    {
        // A sample policy as the normalisations leave it: the current
        // settings version and agreements.
        policy_samples::FillPolicy(authored);
        authored.version = 8;
        const bool nmrEnabled = authored.nmrSettings.settings_5_0.has_value() &&
                                authored.nmrSettings.settings_5_0.get().isNmrEnabled;
        authored.nmrSettings = vzm::NmrPolicySettings();
        authored.nmrSettings.agreementsInfo.acceptedIn.productName.push_back(
            {pyx::types::string8_t("en"), pyx::types::string16_t(u"Current agreements")});
        authored.nmrSettings.agreementsInfo.acceptedAgreements.push_back(
            pyx::types::string8_t("current"));
        authored.nmrSettings.settings_5_0 = pyx::types::optional_t<vzm::NmrSwitchSettings_5_0>(
            vzm::NmrSwitchSettings_5_0{nmrEnabled, false, false});
        auto holder = framework::detail::MakeDescribedCopy(
            &authored, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
        CAutoPtr<Params> params;
        ASSERT_EQ(converter->StructureToPolicyParams(holder, Paths({u"qbSettings", u"uiSettings"}),
                                                     Paths({u"snmpSettings"}), params),
                  pyx::sOK);
        CAutoPtr<Params> snmp = utils::GetParamsByPath(u"VDPRSS_Val.snmpSettings", params.get(),
                                                       utils::LookupPathAction::None);
        ASSERT_TRUE(snmp);
        snmp->SetValue(u"VDPRSS_ValLckPolicy",
                       CAutoPtr<Value>(VDPAR::CreateValue(u"Head office")).get());
        snmp->SetValue(u"VDPRSS_ValLckGroup",
                       CAutoPtr<Value>(VDPAR::CreateValue(u"Managed devices")).get());
        CAutoPtr<VDSS::TestableSettingsStorage> storage(VDSS_CreateSettingsStorage(path.c_str()));
        ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, kSection, params.get()), pyx::sOK);
        events = Tree({{u"complete", VDPAR::CreateValue(true)},
                       {u"mail", VDPAR::CreateValue(u"admin@example.test")}});
        lists = Tree({{u"complete", VDPAR::CreateValue(true)},
                      {u"trusted", VDPAR::CreateValue(u"10.0.0.0/8")}});
        ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, u"VDEVP_NF_SECTION", events.get()),
                  pyx::sOK);
        ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, u".NETWORKLISTS", lists.get()),
                  pyx::sOK);
        table->Set(storageName, storage.get());
    }
    // The policy section as a new storage reads it from the file.
    VzmPolicy ReadBack()
    {
        CAutoPtr<VDSS::TestableSettingsStorage> fresh(VDSS_CreateSettingsStorage(path.c_str()));
        CAutoPtr<Params> params;
        EXPECT_EQ(ReadSS(fresh.get(), kProduct, kVersion, kSection, &params), pyx::sOK);
        VzmPolicy empty;
        auto holder = framework::detail::MakeDescribedCopy(
            &empty, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
        FieldPathList mandatory, locked;
        CAutoPtr<Params> unsupported;
        EXPECT_EQ(
            converter->PolicyParamsToStructure(params, 0, holder, mandatory, locked, unsupported),
            pyx::sOK);
        CAutoPtr<Params> section;
        EXPECT_EQ(ReadSS(fresh.get(), kProduct, kVersion, u"VDEVP_NF_SECTION", &section), pyx::sOK);
        EXPECT_EQ(section->Compare(events.get()), 0) << "the event section changed";
        EXPECT_EQ(ReadSS(fresh.get(), kProduct, kVersion, u".NETWORKLISTS", &section), pyx::sOK);
        EXPECT_EQ(section->Compare(lists.get()), 0) << "the network lists changed";
        return *static_cast<const VzmPolicy*>(holder.get());
    }
    bool Same(const VzmPolicy& a, const VzmPolicy& b)
    {
        return framework::detail::DescribedEqual(services.DescriptorOf<VzmPolicy>(), &a, &b);
    }

    SettingsServices services;
    ScopedProductServices product;
    testsupport::TempFolder folder;
    std::string path;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    VzmPolicy authored;
    CAutoPtr<Params> events;
    CAutoPtr<Params> lists;
};

TEST_F(EndToEnd, GroupPolicy)
{
    Author(u"POLICY_SETTINGS");
    CAutoPtr<VDRBAC::ScriptedAccessControl> rbac(VDRBAC_CreateScriptedAccessControl());
    rbac->SetReadOnlyPaths(kSection, {u"protectionPolicy/advancedAvSettings"});
    table->Set(u"RBAC_CTRL", rbac.get());

    wd::settings::SettingsWrapperPtr wrapper = wd::settings::CreatePolicySettingsWrapper();
    wrapper->Init(table.get());
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    auto profile = framework::ProfileCast<VzmPolicy>(wrapper->GetProfile());
    EXPECT_TRUE(Same(*profile->Get(), authored));
    EXPECT_EQ(Plain(profile->GetFieldsList1()),
              (std::vector<std::u16string>{u"qbSettings", u"uiSettings"}));
    EXPECT_EQ(Plain(profile->GetFieldsList2()), (std::vector<std::u16string>{u"snmpSettings"}));
    EXPECT_TRUE(profile->Current().locked.GetLockInfo(10).policyName == u"Head office");
    FieldPathList readOnly;
    wrapper->GetFieldIdList2(readOnly);
    EXPECT_EQ(Plain(readOnly).front(), u"snmpSettings");
    EXPECT_GT(readOnly.size(), 1u);
    wrapper->GetFieldIdList1(readOnly);
    EXPECT_EQ(Plain(readOnly),
              (std::vector<std::u16string>{u"protectionPolicy.advancedAvSettings"}));
    EXPECT_FALSE(wrapper->IsModified());

    profile->Get()->uiSettings.lang = "de";
    EXPECT_TRUE(wrapper->IsModified());
    ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
    EXPECT_FALSE(wrapper->IsModified());

    VzmPolicy expected = authored;
    expected.uiSettings.lang = "de";
    EXPECT_TRUE(Same(ReadBack(), expected));
}

TEST_F(EndToEnd, LocalPolicy)
{
    Author(u"LOCAL_SETTINGS");
    wd::settings::SettingsWrapperPtr wrapper = wd::settings::CreatePolicySettingsWrapper();
    wrapper->Init(table.get());
    ASSERT_EQ(wrapper->ReadProfileFromStorage(), pyx::sOK);
    auto profile = framework::ProfileCast<VzmPolicy>(wrapper->GetProfile());
    EXPECT_TRUE(Same(*profile->Get(), authored));
    EXPECT_FALSE(wrapper->IsModified());
    profile->Get()->snmpSettings.isEnabled = !authored.snmpSettings.isEnabled;
    ASSERT_EQ(wrapper->SaveProfile(), pyx::sOK);
    VzmPolicy expected = authored;
    expected.snmpSettings.isEnabled = !authored.snmpSettings.isEnabled;
    EXPECT_TRUE(Same(ReadBack(), expected));
}

TEST_F(EndToEnd, ScanTargetAndAutoPatchTasks)
{
    const std::string taskPath = folder.Path() + "/task.params";
    CAutoPtr<Params> taskParams = Tree({{u"TASK_NAME", VDPAR::CreateValue(u"Scan")}});
    table->Set(u"TASK_PARAMS", taskParams.get());

    wd::settings::SettingsWrapperPtr scan =
        wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(u"VmListScannerTaskType"));
    scan->Init(table.get());
    ASSERT_EQ(scan->CreateDefaultProfile(), pyx::sOK);
    auto profile = framework::ProfileCast<ScanTaskSettings>(scan->GetProfile());
    profile->Get()->objectsToScan.push_back(pyx::types::string8_t("vm-17"));
    ASSERT_EQ(scan->SaveProfile(), pyx::sOK);
    VDPAR::WriteParamsFile(taskPath, taskParams.get());

    // Read back from the file: the envelope on disk, then a new wrapper.
    CAutoPtr<Params> onDisk(VDPAR::ReadParamsFile(taskPath));
    CAutoPtr<Params> settings = utils::LookupPath(u"TASK_SETTINGS_BASE.settings", onDisk.get(),
                                                  utils::LookupPathAction::None);
    ASSERT_TRUE(settings);
    EXPECT_EQ(Get(settings.get(), u"scanScopeType")->GetInt(), 1);
    table->Set(u"TASK_PARAMS", onDisk.get());
    wd::settings::SettingsWrapperPtr again =
        wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(u"VmListScannerTaskType"));
    again->Init(table.get());
    ASSERT_EQ(again->ReadProfileFromStorage(), pyx::sOK);
    auto read = framework::ProfileCast<ScanTaskSettings>(again->GetProfile());
    ASSERT_EQ(read->Get()->objectsToScan.size(), 1u);
    EXPECT_EQ(read->Get()->objectsToScan[0], "vm-17");
    EXPECT_FALSE(again->IsModified());

    // The auto-patch task leaves no envelope.
    wd::settings::SettingsWrapperPtr autopatch =
        wd::settings::CreateTaskSettingsWrapper(pyx::string16_t(u"AutopatchTaskType"));
    autopatch->Init(table.get());
    ASSERT_EQ(autopatch->ReadProfileFromStorage(), pyx::sOK);
    ASSERT_EQ(autopatch->SaveProfile(), pyx::sOK);
    VDPAR::WriteParamsFile(taskPath, onDisk.get());
    CAutoPtr<Params> patched(VDPAR::ReadParamsFile(taskPath));
    EXPECT_FALSE(patched->HasValue(u"TASK_SETTINGS_BASE"));
    EXPECT_TRUE(patched->HasValue(u"TASK_NAME"));
}

} // namespace
