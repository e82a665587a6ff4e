// The SVM properties pages: the VM list and the blocked-IP list with its item model.
#include <testsupport/page_interfaces.h>

namespace framework {
namespace ui {
namespace conformance {

// Builds its table once, on the first call, and returns that same object afterwards.
// PageInterfaces() appends this family last, so its five entries end the joined list in the order
// written here, and a lookup by name reaches them only after comparing against all the other
// families. Adding a class here therefore leaves the indexes of the other families' entries as
// they were.
const std::vector<ClassSpec>& SvmInterfaces()
{
    // A signature alone does not identify a method: GetVmList() and GetBlockedIpList() each have
    // two rows in their list view models, one with a pointer to a const result and one without,
    // and both overloads need their row. Property types also differ from getter types: VmList is a
    // QObject* in both classes that have it, while GetVmList() gives SvmPropVmListViewModel* in
    // the outer one and framework::ui::TreeModelBase* in the inner one. The kind describes the
    // property, not the methods: TotalFilteredCount is Read although SetTotalFilteredCount(qint32
    // value) is a public method.
    static const std::vector<ClassSpec> specs = {
        {"ui::SvmPropViewModel",
         "framework::ui::BaseViewModel",
         {{"VmList", "QObject*", PropertyKind::Constant, ""}},
         {{"OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType state)", "",
           Access::Public}},
         {{"GetVmList()", "SvmPropVmListViewModel*", Access::Public}},
         {}},
        {"ui::SvmPropVmListViewModel",
         "framework::ui::BaseViewModel",
         {{"VmList", "QObject*", PropertyKind::Constant, ""},
          {"ModelState", "ResultCode::Type", PropertyKind::ReadWrite, "ModelStateChanged()"}},
         {{"OnVmStateListServiceStateChangedSignal(services::ISvmPropService::StateType state)", "",
           Access::Public},
          {"ModelStateChanged()", "", Access::Public}},
         {{"UpdateDataFromServer()", "", Access::Public},
          {"GetVmList()", "framework::ui::TreeModelBase*", Access::Public},
          {"GetVmList()", "const framework::ui::TreeModelBase*", Access::Public},
          {"UpdateVmList()", "", Access::Public},
          {"GetModelState()", "ResultCode::Type", Access::Public},
          {"SetModelState(ResultCode::Type value)", "", Access::Public},
          {"OnVmStateListServiceStateChanged(services::ISvmPropService::StateType state)", "",
           Access::Protected},
          {"UpdateModelState(services::ISvmPropService::StateType state)", "", Access::Protected}},
         {}},
        {"ui::SvmPropBlockedIpViewModel",
         "framework::ui::BaseViewModel",
         {{"BlockedIpList", "QObject*", PropertyKind::Constant, ""}},
         {{"OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType state)",
           "", Access::Public}},
         {{"GetBlockedIpList()", "SvmPropBlockedIpListViewModel*", Access::Public}},
         {}},
        {"ui::SvmPropBlockedIpListViewModel",
         "framework::ui::BaseViewModel",
         {{"BlockedIpList", "QObject*", PropertyKind::Constant, ""},
          {"ModelState", "ResultCode::Type", PropertyKind::ReadWrite, "ModelStateChanged()"},
          {"IsUnblockIpListSelectedItemsEnabled", "bool", PropertyKind::Read,
           "IsUnblockIpListSelectedItemsEnabledChanged()"}},
         {{"OnBlockedIpListServiceStateChangedSignal(services::ISvmPropService::StateType state)",
           "", Access::Public},
          {"ModelStateChanged()", "", Access::Public},
          {"IsUnblockIpListSelectedItemsEnabledChanged()", "", Access::Public}},
         {{"UpdateDataFromServer()", "", Access::Public},
          {"GetBlockedIpList()", "SvmPropBlockedIpListTreeModel*", Access::Public},
          {"GetBlockedIpList()", "const SvmPropBlockedIpListTreeModel*", Access::Public},
          {"UpdateBlockedIpList()", "", Access::Public},
          {"UnblockIpListSelectedItems()", "", Access::Public},
          {"GetModelState()", "ResultCode::Type", Access::Public},
          {"GetIsUnblockIpListSelectedItemsEnabled()", "bool", Access::Public},
          {"SetModelState(ResultCode::Type value)", "", Access::Public},
          {"OnBlockedIpListServiceStateChanged(services::ISvmPropService::StateType state)", "",
           Access::Protected},
          {"UpdateModelState(services::ISvmPropService::StateType state)", "", Access::Protected}},
         {}},
        {"ui::SvmPropBlockedIpListTreeModel",
         "framework::ui::TreeModelBase",
         {{"IpWildCardFilter", "QString", PropertyKind::ReadWrite, "IpWildCardFilterChanged()"},
          {"TotalRecordsCount", "qint32", PropertyKind::Read, "TotalRecordsCountChanged()"},
          {"TotalFilteredCount", "qint32", PropertyKind::Read, "TotalFilteredCountChanged()"}},
         {{"IpWildCardFilterChanged()", "", Access::Public},
          {"TotalRecordsCountChanged()", "", Access::Public},
          {"TotalFilteredCountChanged()", "", Access::Public}},
         {{"GetIpWildCardFilter()", "QString", Access::Public},
          {"SetIpWildCardFilter(QString value)", "", Access::Public},
          {"GetTotalRecordsCount()", "qint32", Access::Public},
          {"GetTotalFilteredCount()", "qint32", Access::Public},
          {"SetTotalFilteredCount(qint32 value)", "", Access::Public},
          {"DoFilterDataByIp()", "", Access::Protected}},
         {}}};
    // Notifier names must match a row of the second list exactly, parentheses included: ModelState
    // names ModelStateChanged(), without a parameter, in both classes that have it. The service
    // state notifications end in Signal, and the Protected methods of the third list bear the same
    // name without that ending, so a rename has to treat the two as separate rows.
    return specs;
}

} // namespace conformance
} // namespace ui
} // namespace framework
