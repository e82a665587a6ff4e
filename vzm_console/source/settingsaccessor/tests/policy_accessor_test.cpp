#include "console_fakes.h"
#include "settings_fixture.h"

#include <od/detail/policy_field_ids.h>
#include <settingsaccessor/policy_settings_accessor.h>
#include <settingsaccessor/profile_types.h>
#include <settingsaccessor/settings_storage.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace settingstest;
using framework::FieldPathList;
using framework::PolicyVDPluginSettingsAccessor;
using vzm::VzmPolicy;

constexpr const char16_t kProduct[] = u"Product";
constexpr const char16_t kVersion[] = u"1.0.0";
constexpr const char16_t kSection[] = u"VZM_POLICY";

FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

std::vector<std::u16string> Plain(const FieldPathList& paths)
{
    std::vector<std::u16string> out;
    for (const auto& path : paths)
        out.emplace_back(path.data(), path.size());
    return out;
}

// An access control whose policy answer is written by the test.
class AnsweringAccessControl final : public VDSTD::VDBaseImpl<VDRBAC::AccessControl, 1>
{
public:
    void GetReadOnlySections(const char16_t*, Params*, Params** out) override
    {
        if (fail)
            VDERR_throwError("VDSTD", 1182, __FILE__, __LINE__);
        *out = answer ? answer->Clone() : nullptr;
    }
    bool IsReadOnly(int32_t) override { return false; }
    CAutoPtr<Params> answer;
    bool fail = false;
};

class PolicyAccessorTest : public ::testing::Test
{
protected:
    PolicyAccessorTest()
        : table(VDPlugin_CreateInterfaceTable()), storage(VDSS_CreateSettingsStorage(nullptr)),
          templates(VDSS_CreateSettingsStorage(nullptr)),
          converter(utils::CreateParamsConverter(GetServiceLocator())),
          description(boost::make_shared<framework::FieldsDescription>(PolicyFieldIds,
                                                                       kPolicyFieldIdsCount))
    {
        table->Set(u"POLICY_SETTINGS", storage.get());
        table->Set(u"TEMPL_POLICY_SETTINGS", templates.get());
        services.host.Clear();
    }

    std::unique_ptr<PolicyVDPluginSettingsAccessor> Accessor()
    {
        return std::make_unique<wd::settings::PolicyVDPluginSettingsAccessor>(
            kProduct, kVersion, kSection, table.get(), converter.get());
    }
    boost::shared_ptr<framework::CProfile<VzmPolicy>> NewProfile()
    {
        VzmPolicy policy;
        policy.version = 8;
        auto profile = boost::make_shared<framework::CProfile<VzmPolicy>>(policy, description);
        profile->FilterFieldIds(std::vector<int32_t>{1, 2, 3, 4, 5, 7, 8, 9, 10});
        profile->CommitState();
        return profile;
    }
    // The policy form of `policy` with the given attributes; `edit` may
    // change the tree before it is stored.
    void StorePolicy(const VzmPolicy& policy, const FieldPathList& mandatory,
                     const FieldPathList& locked,
                     const std::function<void(Params*)>& edit = nullptr)
    {
        auto holder = framework::detail::MakeDescribedCopy(
            &policy, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
        CAutoPtr<Params> params;
        ASSERT_EQ(converter->StructureToPolicyParams(holder, mandatory, locked, params), pyx::sOK);
        if (edit)
            edit(params.get());
        ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, kSection, params.get()), pyx::sOK);
        services.host.Clear();
    }
    static CAutoPtr<Params> Node(Params* params, const char16_t* path)
    {
        std::u16string full = u"VDPRSS_Val.";
        full += path;
        return utils::GetParamsByPath(full.c_str(), params, utils::LookupPathAction::None);
    }

    SettingsServices services;
    FailureLog failures;
    CAutoPtr<VDPlugin::InterfaceTable> table;
    CAutoPtr<VDSS::TestableSettingsStorage> storage;
    CAutoPtr<VDSS::TestableSettingsStorage> templates;
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter;
    boost::shared_ptr<framework::FieldsDescription> description;
};

