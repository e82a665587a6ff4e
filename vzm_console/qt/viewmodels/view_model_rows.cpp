#include <qt/viewmodels/view_model_rows.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/ods/ods_factories.h>
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>
#include <qt/viewmodels/profiles/profile_settings_view_model.h>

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
        {"ProfileList",
         &factory_kit::ProfileViewModelFactory<ProfileListViewModel, vzm::VzmPolicy>::Make},
        {"ProfileSettings", &ProfileSettingsViewModelFactory::Make},
        {"NewProfileName",
         &factory_kit::ProfileViewModelFactory<NewProfileNameViewModel, vzm::VzmPolicy>::Make},
        {"ThreatTypes", &ThreatTypesViewModelFactory::Make},
        {"ExclusionPath", &ExclusionPathViewModelFactory::Make},
        {"SelectProfile", nullptr},
        {"OdsSettings", &MakeOdsViewModelFactory},
        {"OdsNodesTree", nullptr},
        {"AvProtectionSettings", &AvProtectionSettingsViewModelFactory::Make},
        {"FileExclusionList", &FileExclusionListViewModelFactory::Make},
        {"ProtectionPolicy", nullptr},
        {"BackupSettings", nullptr},
        {"TargetScanList", &MakeTargetScanListViewModelFactory},
        {"TargetScanItem", &MakeTargetScanItemViewModelFactory},
        {"NMRSettings", nullptr},
        {"SnmpSettings", nullptr},
        {"NetworkProtectionSettings", nullptr},
        {"UrlFiltering", nullptr},
        {"VmStateList", nullptr},
        {"CertificateValidator", nullptr},
        {"ScanArea", &ScanAreaViewModelFactory::Make},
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
