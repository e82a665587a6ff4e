/*
 * Compares the table of view-model rows with a fixed list of ids, then registers the page view
 * models and reports the rows that have no factory. The table is read by index through
 * ViewModelRows and kViewModelRowCount, and the registry exists only between the create and
 * release calls of the one test.
 */
#include <qt/viewmodels/view_model_rows.h>

#include <testsupport/page_interfaces.h>

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

namespace {

// The ids in registration order. A row has a meta-object exactly when it
// has a factory; the rows without one wait for their pages, and the test
// names them.
TEST(ViewModelRowsTest, TheThirtyIdsInOrder)
{
    // Element i is compared with row i, so position counts as much as spelling: adding, removing
    // or moving a row in the table needs the same edit here.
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
                                               "SvmProperties_BlockedIp",
                                               "NMRAgreement"};
    // This has to stop the test on a mismatch, because the loop indexes this vector with the
    // table's count and a longer table would read past its end.
    ASSERT_EQ(ui::kViewModelRowCount, expected.size());
    // The registry has to exist before the page view models are registered in it.
    framework::ui::CreateViewModelRegistry();
    ui::RegisterPageViewModels();
    std::string waiting;
    size_t waitingCount = 0;
    for (size_t i = 0; i < ui::kViewModelRowCount; ++i) {
        const ui::ViewModelRow& row = ui::ViewModelRows()[i];
        EXPECT_EQ(expected[i], row.id);
        // Comparing the two null tests catches a row that has only one of the pointers; both set
        // and both null are fine.
        EXPECT_EQ(row.metaObject == nullptr, row.make == nullptr) << row.id;
        if (row.make)
            continue;
        ++waitingCount;
        // A row without a factory is listed and does not fail the test. The interface table is
        // looked up by the view model's name, not by the row's id, and the result only picks the
        // ending of the text.
        waiting += std::string("\n  ") + row.id + " (" + row.viewModel +
                   (framework::ui::conformance::FindPageInterface(row.viewModel)
                        ? ")"
                        : ", whose interface table is still to be written)");
    }
    std::cout << waitingCount << " rows wait for their pages:" << waiting << std::endl;
    framework::ui::ReleaseViewModelRegistry();
}

} // namespace
