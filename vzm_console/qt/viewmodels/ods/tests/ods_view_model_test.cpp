// The scan task settings page's own fields: the duration in seconds over
// 32 bits of milliseconds, the stopping type it cannot show, the targeted
// scan's validity, and what a load and a write copy to and from the
// children.
#include "ods_test_support.h"

#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <od/detail/product_services.h>
#include <testsupport/default_settings_stub.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

namespace ps = vzm::profile_store;
namespace task = vzm::vm_list_scanner_task;
using ui::OdsViewModel;

// The page and the test share one profile. Changing Stored() and calling OnUpdateData plays an
// edit made outside the page; OnSyncData goes the other way and writes the page's values into
// Stored().
class OdsViewModelTest : public ::testing::Test
{
protected:
    boost::shared_ptr<OdsViewModel> MakePage(const task::VmListScannerTaskSettings& settings)
    {
        // Replaces the profile of an earlier page, so Stored() refers to the page made last. The
        // same profile goes into the creation parameters and to the constructor.
        profile =
            boost::make_shared<OdsViewModel::Profile>(settings, framework::FieldsDescriptionPtr());
        auto page = boost::make_shared<OdsViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(profile), profile);
        // Initialize also loads the profile: the tests read the page's values right after MakePage
        // without calling OnUpdateData.
        page->Initialize();
        fixture.Attach(*page);
        return page;
    }

    // Raises the page's validation signal and reads the flag straight after, so the handlers must
    // have finished within the emit.
    bool Validate(OdsViewModel& page)
    {
        emit page.ValidateInputData();
        return page.GetIsDataValid();
    }

    // A live reference into the current profile and not a copy, so what a test assigns through it
    // is what the page's next load reads.
    task::VmListScannerTaskSettings& Stored() { return *profile->Get(); }

    odstest::PageFixture fixture;
    boost::shared_ptr<OdsViewModel::Profile> profile;
};

TEST_F(OdsViewModelTest, DurationInSecondsOverMilliseconds)
{
    task::VmListScannerTaskSettings settings;
    // 7200000 milliseconds divided by 1000 gives the 7200 seconds the page shows.
    settings.workDuration = 7200000;
    auto page = MakePage(settings);
    EXPECT_EQ(7200, page->GetMaxScanTime());

    // Held as an int because the page's setter takes one; this lets the table go one above the
    // maximum and below zero.
    const int maximum = static_cast<int>(task::kMaxWorkDurationSeconds);
    const struct
    {
        int seconds;
        bool valid;
        // The expected milliseconds, 90 seconds giving 90000 for example. The maximum times 1000
        // is computed in 32 unsigned bits, which hold at most 4294967 whole seconds.
        uint32_t stored;
    } cases[] = {
        {90, true, 90000},
        {0, true, 0},
        {maximum, true, task::kMaxWorkDurationSeconds * 1000u},
        // Out of range: the page is invalid and the stored value stays.
        {maximum + 1, false, 1234000},
        {-1, false, 1234000},
    };
    for (const auto& c : cases) {
        // Put back before each case as a mark: a stored value that is still 1234000 after
        // OnSyncData shows that the page did not write an invalid duration.
        Stored().workDuration = 1234000;
        page->SetMaxScanTime(c.seconds);
        EXPECT_EQ(c.valid, Validate(*page)) << c.seconds;
        page->OnSyncData();
        EXPECT_EQ(c.stored, Stored().workDuration) << c.seconds;
    }
}

TEST_F(OdsViewModelTest, StoppingTypeItCannotShowIsKeptUntilTheSwitchChanges)
{
    task::VmListScannerTaskSettings settings;
    // The page's switch stands for the values 0 and 1, so a stored 2 is shown as switched off.
    settings.stoppingType = 2;
    auto page = MakePage(settings);
    EXPECT_FALSE(page->GetMaxScanTimeIsEnabled());
    // Changes another field, so that the write demonstrably takes place while the 2 survives it.
    page->SetIsDetachebleScan(true);
    page->OnSyncData();
    EXPECT_EQ(2u, Stored().stoppingType);
    EXPECT_TRUE(Stored().isDetachebleScan);

    page->SetMaxScanTimeIsEnabled(true);
    page->OnSyncData();
    EXPECT_EQ(1u, Stored().stoppingType);
    // Once the switch has been used, off means 0: the original 2 does not come back.
    page->SetMaxScanTimeIsEnabled(false);
    page->OnSyncData();
    EXPECT_EQ(0u, Stored().stoppingType);
}

