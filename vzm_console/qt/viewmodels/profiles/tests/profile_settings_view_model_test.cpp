#include <qt/viewmodels/profiles/profile_settings_view_model.h>

#include "qt/viewmodels/profiles/tests/profiles_test_support.h"

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace profilestest;
using ui::ProfileSettingsViewModel;

class ProfileSettingsTest : public ProfilesFixture
{
protected:
    // A page over `profile` with a view of its own, so that it can open its
    // sub-dialogs.
    boost::shared_ptr<ProfileSettingsViewModel> Open(const boost::shared_ptr<framework::Profile>& p)
    {
        auto page = boost::make_shared<ProfileSettingsViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(p), p, nullptr);
        page->Initialize();
        view = boost::make_shared<uitest::FakeView>(page);
        page->SetDialog(view);
        return page;
    }
    static QObject* Child(ProfileSettingsViewModel& page, const char* name)
    {
        return page.property(name).value<QObject*>();
    }
    static ps::Profile NamedProfile()
    {
        ps::Profile profile;
        profile.id = "{custom}";
        profile.name = u"Web";
        profile.protectionSettings.scanLevel = ps::av_scan_level::Medium;
        profile.protectionSettings.scanSettings = FakeDefaults::Preset(1);
        profile.protectionSettings.actions.forInfected = ps::actions_for_infected::Delete;
        profile.scanArea.networkDisks = true;
        return profile;
    }

    boost::shared_ptr<uitest::FakeView> view;
};

TEST_F(ProfileSettingsTest, EditsTheSettingsOfEachKindOfStructure)
{
    // A named profile: its settings part; id and name stay.
    auto named = boost::make_shared<framework::CProfile<ps::Profile>>(
        NamedProfile(), framework::FieldsDescriptionPtr());
    auto page = Open(named);
    QObject* area = Child(*page, "ScanAreaSettings");
    ASSERT_NE(nullptr, area);
    EXPECT_TRUE(area->property("NetworkDisks").toBool());
    area->setProperty("NetworkDisks", false);
    EXPECT_TRUE(named->Get()->scanArea.networkDisks); // only the sync writes
    page->OnSyncData();
    EXPECT_FALSE(named->Get()->scanArea.networkDisks);
    EXPECT_EQ("{custom}", Std(named->Get()->id));
    EXPECT_EQ(u"Web", Std(named->Get()->name));

    // A policy: its main profile.
    vzm::VzmPolicy settings = PolicyWith({u"Other"});
    settings.protectionPolicy.profiles.mainProfile.scanArea.networkDisks = true;
    auto policy = PolicyProfile(settings);
    page = Open(policy);
    area = Child(*page, "ScanAreaSettings");
    EXPECT_TRUE(area->property("NetworkDisks").toBool());
    area->setProperty("NetworkDisks", false);
    page->OnSyncData();
    EXPECT_FALSE(policy->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks);
    EXPECT_FALSE(policy->Get()->protectionPolicy.profiles.profiles[0].scanArea.networkDisks);

    // Bare settings.
    ps::ProfileSettings bare;
    bare.fileFilter.excludeMasks.push_back(u"*.log");
    auto plain = boost::make_shared<framework::CProfile<ps::ProfileSettings>>(
        bare, framework::FieldsDescriptionPtr());
    page = Open(plain);
    EXPECT_EQ(0, Child(*page, "FileExclisionsListSettings")->property("ExclusionsFolderCount"));
    EXPECT_EQ(1, Child(*page, "FileExclisionsListSettings")->property("ExclusionsFileMaskCount"));

    // Another structure, or none, is refused before anything is made.
    auto other = boost::make_shared<framework::CProfile<ps::ScanArea>>(
        ps::ScanArea(), framework::FieldsDescriptionPtr());
    EXPECT_THROW(ProfileSettingsViewModel(boost::make_shared<framework::ui::CreationParameters>(),
                                          other, nullptr),
                 code_contracts::RequireViolationException);
    EXPECT_THROW(ProfileSettingsViewModel(boost::make_shared<framework::ui::CreationParameters>(),
                                          nullptr, nullptr),
                 code_contracts::RequireViolationException);
}

