// The descriptors of the policy structures and the module's look-up table.
//
// Load-time work, in the order of this file: the field tables (with their
// vector helpers and type records), the descriptor entries, the module-wide
// descriptor pointers (slots) of the 20 structures, and the look-up table
// read from the slots. Type records name slots, never entries, so the
// tables may refer to each other in any order. All of it is complete before
// the loader returns the module, and read only afterwards.
//
// The members that other modules describe (the protection policy, the QB
// storage and the URL filter) keep empty descriptor pointers here: the engine
// finds their descriptors by type id through the process-wide provider.
#include "registry.h"

#include <vzm_external_schema/product_info.h>
#include <vzm_policy_schema/network_protection.h>
#include <vzm_policy_schema/nmr_settings.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/metamodule.h>
#include <pyx/schema_frame.h>

namespace {

namespace st = pyx::sertype;
namespace sf = pyx::serflags;

using vzm::AcceptedNmrAgreementsInfo;
using vzm::InfrastructureAttachmentInfo;
using vzm::NmrPolicySettings;
using vzm::NmrSwitchSettings_5_0;
using vzm::UiSettings;
using vzm::VzmPolicy;
using vzm::network_protection::NetworkAddressInfo;
using vzm::network_protection::NetworkFilterBlockerSettings;
using vzm::network_protection::NetworkFilterExcludeItem;
using vzm::network_protection::NetworkFilterExcludeSettings;
using vzm::network_protection::NetworkFilterSettings;
using vzm::network_protection::NetworkPacketCaptureSettings;
using vzm::network_protection::activity_scanner::ActivityScannerSettings;
using vzm::network_protection::activity_scanner::RuleExcludeItem;
using vzm::network_protection::attack_blocker::AttackBlockerSettings;
using vzm::product_info::LocalizedProductName;
using vzm::product_info::VzmProductInfo;
using vzm::snmp::AccessControlListItem;
using vzm::snmp::AccessControlListSettings;
using vzm::snmp::SnmpSettings;

// Struct vectors name their element by this id, while vectors of basic values use a pyx::sertype
// code in the same place.
template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// The record name is the member's name, which is also its storage key.
#define PLAIN(S, code, member) pyx::SerPlainField(code, #member, &S::member)
// The element code and the flag belong together: a type id goes with StructVector, a basic code
// with BasicVector. Both are written by hand at each use and have to fit the member's element
// type.
#define VECTOR(S, code, flags, member) pyx::SerVectorField(code, #member, flags, &S::member)
// Takes no type code, because the member pointer already tells the helper which structure is
// embedded.
#define EMBEDDED(S, member) pyx::SerEmbeddedField(#member, &S::member)

// --- field tables -------------------------------------------------------------------

const pyx::SerObjFieldRecord kLocalizedProductNameFields[] = {
    PLAIN(LocalizedProductName, st::String8, lang),
    PLAIN(LocalizedProductName, st::String16, name),
    pyx::SerFieldTableEnd(),
};

// VzmProductInfo and LocalizedProductName are declared in a header of vzm_external_schema, yet
// their descriptors are made here, unlike those of the three foreign members of VzmPolicy.
const pyx::SerObjFieldRecord kVzmProductInfoFields[] = {
    VECTOR(VzmProductInfo, kId<LocalizedProductName>, sf::StructVector, productName),
    pyx::SerFieldTableEnd(),
};

// The Int32 code covers a uint32_t member; it has to match the member's width of four bytes, and
// the named kinds of attachment play no part in the record.
const pyx::SerObjFieldRecord kInfrastructureAttachmentInfoFields[] = {
    PLAIN(InfrastructureAttachmentInfo, st::Int32, attachmentType),
    PLAIN(InfrastructureAttachmentInfo, st::String16, infrastructureName),
    PLAIN(InfrastructureAttachmentInfo, st::String8, infrastructureId),
    pyx::SerFieldTableEnd(),
};

// The key comes from the spelling of the member, so renaming "lang" in the header would also
// rename it in storage, and values stored earlier would no longer be found under the new name.
const pyx::SerObjFieldRecord kUiSettingsFields[] = {
    PLAIN(UiSettings, st::String8, lang),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kAccessControlListItemFields[] = {
    PLAIN(AccessControlListItem, st::Int32, addressType),
    PLAIN(AccessControlListItem, st::String16, address),
    pyx::SerFieldTableEnd(),
};

// The list has its own structure with its own switch, so the entries can stay stored while the
// switch is off.
const pyx::SerObjFieldRecord kAccessControlListSettingsFields[] = {
    PLAIN(AccessControlListSettings, st::Bool, isEnabled),
    VECTOR(AccessControlListSettings, kId<AccessControlListItem>, sf::StructVector,
           accessControlList),
    pyx::SerFieldTableEnd(),
};

// Two switches called "isEnabled" meet in this subtree. They do not collide, because the second
// belongs to the embedded accessControlListSettings.
const pyx::SerObjFieldRecord kSnmpSettingsFields[] = {
    PLAIN(SnmpSettings, st::Bool, isEnabled),
    EMBEDDED(SnmpSettings, accessControlListSettings),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNetworkPacketCaptureSettingsFields[] = {
    PLAIN(NetworkPacketCaptureSettings, st::Bool, enabled),
    pyx::SerFieldTableEnd(),
};

// Each code has the width of its member: Byte for the uint8_t members and Int16 for vlanTag. A
// wider code would reach into the neighbour, as subnetBitsAmount and vlanMatch are adjacent single
// bytes. An IPv4 network with a 24-bit prefix is held as type 0, four elements in "bytes" and
// subnetBitsAmount 24.
const pyx::SerObjFieldRecord kNetworkAddressInfoFields[] = {
    PLAIN(NetworkAddressInfo, st::Byte, type),
    VECTOR(NetworkAddressInfo, st::Byte, sf::BasicVector, bytes),
    PLAIN(NetworkAddressInfo, st::Byte, subnetBitsAmount),
    PLAIN(NetworkAddressInfo, st::Byte, vlanMatch),
    PLAIN(NetworkAddressInfo, st::Int16, vlanTag),
    pyx::SerFieldTableEnd(),
};

// The address is part of the entry by value, so one exclusion carries its whole NetworkAddressInfo
// and needs no reference to another object.
const pyx::SerObjFieldRecord kNetworkFilterExcludeItemFields[] = {
    EMBEDDED(NetworkFilterExcludeItem, addressMask),
    PLAIN(NetworkFilterExcludeItem, st::Int32, action),
    PLAIN(NetworkFilterExcludeItem, st::String16, comment),
    pyx::SerFieldTableEnd(),
};

// The element id leads to a structure that the look-up table at the end does not list; its slot is
// therefore the way to its descriptor.
const pyx::SerObjFieldRecord kNetworkFilterExcludeSettingsFields[] = {
    VECTOR(NetworkFilterExcludeSettings, kId<NetworkFilterExcludeItem>, sf::StructVector,
           excludesList),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNetworkFilterBlockerSettingsFields[] = {
    PLAIN(NetworkFilterBlockerSettings, st::Int32, blockTimeoutSeconds),
    pyx::SerFieldTableEnd(),
};

// Holds no plain values of its own. Both parts are described through their own tables, so a new
// filter setting belongs in one of those or as a further record here.
const pyx::SerObjFieldRecord kNetworkFilterSettingsFields[] = {
    EMBEDDED(NetworkFilterSettings, blockerSettings),
    EMBEDDED(NetworkFilterSettings, excludeSettings),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kAttackBlockerSettingsFields[] = {
    PLAIN(AttackBlockerSettings, st::Bool, enabled),
    PLAIN(AttackBlockerSettings, st::Int32, action),
    pyx::SerFieldTableEnd(),
};

// The three numbers are separate records and are stored one by one; nothing in the table makes
// their combination unique, so a list may hold the same rule twice.
const pyx::SerObjFieldRecord kRuleExcludeItemFields[] = {
    PLAIN(RuleExcludeItem, st::Int32, generatorId),
    PLAIN(RuleExcludeItem, st::Int32, ruleId),
    PLAIN(RuleExcludeItem, st::Int32, revision),
    PLAIN(RuleExcludeItem, st::String16, description),
    pyx::SerFieldTableEnd(),
};

// "categories" is stored as one number, not as a list of names: Adware and Trojan together are 2 +
// 4 = 6. Bits without a name in DetectCategory are kept as well.
const pyx::SerObjFieldRecord kActivityScannerSettingsFields[] = {
    PLAIN(ActivityScannerSettings, st::Bool, enabled),
    PLAIN(ActivityScannerSettings, st::Int32, categories),
    VECTOR(ActivityScannerSettings, kId<RuleExcludeItem>, sf::StructVector, rulesToExclude),
    PLAIN(ActivityScannerSettings, st::Int32, action),
    pyx::SerFieldTableEnd(),
};

// Framework strings count as basic elements, so this vector takes the String8 code and needs no
// descriptor for its elements.
const pyx::SerObjFieldRecord kAcceptedNmrAgreementsInfoFields[] = {
    EMBEDDED(AcceptedNmrAgreementsInfo, acceptedIn),
    VECTOR(AcceptedNmrAgreementsInfo, st::String8, sf::BasicVector, acceptedAgreements),
    pyx::SerFieldTableEnd(),
};

// Describes the switches alone. Whether they are present at all is recorded by the optional member
// of NmrPolicySettings, so this table has no field for it.
const pyx::SerObjFieldRecord kNmrSwitchSettings_5_0Fields[] = {
    PLAIN(NmrSwitchSettings_5_0, st::Bool, isNmrEnabled),
    PLAIN(NmrSwitchSettings_5_0, st::Bool, isExtendedNmrEnabled),
    PLAIN(NmrSwitchSettings_5_0, st::Bool, isLnmrEnabled),
    pyx::SerFieldTableEnd(),
};

// The optional member is the one record whose key is typed as a string instead of coming from a
// macro, so a rename of the member has to be repeated there by hand.
const pyx::SerObjFieldRecord kNmrPolicySettingsFields[] = {
    EMBEDDED(NmrPolicySettings, agreementsInfo),
    // The "_initialized" bit of its type record makes the presence byte
    // count: while it is clear, copying, comparing and storing leave the
    // switch bytes alone, so leftovers of an earlier value are never taken
    // for settings.
    pyx::SerOptionalStructField("settings_5_0", &NmrPolicySettings::settings_5_0),
    pyx::SerFieldTableEnd(),
};

// "protectionPolicy", "qbSettings" and "netUrlFilterSettings" name
// structures of other modules by type id only.
const pyx::SerObjFieldRecord kVzmPolicyFields[] = {
    PLAIN(VzmPolicy, st::Int32, version),
    EMBEDDED(VzmPolicy, productInfo),
    EMBEDDED(VzmPolicy, infrastructureAttachment),
    EMBEDDED(VzmPolicy, protectionPolicy),
    EMBEDDED(VzmPolicy, qbSettings),
    EMBEDDED(VzmPolicy, nmrSettings),
    EMBEDDED(VzmPolicy, netPacketCaptureSettings),
    EMBEDDED(VzmPolicy, netFilterSettings),
    EMBEDDED(VzmPolicy, netAttackBlockerSettings),
    EMBEDDED(VzmPolicy, netActivityScannerSettings),
    EMBEDDED(VzmPolicy, netUrlFilterSettings),
    EMBEDDED(VzmPolicy, uiSettings),
    EMBEDDED(VzmPolicy, snmpSettings),
    pyx::SerFieldTableEnd(),
};

#undef EMBEDDED
#undef VECTOR
#undef PLAIN

// --- descriptor entries -------------------------------------------------------------

#define ENTRY(T) pyx::SerDescriptorEntry<T>(#T, k##T##Fields)

// ENTRY builds both the stored name and the table name from its argument: ENTRY(UiSettings) passes
// "UiSettings" and kUiSettingsFields. A field table therefore has to be called k, the structure's
// name, then Fields. The names carry no namespace, thanks to the using declarations above.
const pyx::SerObjDescriptorEntry kInfrastructureAttachmentInfo =
    ENTRY(InfrastructureAttachmentInfo);
const pyx::SerObjDescriptorEntry kVzmPolicy = ENTRY(VzmPolicy);
const pyx::SerObjDescriptorEntry kUiSettings = ENTRY(UiSettings);
const pyx::SerObjDescriptorEntry kLocalizedProductName = ENTRY(LocalizedProductName);
const pyx::SerObjDescriptorEntry kVzmProductInfo = ENTRY(VzmProductInfo);
const pyx::SerObjDescriptorEntry kAccessControlListItem = ENTRY(AccessControlListItem);
const pyx::SerObjDescriptorEntry kAccessControlListSettings = ENTRY(AccessControlListSettings);
const pyx::SerObjDescriptorEntry kSnmpSettings = ENTRY(SnmpSettings);
const pyx::SerObjDescriptorEntry kNetworkPacketCaptureSettings =
    ENTRY(NetworkPacketCaptureSettings);
const pyx::SerObjDescriptorEntry kNetworkAddressInfo = ENTRY(NetworkAddressInfo);
// This entry and the one for the blocker settings have no row in the look-up table, but they are
// still needed: the records of the enclosing structures lead to them.
const pyx::SerObjDescriptorEntry kNetworkFilterExcludeItem = ENTRY(NetworkFilterExcludeItem);
const pyx::SerObjDescriptorEntry kNetworkFilterExcludeSettings =
    ENTRY(NetworkFilterExcludeSettings);
const pyx::SerObjDescriptorEntry kNetworkFilterBlockerSettings =
    ENTRY(NetworkFilterBlockerSettings);
const pyx::SerObjDescriptorEntry kNetworkFilterSettings = ENTRY(NetworkFilterSettings);
const pyx::SerObjDescriptorEntry kAttackBlockerSettings = ENTRY(AttackBlockerSettings);
const pyx::SerObjDescriptorEntry kRuleExcludeItem = ENTRY(RuleExcludeItem);
const pyx::SerObjDescriptorEntry kActivityScannerSettings = ENTRY(ActivityScannerSettings);
const pyx::SerObjDescriptorEntry kAcceptedNmrAgreementsInfo = ENTRY(AcceptedNmrAgreementsInfo);
// The pasted table name is kNmrSwitchSettings_5_0Fields, version suffix included.
const pyx::SerObjDescriptorEntry kNmrSwitchSettings_5_0 = ENTRY(NmrSwitchSettings_5_0);
const pyx::SerObjDescriptorEntry kNmrPolicySettings = ENTRY(NmrPolicySettings);

#undef ENTRY

// --- descriptor pointers ----------------------------------------------------------------

struct DescriptorPointers
{
    // Fills one slot per entry, 20 in all. The type in angle brackets selects the slot and the
    // argument the entry, so both have to name the same structure. It runs while the module loads,
    // where no caller could catch an exception, and noexcept would end the process if one escaped.
    DescriptorPointers() noexcept
    {
        pyx::SetSerObjDescriptorPointer<InfrastructureAttachmentInfo>(
            kInfrastructureAttachmentInfo);
        pyx::SetSerObjDescriptorPointer<VzmPolicy>(kVzmPolicy);
        pyx::SetSerObjDescriptorPointer<UiSettings>(kUiSettings);
        pyx::SetSerObjDescriptorPointer<LocalizedProductName>(kLocalizedProductName);
        pyx::SetSerObjDescriptorPointer<VzmProductInfo>(kVzmProductInfo);
        pyx::SetSerObjDescriptorPointer<AccessControlListItem>(kAccessControlListItem);
        pyx::SetSerObjDescriptorPointer<AccessControlListSettings>(kAccessControlListSettings);
        pyx::SetSerObjDescriptorPointer<SnmpSettings>(kSnmpSettings);
        pyx::SetSerObjDescriptorPointer<NetworkPacketCaptureSettings>(
            kNetworkPacketCaptureSettings);
        pyx::SetSerObjDescriptorPointer<NetworkAddressInfo>(kNetworkAddressInfo);
        // Set although the type has no row in the look-up table, because the vector record of
        // NetworkFilterExcludeSettings finds its element's descriptor through this slot.
        pyx::SetSerObjDescriptorPointer<NetworkFilterExcludeItem>(kNetworkFilterExcludeItem);
        pyx::SetSerObjDescriptorPointer<NetworkFilterExcludeSettings>(
            kNetworkFilterExcludeSettings);
        pyx::SetSerObjDescriptorPointer<NetworkFilterBlockerSettings>(
            kNetworkFilterBlockerSettings);
        pyx::SetSerObjDescriptorPointer<NetworkFilterSettings>(kNetworkFilterSettings);
        pyx::SetSerObjDescriptorPointer<AttackBlockerSettings>(kAttackBlockerSettings);
        pyx::SetSerObjDescriptorPointer<RuleExcludeItem>(kRuleExcludeItem);
        pyx::SetSerObjDescriptorPointer<ActivityScannerSettings>(kActivityScannerSettings);
        pyx::SetSerObjDescriptorPointer<AcceptedNmrAgreementsInfo>(kAcceptedNmrAgreementsInfo);
        pyx::SetSerObjDescriptorPointer<NmrSwitchSettings_5_0>(kNmrSwitchSettings_5_0);
        pyx::SetSerObjDescriptorPointer<NmrPolicySettings>(kNmrPolicySettings);
    }
};
// Exists for the work of its constructor. Objects at namespace scope in one source file are
// initialized in the order of their definitions, so it has to stay below the entries and above
// kRegistryPairs; placed after the pairs, it would let them read slots that are not yet filled.
const DescriptorPointers kDescriptorPointers;

// --- look-up table -----------------------------------------------------------------------
// The filter's blocker settings and exclusion entries are described but not
// listed: they are reached only through the records of their parents.

#define PAIR(T) pyx::StructRegistryPairFromSlot<T>()

// Lists 18 of the 20 structures. A search for 0x452a9493 finds VzmPolicy, while 0xa616e882, the id
// of NetworkFilterExcludeItem, has no row. A new structure needs a type id in its header, then a
// field table, an entry and a slot, and a row here if it is to be found by id.
const pyx::StructRegistryPair kRegistryPairs[] = {
    PAIR(InfrastructureAttachmentInfo),
    PAIR(VzmPolicy),
    PAIR(UiSettings),
    PAIR(LocalizedProductName),
    PAIR(VzmProductInfo),
    PAIR(AccessControlListItem),
    PAIR(AccessControlListSettings),
    PAIR(SnmpSettings),
    PAIR(NetworkPacketCaptureSettings),
    PAIR(NetworkAddressInfo),
    PAIR(NetworkFilterExcludeSettings),
    PAIR(NetworkFilterSettings),
    PAIR(AttackBlockerSettings),
    PAIR(RuleExcludeItem),
    PAIR(ActivityScannerSettings),
    PAIR(AcceptedNmrAgreementsInfo),
    PAIR(NmrSwitchSettings_5_0),
    PAIR(NmrPolicySettings),
};

#undef PAIR

// Can be a compile-time constant although the pairs are filled at load time, because it takes in
// just the array's address and size, not its contents. The table thus exists before the rows do,
// and a search gives results only once the initializers above have run.
constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace vzm_policy {
namespace SDMapNamespace {

// Gives out the one constant table without a lock, which is enough because nothing writes to it
// after loading. The reference points into this module's own data, so a caller must not keep it
// beyond the module's unloading, nor search the table from an initializer that may run before this
// file's.
const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace vzm_policy
} // namespace vzm
