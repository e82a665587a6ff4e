// The scan task settings page's own fields: the duration in seconds over
// 32 bits of milliseconds, the stopping type it cannot show, the targeted
// scan's validity, and what a load and a write copy to and from the
// children.
#include "ods_test_support.h"

#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>

#include <framework/ui/base/creation_parameters.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

namespace ps = vzm::profile_store;
namespace task = vzm::vm_list_scanner_task;
using ui::OdsViewModel;

class OdsViewModelTest : public ::testing::Test
{
protected:
    boost::shared_ptr<OdsViewModel> MakePage(const task::VmListScannerTaskSettings& settings)
    {
        profile =
            boost::make_shared<OdsViewModel::Profile>(settings, framework::FieldsDescriptionPtr());
        auto page = boost::make_shared<OdsViewModel>(
            boost::make_shared<framework::ui::CreationParameters>(profile), profile);
        page->Initialize();
        fixture.Attach(*page);
        return page;
    }

    bool Validate(OdsViewModel& page)
    {
        emit page.ValidateInputData();
        return page.GetIsDataValid();
    }

    task::VmListScannerTaskSettings& Stored() { return *profile->Get(); }

    odstest::PageFixture fixture;
    boost::shared_ptr<OdsViewModel::Profile> profile;
};

TEST_F(OdsViewModelTest, DurationInSecondsOverMilliseconds)
{
    task::VmListScannerTaskSettings settings;
    settings.workDuration = 7200000;
    auto page = MakePage(settings);
    EXPECT_EQ(7200, page->GetMaxScanTime());

    const int maximum = static_cast<int>(task::kMaxWorkDurationSeconds);
    const struct
    {
        int seconds;
        bool valid;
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
    settings.stoppingType = 2;
    auto page = MakePage(settings);
    EXPECT_FALSE(page->GetMaxScanTimeIsEnabled());
    page->SetIsDetachebleScan(true);
    page->OnSyncData();
    EXPECT_EQ(2u, Stored().stoppingType);
    EXPECT_TRUE(Stored().isDetachebleScan);

    page->SetMaxScanTimeIsEnabled(true);
    page->OnSyncData();
    EXPECT_EQ(1u, Stored().stoppingType);
    page->SetMaxScanTimeIsEnabled(false);
    page->OnSyncData();
    EXPECT_EQ(0u, Stored().stoppingType);
}

TEST_F(OdsViewModelTest, TargetedScanNeedsATarget)
{
    task::VmListScannerTaskSettings settings;
    auto page = MakePage(settings);
    EXPECT_TRUE(Validate(*page));
    page->SetIsTargetedScan(true);
    EXPECT_FALSE(Validate(*page));

    ps::ScanTargetItem item;
    item.targetType = ps::scan_target_type::Directory;
    item.targetName = pyx::types::string16_t(u"C:\\data");
    settings.isTargetedScan = true;
    settings.scanTarget.items.push_back(item);
    auto withTarget = MakePage(settings);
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
    EXPECT_EQ(0, av.count() + files.count() + targets.count() + targeted.count());

    ps::ScanTargetItem item;
    item.targetName = pyx::types::string16_t(u"C:\\a.exe");
    Stored().scanTarget.items.push_back(item);
    Stored().fileFilter.isCaseSensitive = true;
    Stored().isTargetedScan = false;
    page->OnUpdateData();
    EXPECT_EQ(0, av.count());
    EXPECT_EQ(1, files.count());
    EXPECT_EQ(1, targets.count());
    ASSERT_EQ(1, targeted.count());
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
    item.targetName = pyx::types::string16_t(u" C:\\a.exe ");
    settings.scanTarget.items.push_back(item);
    auto page = MakePage(settings);
    // Edits of the task made around the page are overwritten by its copies.
    Stored().fileFilter.isExtensionsExcluded = false;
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

} // namespace