TEST_F(OdsViewModelTest, TargetedScanNeedsATarget)
{
    task::VmListScannerTaskSettings settings;
    auto page = MakePage(settings);
    EXPECT_TRUE(Validate(*page));
    // The empty target list was valid a line earlier; it becomes an error when the scan is
    // targeted.
    page->SetIsTargetedScan(true);
    EXPECT_FALSE(Validate(*page));

    ps::ScanTargetItem item;
    item.targetType = ps::scan_target_type::Directory;
    item.targetName = pyx::types::string16_t(u"C:\\data");
    settings.isTargetedScan = true;
    settings.scanTarget.items.push_back(item);
    auto withTarget = MakePage(settings);
    // The child is handed out as a general object; the cast gives null for another type, and the
    // assertion below then stops the test before the pointer is used.
    auto* list =
        qobject_cast<ui::TargetScanListViewModel*>(withTarget->GetTargetScanListSettings());
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(1, list->GetTargetScanListCount());
    EXPECT_TRUE(Validate(*withTarget));
}

TEST_F(OdsViewModelTest, LoadRefreshesOnlyWhatChanged)
{
    task::VmListScannerTaskSettings settings;
    settings.isTargetedScan = true;
    auto page = MakePage(settings);
    QSignalSpy av(page.get(), SIGNAL(AvProtectionSettingsChanged()));
    QSignalSpy files(page.get(), SIGNAL(FileExclisionsListChanged()));
    QSignalSpy targets(page.get(), SIGNAL(TargetScanListChanged()));
    QSignalSpy targeted(page.get(), SIGNAL(IsTargetedScanChanged(bool)));
    page->OnUpdateData();
    // The counts are never negative, so a sum of zero means that none of the four signals was
    // raised.
    EXPECT_EQ(0, av.count() + files.count() + targets.count() + targeted.count());

    ps::ScanTargetItem item;
    item.targetName = pyx::types::string16_t(u"C:\\a.exe");
    // Changes three parts of the task behind the page's back and leaves the anti-malware settings
    // alone, so the reload should announce these three once each and stay silent about the fourth.
    Stored().scanTarget.items.push_back(item);
    Stored().fileFilter.isCaseSensitive = true;
    Stored().isTargetedScan = false;
    page->OnUpdateData();
    EXPECT_EQ(0, av.count());
    EXPECT_EQ(1, files.count());
    EXPECT_EQ(1, targets.count());
    ASSERT_EQ(1, targeted.count());
    // The signal carries the new value, false, as its argument.
    EXPECT_FALSE(targeted.at(0).at(0).toBool());
    auto* list = qobject_cast<ui::TargetScanListViewModel*>(page->GetTargetScanListSettings());
    EXPECT_EQ(1, list->GetTargetScanListCount());
}

TEST_F(OdsViewModelTest, StoreWritesTheMembersBack)
{
    task::VmListScannerTaskSettings settings;
    settings.fileFilter.isExtensionsExcluded = true;
    settings.avSettings.scanLevel = 2;
    ps::ScanTargetItem item;
    // The surrounding spaces are gone by the time the name is written back: " C:\a.exe " is
    // expected as "C:\a.exe".
    item.targetName = pyx::types::string16_t(u" C:\\a.exe ");
    settings.scanTarget.items.push_back(item);
    auto page = MakePage(settings);
    // Edits of the task made around the page are overwritten by its copies.
    Stored().fileFilter.isExtensionsExcluded = false;
    // Level 0 here against the 2 the page loaded: a write that skipped the child's copy would
    // leave the 0 in place.
    Stored().avSettings.scanLevel = 0;
    Stored().scanTarget.items.clear();
    page->SetScanVmTemplates(true);
    page->SetScanOfflineVms(true);
    page->OnSyncData();
    EXPECT_TRUE(Stored().scanVmTemplates);
    EXPECT_TRUE(Stored().scanOfflineVms);
    EXPECT_TRUE(Stored().fileFilter.isExtensionsExcluded);
    EXPECT_EQ(2u, Stored().avSettings.scanLevel);
    ASSERT_EQ(1u, Stored().scanTarget.items.size());
    EXPECT_EQ(u"C:\\a.exe", std::u16string(Stored().scanTarget.items[0].targetName.c_str()));
}