TEST_F(ProfileSettingsTest, PresetLevelsReplaceTheScanSettingsAndKeepTheActions)
{
    auto named = boost::make_shared<framework::CProfile<ps::Profile>>(
        NamedProfile(), framework::FieldsDescriptionPtr());
    auto page = Open(named);
    QObject* av = Child(*page, "AvProtectionSettings");
    QSignalSpy changed(page.get(), SIGNAL(AvProtectionSettingsChanged()));
    EXPECT_EQ(AvScanLevelType::Medium, av->property("ScanLevel").toInt());

    av->setProperty("ScanLevel", static_cast<int>(AvScanLevelType::Custom));
    EXPECT_EQ(0, defaults->presets);
    EXPECT_EQ(0, changed.count());

    for (const auto& [level, stored] : {std::pair<AvScanLevelType::Type, uint32_t>{
                                            AvScanLevelType::High, ps::av_scan_level::High},
                                        {AvScanLevelType::Low, ps::av_scan_level::Low}}) {
        av->setProperty("ScanLevel", static_cast<int>(level));
        page->OnSyncData();
        const ps::AvProtectionSettings& result = named->Get()->protectionSettings;
        EXPECT_EQ(stored, result.scanLevel);
        EXPECT_EQ(stored, result.scanSettings.heuristicLevel);
        EXPECT_EQ(stored + 1, result.scanSettings.maxRecursionDepth);
        EXPECT_EQ(ps::actions_for_infected::Delete, result.actions.forInfected);
    }
    EXPECT_EQ(2, changed.count());

    // The recommended level while the page shows it already: nothing.
    av->setProperty("ScanLevel", static_cast<int>(AvScanLevelType::Medium));
    const int presets = defaults->presets;
    page->OnSetDefaultScanSettings();
    EXPECT_EQ(presets, defaults->presets);
    av->setProperty("ScanLevel", static_cast<int>(AvScanLevelType::High));
    page->OnSetDefaultScanSettings();
    EXPECT_EQ(AvScanLevelType::Medium, av->property("ScanLevel").toInt());
}

TEST_F(ProfileSettingsTest, ScanSettingsDialogMakesTheLevelCustomOnlyAfterAChange)
{
    auto named = boost::make_shared<framework::CProfile<ps::Profile>>(
        NamedProfile(), framework::FieldsDescriptionPtr());
    auto page = Open(named);
    QObject* av = Child(*page, "AvProtectionSettings");
    QSignalSpy changed(page.get(), SIGNAL(AvProtectionSettingsChanged()));
    const struct
    {
        const char* name;
        int result;
        bool change;
        int level;
    } cases[] = {
        {"cancelled after a change", 0, true, AvScanLevelType::Medium},
        {"accepted without change", 1, false, AvScanLevelType::Medium},
        {"accepted with a change", 1, true, AvScanLevelType::Custom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers["AvScanSettings"] = [&c](Dialog& dialog) {
            EXPECT_FALSE(dialog.parameters->m_properties.value("IsReadOnly").toBool());
            if (c.change)
                framework::ProfileCast<ps::AvProtectionSettings>(dialog.parameters->GetProfile())
                    ->Get()
                    ->scanSettings.scanArchives = true;
            return c.result;
        };
        page->OnEditScanSettings();
        EXPECT_EQ(c.level, av->property("ScanLevel").toInt());
    }
    EXPECT_EQ(1, changed.count());
    page->OnSyncData();
    EXPECT_TRUE(named->Get()->protectionSettings.scanSettings.scanArchives);
    EXPECT_EQ(static_cast<uint32_t>(-1), named->Get()->protectionSettings.scanLevel);
}

TEST_F(ProfileSettingsTest, ExclusionsDialogChangesTheFilterOnlyWhenAccepted)
{
    auto named = boost::make_shared<framework::CProfile<ps::Profile>>(
        NamedProfile(), framework::FieldsDescriptionPtr());
    auto page = Open(named);
    QSignalSpy changed(page.get(), SIGNAL(FileFilterProfileChanged()));
    for (int result : {0, 1}) {
        answers["ProfileFileExclusions"] = [result](Dialog& dialog) {
            framework::ProfileCast<ps::FileFilterProfile>(dialog.parameters->GetProfile())
                ->Get()
                ->excludeMasks.push_back(u"*.tmp");
            return result;
        };
        page->OnEditFileExclusions();
    }
    EXPECT_EQ(1, changed.count());
    EXPECT_EQ(1, Child(*page, "FileExclisionsListSettings")->property("ExclusionsFileMaskCount"));
    page->OnSyncData();
    ASSERT_EQ(1u, named->Get()->fileFilter.excludeMasks.size());
}

TEST_F(ProfileSettingsTest, TheScanLevelIsEnforcedWithTheScanSettings)
{
    auto policy = PolicyProfile(vzm::VzmPolicy());
    auto page = Open(policy);
    QObject* lock = Child(*page, "ScanSettingsParamsLock");
    for (bool mandatory : {true, false}) {
        lock->setProperty("IsMandatory", mandatory);
        page->OnSyncData();
        EXPECT_EQ(mandatory, policy->Current().mandatory.Contains(1));
        EXPECT_EQ(mandatory, policy->Current().mandatory.Contains(2));
    }
}

TEST_F(ProfileSettingsTest, AReloadReachesTheScanAreaChild)
{
    vzm::VzmPolicy settings;
    settings.protectionPolicy.profiles.mainProfile.scanArea.networkDisks = true;
    auto policy = PolicyProfile(settings);
    auto page = Open(policy);
    QObject* area = Child(*page, "ScanAreaSettings");
    policy->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks = false;
    QSignalSpy changed(page.get(), SIGNAL(ScanAreaProfileChanged()));
    page->OnUpdateData();
    EXPECT_EQ(1, changed.count());
    EXPECT_FALSE(area->property("NetworkDisks").toBool());
    page->OnSyncData();
    EXPECT_FALSE(policy->Get()->protectionPolicy.profiles.mainProfile.scanArea.networkDisks);
}

} // namespace