TEST_F(PolicyAccessorTest, ConstructionChecksEachArgumentByName)
{
    using Required =
        code_contracts::NullPointerException<code_contracts::RequireViolationException>;
    const struct
    {
        const char* name;
        std::function<void()> create;
    } cases[] = {
        {"paramsConverter",
         [&] {
             PolicyVDPluginSettingsAccessor(kProduct, kVersion, kSection, table.get(), nullptr);
         }},
        {"product",
         [&] {
             PolicyVDPluginSettingsAccessor(nullptr, kVersion, kSection, table.get(),
                                            converter.get());
         }},
        {"version",
         [&] {
             PolicyVDPluginSettingsAccessor(kProduct, nullptr, kSection, table.get(),
                                            converter.get());
         }},
        {"section",
         [&] {
             PolicyVDPluginSettingsAccessor(kProduct, kVersion, nullptr, table.get(),
                                            converter.get());
         }},
        {"pIfaces",
         [&] {
             PolicyVDPluginSettingsAccessor(kProduct, kVersion, kSection, nullptr, converter.get());
         }},
    };
    for (const auto& c : cases) {
        try {
            c.create();
            ADD_FAILURE() << c.name << " accepted";
        } catch (const Required& e) {
            EXPECT_STREQ(e.GetSourceInfo().expression, c.name);
        }
    }

    // Only the local storage: local mode.
    table->Set(u"POLICY_SETTINGS", nullptr);
    table->Set(u"LOCAL_SETTINGS", storage.get());
    EXPECT_TRUE(Accessor()->IsFlagSet());

    // Neither storage.
    table->Set(u"LOCAL_SETTINGS", nullptr);
    try {
        Accessor();
        FAIL() << "no invariant violation";
    } catch (const code_contracts::InvariantViolationException& e) {
        EXPECT_STREQ(e.GetSourceInfo().expression, "!m_settingsStorage");
    }
}

TEST_F(PolicyAccessorTest, ProductSettingsComeFromTheTemplates)
{
    auto accessor = Accessor();
    EXPECT_FALSE(accessor->IsFlagSet());
    EXPECT_FALSE(accessor->HasProductSettings(u"Old", u"0.9"));
    CAutoPtr<Params> section = Tree({{u"a", VDPAR::CreateValue(int32_t{1})}});
    ASSERT_EQ(SaveSS(templates.get(), u"Old", u"0.9", kSection, section.get()), pyx::sOK);
    EXPECT_TRUE(accessor->HasProductSettings(u"Old", u"0.9"));
    CAutoPtr<Params> read;
    EXPECT_EQ(accessor->ReadProductParams(u"Old", u"0.9", read), pyx::sOK);
    EXPECT_EQ(read->Compare(section.get()), 0);

    table->Set(u"TEMPL_POLICY_SETTINGS", nullptr);
    auto bare = Accessor();
    EXPECT_FALSE(bare->HasProductSettings(u"Old", u"0.9"));
    EXPECT_EQ(bare->ReadProductParams(u"Old", u"0.9", read), pyx::eInvalidArgument);
}

TEST_F(PolicyAccessorTest, GroupReadOfAMissingSectionChangesNothing)
{
    auto accessor = Accessor();
    auto profile = NewProfile();
    const void* held = profile->GetStructure().get();
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eNotFound);
    EXPECT_EQ(profile->GetStructure().get(), held);
    EXPECT_FALSE(profile->IsChanged());
    FieldPathList list = Paths({u"stale"});
    accessor->GetFieldIdList1(list);
    EXPECT_TRUE(list.empty()) << "the caller's vector is replaced";
    list = Paths({u"stale"});
    accessor->GetFieldIdList2(list);
    EXPECT_TRUE(list.empty());
}

TEST_F(PolicyAccessorTest, LocalReadsKeepDefaultsOnlyWhenNothingIsStored)
{
    table->Set(u"POLICY_SETTINGS", nullptr);
    table->Set(u"LOCAL_SETTINGS", storage.get());
    auto accessor = Accessor();
    auto profile = NewProfile();

    // Nothing stored: the defaults stay.
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("no settings found for local policy settings..."));
    EXPECT_FALSE(profile->IsChanged());

    // The console refuses the read, or fails otherwise: returned.
    storage->FailNext(VDSS::Operation::Read, 1184);
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eUnexpected);
    storage->FailNext(VDSS::Operation::Read, 1182);
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::eUnexpected);

    // A section neither conversion can read: returned after the trace.
    CAutoPtr<Params> unreadable = Tree({{u"version", VDPAR::CreateValue(u"eight")}});
    ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, kSection, unreadable.get()), pyx::sOK);
    services.host.Clear();
    EXPECT_TRUE(PYX_FAILED(accessor->ReadSettings(profile)));
    EXPECT_TRUE(services.host.Traced("wrong settings found for local policy settings..."));
    EXPECT_FALSE(profile->IsChanged());

    // A plain section is read as plain settings, without mandatory or
    // locked fields.
    CAutoPtr<Params> plain = Tree({{u"version", VDPAR::CreateValue(int32_t{7})}});
    ASSERT_EQ(SaveSS(storage.get(), kProduct, kVersion, kSection, plain.get()), pyx::sOK);
    EXPECT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    EXPECT_EQ(profile->Get()->version, 7u);
    EXPECT_TRUE(profile->GetFieldsList1().empty());
}

