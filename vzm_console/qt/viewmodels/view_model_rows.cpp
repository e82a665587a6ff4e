#include <qt/viewmodels/view_model_rows.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/ods/ods_factories.h>
#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>
#include <qt/viewmodels/profiles/profile_settings_view_model.h>
#include <qt/viewmodels/vmstatelist/vm_state_list_view_model.h>

namespace ui {

const ViewModelRow* ViewModelRows()
{
    // A page fills its row's meta-object and factory when its view model
    // lands; the row's tests then check the class and serve the id.
    static const ViewModelRow rows[kViewModelRowCount] = {
        {"IntaroInfrastructureList", "ui::IntaroViewModel", nullptr, nullptr},
        {"vCenterLoginDlg", "ui::ConnectionSettingsViewModel", nullptr, nullptr},
        {"vCenterLoginTenantDlg", "ui::ConnectionSettingsViewModel", nullptr, nullptr},
        {"vCenterLogin", "ui::VCenterViewModel", nullptr, nullptr},
        {"vCenterLoginTenant", "ui::VCenterViewModel", nullptr, nullptr},
        {"NodesInfo", "ui::NodesSettingsViewModel", nullptr, nullptr},
        {"ProfileList", "ui::ProfileListViewModel", &ProfileListViewModel::staticMetaObject,
         &factory_kit::ProfileViewModelFactory<ProfileListViewModel, vzm::VzmPolicy>::Make},
        {"ProfileSettings", "ui::ProfileSettingsViewModel",
         &ProfileSettingsViewModel::staticMetaObject, &ProfileSettingsViewModelFactory::Make},
        {"NewProfileName", "ui::NewProfileNameViewModel",
         &NewProfileNameViewModel::staticMetaObject,
         &factory_kit::ProfileViewModelFactory<NewProfileNameViewModel, vzm::VzmPolicy>::Make},
        {"ThreatTypes", "ui::ThreatTypesViewModel", &ThreatTypesViewModel::staticMetaObject,
         &ThreatTypesViewModelFactory::Make},
        {"ExclusionPath", "ui::ExclusionPathViewModel", &ExclusionPathViewModel::staticMetaObject,
         &ExclusionPathViewModelFactory::Make},
        {"SelectProfile", "ui::SelectProfileViewModel", nullptr, nullptr},
        {"OdsSettings", "ui::OdsViewModel", &OdsViewModel::staticMetaObject,
         &MakeOdsViewModelFactory},
        {"OdsNodesTree", "ui::OdsNodesViewModel", nullptr, nullptr},
        {"AvProtectionSettings", "ui::AvProtectionSettingsViewModel",
         &AvProtectionSettingsViewModel::staticMetaObject,
         &AvProtectionSettingsViewModelFactory::Make},
        {"FileExclusionList", "ui::FileExclusionListViewModel",
         &FileExclusionListViewModel::staticMetaObject, &FileExclusionListViewModelFactory::Make},
        {"ProtectionPolicy", "ui::ProtectionPolicyViewModel", nullptr, nullptr},
        {"BackupSettings", "ui::BackupSettingsViewModel", nullptr, nullptr},
        {"TargetScanList", "ui::TargetScanListViewModel",
         &TargetScanListViewModel::staticMetaObject, &MakeTargetScanListViewModelFactory},
        {"TargetScanItem", "ui::TargetScanItemViewModel",
         &TargetScanItemViewModel::staticMetaObject, &MakeTargetScanItemViewModelFactory},
        {"NMRSettings", "ui::NMRViewModel", nullptr, nullptr},
        {"SnmpSettings", "ui::SnmpViewModel", nullptr, nullptr},
        {"NetworkProtectionSettings", "ui::NetworkProtectionSettingsViewModel", nullptr, nullptr},
        {"UrlFiltering", "ui::UrlFilteringViewModel", nullptr, nullptr},
        {"VmStateList", "ui::VmStateListViewModel", &VmStateListViewModel::staticMetaObject,
         &MakeVmStateListViewModelFactory},
        {"CertificateValidator", "ui::CertificateValidatorViewModel", nullptr, nullptr},
        {"ScanArea", "ui::ScanAreaViewModel", &ScanAreaViewModel::staticMetaObject,
         &ScanAreaViewModelFactory::Make},
        {"SvmProperties", "ui::SvmPropViewModel", nullptr, nullptr},
        {"SvmProperties_BlockedIp", "ui::SvmPropBlockedIpViewModel", nullptr, nullptr},
    };
    return rows;
}

void RegisterPageViewModels()
{
    RegisterViewModelFactories(ViewModelRows(), kViewModelRowCount);
}

} // namespace ui
