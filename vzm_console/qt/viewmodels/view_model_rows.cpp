#include <qt/viewmodels/view_model_rows.h>

#include <qt/viewmodels/avprotection/av_protection_settings_view_model.h>
#include <qt/viewmodels/avprotection/scan_area_view_model.h>
#include <qt/viewmodels/avprotection/threat_types_view_model.h>
#include <qt/viewmodels/backupsettings/backup_settings_view_model.h>
#include <qt/viewmodels/certificatevalidator/certificate_validator_view_model.h>
#include <qt/viewmodels/connectionsettings/connection_settings_view_model.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <qt/viewmodels/intaro/intaro_view_model.h>
#include <qt/viewmodels/networkprotectionsettings/network_protection_settings_view_model.h>
#include <qt/viewmodels/nmr/nmr_agreement_view_model.h>
#include <qt/viewmodels/nmr/nmr_view_model.h>
#include <qt/viewmodels/nodessettings/nodessettingsviewmodel.h>
#include <qt/viewmodels/nodessettings/selectprofile/selectprofileviewmodel.h>
#include <qt/viewmodels/ods/ods_factories.h>
#include <qt/viewmodels/ods/ods_nodes_view_model.h>
#include <qt/viewmodels/ods/ods_view_model.h>
#include <qt/viewmodels/ods/target_scan_item_view_model.h>
#include <qt/viewmodels/ods/target_scan_list_view_model.h>
#include <qt/viewmodels/policy/protection_policy_view_model.h>
#include <qt/viewmodels/profiles/new_profile_name_view_model.h>
#include <qt/viewmodels/profiles/profile_list_view_model.h>
#include <qt/viewmodels/profiles/profile_settings_view_model.h>
#include <qt/viewmodels/snmp/snmp_view_model.h>
#include <qt/viewmodels/svm_prop/blockediplist/svm_prop_blocked_ip_view_model.h>
#include <qt/viewmodels/svm_prop/svm_prop_view_model.h>
#include <qt/viewmodels/urlfiltering/url_filtering_view_model.h>
#include <qt/viewmodels/vcenter/vcenter_view_model.h>
#include <qt/viewmodels/vmstatelist/vm_state_list_view_model.h>

namespace ui {

const ViewModelRow* ViewModelRows()
{
    // A page fills its row's meta-object and factory when its view model
    // lands; the row's tests then check the class and serve the id.
    static const ViewModelRow rows[kViewModelRowCount] = {
        {"IntaroInfrastructureList", "ui::IntaroViewModel", &IntaroViewModel::staticMetaObject,
         &IntaroViewModelFactory::Make},
        {"vCenterLoginDlg", "ui::ConnectionSettingsViewModel",
         &ConnectionSettingsViewModel::staticMetaObject, &ConnectionSettingsViewModelFactory::Make},
        {"vCenterLoginTenantDlg", "ui::ConnectionSettingsViewModel",
         &ConnectionSettingsViewModel::staticMetaObject, &ConnectionSettingsViewModelFactory::Make},
        {"vCenterLogin", "ui::VCenterViewModel", &VCenterViewModel::staticMetaObject,
         &VCenterViewModelFactory::Make},
        {"vCenterLoginTenant", "ui::VCenterViewModel", &VCenterViewModel::staticMetaObject,
         &VCenterViewModelFactory::Make},
        {"NodesInfo", "ui::NodesSettingsViewModel", &NodesSettingsViewModel::staticMetaObject,
         &NodesSettingsViewModelFactory::Make},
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
        {"SelectProfile", "ui::SelectProfileViewModel", &SelectProfileViewModel::staticMetaObject,
         &SelectProfileViewModelFactory::Make},
        {"OdsSettings", "ui::OdsViewModel", &OdsViewModel::staticMetaObject,
         &MakeOdsViewModelFactory},
        {"OdsNodesTree", "ui::OdsNodesViewModel", &OdsNodesViewModel::staticMetaObject,
         &MakeOdsNodesViewModelFactory},
        {"AvProtectionSettings", "ui::AvProtectionSettingsViewModel",
         &AvProtectionSettingsViewModel::staticMetaObject,
         &AvProtectionSettingsViewModelFactory::Make},
        {"FileExclusionList", "ui::FileExclusionListViewModel",
         &FileExclusionListViewModel::staticMetaObject, &FileExclusionListViewModelFactory::Make},
        {"ProtectionPolicy", "ui::ProtectionPolicyViewModel",
         &ProtectionPolicyViewModel::staticMetaObject, &ProtectionPolicyViewModelFactory::Make},
        {"BackupSettings", "ui::BackupSettingsViewModel",
         &BackupSettingsViewModel::staticMetaObject, &BackupSettingsViewModelFactory::Make},
        {"TargetScanList", "ui::TargetScanListViewModel",
         &TargetScanListViewModel::staticMetaObject, &MakeTargetScanListViewModelFactory},
        {"TargetScanItem", "ui::TargetScanItemViewModel",
         &TargetScanItemViewModel::staticMetaObject, &MakeTargetScanItemViewModelFactory},
        {"NMRSettings", "ui::NMRViewModel", &NMRViewModel::staticMetaObject,
         &NMRViewModelFactory::Make},
        {"SnmpSettings", "ui::SnmpViewModel", &SnmpViewModel::staticMetaObject,
         &SnmpViewModelFactory::Make},
        {"NetworkProtectionSettings", "ui::NetworkProtectionSettingsViewModel",
         &NetworkProtectionSettingsViewModel::staticMetaObject,
         &NetworkProtectionSettingsViewModelFactory::Make},
        {"UrlFiltering", "ui::UrlFilteringViewModel", &UrlFilteringViewModel::staticMetaObject,
         &UrlFilteringViewModelFactory::Make},
        {"VmStateList", "ui::VmStateListViewModel", &VmStateListViewModel::staticMetaObject,
         &MakeVmStateListViewModelFactory},
        {"CertificateValidator", "ui::CertificateValidatorViewModel",
         &CertificateValidatorViewModel::staticMetaObject,
         &CertificateValidatorViewModelFactory::Make},
        {"ScanArea", "ui::ScanAreaViewModel", &ScanAreaViewModel::staticMetaObject,
         &ScanAreaViewModelFactory::Make},
        {"SvmProperties", "ui::SvmPropViewModel", &SvmPropViewModel::staticMetaObject,
         &SvmPropViewModelFactory::Make},
        {"SvmProperties_BlockedIp", "ui::SvmPropBlockedIpViewModel",
         &SvmPropBlockedIpViewModel::staticMetaObject, &SvmPropBlockedIpViewModelFactory::Make},
        // The reputation-network agreement window of the "NMRSettings" pages.
        {"NMRAgreement", "ui::NMRAgreementViewModel", &NMRAgreementViewModel::staticMetaObject,
         &NMRAgreementViewModelFactory::Make},
    };
    return rows;
}

void RegisterPageViewModels()
{
    RegisterViewModelFactories(ViewModelRows(), kViewModelRowCount);
}

} // namespace ui