TEST(OdsViewModelPreconditionTest, RefusesAMissingProfile)
{
    EXPECT_ANY_THROW(OdsViewModel(boost::make_shared<framework::ui::CreationParameters>(), {}));
}

// A default settings service whose scanner presets are recognisable: the
// preset of level n has maxRecursionDepth 10 + n; levels above 2 are
// refused as the real service refuses them.
class PresetService : public settingstest::StubDefaultSettings
{
public:
    ScanLevel GetScannerRecommendedScanLevel() override { return recommended; }
    pyx::result_t GetScannerProtectionSettingsForLevel(AvProtectionSettings& settings,
                                                       const ScanLevel& level) override
    {
        // Counted before the range check, so a refused request counts too, and a count of zero
        // proves that the page did not ask at all.
        ++calls;
        // A refused level leaves `settings` untouched; the level and its preset are filled in
        // together or not at all.
        if (level > 2)
            return pyx::eInvalidArgument;
        settings.scanSettings = Preset(level);
        settings.scanLevel = level;
        return pyx::sOK;
    }
    // Level 1 gives a depth of 11 and level 2 a depth of 12, so a test can tell from the depth
    // which preset was applied. Being static, it also lets MakeLevelPage build stored settings
    // that match a preset exactly.
    static vzm::profile_store::AvScanSettings Preset(uint32_t level)
    {
        vzm::profile_store::AvScanSettings preset;
        preset.detectFilter = 3;
        preset.maxRecursionDepth = 10 + level;
        return preset;
    }

    ScanLevel recommended = vzm::profile_store::av_scan_level::Medium;
    int calls = 0;
};

class OdsScanLevelTest : public OdsViewModelTest
{
protected:
    // The service is registered globally before a test makes its page; the destructor takes it out
    // again, so that it does not leak into tests that follow.
    OdsScanLevelTest() : service(boost::make_shared<PresetService>())
    {
        services::SetDefaultSettingsService(service);
    }
    ~OdsScanLevelTest() override { services::SetDefaultSettingsService(nullptr); }

    // `depth` decides whether the settings match their level's preset: High with 12 is the preset,
    // while High with 42 stands for settings edited by hand.
    boost::shared_ptr<OdsViewModel> MakeLevelPage(uint32_t level, uint32_t depth)
    {
        task::VmListScannerTaskSettings settings;
        settings.avSettings.scanLevel = level;
        settings.avSettings.scanSettings = PresetService::Preset(level);
        settings.avSettings.scanSettings.maxRecursionDepth = depth;
        return MakePage(settings);
    }
    // The anti-malware child's settings as the page writes them.
    ps::AvProtectionSettings Written(OdsViewModel& page)
    {
        // Writes the whole page into the task first and returns a copy, so later changes to the
        // page do not alter a result a test has kept.
        page.OnSyncData();
        return Stored().avSettings;
    }
    static int ChildLevel(OdsViewModel& page)
    {
        return page.GetAvProtectionSettings()->property("ScanLevel").toInt();
    }

    boost::shared_ptr<PresetService> service;
};

TEST_F(OdsScanLevelTest, ALevelAppliesTheScannerPresetOnce)
{
    auto page = MakeLevelPage(ps::av_scan_level::Low, 10);
    QSignalSpy changed(page.get(), SIGNAL(AvProtectionSettingsChanged()));
    // Custom has no preset to fetch, so the service is not asked and nothing is announced.
    page->OnScanLevelChanged(AvScanLevelType::Custom);
    EXPECT_EQ(0, service->calls);
    EXPECT_EQ(0, changed.count());

    page->OnScanLevelChanged(AvScanLevelType::High);
    EXPECT_EQ(1, changed.count());
    const ps::AvProtectionSettings high = Written(*page);
    EXPECT_EQ(2u, high.scanLevel);
    // The depth went from 10 to 12, the preset of level 2, which shows that the scan settings
    // changed along with the level number.
    EXPECT_EQ(12u, high.scanSettings.maxRecursionDepth);
    // The settings already are the preset: nothing changes.
    page->OnScanLevelChanged(AvScanLevelType::High);
    EXPECT_EQ(1, changed.count());
    // Choosing the level in the child applies it through the connection.
    page->GetAvProtectionSettings()->setProperty("ScanLevel", int(AvScanLevelType::Medium));
    EXPECT_EQ(11u, Written(*page).scanSettings.maxRecursionDepth);
}

