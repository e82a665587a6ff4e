/*
 * Holds the fixed table that pairs each script-visible enumeration name with the static
 * meta-object of its wrapper class. ScriptableEnums hands out the first entry, and a caller walks
 * on by index up to kScriptableEnumCount. The table holds only pointers to string literals and
 * static meta-objects, so nothing in it is owned or freed. The name is the word scripts use, so it
 * has to match the class name in its row.
 */
#include <qt/common/enums/scriptable_enums.h>

#include <framework/ui/base/base_view_model.h>

namespace framework {
namespace ui {
namespace enums {

// The returned pointer stays valid until the program ends, because the table is a function-local
// static. The list has no closing null entry, so the count is the only bound.
const ScriptableEnum* ScriptableEnums()
{
    // The explicit bound makes one row too many a compile error. One row too few still compiles
    // and leaves a last entry with a null name and a null metaObject, so change
    // kScriptableEnumCount together with the rows.
    static const ScriptableEnum table[kScriptableEnumCount] = {
        {"ActionForInfectedType", &ActionForInfectedType::staticMetaObject},
        {"AvScanLevelType", &AvScanLevelType::staticMetaObject},
        {"HeuristicLevelType", &HeuristicLevelType::staticMetaObject},
        {"ScanTargetType", &ScanTargetType::staticMetaObject},
        {"ConnectionStatusType", &ConnectionStatusType::staticMetaObject},
        {"ResultCode", &ResultCode::staticMetaObject},
        {"ProtectionStateType", &ProtectionStateType::staticMetaObject},
        {"ProtectionPowerStateType", &ProtectionPowerStateType::staticMetaObject},
        {"UrlFilterActionType", &UrlFilterActionType::staticMetaObject},
        {"CertificateValidationVerdict", &CertificateValidationVerdict::staticMetaObject},
        {"CertificateValidationResult", &CertificateValidationResult::staticMetaObject},
        {"LanguageType", &LanguageType::staticMetaObject},
        {"FileExclusionItemType", &FileExclusionItemType::staticMetaObject},
        {"VmType", &VmType::staticMetaObject},
        {"InfrastructureType", &InfrastructureType::staticMetaObject},
        {"IntaroConnectionRequestReason", &IntaroConnectionRequestReason::staticMetaObject},
        {"NsxProtectableStatusType", &NsxProtectableStatusType::staticMetaObject},
        {"VmPlatformType", &VmPlatformType::staticMetaObject},
        {"ProtectionProfileType", &ProtectionProfileType::staticMetaObject},
        {"IntaroConnectionStateType", &IntaroConnectionStateType::staticMetaObject},
        {"MobType", &MobType::staticMetaObject},
        {"AttackBlockerAction", &AttackBlockerAction::staticMetaObject},
        {"ActivityScannerAction", &ActivityScannerAction::staticMetaObject},
        {"DetectCategory", &DetectCategory::staticMetaObject},
        {"NetworkAddressType", &NetworkAddressType::staticMetaObject},
        {"NetworkFilterExcludeAction", &NetworkFilterExcludeAction::staticMetaObject},
        {"DialogResult", &framework::ui::DialogResult::staticMetaObject},
        {"SnmpModelStatus", &SnmpModelStatus::staticMetaObject},
        {"SnmpAclItemStatus", &SnmpAclItemStatus::staticMetaObject},
        {"AvailabilityStatus", &AvailabilityStatus::staticMetaObject},
        {"NetworkAvailabilityStatus", &NetworkAvailabilityStatus::staticMetaObject},
        {"NetworkProtectionStatus", &NetworkProtectionStatus::staticMetaObject},
        {"NetworkProtectionMode", &NetworkProtectionMode::staticMetaObject},
        {"ProtectionType", &ProtectionType::staticMetaObject},
    };
    return table;
}

} // namespace enums
} // namespace ui
} // namespace framework
