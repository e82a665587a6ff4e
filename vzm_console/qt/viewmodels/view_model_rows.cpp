#include <qt/viewmodels/view_model_rows.h>

#include <qt/viewmodels/ods/ods_factories.h>

namespace ui {

const ViewModelRow* ViewModelRows()
{
    // The pages add their factories here as their view models land.
    static const ViewModelRow rows[kViewModelRowCount] = {
        {"IntaroInfrastructureList", nullptr},
        {"vCenterLoginDlg", nullptr},
        {"vCenterLoginTenantDlg", nullptr},
        {"vCenterLogin", nullptr},
        {"vCenterLoginTenant", nullptr},
        {"NodesInfo", nullptr},
        {"ProfileList", nullptr},
        {"ProfileSettings", nullptr},
        {"NewProfileName", nullptr},
        {"ThreatTypes", nullptr},
        {"ExclusionPath", nullptr},
        {"SelectProfile", nullptr},
        {"OdsSettings", MakeOdsViewModelFactory},
        {"OdsNodesTree", nullptr},
        {"AvProtectionSettings", nullptr},
        {"FileExclusionList", nullptr},
        {"ProtectionPolicy", nullptr},
        {"BackupSettings", nullptr},
        {"TargetScanList", MakeTargetScanListViewModelFactory},
        {"TargetScanItem", MakeTargetScanItemViewModelFactory},
        {"NMRSettings", nullptr},
        {"SnmpSettings", nullptr},
        {"NetworkProtectionSettings", nullptr},
        {"UrlFiltering", nullptr},
        {"VmStateList", nullptr},
        {"CertificateValidator", nullptr},
        {"ScanArea", nullptr},
        {"SvmProperties", nullptr},
        {"SvmProperties_BlockedIp", nullptr},
    };
    return rows;
}

void RegisterPageViewModels()
{
    RegisterViewModelFactories(ViewModelRows(), kViewModelRowCount);
}

} // namespace ui