TEST_F(OdsScanLevelTest, TheRecommendedLevelAppliesOnlyWhenItIsNotShown)
{
    // Settings edited by hand under the recommended level stay as they are.
    auto page = MakeLevelPage(ps::av_scan_level::Medium, 42);
    // Medium is both recommended and shown, so the depth of 42 stays; applying the preset would
    // have made it 11.
    page->OnSetDefaultScanSettings();
    EXPECT_EQ(0, service->calls);
    EXPECT_EQ(42u, Written(*page).scanSettings.maxRecursionDepth);

    // From here Stored() belongs to the second page, so the first page's written values had to be
    // checked before this line.
    auto other = MakeLevelPage(ps::av_scan_level::High, 42);
    other->OnSetDefaultScanSettings();
    EXPECT_EQ(int(AvScanLevelType::Medium), ChildLevel(*other));
    EXPECT_EQ(11u, Written(*other).scanSettings.maxRecursionDepth);
}

TEST_F(OdsScanLevelTest, AReloadKeepsTheStoredSettingsOfItsLevel)
{
    auto page = MakeLevelPage(ps::av_scan_level::Low, 10);
    // Another page of the task stored High with settings of its own.
    Stored().avSettings.scanLevel = ps::av_scan_level::High;
    // Differs from High's preset depth of 12. If the reload set the child's level the way a user's
    // choice does, the preset would be applied and replace the 77.
    Stored().avSettings.scanSettings.maxRecursionDepth = 77;
    page->OnUpdateData();
    EXPECT_EQ(int(AvScanLevelType::High), ChildLevel(*page));
    EXPECT_EQ(0, service->calls);
    EXPECT_EQ(77u, Written(*page).scanSettings.maxRecursionDepth);
}

TEST_F(OdsScanLevelTest, TheScanSettingsDialogTakesBackOnlyAnAcceptedChange)
{
    const struct
    {
        int answer;
        bool change;
        bool custom;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}};
    // Accepted with a change turns the level into Custom; accepted without one, or rejected
    // despite one, leaves it High. The depth of 12 matches High's preset, so the starting point is
    // not itself an edit.
    for (const auto& c : cases) {
        auto page = MakeLevelPage(ps::av_scan_level::High, 12);
        boost::shared_ptr<framework::ui::CreationParameters> opened;
        // Keeps the parameters the page opens the dialog with, since the profile to edit travels
        // in them; the answer below picks it up from there.
        fixture.makeDialog = [&](const std::string& windowId,
                                 const boost::shared_ptr<framework::ui::CreationParameters>& p) {
            EXPECT_EQ("AvScanSettings", windowId);
            opened = p;
            return boost::make_shared<QObject>();
        };
        fixture.answer = [&](QObject&) {
            // The dialog works on a profile of its own. The change is made whatever the answer is,
            // so the rejected case shows that it does not reach the page by itself.
            auto clone = framework::ProfileCast<ps::AvProtectionSettings>(opened->GetProfile());
            if (c.change)
                clone->Get()->scanSettings.scanArchives = true;
            return c.answer;
        };
        page->OnEditScanSettings();
        // Still null if the page did not open its dialog, in which case the checks below would
        // have nothing to read.
        ASSERT_TRUE(opened);
        EXPECT_FALSE(opened->m_properties.value(QStringLiteral("IsReadOnly")).toBool());
        EXPECT_EQ(c.custom ? int(AvScanLevelType::Custom) : int(AvScanLevelType::High),
                  ChildLevel(*page));
        const ps::AvProtectionSettings written = Written(*page);
        EXPECT_EQ(c.answer == 1 && c.change, written.scanSettings.scanArchives);
        // Custom is stored as the largest 32-bit value, outside the levels 0 to 2 that have
        // presets; High stays 2.
        EXPECT_EQ(c.custom ? 0xFFFFFFFFu : 2u, written.scanLevel);
    }
}

} // namespace
