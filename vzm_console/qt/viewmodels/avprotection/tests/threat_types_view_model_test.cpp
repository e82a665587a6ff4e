#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>

#include "qt/viewmodels/avprotection/tests/av_pages_test_support.h"

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using vzm::profile_store::AvProtectionSettings;
using vzm::profile_store::ScanArea;

class ThreatTypesTest : public avtest::AvPagesTest
{
protected:
    std::unique_ptr<ui::ThreatTypesViewModel> Page(uint8_t filter, bool packedAsMalware = false)
    {
        AvProtectionSettings settings;
        settings.scanSettings.detectFilter = filter;
        settings.scanSettings.treatMultiplePackedAsMalware = packedAsMalware;
        settings.scanSettings.maxRecursionDepth = 9;
        settings.scanLevel = 2;
        profile = ProfileOver(settings);
        auto page = std::make_unique<ui::ThreatTypesViewModel>(Parameters(), profile, nullptr);
        page->Initialize();
        return page;
    }
    uint8_t StoredFilter() const { return profile->Get()->scanSettings.detectFilter; }

    boost::shared_ptr<framework::CProfile<AvProtectionSettings>> profile;
};

const char* const kKinds[] = {"Virware", "Trojware", "Malware", "Adware", "Dialers", "Other"};

// Each kind shows its own bit; the two high bits have no property and
// survive the sync whatever the kinds become.
TEST_F(ThreatTypesTest, KindsFollowTheirBitsAndTheHighBitsSurvive)
{
    for (int bit = 0; bit < 6; ++bit) {
        auto page = Page(static_cast<uint8_t>(0xC0 | (1 << bit)));
        for (int other = 0; other < 6; ++other)
            EXPECT_EQ(other == bit, page->property(kKinds[other]).toBool())
                << "bit " << bit << " kind " << kKinds[other];
        page->OnSyncData();
        EXPECT_EQ(0xC0 | (1 << bit), StoredFilter()) << "unchanged sync, bit " << bit;
    }

    auto page = Page(0x41);
    EXPECT_TRUE(page->GetVirware());
    EXPECT_FALSE(page->GetTrojware());
    page->OnSyncData();
    EXPECT_EQ(0x41, StoredFilter());

    page = Page(0xFF, true);
    for (const char* kind : kKinds)
        page->setProperty(kind, false);
    page->OnSyncData();
    EXPECT_EQ(0xC0, StoredFilter()) << "no bit is forced on here";
    EXPECT_TRUE(profile->Get()->scanSettings.treatMultiplePackedAsMalware);
}

TEST_F(ThreatTypesTest, SyncWritesTheKindsAndThePackedFlagOnly)
{
    auto page = Page(0x00);
    EXPECT_FALSE(page->GetTreatMultiplePackedAsMalware());
    page->SetMalware(true);
    page->SetOther(true);
    page->SetTreatMultiplePackedAsMalware(true);
    page->OnSyncData();
    EXPECT_EQ(4 | 32, StoredFilter());
    EXPECT_TRUE(profile->Get()->scanSettings.treatMultiplePackedAsMalware);
    EXPECT_EQ(9u, profile->Get()->scanSettings.maxRecursionDepth);
    EXPECT_EQ(2u, profile->Get()->scanLevel);
}

TEST_F(ThreatTypesTest, OnlyAChangeNotifiesAndMarksTheDataChanged)
{
    auto page = Page(0x03);
    QSignalSpy virware(page.get(), SIGNAL(VirwareChanged(bool)));
    QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
    page->SetVirware(true);
    page->SetTreatMultiplePackedAsMalware(false);
    EXPECT_EQ(0, virware.count());
    EXPECT_EQ(0, changed.count());
    EXPECT_FALSE(page->GetDataIsDirty());

    page->SetVirware(false);
    ASSERT_EQ(1, virware.count());
    EXPECT_FALSE(virware.at(0).at(0).toBool());
    EXPECT_EQ(1, changed.count());
    EXPECT_TRUE(page->GetDataIsDirty());
}

// A missing profile and a profile of another type both fail in the view
// model's constructor; the factory passes the failed cast on.
TEST_F(ThreatTypesTest, TheProfileIsAPrecondition)
{
    try {
        ui::ThreatTypesViewModel page(Parameters(), nullptr, nullptr);
        FAIL() << "constructed without a profile";
    } catch (const code_contracts::RequireViolationException& error) {
        EXPECT_NE(std::string::npos, std::string(error.what()).find("unexpected null pointer"));
        EXPECT_NE(std::string::npos, std::string(error.what()).find("profile"));
    }

    auto parameters =
        boost::make_shared<framework::ui::CreationParameters>(ProfileOver(ScanArea()));
    boost::shared_ptr<QObject> made;
    EXPECT_THROW(ui::ThreatTypesViewModelFactory().Create(made, parameters),
                 code_contracts::RequireViolationException);
    EXPECT_FALSE(made);

    auto area =
        boost::make_shared<framework::ui::CreationParameters>(ProfileOver(AvProtectionSettings()));
    EXPECT_THROW(ui::ScanAreaViewModelFactory().Create(made, area),
                 code_contracts::RequireViolationException);
    ui::ThreatTypesViewModelFactory().Create(made, area);
    EXPECT_TRUE(qobject_cast<ui::ThreatTypesViewModel*>(made.get()));
}

class ScanAreaTest : public avtest::AvPagesTest
{
};

TEST_F(ScanAreaTest, LoadsSyncsAndNotifies)
{
    ScanArea area;
    area.networkDisks = true;
    auto profile = ProfileOver(area);
    ui::ScanAreaViewModel page(Parameters(), profile, nullptr);
    page.Initialize();
    EXPECT_TRUE(page.property("NetworkDisks").toBool());
    EXPECT_FALSE(page.GetDataIsDirty());

    QSignalSpy notified(&page, SIGNAL(NetworkDisksChanged(bool)));
    page.setProperty("NetworkDisks", true);
    EXPECT_EQ(0, notified.count());
    page.setProperty("NetworkDisks", false);
    EXPECT_EQ(1, notified.count());
    EXPECT_TRUE(page.GetDataIsDirty());
    page.OnSyncData();
    EXPECT_FALSE(profile->Get()->networkDisks);
}

// The owner replaces the structure (a reload of its settings) and updates
// the child: the child shows the new value, and its next sync writes that
// value, not the one it showed before.
TEST_F(ScanAreaTest, AnUpdateReloadsSoTheNextSyncKeepsTheReloadedValue)
{
    auto profile = ProfileOver(ScanArea());
    ui::ScanAreaViewModel page(Parameters(), profile, nullptr);
    page.Initialize();
    ASSERT_FALSE(page.GetNetworkDisks());

    ScanArea reloaded;
    reloaded.networkDisks = true;
    profile->SetStructure(ProfileOver(reloaded)->GetStructure());
    page.OnUpdateData();
    EXPECT_TRUE(page.GetNetworkDisks());
    page.OnSyncData();
    EXPECT_TRUE(profile->Get()->networkDisks);
}

} // namespace
