// The settings structure of one group policy, as the console stores it in
// the policy's parameters and the policy module fills and upgrades it. The
// member names are the names under which a policy is serialized; they are
// fixed.
//
// The anti-malware part (ProtectionPolicy), the QB storage and the URL
// filter are structures of other modules, embedded by value: a whole policy
// can be created, copied, compared, stored or restored through its
// descriptor only while profile_store_schema and vzm_external_schema are
// loaded beside vzm_policy_schema.
//
// Defaults: numbers 0, switches off, strings and lists empty, the 5.0
// reputation-network switches absent, members of the other modules as their
// own constructors make them. Real defaults come from the policy module's
// default provider.
#pragma once

#include <vzm_policy_schema/network_protection.h>
#include <vzm_policy_schema/nmr_settings.h>

#include <profile_store_schema/structures.h>
#include <vzm_external_schema/product_info.h>
#include <vzm_external_schema/structures.h>

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {

// The virtual infrastructure a policy is bound to.
struct InfrastructureAttachmentInfo
{
    // Kind of attachment; its values belong to the pages and the policy
    // module.
    uint32_t attachmentType = 0;
    pyx::types::string16_t infrastructureName;
    pyx::types::string8_t infrastructureId;
};

struct UiSettings
{
    // Language of the product's user interface.
    pyx::types::string8_t lang;
};

namespace snmp {

struct AccessControlListItem
{
    // Kind of address in "address"; its values belong to the pages and the
    // policy module.
    uint32_t addressType = 0;
    pyx::types::string16_t address;
};

struct AccessControlListSettings
{
    bool isEnabled = false;
    pyx::types::vector_t<AccessControlListItem> accessControlList;
};

struct SnmpSettings
{
    bool isEnabled = false;
    AccessControlListSettings accessControlListSettings;
};

} // namespace snmp

struct VzmPolicy
{
    // Settings version of the stored policy.
    uint32_t version = 0;
    product_info::VzmProductInfo productInfo;
    InfrastructureAttachmentInfo infrastructureAttachment;
    profile_store::ProtectionPolicy protectionPolicy;
    QBSettings qbSettings;
    NmrPolicySettings nmrSettings;
    network_protection::NetworkPacketCaptureSettings netPacketCaptureSettings;
    network_protection::NetworkFilterSettings netFilterSettings;
    network_protection::attack_blocker::AttackBlockerSettings netAttackBlockerSettings;
    network_protection::activity_scanner::ActivityScannerSettings netActivityScannerSettings;
    NetUrlFilterSettings netUrlFilterSettings;
    UiSettings uiSettings;
    snmp::SnmpSettings snmpSettings;
};

namespace vzm_policy {

// Identifiers shared with the profile structures. vzm_policy_schema holds
// them as framework strings from load to unload; other modules write the
// texts themselves.
constexpr char kMainProfileId[] = "MainProfile";
constexpr char kNotProtectedProfileId[] = "NotProtected";
constexpr char16_t kPolicyIdentifier[] = u"{5146BA91-4899-419B-B02C-85EC589FA39B}";

} // namespace vzm_policy
} // namespace vzm

namespace pyx {
#define VZM_POLICY_SERID(_type, _id)                                                               \
    template <> struct SerObjId_Unqualified<vzm::_type>                                            \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_POLICY_SERID(VzmPolicy, 0x452a9493u)
VZM_POLICY_SERID(InfrastructureAttachmentInfo, 0xf8320701u)
VZM_POLICY_SERID(UiSettings, 0x4b111360u)
VZM_POLICY_SERID(snmp::SnmpSettings, 0x6a157940u)
VZM_POLICY_SERID(snmp::AccessControlListSettings, 0xfab0d4f2u)
VZM_POLICY_SERID(snmp::AccessControlListItem, 0x09cc3a8au)
#undef VZM_POLICY_SERID
} // namespace pyx
