// The protection profile pages: the profile list, the profile settings page and the new profile
// name dialog.
#include <testsupport/page_interfaces.h>

namespace framework {
namespace ui {
namespace conformance {

// Hands out one table, built on the first call and shared by every later one, so it can be used
// even while other static objects are still being set up. PageInterfaces() takes this family
// first, which puts its three entries at indexes 0 to 2 of the joined list.
const std::vector<ClassSpec>& ProfilesInterfaces()
{
    // Each entry is filled by position: class name, base class, then four lists, of which the
    // first holds properties, the second the notifications and the third the other methods.
    // ProfileName, for instance, is ReadWrite and names ProfileNameChanged(QString); that same
    // text stands in the second list, and GetProfileName() and SetProfileName(QString value) stand
    // in the third. Keep the three in step when a property changes. The empty second list of
    // ui::ProfileListViewModel must stay: its rows have the same shape as those of the third, so
    // without it the methods would slide into the place of the notifications.
    static const std::vector<ClassSpec> specs = {
        {"ui::ProfileListViewModel",
         "framework::ui::BaseViewModel",
         {{"ProfileList", "QObject*", PropertyKind::Constant, ""},
          {"ProfileListParamsLock", "QObject*", PropertyKind::Constant, ""}},
         {

         },
         {{"AddProfile()", "", Access::Public},
          {"RenameProfile()", "", Access::Public},
          {"EditProfile()", "", Access::Public},
          {"RemoveProfile()", "", Access::Public},
          {"ExportProfileSettings(QString filePath)", "QString", Access::Public},
          {"OnSelectionChanged()", "", Access::Public},
          {"GetProfileListParamsLock()", "QLockFieldData*", Access::Public},
          {"UpdateButtonState()", "", Access::Public}},
         {}},
        {"ui::ProfileSettingsViewModel",
         "framework::ui::BaseViewModel",
         {{"AvProtectionSettings", "QObject*", PropertyKind::Constant, ""},
          {"FileExclisionsListSettings", "QObject*", PropertyKind::Constant, ""},
          {"ScanAreaSettings", "QObject*", PropertyKind::Constant, ""},
          {"ScanSettingsParamsLock", "QObject*", PropertyKind::Constant, ""},
          {"ActionsParamsLock", "QObject*", PropertyKind::Constant, ""},
          {"FileFilterParamsLock", "QObject*", PropertyKind::Constant, ""},
          {"ScanAreaParamsLock", "QObject*", PropertyKind::Constant, ""}},
         {{"AvProtectionSettingsChanged()", "", Access::Public},
          {"FileFilterProfileChanged()", "", Access::Public},
          {"ScanAreaProfileChanged()", "", Access::Public}},
         {{"GetAvProtectionSettings()", "framework::ui::BaseViewModel*", Access::Public},
          {"GetFileExclisionsListSettings()", "framework::ui::BaseViewModel*", Access::Public},
          {"GetScanAreaSettings()", "framework::ui::BaseViewModel*", Access::Public},
          {"OnEditScanSettings()", "", Access::Public},
          {"OnEditFileExclusions()", "", Access::Public},
          {"OnSetDefaultScanSettings()", "", Access::Public},
          {"OnScanLevelChanged(AvScanLevelType::Type scanLevel)", "", Access::Public},
          {"GetScanSettingsParamsLock()", "QLockFieldData*", Access::Public},
          {"GetActionsParamsLock()", "QLockFieldData*", Access::Public},
          {"GetFileFilterParamsLock()", "QLockFieldData*", Access::Public},
          {"GetScanAreaParamsLock()", "QLockFieldData*", Access::Public}},
         {}},
        {"ui::NewProfileNameViewModel",
         "framework::ui::BaseViewModel",
         {{"ProfileName", "QString", PropertyKind::ReadWrite, "ProfileNameChanged(QString)"},
          {"ImportProfileSettingsFilePath", "QString", PropertyKind::ReadWrite,
           "ImportProfileSettingsFilePathChanged(QString)"},
          {"DoImportProfileSettings", "bool", PropertyKind::ReadWrite,
           "DoImportProfileSettingsChanged(bool)"}},
         {{"ProfileNameChanged(QString)", "", Access::Public},
          {"ImportProfileSettingsFilePathChanged(QString)", "", Access::Public},
          {"DoImportProfileSettingsChanged(bool)", "", Access::Public}},
         {{"GetProfileName()", "QString", Access::Public},
          {"SetProfileName(QString value)", "", Access::Public},
          {"GetImportProfileSettingsFilePath()", "QString", Access::Public},
          {"SetImportProfileSettingsFilePath(QString value)", "", Access::Public},
          {"GetDoImportProfileSettings()", "bool", Access::Public},
          {"SetDoImportProfileSettings(bool value)", "", Access::Public},
          {"AddNewProfile()", "bool", Access::Public},
          {"ImportNewProfile(QString filePath)", "QString", Access::Public},
          {"UpdateDataIsValid()", "", Access::Public}},
         {}}};
    // The reference stays valid until the program ends its static objects, so callers need no
    // copy. PageInterfaces() does copy the entries, and FindPageInterface() stops at the first
    // match, so a class name used here must not appear in another family, or the later entry could
    // not be found by name.
    return specs;
}

} // namespace conformance
} // namespace ui
} // namespace framework
