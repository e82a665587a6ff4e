// The value tables of the console's pages and their conversions: product
// values to the UI enumerations of the forms and back. Each table is built
// at its first use and read-only afterwards; conversions run on any thread.
// A value without a row converts to the direction's default after one trace
// line at level 300.
//
// The FromUi...(value, stored) forms are the ones a page writes back
// through: they keep a stored value that the UI cannot show (a product value
// without a row, an unknown language code, category bits outside the UI's)
// unless the administrator picked another value that has a row.
#pragma once

#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/mappers/value_mapper.h>

#include <certificatevalidationtypes.h>
#include <certificatevaliditylogic.h>
#include <vmstate/vm_state_types.h>

#include <inventory_schema/mob_type.h>
#include <profile_store_schema/structures.h>
#include <vzm_external_schema/structures.h>
#include <vzm_policy_schema/network_protection.h>

#include <pyx/string.h>
#include <pyx/value_types.h>

#include <cstdint>

namespace framework {
namespace mappers {

using ActionForInfectedValue =
    pyx::enum_value_t<vzm::profile_store::actions_for_infected::Enum, uint32_t, 0>;
using ActivityScannerActionValue =
    pyx::enum_value_t<vzm::network_protection::activity_scanner::Action::Enum, uint32_t, 0>;
using AttackBlockerActionValue =
    pyx::enum_value_t<vzm::network_protection::attack_blocker::Action::Enum, uint32_t, 0>;
using DetectCategoryValue =
    pyx::enum_value_t<vzm::network_protection::activity_scanner::DetectCategory::Enum, uint32_t, 0>;
using HeuristicLevelValue =
    pyx::enum_value_t<vzm::profile_store::heuristic_level::Enum, uint32_t, 0>;
using MobTypeValue = pyx::enum_value_t<vzm::inventory::mob_type::Enum, uint32_t, 0>;
using NetworkAddressTypeValue =
    pyx::enum_value_t<vzm::network_protection::NetworkAddressType::Enum, uint8_t, 0>;
using NetworkFilterExcludeActionValue =
    pyx::enum_value_t<vzm::network_protection::NetworkFilterExcludeAction::Enum, uint32_t, 0>;
using AvScanLevelValue = pyx::enum_value_t<vzm::profile_store::av_scan_level::Enum, uint32_t, 0>;
using ScanTargetTypeValue =
    pyx::enum_value_t<vzm::profile_store::scan_target_type::Enum, uint32_t, 0>;
using UrlFilterActionValue = pyx::enum_value_t<vzm::url_filter_action::Enum, uint32_t, 0>;
using LanguageCode = pyx::types::string8_t;

// Product bits of the activity scanner's detect categories.
using DetectCategoryBits = uint32_t;

const MapperPair<::ActionForInfectedType::Type, ActionForInfectedValue>& ActionForInfectedMapper();
::ActionForInfectedType::Type ToUiActionForInfected(const ActionForInfectedValue& value);
ActionForInfectedValue FromUiActionForInfected(::ActionForInfectedType::Type value);
ActionForInfectedValue FromUiActionForInfected(::ActionForInfectedType::Type value,
                                               const ActionForInfectedValue& stored);

const MapperPair<::ActivityScannerAction::Type, ActivityScannerActionValue>&
ActivityScannerActionMapper();
::ActivityScannerAction::Type ToUiActivityScannerAction(const ActivityScannerActionValue& value);
ActivityScannerActionValue FromUiActivityScannerAction(::ActivityScannerAction::Type value);
ActivityScannerActionValue FromUiActivityScannerAction(::ActivityScannerAction::Type value,
                                                       const ActivityScannerActionValue& stored);

const MapperPair<::AttackBlockerAction::Type, AttackBlockerActionValue>&
AttackBlockerActionMapper();
::AttackBlockerAction::Type ToUiAttackBlockerAction(const AttackBlockerActionValue& value);
AttackBlockerActionValue FromUiAttackBlockerAction(::AttackBlockerAction::Type value);
AttackBlockerActionValue FromUiAttackBlockerAction(::AttackBlockerAction::Type value,
                                                   const AttackBlockerActionValue& stored);

const MapperPair<::AvailabilityStatus::Type, ::services::AvailabilityStatus::Type>&
AvailabilityStatusMapper();
::AvailabilityStatus::Type
ToUiAvailabilityStatus(const ::services::AvailabilityStatus::Type& value);
::services::AvailabilityStatus::Type FromUiAvailabilityStatus(::AvailabilityStatus::Type value);
::services::AvailabilityStatus::Type
FromUiAvailabilityStatus(::AvailabilityStatus::Type value,
                         const ::services::AvailabilityStatus::Type& stored);

const MapperPair<::CertificateValidationVerdict::Type,
                 ::services::CertificateValidityLogicResult::Type>&
CertificateValidationVerdictMapper();
::CertificateValidationVerdict::Type
ToUiCertificateValidationVerdict(const ::services::CertificateValidityLogicResult::Type& value);
::services::CertificateValidityLogicResult::Type
FromUiCertificateValidationVerdict(::CertificateValidationVerdict::Type value);
::services::CertificateValidityLogicResult::Type
FromUiCertificateValidationVerdict(::CertificateValidationVerdict::Type value,
                                   const ::services::CertificateValidityLogicResult::Type& stored);

const OneWayMapper<::services::CertificateValidateResult::Type,
                   ::CertificateValidationResult::Type>&
CertificateValidationResultMapper();
::CertificateValidationResult::Type
ToUiCertificateValidationResult(::services::CertificateValidateResult::Type value);

const MapperPair<::DetectCategory::Type, DetectCategoryValue>& DetectCategoryMapper();
::DetectCategory::Type ToUiDetectCategory(const DetectCategoryValue& value);
DetectCategoryValue FromUiDetectCategory(::DetectCategory::Type value);
DetectCategoryValue FromUiDetectCategory(::DetectCategory::Type value,
                                         const DetectCategoryValue& stored);

const MapperPair<::HeuristicLevelType::Type, HeuristicLevelValue>& HeuristicLevelMapper();
::HeuristicLevelType::Type ToUiHeuristicLevel(const HeuristicLevelValue& value);
HeuristicLevelValue FromUiHeuristicLevel(::HeuristicLevelType::Type value);
HeuristicLevelValue FromUiHeuristicLevel(::HeuristicLevelType::Type value,
                                         const HeuristicLevelValue& stored);

const MapperPair<::MobType::Type, MobTypeValue>& MobTypeMapper();
::MobType::Type ToUiMobType(const MobTypeValue& value);
MobTypeValue FromUiMobType(::MobType::Type value);
MobTypeValue FromUiMobType(::MobType::Type value, const MobTypeValue& stored);

const MapperPair<::NetworkAddressType::Type, NetworkAddressTypeValue>& NetworkAddressTypeMapper();
::NetworkAddressType::Type ToUiNetworkAddressType(const NetworkAddressTypeValue& value);
NetworkAddressTypeValue FromUiNetworkAddressType(::NetworkAddressType::Type value);
NetworkAddressTypeValue FromUiNetworkAddressType(::NetworkAddressType::Type value,
                                                 const NetworkAddressTypeValue& stored);

const MapperPair<::NetworkAvailabilityStatus::Type, ::services::NetworkAvailabilityStatus::Type>&
NetworkAvailabilityStatusMapper();
::NetworkAvailabilityStatus::Type
ToUiNetworkAvailabilityStatus(const ::services::NetworkAvailabilityStatus::Type& value);
::services::NetworkAvailabilityStatus::Type
FromUiNetworkAvailabilityStatus(::NetworkAvailabilityStatus::Type value);
::services::NetworkAvailabilityStatus::Type
FromUiNetworkAvailabilityStatus(::NetworkAvailabilityStatus::Type value,
                                const ::services::NetworkAvailabilityStatus::Type& stored);

const MapperPair<::NetworkFilterExcludeAction::Type, NetworkFilterExcludeActionValue>&
NetworkFilterExcludeActionMapper();
::NetworkFilterExcludeAction::Type
ToUiNetworkFilterExcludeAction(const NetworkFilterExcludeActionValue& value);
NetworkFilterExcludeActionValue
FromUiNetworkFilterExcludeAction(::NetworkFilterExcludeAction::Type value);
NetworkFilterExcludeActionValue
FromUiNetworkFilterExcludeAction(::NetworkFilterExcludeAction::Type value,
                                 const NetworkFilterExcludeActionValue& stored);

const MapperPair<::NetworkProtectionMode::Type, ::services::NetworkProtectionMode::Type>&
NetworkProtectionModeMapper();
::NetworkProtectionMode::Type
ToUiNetworkProtectionMode(const ::services::NetworkProtectionMode::Type& value);
::services::NetworkProtectionMode::Type
FromUiNetworkProtectionMode(::NetworkProtectionMode::Type value);
::services::NetworkProtectionMode::Type
FromUiNetworkProtectionMode(::NetworkProtectionMode::Type value,
                            const ::services::NetworkProtectionMode::Type& stored);

const MapperPair<::NetworkProtectionStatus::Type, ::services::NetworkProtectionStatus::Type>&
NetworkProtectionStatusMapper();
::NetworkProtectionStatus::Type
ToUiNetworkProtectionStatus(const ::services::NetworkProtectionStatus::Type& value);
::services::NetworkProtectionStatus::Type
FromUiNetworkProtectionStatus(::NetworkProtectionStatus::Type value);
::services::NetworkProtectionStatus::Type
FromUiNetworkProtectionStatus(::NetworkProtectionStatus::Type value,
                              const ::services::NetworkProtectionStatus::Type& stored);

const MapperPair<::NsxProtectableStatusType::Type, ::services::NsxProtectableStatus::Type>&
NsxProtectableStatusMapper();
::NsxProtectableStatusType::Type
ToUiNsxProtectableStatus(const ::services::NsxProtectableStatus::Type& value);
::services::NsxProtectableStatus::Type
FromUiNsxProtectableStatus(::NsxProtectableStatusType::Type value);
::services::NsxProtectableStatus::Type
FromUiNsxProtectableStatus(::NsxProtectableStatusType::Type value,
                           const ::services::NsxProtectableStatus::Type& stored);

const OneWayMapper<::services::PowerState::Type, ::ProtectionPowerStateType::Type>&
PowerStateMapper();
::ProtectionPowerStateType::Type ToUiPowerState(::services::PowerState::Type value);

const OneWayMapper<::services::ProtectionProfileType::Type, ::ProtectionProfileType::Type>&
ProtectionProfileTypeMapper();
::ProtectionProfileType::Type
ToUiProtectionProfileType(::services::ProtectionProfileType::Type value);

const OneWayMapper<::services::ProtectionState::Type, ::ProtectionStateType::Type>&
ProtectionStateMapper();
::ProtectionStateType::Type ToUiProtectionState(::services::ProtectionState::Type value);

const OneWayMapper<int, ::ResultCode::Type>& ResultCodeMapper();
::ResultCode::Type ToUiResultCode(int value);

const MapperPair<::AvScanLevelType::Type, AvScanLevelValue>& AvScanLevelMapper();
::AvScanLevelType::Type ToUiAvScanLevel(const AvScanLevelValue& value);
AvScanLevelValue FromUiAvScanLevel(::AvScanLevelType::Type value);
AvScanLevelValue FromUiAvScanLevel(::AvScanLevelType::Type value, const AvScanLevelValue& stored);

const MapperPair<::ScanTargetType::Type, ScanTargetTypeValue>& ScanTargetTypeMapper();
::ScanTargetType::Type ToUiScanTargetType(const ScanTargetTypeValue& value);
ScanTargetTypeValue FromUiScanTargetType(::ScanTargetType::Type value);
ScanTargetTypeValue FromUiScanTargetType(::ScanTargetType::Type value,
                                         const ScanTargetTypeValue& stored);

const MapperPair<::LanguageType::Type, LanguageCode>& LanguageTypeMapper();
::LanguageType::Type ToUiLanguageType(const LanguageCode& value);
LanguageCode FromUiLanguageType(::LanguageType::Type value);
LanguageCode FromUiLanguageType(::LanguageType::Type value, const LanguageCode& stored);

const MapperPair<::UrlFilterActionType::Type, UrlFilterActionValue>& UrlFilterActionMapper();
::UrlFilterActionType::Type ToUiUrlFilterAction(const UrlFilterActionValue& value);
UrlFilterActionValue FromUiUrlFilterAction(::UrlFilterActionType::Type value);
UrlFilterActionValue FromUiUrlFilterAction(::UrlFilterActionType::Type value,
                                           const UrlFilterActionValue& stored);

const OneWayMapper<::services::PlatformType::Type, ::VmPlatformType::Type>& PlatformTypeMapper();
::VmPlatformType::Type ToUiPlatformType(::services::PlatformType::Type value);

const OneWayMapper<::services::VmType::Type, ::VmType::Type>& VmTypeMapper();
::VmType::Type ToUiVmType(::services::VmType::Type value);

// Product bits to UI flags: bits 4, 2 and 1 through ToUiDetectCategory;
// other bits are ignored without a trace.
::DetectCategory::Types ToUiDetectCategories(DetectCategoryBits bits);
// UI flags to product bits; UI bits other than 1, 2 and 4 are ignored.
DetectCategoryBits FromUiDetectCategories(::DetectCategory::Types flags);
// As FromUiDetectCategories, keeping the stored bits the UI does not show.
DetectCategoryBits FromUiDetectCategories(::DetectCategory::Types flags, DetectCategoryBits stored);

} // namespace mappers
} // namespace framework
