// The VM state list page, its item model and its row filter.
#include <testsupport/page_interfaces.h>

namespace framework {
namespace ui {
namespace conformance {

const std::vector<ClassSpec>& VmStateListInterfaces()
{
    static const std::vector<ClassSpec> specs = {
        {"ui::VmStateListViewModel",
         "framework::ui::BaseViewModel",
         {{"VmList", "QObject*", PropertyKind::Constant, ""},
          {"VmListExportEnabled", "bool", PropertyKind::ReadWrite, "VmListExportEnabledChanged()"},
          {"ExtentTableEnabled", "bool", PropertyKind::ReadWrite, "ExtentTableEnabledChanged()"},
          {"ProtectionType", "ProtectionType::Type", PropertyKind::ReadWrite,
           "ProtectionTypeChanged()"}},
         {{"VmListExportEnabledChanged()", "", Access::Public},
          {"ExtentTableEnabledChanged()", "", Access::Public},
          {"ProtectionTypeChanged()", "", Access::Public},
          {"OnVmStateListServiceStateChangedSignal(services::IVmStateListService::StateType state)",
           "", Access::Public}},
         {{"UpdateDataFromServer()", "", Access::Public},
          {"GetVmList()", "VmListTreeModel*", Access::Public},
          {"GetVmList()", "const VmListTreeModel*", Access::Public},
          {"OnVmListSelectionChanged()", "", Access::Public},
          {"UpdateVmList()", "", Access::Public},
          {"ExportVmList(QString filePath)", "QString", Access::Public},
          {"SetVmListExportEnabled(bool value)", "", Access::Public},
          {"GetVmListExportEnabled()", "bool", Access::Public},
          {"SetExtentTableEnabled(bool value)", "", Access::Public},
          {"GetExtentTableEnabled()", "bool", Access::Public},
          {"SetProtectionType(ProtectionType::Type value)", "", Access::Public},
          {"GetProtectionType()", "ProtectionType::Type", Access::Public},
          {"ShowExtendendVmListTable()", "", Access::Public},
          {"UpdateButtonsState()", "", Access::Public},
          {"UpdateVmListState()", "", Access::Public},
          {"OnVmStateListServiceStateChanged(services::IVmStateListService::StateType state)", "",
           Access::Protected},
          // Added after the listed ones: the page's state line starts from
          // the service's state when the window opens.
          {"GetServiceState()", "int", Access::Public}},
         {}},
        {"ui::VmListTreeModel",
         "framework::ui::TreeModelBase",
         {{"FilterString", "QString", PropertyKind::ReadWrite, "FilterStringChanged()"},
          {"IsExtendedMode", "bool", PropertyKind::ReadWrite, "IsExtendedModeChanged()"},
          {"ProtectionType", "ProtectionType::Type", PropertyKind::ReadWrite,
           "ProtectionTypeChanged()"}},
         {{"FilterStringChanged()", "", Access::Public},
          {"IsExtendedModeChanged()", "", Access::Public},
          {"ProtectionTypeChanged()", "", Access::Public}},
         {{"OnVmProtectionStateFilterChanged()", "", Access::Public},
          {"OnDoFilterStringApplyed()", "", Access::Public},
          {"OnFilterStringChanged()", "", Access::Public},
          {"GetFilterString()", "QString", Access::Public},
          {"SetFilterString(QString value)", "", Access::Public},
          {"GetIsExtendedMode()", "bool", Access::Public},
          {"SetIsExtendedMode(bool value)", "", Access::Public},
          {"SetProtectionType(ProtectionType::Type value)", "", Access::Public},
          {"GetProtectionType()", "ProtectionType::Type", Access::Public},
          {"OnLocalizerChanged()", "", Access::Public},
          {"UpdateLayout()", "", Access::Private},
          {"UpdateFilteredData()", "", Access::Private}},
         {}},
        {"ui::vmlist_detail::VmProtectionStateFilter",
         "framework::ui::FilterActionBase",
         {{"FilterAll", "bool", PropertyKind::ReadWrite, "ProtectionStateFilterChanged()"},
          {"FilterProtected", "bool", PropertyKind::ReadWrite, "ProtectionStateFilterChanged()"},
          {"FilterNotProtected", "bool", PropertyKind::ReadWrite, "ProtectionStateFilterChanged()"},
          {"FilterPowerOn", "bool", PropertyKind::ReadWrite, "ProtectionStateFilterChanged()"},
          {"FilterPowerOff", "bool", PropertyKind::ReadWrite, "ProtectionStateFilterChanged()"},
          {"ProtectionType", "ProtectionType::Type", PropertyKind::ReadWrite,
           "ProtectionTypeChanged()"}},
         {{"ProtectionStateFilterChanged()", "", Access::Public},
          {"ProtectionTypeChanged()", "", Access::Public}},
         {{"GetFilterAll()", "bool", Access::Public},
          {"GetFilterProtected()", "bool", Access::Public},
          {"GetFilterNotProtected()", "bool", Access::Public},
          {"GetFilterPowerOn()", "bool", Access::Public},
          {"GetFilterPowerOff()", "bool", Access::Public},
          {"SetFilterAll(bool value)", "", Access::Public},
          {"SetFilterProtected(bool value)", "", Access::Public},
          {"SetFilterNotProtected(bool value)", "", Access::Public},
          {"SetFilterPowerOn(bool value)", "", Access::Public},
          {"SetFilterPowerOff(bool value)", "", Access::Public},
          {"UpdateProtectionStateFilterFlag()", "", Access::Public},
          {"SetProtectionType(ProtectionType::Type value)", "", Access::Public},
          {"GetProtectionType()", "ProtectionType::Type", Access::Public}},
         {{"ProtectionStateFilterFlag", false,
           "NullProtectionStateFilter=0,Protected=1,NotProtected=2,PowerOn=4,PowerOff=8"}}}};
    return specs;
}

} // namespace conformance
} // namespace ui
} // namespace framework
