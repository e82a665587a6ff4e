/*
 * Tests the protection policy page on profiles built from policy fixtures, with a fake default
 * settings service installed. A typical test opens the page on a profile, edits it through a
 * setter or a Qt property, calls OnSyncData and then reads the policy structure to see what was
 * written. OnUpdateData is the opposite direction, from policy to page, and is tested with the
 * main profile child. The last test covers creation, which must fail without a policy profile of
 * the right type.
 */
#include <qt/viewmodels/policy/protection_policy_view_model.h>

#include "qt/viewmodels/policy/tests/policy_pages_test_support.h"
#include "qt/viewmodels/profiles/tests/profiles_test_support.h"

#include <qt/viewmodels/profiles/profile_settings_view_model.h>

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>

namespace {

using policytest::CAutoPtr;
using policytest::Difference;
using policytest::Utf8;
using ui::ProtectionPolicyViewModel;

class ProtectionPolicyTest : public policytest::PolicyPagesTest
{
protected:
    // The default member initializer of `defaults` runs before this constructor body, so the fake
    // already exists when it is installed. The destructor takes it out again, so that a later test
    // does not find the fake of a finished one.
    ProtectionPolicyTest() { services::SetDefaultSettingsService(defaults); }
    ~ProtectionPolicyTest() override { services::SetDefaultSettingsService(nullptr); }

    // The default policy with `lang` as its interface language.
    boost::shared_ptr<policytest::PolicyProfile> WithLanguage(const char* lang)
    {
        auto profile = Load("default_policy.params");
        profile->Get()->uiSettings.lang = lang;
        profile->CommitState();
        return profile;
    }
    std::string StoredLanguage(const policytest::PolicyProfile& profile)
    {
        // Converted to UTF-8 so that the checks can compare with plain literals.
        return Utf8(profile.Get()->uiSettings.lang);
    }

    boost::shared_ptr<profilestest::FakeDefaults> defaults =
        boost::make_shared<profilestest::FakeDefaults>();
};

// Unedited pages write back exactly what they loaded, also what they cannot
// show: an unknown language code stays as stored.
TEST_F(ProtectionPolicyTest, AnUneditedSaveLeavesTheTreeAsLoaded)
{
    for (const char* fixture : {"default_policy.params", "odd_policy.params"}) {
        SCOPED_TRACE(fixture);
        // `tree` stays the reference. The profile is built from it, and after the sync a second
        // tree is made from the profile; an empty Difference means that loading and saving changed
        // nothing.
        CAutoPtr<VDPAR::Params> tree = ReadTree(fixture);
        auto profile = ProfileOf(tree.get());
        auto page = Open<ProtectionPolicyViewModel>(profile);
        EXPECT_FALSE(page->GetDataIsDirty()) << "the first load marks nothing modified";
        page->OnSyncData();
        EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));
    }
}

