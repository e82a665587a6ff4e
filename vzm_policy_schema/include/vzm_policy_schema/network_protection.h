// The network-protection settings of a group policy: packet capture, the
// network filter (blocking time and an exclusion list of addresses), the
// network attack blocker and the network activity scanner with its excluded
// detection rules.
//
// Plain aggregates of framework values; generic code reaches them through
// the descriptors that vzm_policy_schema serves under the type ids declared
// at the end of this header. Defaults: numbers 0, switches off, strings and
// lists empty. The "action" members, the address type and the bits of
// "categories" are stored as plain numbers; the named values beside the
// structures are the ones the pages offer.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace network_protection {

// The values the pages give the plain numbers of the structures below; the
// structures keep their numbers, so that any stored value survives.
namespace NetworkAddressType {
enum Enum : uint8_t
{
    IPv4 = 0,
    IPv6 = 1,
};
} // namespace NetworkAddressType

namespace NetworkFilterExcludeAction {
enum Enum : uint32_t
{
    UseDefaultAction = 0,
    DoNotCheckThisSource = 1,
    DoNotBlockThisSource = 2,
    AlwaysAllowThisSource = 3,
};
} // namespace NetworkFilterExcludeAction

struct NetworkPacketCaptureSettings
{
    bool enabled = false;
};

struct NetworkFilterBlockerSettings
{
    // How long a blocked address stays blocked.
    uint32_t blockTimeoutSeconds = 0;
};

// An address or a network.
struct NetworkAddressInfo
{
    // Address family, a NetworkAddressType.
    uint8_t type = 0;
    // In network order: 4 bytes for IPv4, 16 for IPv6.
    pyx::types::vector_t<uint8_t> bytes;
    // Prefix length in bits; 255 is a single address without prefix.
    uint8_t subnetBitsAmount = 0;
    // VLAN matching mode 0 to 3; mode 2 matches "vlanTag".
    uint8_t vlanMatch = 0;
    uint16_t vlanTag = 0;
};

struct NetworkFilterExcludeItem
{
    NetworkAddressInfo addressMask;
    // What happens to traffic that matches the entry, a
    // NetworkFilterExcludeAction.
    uint32_t action = 0;
    pyx::types::string16_t comment;
};

struct NetworkFilterExcludeSettings
{
    pyx::types::vector_t<NetworkFilterExcludeItem> excludesList;
};

struct NetworkFilterSettings
{
    NetworkFilterBlockerSettings blockerSettings;
    NetworkFilterExcludeSettings excludeSettings;
};

namespace attack_blocker {

namespace Action {
enum Enum : uint32_t
{
    Recommended = 0,
    Allow = 1,
    BlockConnection = 2,
    BlockConnectionAndSender = 3,
};
} // namespace Action

struct AttackBlockerSettings
{
    bool enabled = false;
    // Reaction to a detected attack, an Action.
    uint32_t action = 0;
};

} // namespace attack_blocker

namespace activity_scanner {

namespace Action {
enum Enum : uint32_t
{
    Recommended = 0,
    Allow = 1,
    BlockConnection = 2,
    BlockConnectionAndSender = 3,
};
} // namespace Action

// Single bits of "categories".
namespace DetectCategory {
enum Enum : uint32_t
{
    Other = 1,
    Adware = 2,
    Trojan = 4,
};
} // namespace DetectCategory

// One detection rule excluded from the scan.
struct RuleExcludeItem
{
    uint32_t generatorId = 0;
    uint32_t ruleId = 0;
    uint32_t revision = 0;
    pyx::types::string16_t description;
};

struct ActivityScannerSettings
{
    bool enabled = false;
    // Detection categories, a set of DetectCategory bits.
    uint32_t categories = 0;
    pyx::types::vector_t<RuleExcludeItem> rulesToExclude;
    // Reaction to a detection, an Action.
    uint32_t action = 0;
};

} // namespace activity_scanner
} // namespace network_protection
} // namespace vzm

namespace pyx {
#define VZM_NETWORK_PROTECTION_SERID(_type, _id)                                                   \
    template <> struct SerObjId_Unqualified<vzm::network_protection::_type>                        \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_NETWORK_PROTECTION_SERID(NetworkPacketCaptureSettings, 0xa710ff0au)
VZM_NETWORK_PROTECTION_SERID(NetworkFilterSettings, 0x34751eb4u)
VZM_NETWORK_PROTECTION_SERID(NetworkFilterBlockerSettings, 0x5b65bf03u)
VZM_NETWORK_PROTECTION_SERID(NetworkFilterExcludeSettings, 0x8cb78eafu)
VZM_NETWORK_PROTECTION_SERID(NetworkFilterExcludeItem, 0xa616e882u)
VZM_NETWORK_PROTECTION_SERID(NetworkAddressInfo, 0x7c4473e1u)
VZM_NETWORK_PROTECTION_SERID(attack_blocker::AttackBlockerSettings, 0xd457cc6cu)
VZM_NETWORK_PROTECTION_SERID(activity_scanner::ActivityScannerSettings, 0x94b8c123u)
VZM_NETWORK_PROTECTION_SERID(activity_scanner::RuleExcludeItem, 0xa298b854u)
#undef VZM_NETWORK_PROTECTION_SERID
} // namespace pyx
