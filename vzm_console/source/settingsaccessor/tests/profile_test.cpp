#include "settings_fixture.h"

#include <od/detail/policy_field_ids.h>
#include <settingsaccessor/profile_types.h>
#include <utils/params_utils.h>

#include <testsupport/policy_samples.h>

#include <gtest/gtest.h>

namespace {

using framework::CProfile;
using framework::FieldsDescription;
using framework::Profile;
using vzm::VzmPolicy;
using ScanSettings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;

framework::FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    framework::FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

std::string Text(const pyx::Exception& e)
{
    std::string out;
    for (char16_t c : e.GetDescription())
        out.push_back(static_cast<char>(c));
    return out;
}

class Profiles : public ::testing::Test
{
protected:
    boost::shared_ptr<FieldsDescription> description =
        boost::make_shared<FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount);
    settingstest::SettingsServices services;

    boost::shared_ptr<CProfile<VzmPolicy>> NewPolicyProfile(uint32_t version = 8)
    {
        VzmPolicy policy;
        policy.version = version;
        return boost::make_shared<CProfile<VzmPolicy>>(policy, description);
    }
    pyx::anydescrptr_holder_t<void> Holder(const VzmPolicy& policy)
    {
        pyx::anydescrptr_holder_t<void> holder = framework::detail::MakeDescribedCopy(
            &policy, pyx::SerObjId_Unqualified<VzmPolicy>::eIID);
        return holder;
    }
};

