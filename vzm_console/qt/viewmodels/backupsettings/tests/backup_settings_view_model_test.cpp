/*
 * Opens the backup page on profiles made from fixtures, edits it or leaves it alone, syncs it and
 * reads the policy tree back. The main concern is that a sync changes nothing that was not edited,
 * above all a lifetime that is no whole number of days. The other tests cover the change signals,
 * the modified mark, the lock and the refusal of an empty profile.
 */
#include <qt/viewmodels/backupsettings/backup_settings_view_model.h>

#include "qt/viewmodels/policy/tests/policy_pages_test_support.h"

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using policytest::CAutoPtr;
using policytest::Difference;
using ui::BackupSettingsViewModel;

// Written out here instead of taken from the page, so that a changed constant there makes the
// cases fail.
constexpr uint64_t kDay = 86400000u;

class BackupSettingsTest : public policytest::PolicyPagesTest
{
protected:
    boost::shared_ptr<policytest::PolicyProfile> With(uint64_t lifetime, uint64_t size = 1024)
    {
        auto profile = Load("default_policy.params");
        profile->Get()->qbSettings.MaxLifeTime = lifetime;
        profile->Get()->qbSettings.MaxStorageSize = size;
        // The path and the switch get known values, so that a test can tell whether a sync touched
        // them.
        profile->Get()->qbSettings.QBStoragePath = u"/var/lib/backup";
        profile->Get()->qbSettings.UseHardLinks = false;
        profile->CommitState();
        return profile;
    }
};

// Unedited pages write back exactly what they loaded: a lifetime of 25
// hours stays 25 hours.
TEST_F(BackupSettingsTest, AnUneditedSaveLeavesTheTreeAsLoaded)
{
    for (const char* fixture : {"default_policy.params", "odd_policy.params"}) {
        SCOPED_TRACE(fixture);
        CAutoPtr<VDPAR::Params> tree = ReadTree(fixture);
        auto profile = ProfileOf(tree.get());
        auto page = Open<BackupSettingsViewModel>(profile);
        EXPECT_FALSE(page->GetDataIsDirty()) << "the first load marks nothing modified";
        // The sync runs without an edit, so a difference found below would come from the page's
        // own load and store.
        page->OnSyncData();
        EXPECT_EQ("", Difference(tree.get(), TreeOf(*profile).get()));
    }
}

