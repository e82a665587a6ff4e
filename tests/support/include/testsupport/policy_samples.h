// Sample policies and a member-by-member comparison written by hand, for
// the tests and the copy benchmark. The comparison knows every member of
// every structure, so a member that a descriptor forgets shows up as a
// difference after a copy or a store through the descriptor.
#pragma once

#include <vzm_external_schema/product_info.h>
#include <vzm_policy_schema/network_protection.h>
#include <vzm_policy_schema/nmr_settings.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <profile_store_schema/structures.h>
#include <vzm_external_schema/structures.h>

#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>
#include <string>

namespace policy_samples {

using pyx::types::string16_t;
using pyx::types::string8_t;
using pyx::types::vector_t;

// --- comparison ---------------------------------------------------------------

template <class T> bool Same(const vector_t<T>& a, const vector_t<T>& b);

// Plain wrappers over == for the scalar and string kinds that appear as list elements. The list
// comparison calls Same on its elements, so an element type with only an operator == still needs
// an overload here.
inline bool Same(const string8_t& a, const string8_t& b)
{
    return a == b;
}
inline bool Same(const string16_t& a, const string16_t& b)
{
    return a == b;
}
// Compares the address bytes held in np::NetworkAddressInfo. The parameters are one byte wide, so
// a wider integer passed here would be narrowed first: 256 and 0 would both arrive as 0 and count
// as equal. That is why the wider integer members below are compared with == directly and not
// through Same.
inline bool Same(uint8_t a, uint8_t b)
{
    return a == b;
}

namespace pi = vzm::product_info;
namespace np = vzm::network_protection;
namespace ps = vzm::profile_store;

inline bool Same(const pi::LocalizedProductName& a, const pi::LocalizedProductName& b)
{
    return a.lang == b.lang && a.name == b.name;
}
inline bool Same(const pi::VzmProductInfo& a, const pi::VzmProductInfo& b)
{
    // The list template is only declared at this point, which is enough for the call. Its body
    // comes after the structure overloads.
    return Same(a.productName, b.productName);
}
inline bool Same(const vzm::InfrastructureAttachmentInfo& a,
                 const vzm::InfrastructureAttachmentInfo& b)
{
    return a.attachmentType == b.attachmentType && a.infrastructureName == b.infrastructureName &&
           a.infrastructureId == b.infrastructureId;
}
inline bool Same(const vzm::UiSettings& a, const vzm::UiSettings& b)
{
    return a.lang == b.lang;
}
inline bool Same(const vzm::snmp::AccessControlListItem& a,
                 const vzm::snmp::AccessControlListItem& b)
{
    return a.addressType == b.addressType && a.address == b.address;
}
inline bool Same(const vzm::snmp::AccessControlListSettings& a,
                 const vzm::snmp::AccessControlListSettings& b)
{
    // The list is compared even when isEnabled is false on both sides, so entries lost behind a
    // disabled switch still count as a difference.
    return a.isEnabled == b.isEnabled && Same(a.accessControlList, b.accessControlList);
}
inline bool Same(const vzm::snmp::SnmpSettings& a, const vzm::snmp::SnmpSettings& b)
{
    return a.isEnabled == b.isEnabled &&
           Same(a.accessControlListSettings, b.accessControlListSettings);
}

inline bool Same(const np::NetworkPacketCaptureSettings& a,
                 const np::NetworkPacketCaptureSettings& b)
{
    return a.enabled == b.enabled;
}
inline bool Same(const np::NetworkAddressInfo& a, const np::NetworkAddressInfo& b)
{
    // Type and bytes are compared separately. A four-byte and a sixteen-byte address already
    // differ by the size of their byte lists, whatever the type says.
    return a.type == b.type && Same(a.bytes, b.bytes) && a.subnetBitsAmount == b.subnetBitsAmount &&
           a.vlanMatch == b.vlanMatch && a.vlanTag == b.vlanTag;
}
inline bool Same(const np::NetworkFilterExcludeItem& a, const np::NetworkFilterExcludeItem& b)
{
    return Same(a.addressMask, b.addressMask) && a.action == b.action && a.comment == b.comment;
}
inline bool Same(const np::NetworkFilterSettings& a, const np::NetworkFilterSettings& b)
{
    // blockerSettings and excludeSettings have no overload of their own and are reached into from
    // here. A member added to either of them has to be added to this expression.
    return a.blockerSettings.blockTimeoutSeconds == b.blockerSettings.blockTimeoutSeconds &&
           Same(a.excludeSettings.excludesList, b.excludeSettings.excludesList);
}
inline bool Same(const np::attack_blocker::AttackBlockerSettings& a,
                 const np::attack_blocker::AttackBlockerSettings& b)
{
    return a.enabled == b.enabled && a.action == b.action;
}
inline bool Same(const np::activity_scanner::RuleExcludeItem& a,
                 const np::activity_scanner::RuleExcludeItem& b)
{
    return a.generatorId == b.generatorId && a.ruleId == b.ruleId && a.revision == b.revision &&
           a.description == b.description;
}
inline bool Same(const np::activity_scanner::ActivityScannerSettings& a,
                 const np::activity_scanner::ActivityScannerSettings& b)
{
    return a.enabled == b.enabled && a.categories == b.categories &&
           Same(a.rulesToExclude, b.rulesToExclude) && a.action == b.action;
}

inline bool Same(const vzm::NmrSwitchSettings_5_0& a, const vzm::NmrSwitchSettings_5_0& b)
{
    return a.isNmrEnabled == b.isNmrEnabled && a.isExtendedNmrEnabled == b.isExtendedNmrEnabled &&
           a.isLnmrEnabled == b.isLnmrEnabled;
}
inline bool Same(const vzm::AcceptedNmrAgreementsInfo& a, const vzm::AcceptedNmrAgreementsInfo& b)
{
    return Same(a.acceptedIn, b.acceptedIn) && Same(a.acceptedAgreements, b.acceptedAgreements);
}
// An absent value has no switches to compare.
inline bool Same(const vzm::NmrPolicySettings& a, const vzm::NmrPolicySettings& b)
{
    if (!Same(a.agreementsInfo, b.agreementsInfo))
        return false;
    // Presence has to match before the values are looked at: a value present on one side and
    // absent on the other is a difference, even if its switches are all false.
    if (a.settings_5_0.has_value() != b.settings_5_0.has_value())
        return false;
    // The line above has established that both sides agree on presence, so testing a alone is
    // enough. Two absent values are equal, and get() is reached only when both hold a value.
    return !a.settings_5_0.has_value() || Same(a.settings_5_0.get(), b.settings_5_0.get());
}

// A flat comparison with no regard to how members depend on each other. The size and time limits
// count even when their enable switches are off, so two settings that differ only in a disabled
// limit are not the same.
inline bool Same(const ps::AvScanSettings& a, const ps::AvScanSettings& b)
{
    return a.scanArchives == b.scanArchives && a.tryDeleteContainer == b.tryDeleteContainer &&
           a.scanSfx == b.scanSfx && a.scanPacked == b.scanPacked &&
           a.scanMailBases == b.scanMailBases && a.scanPlainMail == b.scanPlainMail &&
           a.scanOLE == b.scanOLE &&
           a.treatMultiplePackedAsMalware == b.treatMultiplePackedAsMalware &&
           a.detectFilter == b.detectFilter &&
           a.enablePackedObjectsSizeLimit == b.enablePackedObjectsSizeLimit &&
           a.packedObjectsSizeLimit == b.packedObjectsSizeLimit &&
           a.enableObjectScanTimeLimit == b.enableObjectScanTimeLimit &&
           a.objectScanTimeLimit == b.objectScanTimeLimit &&
           a.enableHeuristic == b.enableHeuristic && a.heuristicLevel == b.heuristicLevel &&
           a.maxRecursionDepth == b.maxRecursionDepth &&
           a.stopProcessingOnFirstDetect == b.stopProcessingOnFirstDetect && a.nmrMode == b.nmrMode;
}
inline bool Same(const ps::AvProtectionActions& a, const ps::AvProtectionActions& b)
{
    return a.forInfected == b.forInfected && a.forInfectedOffline == b.forInfectedOffline;
}
inline bool Same(const ps::AvProtectionSettings& a, const ps::AvProtectionSettings& b)
{
    return a.scanLevel == b.scanLevel && Same(a.scanSettings, b.scanSettings) &&
           Same(a.actions, b.actions);
}
inline bool Same(const ps::FileFilterPath& a, const ps::FileFilterPath& b)
{
    return a.isRecursive == b.isRecursive && a.path == b.path;
}
inline bool Same(const ps::FileFilterProfile& a, const ps::FileFilterProfile& b)
{
    return a.isExtensionsExcluded == b.isExtensionsExcluded &&
           a.isCaseSensitive == b.isCaseSensitive && Same(a.extensions, b.extensions) &&
           Same(a.paths, b.paths) && Same(a.excludeMasks, b.excludeMasks);
}
inline bool Same(const ps::ProfileSettings& a, const ps::ProfileSettings& b)
{
    return Same(a.protectionSettings, b.protectionSettings) && Same(a.fileFilter, b.fileFilter) &&
           a.scanArea.networkDisks == b.scanArea.networkDisks;
}
inline bool Same(const ps::Profile& a, const ps::Profile& b)
{
    // The casts select the ProfileSettings overload for the inherited part. Without them the call
    // would resolve to this very overload and recurse without end.
    return Same(static_cast<const ps::ProfileSettings&>(a),
                static_cast<const ps::ProfileSettings&>(b)) &&
           a.id == b.id && a.name == b.name;
}
inline bool Same(const ps::ManagedObjectProfileAssignment& a,
                 const ps::ManagedObjectProfileAssignment& b)
{
    return a.objectId == b.objectId && a.profileId == b.profileId;
}
inline bool Same(const ps::NSXProfileAssignmentItem& a, const ps::NSXProfileAssignmentItem& b)
{
    return a.profileId == b.profileId && a.nsxProfileId == b.nsxProfileId;
}
inline bool Same(const ps::InfrastructureProfileAssignment& a,
                 const ps::InfrastructureProfileAssignment& b)
{
    // nsxProfileAssignments is taken apart here, its items through the list comparison and its
    // default id with ==, because there is no overload for the structure as a whole.
    return a.assignmentType == b.assignmentType && a.infrastructureId == b.infrastructureId &&
           Same(a.profileAssignments, b.profileAssignments) &&
           Same(a.nsxProfileAssignments.items, b.nsxProfileAssignments.items) &&
           a.nsxProfileAssignments.defaultProfileId == b.nsxProfileAssignments.defaultProfileId;
}
inline bool Same(const ps::ProtectionPolicy& a, const ps::ProtectionPolicy& b)
{
    // The profiles, profileAssignments and advancedAvSettings groups are compared member by member
    // in place, so a new member in one of these groups belongs in this expression.
    return a.isOasEnabled == b.isOasEnabled &&
           Same(a.profiles.mainProfile, b.profiles.mainProfile) &&
           Same(a.profiles.profiles, b.profiles.profiles) &&
           a.profileAssignments.profileAssignedToIntaro ==
               b.profileAssignments.profileAssignedToIntaro &&
           Same(a.profileAssignments.profilesAssignedToInfrastructures,
                b.profileAssignments.profilesAssignedToInfrastructures) &&
           a.advancedAvSettings.treatInvalidPackedAsMalware ==
               b.advancedAvSettings.treatInvalidPackedAsMalware &&
           a.advancedAvSettings.treatMultiplePackedAsMalware ==
               b.advancedAvSettings.treatMultiplePackedAsMalware &&
           a.isTenant == b.isTenant && a.tenantId == b.tenantId;
}
inline bool Same(const vzm::QBSettings& a, const vzm::QBSettings& b)
{
    return a.QBStoragePath == b.QBStoragePath && a.MaxStorageSize == b.MaxStorageSize &&
           a.MaxLifeTime == b.MaxLifeTime && a.StoreNewObjects == b.StoreNewObjects &&
           a.UseHardLinks == b.UseHardLinks;
}
inline bool Same(const vzm::UrlFilterWhiteListItem& a, const vzm::UrlFilterWhiteListItem& b)
{
    return a.url == b.url;
}
inline bool Same(const vzm::NetUrlFilterSettings& a, const vzm::NetUrlFilterSettings& b)
{
    return a.action == b.action && Same(a.whiteList, b.whiteList) && a.enabled == b.enabled &&
           a.antiphishingEnabled == b.antiphishingEnabled && a.wmufEnabled == b.wmufEnabled &&
           a.wmufAdwareEnabled == b.wmufAdwareEnabled && a.wmufOtherEnabled == b.wmufOtherEnabled;
}

inline bool Same(const vzm::VzmPolicy& a, const vzm::VzmPolicy& b)
{
    // The chain stops at the first difference and answers only true or false. To find which part
    // of a policy differs, call the overloads of its parts one at a time.
    return a.version == b.version && Same(a.productInfo, b.productInfo) &&
           Same(a.infrastructureAttachment, b.infrastructureAttachment) &&
           Same(a.protectionPolicy, b.protectionPolicy) && Same(a.qbSettings, b.qbSettings) &&
           Same(a.nmrSettings, b.nmrSettings) &&
           Same(a.netPacketCaptureSettings, b.netPacketCaptureSettings) &&
           Same(a.netFilterSettings, b.netFilterSettings) &&
           Same(a.netAttackBlockerSettings, b.netAttackBlockerSettings) &&
           Same(a.netActivityScannerSettings, b.netActivityScannerSettings) &&
           Same(a.netUrlFilterSettings, b.netUrlFilterSettings) &&
           Same(a.uiSettings, b.uiSettings) && Same(a.snmpSettings, b.snmpSettings);
}

// Defined after the element overloads on purpose. Ordinary lookup for the inner Same call sees
// only what is declared above this body, and argument-dependent lookup searches the namespaces of
// the element types, not policy_samples. An overload for a new element type must therefore stand
// above this line, or lists of that type will not find it.
template <class T> bool Same(const vector_t<T>& a, const vector_t<T>& b)
{
    // Equal sizes keep b[i] within range in the loop below. Two empty lists are the same. Elements
    // are compared by position, so the same elements in another order are a difference.
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (!Same(a[i], b[i]))
            return false;
    return true;
}

// --- samples ----------------------------------------------------------------------

inline string8_t Narrow(const std::string& text)
{
    // Only a pointer is passed on, so the text ends at its first null character. The same holds
    // for Wide.
    return string8_t(text.c_str());
}
inline string16_t Wide(const std::u16string& text)
{
    return string16_t(text.c_str());
}
inline std::u16string Number16(uint32_t n)
{
    // Decimal digits are ASCII, so widening each char to one char16_t gives valid UTF-16: 42
    // becomes the two units '4' and '2'.
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// The product names in several scripts, one beyond the Basic Multilingual
// Plane (a surrogate pair).
inline pi::VzmProductInfo SampleProductInfo()
{
    pi::VzmProductInfo info;
    info.productName.push_back({"en", u"Vezmir Security for Virtualization"});
    info.productName.push_back({"ru", u"Везмир: защита виртуализации"});
    info.productName.push_back({"ja", u"ヴェズミル仮想化セキュリティ"});
    // U+1F6E1 takes two UTF-16 units, D83D and DEE1, so this name has one more unit than it has
    // characters. Code that handles each unit as a whole character would damage it.
    info.productName.push_back({"el", u"Βέζμιρ \U0001F6E1 ασφάλεια"});
    return info;
}

inline np::NetworkFilterExcludeItem Ipv6ExcludeItem()
{
    np::NetworkFilterExcludeItem item;
    item.addressMask.type = 1;
    const uint8_t address[16] = {0x20, 0x01, 0x0d, 0xb8, 0x85, 0xa3, 0x00, 0x00,
                                 0x00, 0x00, 0x8a, 0x2e, 0x03, 0x70, 0x73, 0xff};
    // The bytes are appended in the order written, giving a list of sixteen, against four in the
    // other address that FillPolicy adds.
    for (const uint8_t byte : address)
        item.addressMask.bytes.push_back(byte);
    item.addressMask.subnetBitsAmount = 255;
    item.addressMask.vlanMatch = 2;
    // The highest VLAN ID that 802.1Q leaves for use. It does not fit in one byte, so a store that
    // narrows the tag changes it.
    item.addressMask.vlanTag = 4094;
    item.action = 3;
    item.comment = u"Сервер обновлений";
    return item;
}

// The counts that drive the loops of FillPolicy. The inner counts multiply with the outer ones:
// the defaults give 3 * 2 = 6 paths and 2 * 3 = 6 assignments. A zero leaves the matching list
// empty.
struct Sizes
{
    uint32_t profiles = 3;
    uint32_t pathsPerProfile = 2;
    uint32_t infrastructures = 2;
    uint32_t assignmentsPerInfrastructure = 3;
};

// A policy in which every member differs from its default.
inline void FillPolicy(vzm::VzmPolicy& policy, const Sizes& sizes = Sizes())
{
    // Expects a freshly constructed policy. Most lists below are extended with push_back, so a
    // second call on the same object would double the profiles, assignments and exclusions, while
    // members set by assignment, such as productInfo, are simply replaced.
    policy.version = 8;
    policy.productInfo = SampleProductInfo();
    policy.infrastructureAttachment = {2, u"vCenter Прага-1", "vc-0042"};

    ps::ProtectionPolicy& protection = policy.protectionPolicy;
    protection.isOasEnabled = true;
    ps::ProfileSettings& main = protection.profiles.mainProfile;
    // Sets all 32 bits, so a path that narrows the level on its way shows up in the comparison.
    main.protectionSettings.scanLevel = 0xFFFFFFFFu;
    main.protectionSettings.scanSettings.scanArchives = true;
    main.protectionSettings.scanSettings.detectFilter = 0x3F;
    main.protectionSettings.scanSettings.packedObjectsSizeLimit = 8192;
    main.protectionSettings.scanSettings.heuristicLevel = 2;
    main.protectionSettings.scanSettings.nmrMode = 1;
    // Two different values, so that exchanging the two actions is noticed. The same idea holds for
    // the number groups in the rule exclusions further down.
    main.protectionSettings.actions = {2, 4};
    main.fileFilter.isExtensionsExcluded = true;
    main.fileFilter.extensions.push_back(u"vmdk");
    main.fileFilter.excludeMasks.push_back(u"*.tmp");
    main.scanArea.networkDisks = true;
    for (uint32_t p = 0; p < sizes.profiles; ++p) {
        // Made anew in each round, so its path list starts empty and one profile's paths do not
        // carry over to the next.
        ps::Profile profile;
        profile.id = Narrow("profile-" + std::to_string(p));
        profile.name = Wide(u"Профиль " + Number16(p));
        // Neighbouring profiles differ in more than their names. With the default three, the
        // levels are 0, 1, 2, the recursion depths 0, 1, 2, and case sensitivity is true, false,
        // true, so mixed-up elements are detected.
        profile.protectionSettings.scanLevel = p % 3;
        profile.protectionSettings.scanSettings.maxRecursionDepth = p;
        profile.fileFilter.isCaseSensitive = p % 2 == 0;
        // Even positions are recursive, odd ones are not. The path ends in the profile number and
        // then the position, so it is unique: profile 2 gets 2\0 (recursive) and 2\1 (not
        // recursive).
        for (uint32_t i = 0; i < sizes.pathsPerProfile; ++i)
            profile.fileFilter.paths.push_back(
                {i % 2 == 0, Wide(u"D:\\Данные\\" + Number16(p) + u"\\" + Number16(i))});
        protection.profiles.profiles.push_back(profile);
    }
    protection.profileAssignments.profileAssignedToIntaro = "NotProtected";
    for (uint32_t n = 0; n < sizes.infrastructures; ++n) {
        ps::InfrastructureProfileAssignment infrastructure;
        // Alternates between 0 and 1, so the default two infrastructures cover both values.
        infrastructure.assignmentType = n % 2;
        infrastructure.infrastructureId = Narrow("infra-" + std::to_string(n));
        // The factor 100000 keeps object ids apart between infrastructures: n = 1, a = 2 gives
        // vm-100002. This holds up to 100000 assignments each, and the 32-bit product would wrap
        // from n = 42950. Profile ids cycle through the profiles made above: with two profiles, a
        // = 2 refers to profile-0 again. With no profiles the divisor becomes 1, which avoids a
        // division by zero, and the assignments name profile-0 although the list is empty.
        for (uint32_t a = 0; a < sizes.assignmentsPerInfrastructure; ++a)
            infrastructure.profileAssignments.push_back(
                {Narrow("vm-" + std::to_string(n * 100000 + a)),
                 Narrow("profile-" + std::to_string(a % (sizes.profiles ? sizes.profiles : 1)))});
        infrastructure.nsxProfileAssignments.items.push_back({"profile-0", u"serviceprofile-1"});
        infrastructure.nsxProfileAssignments.defaultProfileId = "MainProfile";
        protection.profileAssignments.profilesAssignedToInfrastructures.push_back(infrastructure);
    }
    protection.advancedAvSettings = {true, true};
    protection.isTenant = true;
    protection.tenantId = u"tenant-7";

    policy.qbSettings.QBStoragePath = u"C:\\ProgramData\\QB";
    // 21474836480, beyond 32 bits. Its low 32 bits are all zero, so a truncated copy would read 0.
    // The ull suffix is needed because shifting a 32-bit int by 32 is undefined.
    policy.qbSettings.MaxStorageSize = 5ull << 32;
    // 30 days in seconds, 2592000. Unlike the size above, it fits in 32 bits.
    policy.qbSettings.MaxLifeTime = 30ull * 24 * 3600;
    policy.qbSettings.StoreNewObjects = true;
    policy.qbSettings.UseHardLinks = false;

    policy.nmrSettings.agreementsInfo.acceptedIn = SampleProductInfo();
    policy.nmrSettings.agreementsInfo.acceptedAgreements.push_back("nmr-basic-2019");
    policy.nmrSettings.agreementsInfo.acceptedAgreements.push_back("nmr-extended-2019");
    policy.nmrSettings.agreementsInfo.acceptedAgreements.push_back("nmr-local");
    // Gives the optional settings a value, so a comparison goes on to the switches and does not
    // stop at presence. The middle switch differs from both neighbours, which exposes a shift by
    // one position.
    policy.nmrSettings.settings_5_0.set({true, false, true});

    policy.netPacketCaptureSettings.enabled = true;
    policy.netFilterSettings.blockerSettings.blockTimeoutSeconds = 3600;
    np::NetworkFilterExcludeItem ipv4;
    ipv4.addressMask.type = 0;
    // The braces hold ints, and the loop variable turns each one into a byte. All four values fit.
    for (const uint8_t byte : {10, 20, 0, 0})
        ipv4.addressMask.bytes.push_back(byte);
    // 16 bits cover the first two bytes, 10 and 20. The two zero bytes are the host part.
    ipv4.addressMask.subnetBitsAmount = 16;
    ipv4.addressMask.vlanMatch = 1;
    ipv4.action = 1;
    ipv4.comment = u"Backup network";
    policy.netFilterSettings.excludeSettings.excludesList.push_back(ipv4);
    // Puts a sixteen-byte address next to the four-byte one, so the list holds elements whose
    // inner lists differ in length.
    policy.netFilterSettings.excludeSettings.excludesList.push_back(Ipv6ExcludeItem());
    policy.netAttackBlockerSettings = {true, 3};
    policy.netActivityScannerSettings.enabled = true;
    // Bits 0, 2 and 4 are set with gaps between them, so a shifted mask does not compare equal.
    policy.netActivityScannerSettings.categories = 0x15;
    policy.netActivityScannerSettings.rulesToExclude.push_back({1, 2003, 7, u"Port scan"});
    policy.netActivityScannerSettings.rulesToExclude.push_back({119, 4, 1, u"Ложное срабатывание"});
    policy.netActivityScannerSettings.action = 2;

    policy.netUrlFilterSettings.action = 2;
    // The inner braces build the list item around its url.
    policy.netUrlFilterSettings.whiteList.push_back({u"https://intranet.example/"});
    policy.netUrlFilterSettings.enabled = true;
    policy.netUrlFilterSettings.antiphishingEnabled = true;
    policy.netUrlFilterSettings.wmufEnabled = true;
    policy.netUrlFilterSettings.wmufAdwareEnabled = true;
    policy.netUrlFilterSettings.wmufOtherEnabled = true;
    policy.uiSettings.lang = "ru";
    policy.snmpSettings.isEnabled = true;
    policy.snmpSettings.accessControlListSettings.isEnabled = true;
    // The type values follow the pairing used for the network exclusions above: 0 with an IPv4
    // address, 1 with an IPv6 address. Here the addresses are text, not bytes.
    policy.snmpSettings.accessControlListSettings.accessControlList.push_back({0, u"192.0.2.10"});
    policy.snmpSettings.accessControlListSettings.accessControlList.push_back({1, u"2001:db8::1"});
}

} // namespace policy_samples