TEST_F(Profiles, IsChangedMatrix)
{
    auto profile = NewPolicyProfile();
    EXPECT_FALSE(profile->IsChanged());

    VzmPolicy other;
    other.version = 9;
    profile->SetStructure(Holder(other));
    EXPECT_TRUE(profile->IsChanged());
    profile->CommitState();
    EXPECT_FALSE(profile->IsChanged());

    // A new description with empty ids is a change.
    profile->Current().mandatory.SetDescription(
        boost::make_shared<FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
    EXPECT_TRUE(profile->IsChanged());
    profile->CommitState();

    // A lock entry alone is not.
    profile->SetLockInfo(pyx::string16_t(u"qbSettings"), framework::LockInfo(u"g", u"p", 1));
    EXPECT_FALSE(profile->IsChanged());
    profile->Current().locked.Insert(8);
    EXPECT_TRUE(profile->IsChanged());
}

TEST_F(Profiles, SetStructure)
{
    auto profile = NewPolicyProfile();
    const void* held = profile->GetStructure().get();
    profile->SetStructure(Holder(*profile->Get()));
    EXPECT_EQ(profile->GetStructure().get(), held) << "an equal structure was copied";

    ScanSettings scan;
    pyx::anydescrptr_holder_t<void> wrong =
        framework::detail::MakeDescribedCopy(&scan, pyx::SerObjId_Unqualified<ScanSettings>::eIID);
    try {
        profile->SetStructure(wrong);
        FAIL() << "another type was accepted";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(Text(e), "Profile: SetStructure wrong iid: " + std::to_string(0xbf226371u) + "/" +
                               std::to_string(0x452a9493u));
    }
    EXPECT_EQ(profile->GetStructure().get(), held);
    EXPECT_THROW(profile->SetStructure(pyx::anydescrptr_holder_t<void>()),
                 pyx::CheckFailedException);
}

TEST_F(Profiles, UpdateFromRefusesAnotherType)
{
    auto profile = NewPolicyProfile();
    ScanSettings scan;
    auto scanProfile = boost::make_shared<CProfile<ScanSettings>>(scan, nullptr);
    try {
        profile->UpdateFrom(scanProfile);
        FAIL() << "another type was accepted";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(Text(e), "Profile: UpdateFrom wrong iid: " + std::to_string(0xbf226371u) + "/" +
                               std::to_string(0x452a9493u));
    }
    EXPECT_EQ(profile->GetStructure().type_id(), 0x452a9493u);
    EXPECT_FALSE(profile->IsChanged());
    EXPECT_THROW(profile->UpdateFrom(static_cast<const Profile*>(nullptr)),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

TEST_F(Profiles, CloneOfAChangedProfileCarriesItsCurrentState)
{
    auto profile = NewPolicyProfile();
    profile->FilterFieldIds(std::vector<int32_t>{9, 2});
    profile->SetFieldsList2(Paths({u"uiSettings"}));
    profile->Get()->version = 3;
    ASSERT_TRUE(profile->IsChanged());

    auto clone = framework::CloneProfile<VzmPolicy>(profile);
    ASSERT_TRUE(clone);
    EXPECT_FALSE(clone->IsChanged());
    EXPECT_EQ(clone->Get()->version, 3u);
    EXPECT_NE(clone->Get(), profile->Get());
    EXPECT_TRUE(framework::SamePaths(clone->GetFieldsList1(), profile->GetFieldsList1()));
    EXPECT_TRUE(framework::SamePaths(clone->GetFieldsList2(), profile->GetFieldsList2()));
    EXPECT_EQ(clone->GetFieldsList2().size(), 1u);
    // Ids 9 and 2 come out in id order.
    EXPECT_TRUE(framework::SamePaths(
        profile->GetFieldsList1(),
        Paths({u"protectionPolicy.profiles.mainProfile.protectionSettings.scanLevel",
               u"nmrSettings"})));
}

TEST_F(Profiles, UpdateProfile)
{
    auto from = NewPolicyProfile();
    auto to = framework::CloneProfile<VzmPolicy>(from);
    EXPECT_FALSE(framework::UpdateProfile<VzmPolicy>(from, to));
    EXPECT_FALSE(to->IsChanged());
    from->Get()->snmpSettings.isEnabled = true;
    EXPECT_TRUE(framework::UpdateProfile<VzmPolicy>(from, to));
    EXPECT_TRUE(to->Get()->snmpSettings.isEnabled);
    EXPECT_TRUE(to->IsChanged());
    EXPECT_THROW(framework::UpdateProfile<VzmPolicy>(nullptr, to),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

TEST_F(Profiles, IsDifferByType)
{
    // The policy: any of its members.
    auto policy = NewPolicyProfile();
    VzmPolicy changed = *policy->Get();
    changed.uiSettings.lang = "de";
    EXPECT_TRUE(policy->IsDiffer(Holder(changed), policy->GetStructure()));
    EXPECT_FALSE(policy->IsDiffer(Holder(*policy->Get()), policy->GetStructure()));
    EXPECT_THROW(policy->IsDiffer(pyx::anydescrptr_holder_t<void>(), policy->GetStructure()),
                 code_contracts::InvariantViolationException);

    // Scan settings: everything but taskId and taskName.
    ScanSettings scan;
    auto scanProfile = boost::make_shared<CProfile<ScanSettings>>(scan, nullptr);
    ScanSettings renamed = scan;
    renamed.taskName = pyx::string16_t(u"another name");
    renamed.taskId = pyx::string16_t(u"another id");
    const auto scanHolder = [](const ScanSettings& s) {
        return framework::detail::MakeDescribedCopy(&s,
                                                    pyx::SerObjId_Unqualified<ScanSettings>::eIID);
    };
    EXPECT_FALSE(scanProfile->IsDiffer(scanHolder(renamed), scanProfile->GetStructure()));
    renamed.tenantId = pyx::string16_t(u"t");
    EXPECT_TRUE(scanProfile->IsDiffer(scanHolder(renamed), scanProfile->GetStructure()));

    // Update and rollback: never different.
    auto update = boost::make_shared<CProfile<vzm::services::stubs::UpdateSettings>>(
        vzm::services::stubs::UpdateSettings(), nullptr);
    EXPECT_FALSE(update->IsDiffer(update->GetStructure(), update->GetStructure()));
    auto rollback = boost::make_shared<CProfile<vzm::services::stubs::RollbackSettings>>(
        vzm::services::stubs::RollbackSettings(), nullptr);
    EXPECT_FALSE(rollback->IsDiffer(rollback->GetStructure(), rollback->GetStructure()));

    // The protection-profile parts compare member by member.
    using vzm::profile_store::ScanArea;
    auto area = boost::make_shared<CProfile<ScanArea>>(ScanArea(), nullptr);
    EXPECT_FALSE(area->IsDiffer(area->GetStructure(), area->GetStructure()));

    // Two types: the text with both ids.
    try {
        policy->IsDiffer(policy->GetStructure(), scanProfile->GetStructure());
        FAIL();
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_EQ(Text(e), "CProfile: IsDiffer wrong iid: " + std::to_string(0x452a9493u) + "/" +
                               std::to_string(0xbf226371u));
    }
}

// Every lockable path names a member of the policy: a misspelt one would be
// skipped silently by SetFromPaths.
TEST_F(Profiles, EveryLockablePathNamesAPolicyMember)
{
    pyx::objptr_t<brixel::omnideck::IParamsConverter> converter =
        utils::CreateParamsConverter(GetServiceLocator());
    VzmPolicy policy;
    policy_samples::FillPolicy(policy);
    VDSTD::CAutoPtr<VDPAR::Params> params;
    ASSERT_EQ(converter->StructureToParams(Holder(policy), params), pyx::sOK);
    for (size_t i = 0; i < kPolicyFieldIdsCount; ++i) {
        std::vector<std::u16string> parts = utils::SplitPath(PolicyFieldIds[i].path);
        const std::u16string leaf = parts.back();
        parts.pop_back();
        VDSTD::CAutoPtr<VDPAR::Params> parent =
            utils::LookupPath(parts, params.get(), utils::LookupPathAction::None);
        ASSERT_TRUE(parent) << "id " << i;
        EXPECT_TRUE(parent->HasValue(leaf.c_str())) << "id " << i;
    }
}

} // namespace
