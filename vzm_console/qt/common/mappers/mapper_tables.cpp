/*
 * Translates between the enumerations that forms and scripts use and the values that settings and
 * services use. Each pair of types has one table, built on first use inside an accessor function,
 * and thin ToUi and FromUi functions that look up in it. MapperPair tables serve both directions
 * and carry a fallback for each side; OneWayMapper tables only lead to the UI and carry one.
 * Detection categories also have set conversions, which take a bit mask apart, send each bit
 * through the table and join the results.
 */
#include <qt/common/mappers/mapper_tables.h>

#include <base_services.h>

#include <pyx/trace.h>

namespace framework {
namespace detail {

// Being noexcept, it ends the process if the trace call throws. Only the text from what() goes
// into the line, so the message has to say by itself which value was missed.
void TraceMapperMiss(const std::exception& error) noexcept
{
    pyx::detail::TraceLine(::GetTracer(), 300, "UI\t", "Mappers: ", error.what());
}

} // namespace detail

namespace mappers {

// The numbers differ from Delete on: UI 3 is stored as 4, and UI 4 as 5. A cast in place of the
// table would store Block (4) as Delete (4). The two arguments after the rows are the fallbacks,
// first for the UI side and then for the stored side.
const MapperPair<::ActionForInfectedType::Type, ActionForInfectedValue>& ActionForInfectedMapper()
{
    // As a function-local static the table is built on the first call, once even if several
    // threads arrive together, and does not depend on the initialisation order of other source
    // files. The same holds for the other accessors here.
    static const MapperPair<::ActionForInfectedType::Type, ActionForInfectedValue> mapper(
        {
            {::ActionForInfectedType::Auto, ActionForInfectedValue::FromValue(0u)},
            {::ActionForInfectedType::DisinfectOrBlock, ActionForInfectedValue::FromValue(1u)},
            {::ActionForInfectedType::DisinfectOrDelete, ActionForInfectedValue::FromValue(2u)},
            {::ActionForInfectedType::Delete, ActionForInfectedValue::FromValue(4u)},
            {::ActionForInfectedType::Block, ActionForInfectedValue::FromValue(5u)},
        },
        ::ActionForInfectedType::Auto, ActionForInfectedValue());
    return mapper;
}

::ActionForInfectedType::Type ToUiActionForInfected(const ActionForInfectedValue& value)
{
    // A stored 4 gives Delete. A stored 3 has no row and shows as the fallback, Auto.
    return ActionForInfectedMapper().ToUi(value);
}

// Needs only the UI value, so it suits a setting with no earlier value. Block gives the stored 5.
ActionForInfectedValue FromUiActionForInfected(::ActionForInfectedType::Type value)
{
    return ActionForInfectedMapper().FromUi(value);
}

// Takes the value now stored as well. If that is a number without a row, say 3, the form shows
// Auto, and Auto alone would translate to 0; `stored` is then the only argument that still carries
// the 3.
ActionForInfectedValue FromUiActionForInfected(::ActionForInfectedType::Type value,
                                               const ActionForInfectedValue& stored)
{
    return ActionForInfectedMapper().FromUiKeeping(value, stored);
}

// The numbers agree on both sides, 0 to 3, yet the rows are still what defines the translation: a
// new action needs a row here as well as a key in the enumeration.
const MapperPair<::ActivityScannerAction::Type, ActivityScannerActionValue>&
ActivityScannerActionMapper()
{
    static const MapperPair<::ActivityScannerAction::Type, ActivityScannerActionValue> mapper(
        {
            {::ActivityScannerAction::Recommended, ActivityScannerActionValue::FromValue(0u)},
            {::ActivityScannerAction::Allow, ActivityScannerActionValue::FromValue(1u)},
            {::ActivityScannerAction::BlockConnection, ActivityScannerActionValue::FromValue(2u)},
            {::ActivityScannerAction::BlockConnectionAndSender,
             ActivityScannerActionValue::FromValue(3u)},
        },
        ::ActivityScannerAction::Recommended, ActivityScannerActionValue());
    return mapper;
}

::ActivityScannerAction::Type ToUiActivityScannerAction(const ActivityScannerActionValue& value)
{
    // A stored 2 gives BlockConnection; a number without a row, such as 4, shows as Recommended.
    return ActivityScannerActionMapper().ToUi(value);
}

ActivityScannerActionValue FromUiActivityScannerAction(::ActivityScannerAction::Type value)
{
    return ActivityScannerActionMapper().FromUi(value);
}

// The stored value goes along for the same reason as in FromUiActionForInfected: Recommended may
// be the display of a number that has no row.
ActivityScannerActionValue FromUiActivityScannerAction(::ActivityScannerAction::Type value,
                                                       const ActivityScannerActionValue& stored)
{
    return ActivityScannerActionMapper().FromUiKeeping(value, stored);
}

// Has the same keys and numbers as ActivityScannerActionMapper, but its own table. The UI
// enumerations are distinct types, so the compiler refuses an AttackBlockerAction value in
// FromUiActivityScannerAction, and a row added to one table does not reach the other.
const MapperPair<::AttackBlockerAction::Type, AttackBlockerActionValue>& AttackBlockerActionMapper()
{
    static const MapperPair<::AttackBlockerAction::Type, AttackBlockerActionValue> mapper(
        {
            {::AttackBlockerAction::Recommended, AttackBlockerActionValue::FromValue(0u)},
            {::AttackBlockerAction::Allow, AttackBlockerActionValue::FromValue(1u)},
            {::AttackBlockerAction::BlockConnection, AttackBlockerActionValue::FromValue(2u)},
            {::AttackBlockerAction::BlockConnectionAndSender,
             AttackBlockerActionValue::FromValue(3u)},
        },
        ::AttackBlockerAction::Recommended, AttackBlockerActionValue());
    return mapper;
}

::AttackBlockerAction::Type ToUiAttackBlockerAction(const AttackBlockerActionValue& value)
{
    // A stored 3 gives BlockConnectionAndSender, and an unlisted 4 gives Recommended.
    return AttackBlockerActionMapper().ToUi(value);
}

AttackBlockerActionValue FromUiAttackBlockerAction(::AttackBlockerAction::Type value)
{
    return AttackBlockerActionMapper().FromUi(value);
}

AttackBlockerActionValue FromUiAttackBlockerAction(::AttackBlockerAction::Type value,
                                                   const AttackBlockerActionValue& stored)
{
    return AttackBlockerActionMapper().FromUiKeeping(value, stored);
}

// The global AvailabilityStatus is the script wrapper and the one in ::services is the service's
// own type; the leading colons keep the two equal names apart.
const MapperPair<::AvailabilityStatus::Type, ::services::AvailabilityStatus::Type>&
AvailabilityStatusMapper()
{
    // The service side of the rows is given by number, not by key. If the service enumeration were
    // renumbered, this would still compile and pair the wrong states, so the numbers 0 to 3 have
    // to be kept in step by hand.
    static const MapperPair<::AvailabilityStatus::Type, ::services::AvailabilityStatus::Type>
        mapper(
            {
                {::AvailabilityStatus::Unknown,
                 static_cast<::services::AvailabilityStatus::Type>(0)},
                {::AvailabilityStatus::Unavailable,
                 static_cast<::services::AvailabilityStatus::Type>(1)},
                {::AvailabilityStatus::Available,
                 static_cast<::services::AvailabilityStatus::Type>(2)},
                {::AvailabilityStatus::Online,
                 static_cast<::services::AvailabilityStatus::Type>(3)},
            },
            ::AvailabilityStatus::Unknown, ::services::AvailabilityStatus::Unknown);
    return mapper;
}

::AvailabilityStatus::Type ToUiAvailabilityStatus(const ::services::AvailabilityStatus::Type& value)
{
    // Service value 3 gives Online; a value outside 0 to 3 gives Unknown.
    return AvailabilityStatusMapper().ToUi(value);
}

::services::AvailabilityStatus::Type FromUiAvailabilityStatus(::AvailabilityStatus::Type value)
{
    return AvailabilityStatusMapper().FromUi(value);
}

::services::AvailabilityStatus::Type
FromUiAvailabilityStatus(::AvailabilityStatus::Type value,
                         const ::services::AvailabilityStatus::Type& stored)
{
    return AvailabilityStatusMapper().FromUiKeeping(value, stored);
}

// Pairs the verdict with CertificateValidityLogicResult. That service type is easily confused with
// CertificateValidateResult, which the next table uses for the details of a failed check.
const MapperPair<::CertificateValidationVerdict::Type,
                 ::services::CertificateValidityLogicResult::Type>&
CertificateValidationVerdictMapper()
{
    // Rows are joined by number, 0 to 4 on both sides, so IgnoreAndInstall is 2 for the service
    // too. A new verdict needs the same number in both enumerations or a row that says otherwise.
    static const MapperPair<::CertificateValidationVerdict::Type,
                            ::services::CertificateValidityLogicResult::Type>
        mapper(
            {
                {::CertificateValidationVerdict::Ok,
                 static_cast<::services::CertificateValidityLogicResult::Type>(0)},
                {::CertificateValidationVerdict::Ignore,
                 static_cast<::services::CertificateValidityLogicResult::Type>(1)},
                {::CertificateValidationVerdict::IgnoreAndInstall,
                 static_cast<::services::CertificateValidityLogicResult::Type>(2)},
                {::CertificateValidationVerdict::Cancel,
                 static_cast<::services::CertificateValidityLogicResult::Type>(3)},
                {::CertificateValidationVerdict::Failed,
                 static_cast<::services::CertificateValidityLogicResult::Type>(4)},
            },
            ::CertificateValidationVerdict::Ok, ::services::CertificateValidityLogicResult::Ok);
    return mapper;
}

::CertificateValidationVerdict::Type
ToUiCertificateValidationVerdict(const ::services::CertificateValidityLogicResult::Type& value)
{
    return CertificateValidationVerdictMapper().ToUi(value);
}

::services::CertificateValidityLogicResult::Type
FromUiCertificateValidationVerdict(::CertificateValidationVerdict::Type value)
{
    return CertificateValidationVerdictMapper().FromUi(value);
}

::services::CertificateValidityLogicResult::Type
FromUiCertificateValidationVerdict(::CertificateValidationVerdict::Type value,
                                   const ::services::CertificateValidityLogicResult::Type& stored)
{
    return CertificateValidationVerdictMapper().FromUiKeeping(value, stored);
}

// Leads only from the service to the UI, with the service value first in each row. It could not be
// inverted: service values 18, 19 and 20 all become CtlErrors, so the UI value does not tell which
// of them came in.
const OneWayMapper<::services::CertificateValidateResult::Type,
                   ::CertificateValidationResult::Type>&
CertificateValidationResultMapper()
{
    // The service numbers have gaps, for example between 7 and 17 and at 22. A value in a gap
    // falls back to InvalidCertificate, the same answer as the row for 25, so an unrecognised
    // problem is still shown as a certificate error.
    static const OneWayMapper<::services::CertificateValidateResult::Type,
                              ::CertificateValidationResult::Type>
        mapper(
            {
                {static_cast<::services::CertificateValidateResult::Type>(1),
                 ::CertificateValidationResult::NotTimeValid},
                {static_cast<::services::CertificateValidateResult::Type>(2),
                 ::CertificateValidationResult::NotTimeNested},
                {static_cast<::services::CertificateValidateResult::Type>(3),
                 ::CertificateValidationResult::Revoked},
                {static_cast<::services::CertificateValidateResult::Type>(4),
                 ::CertificateValidationResult::NotSignatureValid},
                {static_cast<::services::CertificateValidateResult::Type>(5),
                 ::CertificateValidationResult::NotValidForUsage},
                {static_cast<::services::CertificateValidateResult::Type>(6),
                 ::CertificateValidationResult::UntrustedRoot},
                {static_cast<::services::CertificateValidateResult::Type>(7),
                 ::CertificateValidationResult::RevocationStatusUnknown},
                {static_cast<::services::CertificateValidateResult::Type>(17),
                 ::CertificateValidationResult::PartialChain},
                {static_cast<::services::CertificateValidateResult::Type>(18),
                 ::CertificateValidationResult::CtlErrors},
                {static_cast<::services::CertificateValidateResult::Type>(19),
                 ::CertificateValidationResult::CtlErrors},
                {static_cast<::services::CertificateValidateResult::Type>(20),
                 ::CertificateValidationResult::CtlErrors},
                {static_cast<::services::CertificateValidateResult::Type>(21),
                 ::CertificateValidationResult::OfflineRevocation},
                {static_cast<::services::CertificateValidateResult::Type>(23),
                 ::CertificateValidationResult::NoCertificate},
                {static_cast<::services::CertificateValidateResult::Type>(24),
                 ::CertificateValidationResult::NameMismatch},
                {static_cast<::services::CertificateValidateResult::Type>(25),
                 ::CertificateValidationResult::InvalidCertificate},
            },
            ::CertificateValidationResult::InvalidCertificate);
    return mapper;
}

::CertificateValidationResult::Type
ToUiCertificateValidationResult(::services::CertificateValidateResult::Type value)
{
    // Service value 3 gives Revoked, which is 9 for scripts; an unlisted 22 gives
    // InvalidCertificate.
    return CertificateValidationResultMapper().ToUi(value);
}

// Each row stands for a single bit. A mask such as 3 (Other and Adware) has no row of its own, so
// masks have to go through ToUiDetectCategories, which looks up one bit at a time.
const MapperPair<::DetectCategory::Type, DetectCategoryValue>& DetectCategoryMapper()
{
    // The UI fallback is 0, which has no key. The enumeration's fixed underlying type makes it a
    // valid value, and joined into a flag set it adds nothing, so an unknown bit cannot appear as
    // one of the named categories.
    static const MapperPair<::DetectCategory::Type, DetectCategoryValue> mapper(
        {
            {::DetectCategory::Other, DetectCategoryValue::FromValue(1u)},
            {::DetectCategory::Adware, DetectCategoryValue::FromValue(2u)},
            {::DetectCategory::Trojan, DetectCategoryValue::FromValue(4u)},
        },
        static_cast<::DetectCategory::Type>(0), DetectCategoryValue());
    return mapper;
}

::DetectCategory::Type ToUiDetectCategory(const DetectCategoryValue& value)
{
    // Expects one bit: 4 gives Trojan, while the mask 5 has no row and gives 0.
    return DetectCategoryMapper().ToUi(value);
}

DetectCategoryValue FromUiDetectCategory(::DetectCategory::Type value)
{
    return DetectCategoryMapper().FromUi(value);
}

// Keeps the single stored value at hand. For whole masks the two-argument FromUiDetectCategories
// does the matching job bit by bit.
DetectCategoryValue FromUiDetectCategory(::DetectCategory::Type value,
                                         const DetectCategoryValue& stored)
{
    return DetectCategoryMapper().FromUiKeeping(value, stored);
}

// Here the numbers agree, so Low is 0 on both sides. AvScanLevelMapper has similar keys but
// shifted numbers; its rows are no model for this table.
const MapperPair<::HeuristicLevelType::Type, HeuristicLevelValue>& HeuristicLevelMapper()
{
    static const MapperPair<::HeuristicLevelType::Type, HeuristicLevelValue> mapper(
        {
            {::HeuristicLevelType::Low, HeuristicLevelValue::FromValue(0u)},
            {::HeuristicLevelType::Medium, HeuristicLevelValue::FromValue(1u)},
            {::HeuristicLevelType::High, HeuristicLevelValue::FromValue(2u)},
        },
        ::HeuristicLevelType::Low, HeuristicLevelValue());
    return mapper;
}

::HeuristicLevelType::Type ToUiHeuristicLevel(const HeuristicLevelValue& value)
{
    // A stored 2 gives High; an unlisted 3 shows as Low.
    return HeuristicLevelMapper().ToUi(value);
}

HeuristicLevelValue FromUiHeuristicLevel(::HeuristicLevelType::Type value)
{
    return HeuristicLevelMapper().FromUi(value);
}

// An unlisted level is displayed as Low, and Low alone would translate to 0, so the stored level
// is passed along.
HeuristicLevelValue FromUiHeuristicLevel(::HeuristicLevelType::Type value,
                                         const HeuristicLevelValue& stored)
{
    return HeuristicLevelMapper().FromUiKeeping(value, stored);
}

// Rows exist for the stored numbers 1 to 8. IntegrationServer has none and serves as the UI
// fallback, so a stored 0 shows as IntegrationServer. In the other direction a key without a row,
// IntegrationServer or Tenant, takes the MobTypeValue() fallback.
const MapperPair<::MobType::Type, MobTypeValue>& MobTypeMapper()
{
    static const MapperPair<::MobType::Type, MobTypeValue> mapper(
        {
            {::MobType::VirtualInfrastructure, MobTypeValue::FromValue(1u)},
            {::MobType::Folder, MobTypeValue::FromValue(2u)},
            {::MobType::Host, MobTypeValue::FromValue(3u)},
            {::MobType::VirtualMachine, MobTypeValue::FromValue(4u)},
            {::MobType::DataCenter, MobTypeValue::FromValue(5u)},
            {::MobType::ComputeResource, MobTypeValue::FromValue(6u)},
            {::MobType::ResourcePool, MobTypeValue::FromValue(7u)},
            {::MobType::VApp, MobTypeValue::FromValue(8u)},
        },
        ::MobType::IntegrationServer, MobTypeValue());
    return mapper;
}

::MobType::Type ToUiMobType(const MobTypeValue& value)
{
    // A stored 4 gives VirtualMachine. An answer of IntegrationServer means that the number had no
    // row.
    return MobTypeMapper().ToUi(value);
}

MobTypeValue FromUiMobType(::MobType::Type value)
{
    return MobTypeMapper().FromUi(value);
}

// Matters for IntegrationServer in particular: it has no stored number of its own, so the UI value
// alone cannot say what the setting held.
MobTypeValue FromUiMobType(::MobType::Type value, const MobTypeValue& stored)
{
    return MobTypeMapper().FromUiKeeping(value, stored);
}

// Only the two address families have rows; any other stored number shows as IPv4.
const MapperPair<::NetworkAddressType::Type, NetworkAddressTypeValue>& NetworkAddressTypeMapper()
{
    static const MapperPair<::NetworkAddressType::Type, NetworkAddressTypeValue> mapper(
        {
            {::NetworkAddressType::IPv4, NetworkAddressTypeValue::FromValue(0u)},
            {::NetworkAddressType::IPv6, NetworkAddressTypeValue::FromValue(1u)},
        },
        ::NetworkAddressType::IPv4, NetworkAddressTypeValue());
    return mapper;
}

::NetworkAddressType::Type ToUiNetworkAddressType(const NetworkAddressTypeValue& value)
{
    return NetworkAddressTypeMapper().ToUi(value);
}

NetworkAddressTypeValue FromUiNetworkAddressType(::NetworkAddressType::Type value)
{
    // IPv6 gives the stored 1. A number that a script brings from outside the enumeration, such as
    // 5, has no row and takes the NetworkAddressTypeValue() fallback.
    return NetworkAddressTypeMapper().FromUi(value);
}

NetworkAddressTypeValue FromUiNetworkAddressType(::NetworkAddressType::Type value,
                                                 const NetworkAddressTypeValue& stored)
{
    return NetworkAddressTypeMapper().FromUiKeeping(value, stored);
}

// Matches AvailabilityStatusMapper in keys and numbers but joins a different pair of types. A
// state added to one service enumeration needs a row only in the table of that enumeration.
const MapperPair<::NetworkAvailabilityStatus::Type, ::services::NetworkAvailabilityStatus::Type>&
NetworkAvailabilityStatusMapper()
{
    static const MapperPair<::NetworkAvailabilityStatus::Type,
                            ::services::NetworkAvailabilityStatus::Type>
        mapper(
            {
                {::NetworkAvailabilityStatus::Unknown,
                 static_cast<::services::NetworkAvailabilityStatus::Type>(0)},
                {::NetworkAvailabilityStatus::Unavailable,
                 static_cast<::services::NetworkAvailabilityStatus::Type>(1)},
                {::NetworkAvailabilityStatus::Available,
                 static_cast<::services::NetworkAvailabilityStatus::Type>(2)},
                {::NetworkAvailabilityStatus::Online,
                 static_cast<::services::NetworkAvailabilityStatus::Type>(3)},
            },
            ::NetworkAvailabilityStatus::Unknown, ::services::NetworkAvailabilityStatus::Unknown);
    return mapper;
}

::NetworkAvailabilityStatus::Type
ToUiNetworkAvailabilityStatus(const ::services::NetworkAvailabilityStatus::Type& value)
{
    // Service value 1 gives Unavailable, while an unlisted 4 gives Unknown and so is not mistaken
    // for a known state.
    return NetworkAvailabilityStatusMapper().ToUi(value);
}

::services::NetworkAvailabilityStatus::Type
FromUiNetworkAvailabilityStatus(::NetworkAvailabilityStatus::Type value)
{
    return NetworkAvailabilityStatusMapper().FromUi(value);
}

::services::NetworkAvailabilityStatus::Type
FromUiNetworkAvailabilityStatus(::NetworkAvailabilityStatus::Type value,
                                const ::services::NetworkAvailabilityStatus::Type& stored)
{
    return NetworkAvailabilityStatusMapper().FromUiKeeping(value, stored);
}

// The fallback on the UI side is UseDefaultAction, so a stored action without a row is not
// displayed as one of the three exceptions to the checks.
const MapperPair<::NetworkFilterExcludeAction::Type, NetworkFilterExcludeActionValue>&
NetworkFilterExcludeActionMapper()
{
    static const MapperPair<::NetworkFilterExcludeAction::Type, NetworkFilterExcludeActionValue>
        mapper(
            {
                {::NetworkFilterExcludeAction::UseDefaultAction,
                 NetworkFilterExcludeActionValue::FromValue(0u)},
                {::NetworkFilterExcludeAction::DoNotCheckThisSource,
                 NetworkFilterExcludeActionValue::FromValue(1u)},
                {::NetworkFilterExcludeAction::DoNotBlockThisSource,
                 NetworkFilterExcludeActionValue::FromValue(2u)},
                {::NetworkFilterExcludeAction::AlwaysAllowThisSource,
                 NetworkFilterExcludeActionValue::FromValue(3u)},
            },
            ::NetworkFilterExcludeAction::UseDefaultAction, NetworkFilterExcludeActionValue());
    return mapper;
}

::NetworkFilterExcludeAction::Type
ToUiNetworkFilterExcludeAction(const NetworkFilterExcludeActionValue& value)
{
    // A stored 3 gives AlwaysAllowThisSource; an unlisted 4 gives UseDefaultAction.
    return NetworkFilterExcludeActionMapper().ToUi(value);
}

NetworkFilterExcludeActionValue
FromUiNetworkFilterExcludeAction(::NetworkFilterExcludeAction::Type value)
{
    return NetworkFilterExcludeActionMapper().FromUi(value);
}

// UseDefaultAction on screen may stand for a stored number without a row; passing `stored` keeps
// that number available to the mapper.
NetworkFilterExcludeActionValue
FromUiNetworkFilterExcludeAction(::NetworkFilterExcludeAction::Type value,
                                 const NetworkFilterExcludeActionValue& stored)
{
    return NetworkFilterExcludeActionMapper().FromUiKeeping(value, stored);
}

// Like the other tables with a cast on the service side, this one relies on the numbers: 1 is
// Normal and 2 is Mirrored in both enumerations.
const MapperPair<::NetworkProtectionMode::Type, ::services::NetworkProtectionMode::Type>&
NetworkProtectionModeMapper()
{
    static const MapperPair<::NetworkProtectionMode::Type, ::services::NetworkProtectionMode::Type>
        mapper(
            {
                {::NetworkProtectionMode::Unknown,
                 static_cast<::services::NetworkProtectionMode::Type>(0)},
                {::NetworkProtectionMode::Normal,
                 static_cast<::services::NetworkProtectionMode::Type>(1)},
                {::NetworkProtectionMode::Mirrored,
                 static_cast<::services::NetworkProtectionMode::Type>(2)},
            },
            ::NetworkProtectionMode::Unknown, ::services::NetworkProtectionMode::Unknown);
    return mapper;
}

::NetworkProtectionMode::Type
ToUiNetworkProtectionMode(const ::services::NetworkProtectionMode::Type& value)
{
    // Service value 2 gives Mirrored; an unlisted 3 gives Unknown.
    return NetworkProtectionModeMapper().ToUi(value);
}

::services::NetworkProtectionMode::Type
FromUiNetworkProtectionMode(::NetworkProtectionMode::Type value)
{
    return NetworkProtectionModeMapper().FromUi(value);
}

::services::NetworkProtectionMode::Type
FromUiNetworkProtectionMode(::NetworkProtectionMode::Type value,
                            const ::services::NetworkProtectionMode::Type& stored)
{
    return NetworkProtectionModeMapper().FromUiKeeping(value, stored);
}

// Keeps Undefined as a state of its own and uses it as the fallback on both sides.
// ProtectionStateMapper differs although its UI keys are the same: it has no such row and answers
// NotProtected.
const MapperPair<::NetworkProtectionStatus::Type, ::services::NetworkProtectionStatus::Type>&
NetworkProtectionStatusMapper()
{
    static const MapperPair<::NetworkProtectionStatus::Type,
                            ::services::NetworkProtectionStatus::Type>
        mapper(
            {
                {::NetworkProtectionStatus::Undefined,
                 static_cast<::services::NetworkProtectionStatus::Type>(0)},
                {::NetworkProtectionStatus::NotProtected,
                 static_cast<::services::NetworkProtectionStatus::Type>(1)},
                {::NetworkProtectionStatus::Protected,
                 static_cast<::services::NetworkProtectionStatus::Type>(2)},
            },
            ::NetworkProtectionStatus::Undefined, ::services::NetworkProtectionStatus::Undefined);
    return mapper;
}

::NetworkProtectionStatus::Type
ToUiNetworkProtectionStatus(const ::services::NetworkProtectionStatus::Type& value)
{
    // Service value 0 and an unlisted 3 both give Undefined, so the caller cannot tell an
    // undefined status from an unrecognised one.
    return NetworkProtectionStatusMapper().ToUi(value);
}

::services::NetworkProtectionStatus::Type
FromUiNetworkProtectionStatus(::NetworkProtectionStatus::Type value)
{
    return NetworkProtectionStatusMapper().FromUi(value);
}

::services::NetworkProtectionStatus::Type
FromUiNetworkProtectionStatus(::NetworkProtectionStatus::Type value,
                              const ::services::NetworkProtectionStatus::Type& stored)
{
    return NetworkProtectionStatusMapper().FromUiKeeping(value, stored);
}

// The UI wrapper is NsxProtectableStatusType and the service enumeration NsxProtectableStatus. The
// functions take the shorter name, and the parameter type shows which side a value belongs to.
const MapperPair<::NsxProtectableStatusType::Type, ::services::NsxProtectableStatus::Type>&
NsxProtectableStatusMapper()
{
    static const MapperPair<::NsxProtectableStatusType::Type,
                            ::services::NsxProtectableStatus::Type>
        mapper(
            {
                {::NsxProtectableStatusType::Undefined,
                 static_cast<::services::NsxProtectableStatus::Type>(0)},
                {::NsxProtectableStatusType::NotApplicable,
                 static_cast<::services::NsxProtectableStatus::Type>(1)},
                {::NsxProtectableStatusType::NotProtectable,
                 static_cast<::services::NsxProtectableStatus::Type>(2)},
                {::NsxProtectableStatusType::Protectable,
                 static_cast<::services::NsxProtectableStatus::Type>(3)},
            },
            ::NsxProtectableStatusType::Undefined, ::services::NsxProtectableStatus::Undefined);
    return mapper;
}

::NsxProtectableStatusType::Type
ToUiNsxProtectableStatus(const ::services::NsxProtectableStatus::Type& value)
{
    // Service value 1 gives NotApplicable and 2 gives NotProtectable, two different states; an
    // unlisted 4 gives Undefined.
    return NsxProtectableStatusMapper().ToUi(value);
}

::services::NsxProtectableStatus::Type
FromUiNsxProtectableStatus(::NsxProtectableStatusType::Type value)
{
    return NsxProtectableStatusMapper().FromUi(value);
}

::services::NsxProtectableStatus::Type
FromUiNsxProtectableStatus(::NsxProtectableStatusType::Type value,
                           const ::services::NsxProtectableStatus::Type& stored)
{
    return NsxProtectableStatusMapper().FromUiKeeping(value, stored);
}

// Joins the states by key on both sides, so the service enumeration may be renumbered without any
// change here, unlike the tables that cast numbers. The power state is only displayed through this
// table; there is no conversion back.
const OneWayMapper<::services::PowerState::Type, ::ProtectionPowerStateType::Type>&
PowerStateMapper()
{
    static const OneWayMapper<::services::PowerState::Type, ::ProtectionPowerStateType::Type>
        mapper(
            {
                {::services::PowerState::Undefined, ::ProtectionPowerStateType::Undefined},
                {::services::PowerState::PowerOn, ::ProtectionPowerStateType::PowerOn},
                {::services::PowerState::PowerOff, ::ProtectionPowerStateType::PowerOff},
            },
            ::ProtectionPowerStateType::Undefined);
    return mapper;
}

::ProtectionPowerStateType::Type ToUiPowerState(::services::PowerState::Type value)
{
    // PowerOn becomes 2 for scripts whatever number the service gives it.
    return PowerStateMapper().ToUi(value);
}

// The service and UI enumerations share the name ProtectionProfileType and all five keys, so the
// ::services qualifier is all that tells the two columns of a row apart.
const OneWayMapper<::services::ProtectionProfileType::Type, ::ProtectionProfileType::Type>&
ProtectionProfileTypeMapper()
{
    static const OneWayMapper<::services::ProtectionProfileType::Type,
                              ::ProtectionProfileType::Type>
        mapper(
            {
                {::services::ProtectionProfileType::Unassigned,
                 ::ProtectionProfileType::Unassigned},
                {::services::ProtectionProfileType::Root, ::ProtectionProfileType::Root},
                {::services::ProtectionProfileType::Custom, ::ProtectionProfileType::Custom},
                {::services::ProtectionProfileType::Unprotected,
                 ::ProtectionProfileType::Unprotected},
                {::services::ProtectionProfileType::ProtectionDisabled,
                 ::ProtectionProfileType::ProtectionDisabled},
            },
            ::ProtectionProfileType::Unassigned);
    return mapper;
}

::ProtectionProfileType::Type
ToUiProtectionProfileType(::services::ProtectionProfileType::Type value)
{
    // A profile type without a row shows as Unassigned, the same answer as for a machine that
    // really has no profile.
    return ProtectionProfileTypeMapper().ToUi(value);
}

// Has rows for NotProtected and Protected only. Every other service state falls back to
// NotProtected, so a state that is not recognised is not displayed as protected.
const OneWayMapper<::services::ProtectionState::Type, ::ProtectionStateType::Type>&
ProtectionStateMapper()
{
    static const OneWayMapper<::services::ProtectionState::Type, ::ProtectionStateType::Type>
        mapper(
            {
                {::services::ProtectionState::NotProtected, ::ProtectionStateType::NotProtected},
                {::services::ProtectionState::Protected, ::ProtectionStateType::Protected},
            },
            ::ProtectionStateType::NotProtected);
    return mapper;
}

::ProtectionStateType::Type ToUiProtectionState(::services::ProtectionState::Type value)
{
    return ProtectionStateMapper().ToUi(value);
}

// The key is a plain int because result codes arrive as signed numbers. The table goes one way
// only, since an unlisted code shares the answer Unexpected with 0x80000040 and could not be
// restored from it.
const OneWayMapper<int, ::ResultCode::Type>& ResultCodeMapper()
{
    // Codes from 0x80000000 up are unsigned literals that do not fit a positive int, so each is
    // cast; without the cast the braces would reject the narrowing. The key for 0x80000045 is thus
    // -2147483579, the same bits a caller passes. The rows do not strictly follow the code order:
    // 0x80000001 comes after 0x80000075, so look for an existing code before adding one.
    static const OneWayMapper<int, ::ResultCode::Type> mapper(
        {
            {static_cast<int>(0x00000000u), ::ResultCode::Ok},
            {static_cast<int>(0x00000001u), ::ResultCode::False},
            {static_cast<int>(0x80000040u), ::ResultCode::Unexpected},
            {static_cast<int>(0x80000041u), ::ResultCode::OutOfMemory},
            {static_cast<int>(0x80000042u), ::ResultCode::NotSupported},
            {static_cast<int>(0x80000043u), ::ResultCode::NotImplemented},
            {static_cast<int>(0x80000044u), ::ResultCode::BufferTooSmall},
            {static_cast<int>(0x80000045u), ::ResultCode::AccessDenied},
            {static_cast<int>(0x80000046u), ::ResultCode::InvalidArgument},
            {static_cast<int>(0x8000004Au), ::ResultCode::NotMatched},
            {static_cast<int>(0x8000004Bu), ::ResultCode::Fail},
            {static_cast<int>(0x8000004Cu), ::ResultCode::NotFound},
            {static_cast<int>(0x8000004Du), ::ResultCode::Found},
            {static_cast<int>(0x8000004Fu), ::ResultCode::Locked},
            {static_cast<int>(0x80000050u), ::ResultCode::NotLocked},
            {static_cast<int>(0x80000051u), ::ResultCode::OperationCanceled},
            {static_cast<int>(0x80000057u), ::ResultCode::MethodNotFound},
            {static_cast<int>(0x80000058u), ::ResultCode::StackEmpty},
            {static_cast<int>(0x80000059u), ::ResultCode::MediaError},
            {static_cast<int>(0x8000005Au), ::ResultCode::InvalidSignature},
            {static_cast<int>(0x8000005Bu), ::ResultCode::InvalidVersion},
            {static_cast<int>(0x8000005Cu), ::ResultCode::InvalidSize},
            {static_cast<int>(0x8000005Du), ::ResultCode::InvalidType},
            {static_cast<int>(0x8000005Eu), ::ResultCode::InvalidIndex},
            {static_cast<int>(0x80000062u), ::ResultCode::OutOfSpace},
            {static_cast<int>(0x80000063u), ::ResultCode::NotReady},
            {static_cast<int>(0x80000064u), ::ResultCode::LessThan},
            {static_cast<int>(0x80000065u), ::ResultCode::MoreThan},
            {static_cast<int>(0x80000066u), ::ResultCode::Prohibited},
            {static_cast<int>(0x80000067u), ::ResultCode::AlreadyDone},
            {static_cast<int>(0x80000068u), ::ResultCode::NeedReboot},
            {static_cast<int>(0x80000069u), ::ResultCode::BasesCorrupted},
            {static_cast<int>(0x8000006Au), ::ResultCode::InvalidState},
            {static_cast<int>(0x8000006Bu), ::ResultCode::NotInitialized},
            {static_cast<int>(0x8000006Cu), ::ResultCode::InsufficientResources},
            {static_cast<int>(0x80000071u), ::ResultCode::InvalidResult},
            {static_cast<int>(0x80000072u), ::ResultCode::UnknownException},
            {static_cast<int>(0x80000073u), ::ResultCode::ContractRequireViolation},
            {static_cast<int>(0x80000074u), ::ResultCode::ContractInvariantViolation},
            {static_cast<int>(0x80000075u), ::ResultCode::ContractEnsureViolation},
            {static_cast<int>(0x80000001u), ::ResultCode::NoInterface},
            {static_cast<int>(0x80000180u), ::ResultCode::PropertyNotFound},
            {static_cast<int>(0x80000221u), ::ResultCode::Timeout},
            {static_cast<int>(0x80010102u), ::ResultCode::FileNotFound},
            {static_cast<int>(0xA0010001u), ::ResultCode::InvalidSslCertificatesPath},
            {static_cast<int>(0xA0010002u), ::ResultCode::InvalidPeerCertificate},
            {static_cast<int>(0xA0010003u), ::ResultCode::WrongAddress},
            {static_cast<int>(0xA0010004u), ::ResultCode::CouldntResolveProxy},
            {static_cast<int>(0xA0010005u), ::ResultCode::CouldntResolveHost},
            {static_cast<int>(0xA0010006u), ::ResultCode::CouldntConnect},
            {static_cast<int>(0xA0010007u), ::ResultCode::TooManyRedirects},
            {static_cast<int>(0xA0010008u), ::ResultCode::SslConnectError},
            {static_cast<int>(0xA0010009u), ::ResultCode::ProxyConnectForbidden},
            {static_cast<int>(0xA001000Au), ::ResultCode::ProxyConnectNoAuth},
            {static_cast<int>(0xA001000Bu), ::ResultCode::ProxyConnectOther},
            {static_cast<int>(0xA0770001u), ::ResultCode::InfrastructureNotFound},
        },
        ::ResultCode::Unexpected);
    return mapper;
}

::ResultCode::Type ToUiResultCode(int value)
{
    // The code 0x80000045 gives AccessDenied, 7 for scripts; the unlisted 0x80000047 gives
    // Unexpected, 2.
    return ResultCodeMapper().ToUi(value);
}

// The stored level is one less than the UI number: Low 1 is stored as 0, High 3 as 2. Custom fits
// the same pattern in unsigned arithmetic, 0 - 1 being 0xFFFFFFFF. A cast in place of the table
// would store Low as Medium.
const MapperPair<::AvScanLevelType::Type, AvScanLevelValue>& AvScanLevelMapper()
{
    static const MapperPair<::AvScanLevelType::Type, AvScanLevelValue> mapper(
        {
            {::AvScanLevelType::Custom, AvScanLevelValue::FromValue(0xFFFFFFFFu)},
            {::AvScanLevelType::Low, AvScanLevelValue::FromValue(0u)},
            {::AvScanLevelType::Medium, AvScanLevelValue::FromValue(1u)},
            {::AvScanLevelType::High, AvScanLevelValue::FromValue(2u)},
        },
        ::AvScanLevelType::Custom, AvScanLevelValue());
    return mapper;
}

::AvScanLevelType::Type ToUiAvScanLevel(const AvScanLevelValue& value)
{
    // A stored 0 gives Low. An unlisted level such as 3 shows as Custom, so it is not passed off
    // as one of the three named levels.
    return AvScanLevelMapper().ToUi(value);
}

AvScanLevelValue FromUiAvScanLevel(::AvScanLevelType::Type value)
{
    return AvScanLevelMapper().FromUi(value);
}

// Custom on screen may stand for 0xFFFFFFFF or for a level without a row. The UI value cannot tell
// these apart, so the stored one is handed over too.
AvScanLevelValue FromUiAvScanLevel(::AvScanLevelType::Type value, const AvScanLevelValue& stored)
{
    return AvScanLevelMapper().FromUiKeeping(value, stored);
}

// Both sides use 0 for File and 1 for Directory; any other stored number shows as File.
const MapperPair<::ScanTargetType::Type, ScanTargetTypeValue>& ScanTargetTypeMapper()
{
    static const MapperPair<::ScanTargetType::Type, ScanTargetTypeValue> mapper(
        {
            {::ScanTargetType::File, ScanTargetTypeValue::FromValue(0u)},
            {::ScanTargetType::Directory, ScanTargetTypeValue::FromValue(1u)},
        },
        ::ScanTargetType::File, ScanTargetTypeValue());
    return mapper;
}

::ScanTargetType::Type ToUiScanTargetType(const ScanTargetTypeValue& value)
{
    return ScanTargetTypeMapper().ToUi(value);
}

ScanTargetTypeValue FromUiScanTargetType(::ScanTargetType::Type value)
{
    // Directory gives the stored 1.
    return ScanTargetTypeMapper().FromUi(value);
}

ScanTargetTypeValue FromUiScanTargetType(::ScanTargetType::Type value,
                                         const ScanTargetTypeValue& stored)
{
    return ScanTargetTypeMapper().FromUiKeeping(value, stored);
}

// The stored side is a language tag, not a number, so the rows pair keys with text. The tag is
// written "zh-Hans" with a hyphen and the key zh_Hans with an underscore; building the tag from
// the key name would miss the row.
const MapperPair<::LanguageType::Type, LanguageCode>& LanguageTypeMapper()
{
    static const MapperPair<::LanguageType::Type, LanguageCode> mapper(
        {
            {LanguageType::ru, LanguageCode("ru")},
            {LanguageType::en, LanguageCode("en")},
            {LanguageType::de, LanguageCode("de")},
            {LanguageType::fr, LanguageCode("fr")},
            {LanguageType::zh_Hans, LanguageCode("zh-Hans")},
            {LanguageType::ja, LanguageCode("ja")},
        },
        LanguageType::en, LanguageCode());
    return mapper;
}

::LanguageType::Type ToUiLanguageType(const LanguageCode& value)
{
    // The tag "ja" gives LanguageType::ja; a tag without a row, such as "it", shows as en.
    return LanguageTypeMapper().ToUi(value);
}

LanguageCode FromUiLanguageType(::LanguageType::Type value)
{
    return LanguageTypeMapper().FromUi(value);
}

// A tag without a row is displayed as en, and en alone would translate to "en". Only `stored`
// still holds the tag that was there.
LanguageCode FromUiLanguageType(::LanguageType::Type value, const LanguageCode& stored)
{
    return LanguageTypeMapper().FromUiKeeping(value, stored);
}

// Numbers agree on both sides. A stored action without a row shows as Automatic and not as an
// explicit Skip or Block.
const MapperPair<::UrlFilterActionType::Type, UrlFilterActionValue>& UrlFilterActionMapper()
{
    static const MapperPair<::UrlFilterActionType::Type, UrlFilterActionValue> mapper(
        {
            {::UrlFilterActionType::Automatic, UrlFilterActionValue::FromValue(0u)},
            {::UrlFilterActionType::Skip, UrlFilterActionValue::FromValue(1u)},
            {::UrlFilterActionType::Block, UrlFilterActionValue::FromValue(2u)},
        },
        ::UrlFilterActionType::Automatic, UrlFilterActionValue());
    return mapper;
}

::UrlFilterActionType::Type ToUiUrlFilterAction(const UrlFilterActionValue& value)
{
    // A stored 2 gives Block; an unlisted 3 gives Automatic.
    return UrlFilterActionMapper().ToUi(value);
}

UrlFilterActionValue FromUiUrlFilterAction(::UrlFilterActionType::Type value)
{
    return UrlFilterActionMapper().FromUi(value);
}

UrlFilterActionValue FromUiUrlFilterAction(::UrlFilterActionType::Type value,
                                           const UrlFilterActionValue& stored)
{
    return UrlFilterActionMapper().FromUiKeeping(value, stored);
}

// The service calls this type PlatformType and the UI VmPlatformType. The rows go by key, so the
// numbers of the service side do not matter here.
const OneWayMapper<::services::PlatformType::Type, ::VmPlatformType::Type>& PlatformTypeMapper()
{
    static const OneWayMapper<::services::PlatformType::Type, ::VmPlatformType::Type> mapper(
        {
            {::services::PlatformType::Undefined, ::VmPlatformType::Undefined},
            {::services::PlatformType::Desktop, ::VmPlatformType::Desktop},
            {::services::PlatformType::Server, ::VmPlatformType::Server},
        },
        ::VmPlatformType::Undefined);
    return mapper;
}

::VmPlatformType::Type ToUiPlatformType(::services::PlatformType::Type value)
{
    // A platform without a row shows as Undefined, not as Desktop or Server.
    return PlatformTypeMapper().ToUi(value);
}

// VmType names an enumeration on both sides; the service's is the first column. Joining by key
// keeps SVM and VM apart even if the two sides number them differently.
const OneWayMapper<::services::VmType::Type, ::VmType::Type>& VmTypeMapper()
{
    static const OneWayMapper<::services::VmType::Type, ::VmType::Type> mapper(
        {
            {::services::VmType::Undefined, ::VmType::Undefined},
            {::services::VmType::SVM, ::VmType::SVM},
            {::services::VmType::VM, ::VmType::VM},
            {::services::VmType::Template, ::VmType::Template},
        },
        ::VmType::Undefined);
    return mapper;
}

::VmType::Type ToUiVmType(::services::VmType::Type value)
{
    // The answer is Undefined both for the service's own Undefined and for a type without a row.
    return VmTypeMapper().ToUi(value);
}

namespace {
// The stored bits that the set conversions know, one per row of DetectCategoryMapper. A new
// category needs its row there, its bit here and the same bit in kShownDetectCategoryBits.
constexpr DetectCategoryBits kDetectCategoryBits[] = {4u, 2u, 1u};
// The union of the bits above, 4 | 2 | 1 = 7. A bit only in this mask would be cleared on every
// save; a bit only in the array would survive in the stored mask after the user switched it off.
constexpr DetectCategoryBits kShownDetectCategoryBits = 7u;
} // namespace

::DetectCategory::Types ToUiDetectCategories(DetectCategoryBits bits)
{
    ::DetectCategory::Types result;
    // Takes the mask apart because the table knows single bits only. For 5 the bits 4 and 1 match
    // and the result is Trojan with Other; for 12 only 4 matches, and the unknown 8 is left out of
    // the result.
    for (DetectCategoryBits bit : kDetectCategoryBits)
        if (bits & bit)
            result |= ToUiDetectCategory(DetectCategoryValue::FromValue(bit));
    return result;
}

// Goes through the same table in the ToUi direction and checks which UI flags are set, so both set
// conversions rest on the same rows. Flags of Trojan and Other (5) give 4 | 1 = 5, and empty flags
// give 0.
DetectCategoryBits FromUiDetectCategories(::DetectCategory::Types flags)
{
    DetectCategoryBits result = 0;
    for (DetectCategoryBits bit : kDetectCategoryBits) {
        const int ui = ToUiDetectCategory(DetectCategoryValue::FromValue(bit));
        // The first test asks that all bits of `ui` be set. It would be true for any flags if `ui`
        // were 0, the table's fallback, so the second test then accepts the bit only when no flag
        // is set at all.
        if ((int(flags) & ui) == ui && (ui != 0 || int(flags) == 0))
            result |= bit;
    }
    return result;
}

// For saving over an existing mask. Bits outside the shown ones are taken from `stored`, the shown
// ones from `flags`: with 21 stored and only Adware set, 21 & ~7 leaves 16, and 16 | 2 gives 18.
// With the one-argument form the 16, which the form cannot display, would be lost on saving.
DetectCategoryBits FromUiDetectCategories(::DetectCategory::Types flags, DetectCategoryBits stored)
{
    return (stored & ~kShownDetectCategoryBits) | FromUiDetectCategories(flags);
}

} // namespace mappers
} // namespace framework