TEST_F(PolicyAccessorTest, MissingDefaultMandatoryFieldsAreAddedOnce)
{
    VzmPolicy policy;
    policy.version = 8;
    StorePolicy(policy, Paths({u"qbSettings"}), FieldPathList(), [](Params* params) {
        CAutoPtr<Params> root = utils::GetParamsByPath(std::vector<std::u16string>{u"VDPRSS_Val"},
                                                       params, utils::LookupPathAction::None);
        ASSERT_TRUE(root);
        ASSERT_TRUE(root->DeleteValue(u"nmrSettings"));
        ASSERT_TRUE(root->DeleteValue(u"qbSettings"));
    });
    auto accessor = Accessor();
    auto profile = NewProfile();
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    // qbSettings and nmrSettings are missing and default mandatory; the
    // other defaults are decided by the stored policy (not mandatory).
    EXPECT_EQ(Plain(profile->GetFieldsList1()),
              (std::vector<std::u16string>{u"qbSettings", u"nmrSettings"}));
    EXPECT_EQ(services.host.Find("add missing default mandatory field: nmrSettings").size(), 1u);
    EXPECT_EQ(services.host.Find("add missing default mandatory field: qbSettings").size(), 1u);
}

TEST_F(PolicyAccessorTest, LocksWithAndWithoutTheirNames)
{
    VzmPolicy policy;
    StorePolicy(policy, FieldPathList(),
                Paths({u"uiSettings", u"netUrlFilterSettings.enabled", u"snmpSettings"}),
                [](Params* params) {
                    CAutoPtr<Params> ui = Node(params, u"uiSettings");
                    ASSERT_TRUE(ui);
                    CAutoPtr<Value> name(VDPAR::CreateValue(u"Top policy"));
                    ui->SetValue(u"VDPRSS_ValLckPolicy", name.get());
                    CAutoPtr<Value> group(VDPAR::CreateValue(u"Root group"));
                    ui->SetValue(u"VDPRSS_ValLckGroup", group.get());
                });
    auto accessor = Accessor();
    auto profile = NewProfile();
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);

    const framework::LockInfo named = profile->Current().locked.GetLockInfo(18);
    EXPECT_TRUE(named.policyName == u"Top policy");
    EXPECT_TRUE(named.groupName == u"Root group");
    EXPECT_EQ(named.lockType, 1);
    EXPECT_TRUE(services.host.Traced(
        "Policy \"Top policy\" from group \"Root group\" locked settings: uiSettings"));
    const framework::LockInfo unnamed = profile->Current().locked.GetLockInfo(10);
    EXPECT_TRUE(unnamed.policyName.empty());
    EXPECT_EQ(unnamed.lockType, 1);
    EXPECT_EQ(services.host.Find("ReadLockedFieldsInfo: no VDPRSS_ValLck").size(), 4u);

    // The locked structure and everything below it, sorted; a leaf alone.
    FieldPathList readOnly;
    accessor->GetFieldIdList2(readOnly);
    EXPECT_EQ(Plain(readOnly), (std::vector<std::u16string>{
                                   u"netUrlFilterSettings.enabled",
                                   u"snmpSettings",
                                   u"snmpSettings.accessControlListSettings",
                                   u"snmpSettings.accessControlListSettings.accessControlList",
                                   u"snmpSettings.accessControlListSettings.isEnabled",
                                   u"snmpSettings.isEnabled",
                                   u"uiSettings",
                                   u"uiSettings.lang",
                               }));
}