// Milliseconds shown in whole days; the stored value is written back as it
// was unless another day count is set. The storage path and the hard-link
// switch are not the page's.
TEST_F(BackupSettingsTest, LifetimesShowInDaysAndAreWrittenOnlyWhenEdited)
{
    // The row with 4294967295 has the largest day count: times 86400000 it is 371085174288000000,
    // which comes out right only if the multiplication is done in 64 bits. The row of 25 hours
    // edited to 2 days must save 172800000 ms, with nothing left of the odd hour.
    const struct
    {
        uint64_t stored;
        uint32_t shown;
        uint32_t edited; // 0: no edit
        uint64_t saved;
    } cases[] = {
        {30 * kDay, 30, 0, 30 * kDay},
        {25 * 3600000ull, 1, 0, 25 * 3600000ull},
        {3600000, 0, 0, 3600000},
        {30 * kDay, 30, 1, kDay},
        {25 * 3600000ull, 1, 2, 2 * kDay},
        {kDay, 1, 4294967295u, 371085174288000000ull},
        // Beyond the 32-bit day count the count wraps; unedited, the
        // stored value survives.
        {(1ull << 32) * kDay + 5 * kDay, 5, 0, (1ull << 32) * kDay + 5 * kDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto profile = With(c.stored);
        auto page = Open<BackupSettingsViewModel>(profile);
        EXPECT_EQ(c.shown, page->GetMaxLifeTime());
        if (c.edited != 0) {
            // Set by property name, so that the property declaration is covered along with the
            // setter.
            page->setProperty("MaxLifeTime", c.edited);
            EXPECT_TRUE(page->GetDataIsDirty());
        }
        page->OnSyncData();
        EXPECT_EQ(c.saved, profile->Get()->qbSettings.MaxLifeTime);
        EXPECT_EQ("/var/lib/backup", policytest::Utf8(profile->Get()->qbSettings.QBStoragePath));
        EXPECT_FALSE(profile->Get()->qbSettings.UseHardLinks);
    }
}

// A day count edited back to the loaded one is no edit.
TEST_F(BackupSettingsTest, AnEditUndoneKeepsTheStoredLifetime)
{
    auto profile = With(25 * 3600000ull);
    auto page = Open<BackupSettingsViewModel>(profile);
    // The count goes from 1 to 3 and back to 1. The sync compares the final count with the loaded
    // one, so the 90000000 ms stay and are not rounded down to 86400000.
    page->SetMaxLifeTime(3);
    page->SetMaxLifeTime(1);
    page->OnSyncData();
    EXPECT_EQ(25 * 3600000ull, profile->Get()->qbSettings.MaxLifeTime);
}

// Sizes are copied as they are, also 0 and the negative ones.
TEST_F(BackupSettingsTest, SizesAndTheStoreSwitchAreKept)
{
    // -1 is stored as the largest unsigned 64-bit value and has to come back as -1.
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through floating point
    // would show.
    for (qlonglong size : {0ll, -1ll, 1024ll, 9007199254740993ll}) {
        SCOPED_TRACE(size);
        auto profile = With(30 * kDay, static_cast<uint64_t>(size));
        auto page = Open<BackupSettingsViewModel>(profile);
        EXPECT_EQ(size, page->GetMaxStorageSize());
        page->OnSyncData();
        EXPECT_EQ(static_cast<uint64_t>(size), profile->Get()->qbSettings.MaxStorageSize);
    }

    auto profile = With(30 * kDay);
    auto page = Open<BackupSettingsViewModel>(profile);
    // The steps below depend on this: setting true counts as no change because the fixture already
    // holds true.
    EXPECT_TRUE(page->GetStoreNewObjects());
    QSignalSpy spy(page.get(), SIGNAL(StoreNewObjectsChanged()));
    page->SetStoreNewObjects(true);
    page->SetMaxStorageSize(page->GetMaxStorageSize());
    page->SetMaxLifeTime(page->GetMaxLifeTime());
    // The spy listens to the store switch alone; the size and the lifetime set to themselves are
    // covered by the modified mark checked next.
    EXPECT_EQ(0, spy.count());
    EXPECT_FALSE(page->GetDataIsDirty()) << "a value set to itself changes nothing";
    page->SetStoreNewObjects(false);
    page->SetMaxStorageSize(2048);
    page->OnSyncData();
    EXPECT_FALSE(profile->Get()->qbSettings.StoreNewObjects);
    EXPECT_EQ(2048u, profile->Get()->qbSettings.MaxStorageSize);
}

TEST_F(BackupSettingsTest, TheLockFlagAloneMarksModifiedAndTheDataStayValid)
{
    auto profile = Load("default_policy.params");
    // The test flips whatever state the fixture has instead of assuming one. 8 is the field number
    // under which the page keeps its lock.
    const bool was = profile->Current().mandatory.Contains(8);
    auto page = Open<BackupSettingsViewModel>(profile);
    page->GetBackupSettingsLock()->SetIsMandatory(!was);
    EXPECT_TRUE(page->GetDataIsDirty());
    // Forced to false first, since a flag that was true all along would prove nothing about the
    // validation request.
    page->SetIsDataValid(false);
    emit page->ValidateInputData();
    EXPECT_TRUE(page->GetIsDataValid()) << "the page never reports invalid data";
    page->OnSyncData();
    EXPECT_EQ(!was, profile->Current().mandatory.Contains(8));
}

TEST_F(BackupSettingsTest, AMissingProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    // The creation parameters are real, so the exception comes from the empty profile.
    EXPECT_THROW(BackupSettingsViewModel(parameters, nullptr, nullptr),
                 code_contracts::ContractViolationException);
}

} // namespace
