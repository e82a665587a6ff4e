#include <qt/viewmodels/view_model_rows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The ids in registration order; the rows without a factory wait for their
// pages, and none of them is served meanwhile.
TEST(ViewModelRowsTest, TheTwentyNineIdsInOrder)
{
    const std::vector<std::string> expected = {"IntaroInfrastructureList",
                                               "vCenterLoginDlg",
                                               "vCenterLoginTenantDlg",
                                               "vCenterLogin",
                                               "vCenterLoginTenant",
                                               "NodesInfo",
                                               "ProfileList",
                                               "ProfileSettings",
                                               "NewProfileName",
                                               "ThreatTypes",
                                               "ExclusionPath",
                                               "SelectProfile",
                                               "OdsSettings",
                                               "OdsNodesTree",
                                               "AvProtectionSettings",
                                               "FileExclusionList",
                                               "ProtectionPolicy",
                                               "BackupSettings",
                                               "TargetScanList",
                                               "TargetScanItem",
                                               "NMRSettings",
                                               "SnmpSettings",
                                               "NetworkProtectionSettings",
                                               "UrlFiltering",
                                               "VmStateList",
                                               "CertificateValidator",
                                               "ScanArea",
                                               "SvmProperties",
                                               "SvmProperties_BlockedIp"};
    std::vector<std::string> expectedMissing = expected;
    const auto landed = [&expectedMissing](const char* id) {
        expectedMissing.erase(std::remove(expectedMissing.begin(), expectedMissing.end(), id),
                              expectedMissing.end());
    };
    // Anti-malware settings and threat types.
    for (const char* id : {"ThreatTypes", "AvProtectionSettings", "ScanArea"})
        landed(id);
    // File exclusions and the exclusion dialog.
    for (const char* id : {"ExclusionPath", "FileExclusionList"})
        landed(id);
    // Protection profiles.
    for (const char* id : {"ProfileList", "ProfileSettings", "NewProfileName"})
        landed(id);
    // The on-demand scan task's settings, its targets and the target dialog.
    for (const char* id : {"OdsSettings", "TargetScanList", "TargetScanItem"})
        landed(id);
    ASSERT_EQ(ui::kViewModelRowCount, expected.size());
    framework::ui::CreateViewModelRegistry();
    ui::RegisterPageViewModels();
    for (size_t i = 0; i < ui::kViewModelRowCount; ++i) {
        const ui::ViewModelRow& row = ui::ViewModelRows()[i];
        EXPECT_EQ(expected[i], row.id);
        const bool missing = std::find(expectedMissing.begin(), expectedMissing.end(), row.id) !=
                             expectedMissing.end();
        EXPECT_EQ(missing, row.make == nullptr) << row.id;
    }
    framework::ui::ReleaseViewModelRegistry();
}

} // namespace