TEST_F(PolicyAccessorTest, AccessRights)
{
    VzmPolicy policy;
    StorePolicy(policy, FieldPathList(), FieldPathList());
    auto accessor = Accessor();
    auto profile = NewProfile();
    bool readOnly = true;

    // No access control: no restrictions.
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("ReadRbacReadonlyFields: no IRbacInfo"));
    accessor->GetIsRbackReadonly(readOnly);
    EXPECT_FALSE(readOnly);

    CAutoPtr<AnsweringAccessControl> rbac(new AnsweringAccessControl());
    table->Set(u"RBAC_CTRL", rbac.get());
    CAutoPtr<VDPAR::ValuesFactory> factory(VDPAR_CreateValuesFactory());
    CAutoPtr<Value> array(factory->CreateArray(2));
    CAutoPtr<Value> item(VDPAR::CreateValue(u"protectionPolicy/advancedAvSettings"));
    array->SetAt(0, item.get());
    CAutoPtr<Value> number(VDPAR::CreateValue(int32_t{3}));
    array->SetAt(1, number.get());
    rbac->answer = Tree({{kSection, array.Detach()}});
    services.host.Clear();
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    FieldPathList paths;
    accessor->GetFieldIdList1(paths);
    EXPECT_EQ(Plain(paths), (std::vector<std::u16string>{u"protectionPolicy.advancedAvSettings"}));
    EXPECT_EQ(services.host.Find("invalid entry with index = 1").size(), 1u);
    accessor->GetIsRbackReadonly(readOnly);
    EXPECT_FALSE(readOnly);

    // A string in place of the array: rights unknown, all read-only.
    rbac->answer = Tree({{kSection, VDPAR::CreateValue(u"a/b")}});
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("Readonly sections in policy has invalid format ... "));
    accessor->GetFieldIdList1(paths);
    EXPECT_TRUE(paths.empty());
    accessor->GetIsRbackReadonly(readOnly);
    EXPECT_TRUE(readOnly);

    // A good answer lifts it; then a console error sets it again and keeps
    // the list.
    rbac->answer = Tree({{kSection, factory->CreateArray(0)}});
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    accessor->GetIsRbackReadonly(readOnly);
    EXPECT_FALSE(readOnly);
    rbac->fail = true;
    services.host.Clear();
    ASSERT_EQ(accessor->ReadSettings(profile), pyx::sOK);
    EXPECT_TRUE(services.host.Traced("ReadRbacReadonlyFields: exception: "));
    accessor->GetIsRbackReadonly(readOnly);
    EXPECT_TRUE(readOnly);
}

TEST_F(PolicyAccessorTest, SaveThenReadGivesThePolicyBack)
{
    auto accessor = Accessor();
    auto profile = NewProfile();
    profile->Get()->snmpSettings.isEnabled = true;
    boost::shared_ptr<framework::Profile> untyped = profile;
    ASSERT_EQ(accessor->SaveSettings(untyped), pyx::sOK);

    auto read = NewProfile();
    ASSERT_EQ(accessor->ReadSettings(read), pyx::sOK);
    EXPECT_TRUE(read->Get()->snmpSettings.isEnabled);
    EXPECT_TRUE(framework::SamePaths(read->GetFieldsList1(), profile->GetFieldsList1()));

    // Access denied on the write is returned.
    storage->FailAlways(VDSS::Operation::Write, 1184);
    EXPECT_EQ(accessor->SaveSettings(untyped), pyx::eAccessDenied);
}

TEST_F(PolicyAccessorTest, UpgradeTracesBothLinesAndTakesTheStoredValues)
{
    VzmPolicy old;
    old.version = 5;
    old.uiSettings.lang = "fr";
    auto holder =
        framework::detail::MakeDescribedCopy(&old, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
    CAutoPtr<Params> stored;
    ASSERT_EQ(converter->StructureToPolicyParams(holder, FieldPathList(), FieldPathList(), stored),
              pyx::sOK);
    ASSERT_EQ(SaveSS(templates.get(), u"Old", u"0.9", kSection, stored.get()), pyx::sOK);
    services.host.Clear();

    auto accessor = Accessor();
    auto profile = NewProfile();
    ASSERT_EQ(accessor->ReadUpgradeSettings(u"Old", u"0.9", profile), pyx::sOK);
    EXPECT_EQ(profile->Get()->uiSettings.lang, "fr");
    const auto first = services.host.Find("PolicyVDPluginSettingsAccessor: UpgradeParams: from");
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0].level, 800u);
    const auto second = services.host.Find(
        "PolicyVDPluginSettingsAccessor: UpgradeParams: from version: 0.9. (default processing)");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].level, 800u);
}

} // namespace