// Shown as the language with that code, English for a code without one,
// which is written back as stored; one trace for the unknown code.
TEST_F(ProtectionPolicyTest, LanguageCodesShowAndSaveBack)
{
    // `traced` is set for the codes without a language of their own. For "pt" the page shows
    // English, one trace is written, and "pt" is still stored after the sync.
    const struct
    {
        const char* stored;
        LanguageType::Type shown;
        bool traced;
    } cases[] = {
        {"fr", LanguageType::fr, false}, {"zh-Hans", LanguageType::zh_Hans, false},
        {"ru", LanguageType::ru, false}, {"", LanguageType::en, true},
        {"pt", LanguageType::en, true},  {"zh-Hant", LanguageType::en, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // Drops the traces of the previous case, so that the count below belongs to this code
        // alone.
        services.host.Clear();
        auto profile = WithLanguage(c.stored);
        auto page = Open<ProtectionPolicyViewModel>(profile);
        EXPECT_EQ(c.shown, page->GetUiLang());
        const std::string trace =
            std::string("Mappers: Mapping for value ") + c.stored + " is not defined in ";
        // Counted after both the opening and the GetUiLang call, so a second trace from either of
        // them would fail the case.
        EXPECT_EQ(c.traced ? 1u : 0u, services.host.Find(trace).size());
        page->OnSyncData();
        EXPECT_EQ(c.stored, StoredLanguage(*profile));
    }
}

// A picked language is written with its code. English, which the page
// shows for a code it cannot show, keeps that code; so does zh_Hant, which
// has no code (the form does not offer it).
TEST_F(ProtectionPolicyTest, APickedLanguageIsWrittenWithItsCode)
{
    // `stored` is the code expected after the sync. Every case starts from "pt", so the two rows
    // that expect "pt" say that the old code is kept.
    const struct
    {
        LanguageType::Type picked;
        const char* stored;
    } cases[] = {{LanguageType::de, "de"},
                 {LanguageType::ja, "ja"},
                 {LanguageType::en, "pt"},
                 {LanguageType::zh_Hant, "pt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto profile = WithLanguage("pt");
        auto page = Open<ProtectionPolicyViewModel>(profile);
        // The page shows English for "pt", so picking English at once would set the value it
        // already has. Going through Russian first makes the English pick a real change, and the
        // test then shows that even an edited page keeps "pt".
        page->SetUiLang(LanguageType::ru);
        page->SetUiLang(c.picked);
        EXPECT_TRUE(page->GetDataIsDirty());
        page->OnSyncData();
        EXPECT_EQ(c.stored, StoredLanguage(*profile));
    }
}

TEST_F(ProtectionPolicyTest, OnAccessSwitchSavesAndAValueSetToItselfEmitsNothing)
{
    auto profile = Load("default_policy.params");
    auto page = Open<ProtectionPolicyViewModel>(profile);
    QSignalSpy changed(page.get(), SIGNAL(IsOasEnabledChanged(bool)));
    QSignalSpy language(page.get(), SIGNAL(UiLangChanged()));
    // Each setter gets the value the page already shows. The check adds the two counts, which
    // cannot be negative, so a sum of 0 means that neither signal was emitted.
    page->SetIsOasEnabled(page->GetIsOasEnabled());
    page->SetUiLang(page->GetUiLang());
    EXPECT_EQ(0, changed.count() + language.count());
    EXPECT_FALSE(page->GetDataIsDirty());

    // A precondition for the rest: if the switch were already off, setting it to false would be no
    // change and the signal count would stay 0.
    ASSERT_TRUE(page->GetIsOasEnabled()) << "a new policy protects on access";
    // Set by property name instead of through the setter, which also tests that the property is
    // declared and writable.
    page->setProperty("IsOasEnabled", false);
    EXPECT_EQ(1, changed.count());
    EXPECT_TRUE(page->GetDataIsDirty());
    page->OnSyncData();
    EXPECT_FALSE(profile->Get()->protectionPolicy.isOasEnabled);
}

// The mandatory flag of either lock marks the page modified by itself and
// is written into the policy.
TEST_F(ProtectionPolicyTest, ALockMandatoryFlagAloneMarksModifiedAndIsSaved)
{
    // `field` is the lock's number in the profile's mandatory set. It has to match the number the
    // page uses for the lock of that name.
    const struct
    {
        const char* lock;
        int field;
    } locks[] = {{"IsOasEnabledLock", 0}, {"UiSettingsLock", 18}};
    for (const auto& lock : locks) {
        SCOPED_TRACE(lock.lock);
        auto profile = Load("default_policy.params");
        // The flag must be clear at the start, otherwise finding it after the sync would prove
        // nothing.
        ASSERT_FALSE(profile->Current().mandatory.Contains(lock.field));
        auto page = Open<ProtectionPolicyViewModel>(profile);
        // The property holds a plain QObject pointer. The cast gives null for a missing property
        // or another type, and the assertion stops the test before the pointer is used.
        auto* data = qobject_cast<ui::QLockFieldData*>(page->property(lock.lock).value<QObject*>());
        ASSERT_NE(nullptr, data);
        data->SetIsMandatory(true);
        EXPECT_TRUE(page->GetDataIsDirty());
        page->OnSyncData();
        EXPECT_TRUE(profile->Current().mandatory.Contains(lock.field));
    }
}

// The child edits the policy's main profile, whatever the custom profiles
// are, and gets the main profile's names through the shared parameters.
TEST_F(ProtectionPolicyTest, TheMainProfileChildEditsTheMainProfile)
{
    // Both profiles start with networkDisks on, and only the child's is switched off. A write to
    // the wrong profile would therefore show in one of the two checks after the sync. The custom
    // id begins with the main profile's id, so a match on the beginning of the id would be noticed
    // too.
    auto profile = Load("default_policy.params");
    vzm::profile_store::Profile custom;
    custom.id = "MainProfile-copy";
    custom.name = u"Main profile copy";
    custom.scanArea.networkDisks = true;
    profile->Get()->protectionPolicy.profiles.profiles.push_back(custom);
    profile->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks = true;
    profile->CommitState();
    auto page = Open<ProtectionPolicyViewModel>(profile);
    EXPECT_EQ("MainProfile", page->property("ProfileId").toString().toStdString());
    EXPECT_EQ("Main profile", page->property("ProfileName").toString().toStdString());
    EXPECT_EQ("NotProtected", page->property("UnassignedProfileId").toString().toStdString());

    auto* child = qobject_cast<ui::ProfileSettingsViewModel*>(page->GetMainProfile());
    ASSERT_NE(nullptr, child);
    QObject* area = child->property("ScanAreaSettings").value<QObject*>();
    ASSERT_NE(nullptr, area);
    EXPECT_TRUE(area->property("NetworkDisks").toBool());
    area->setProperty("NetworkDisks", false);
    EXPECT_TRUE(page->GetDataIsDirty()) << "the child's change marks the page";
    page->OnSyncData();
    EXPECT_FALSE(profile->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks);
    // The custom profile keeps its value, since the child may write to the main profile only.
    EXPECT_TRUE(profile->Get()->protectionPolicy.profiles.profiles[0].scanArea.networkDisks);

    // A reload shows what the policy holds now.
    profile->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks = true;
    profile->Get()->protectionPolicy.isOasEnabled = true;
    page->OnUpdateData();
    // `area` was fetched before the reload, so this also requires that the reload updates the
    // existing settings object instead of putting a new one in its place.
    EXPECT_TRUE(area->property("NetworkDisks").toBool());
    EXPECT_TRUE(page->GetIsOasEnabled());
}

TEST_F(ProtectionPolicyTest, AMissingOrWrongProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    try {
        ProtectionPolicyViewModel page(parameters, nullptr, nullptr);
        FAIL() << "no page without a policy";
    } catch (const code_contracts::ContractViolationException& e) {
        // The text is checked as well as the type, so that another broken contract does not pass
        // for the null check.
        EXPECT_NE(std::string::npos, std::string(e.what()).find("unexpected null pointer"));
    }
    // The factory casts a profile of another type to none.
    parameters->m_profile = boost::make_shared<framework::CProfile<vzm::profile_store::Profile>>(
        vzm::profile_store::Profile(), framework::FieldsDescriptionPtr());
    // Starts empty and must still be empty after the throw: the factory hands out no half-made
    // page.
    boost::shared_ptr<QObject> made;
    EXPECT_THROW(ui::ProtectionPolicyViewModelFactory().Create(made, parameters),
                 code_contracts::ContractViolationException);
    EXPECT_FALSE(made);
}

} // namespace
