// The structures of profile_store, the component of the anti-malware
// protection profiles: scan settings and actions, file exclusions, scan
// areas and targets, named profiles, the assignment of profiles to the
// objects of an infrastructure and the protection policy that bundles them.
//
// They are plain aggregates of framework values, serialized under their
// member names (stored in policies and tasks, so the names are fixed).
// Generic code reaches them only through the descriptors that
// profile_store_schema serves under the type ids declared at the end of this
// header. Defaults: numbers 0, switches off, strings and lists empty,
// enumerations 0 — except the actions, which start at "Auto" for infected
// objects and "Block" for infected objects in offline mode, wherever they
// are embedded. The real defaults of new profiles come from the default
// settings providers, not from these constructors.
//
// Enumerated members are held as their unsigned 32-bit value; the
// enumerations below name the values.
#pragma once

#include <pyx/descriptor.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <cstdint>

namespace vzm {
namespace profile_store {

namespace actions_for_infected {
// 3 has no name; the console offers the named values except Pass.
enum Enum : uint32_t
{
    Auto = 0,
    DisinfectOrBlock = 1,
    DisinfectOrDelete = 2,
    Delete = 4,
    Block = 5,
    Pass = 6,
};
} // namespace actions_for_infected

namespace av_scan_level {
// A scan level of 0xFFFFFFFF marks settings that match no preset level.
enum Enum : uint32_t
{
    Low = 0,
    Medium = 1,
    High = 2,
};
} // namespace av_scan_level

namespace heuristic_level {
enum Enum : uint32_t
{
    Low = 0,
    Medium = 1,
    High = 2,
};
} // namespace heuristic_level

namespace scan_target_type {
enum Enum : uint32_t
{
    File = 0,
    Directory = 1,
};
} // namespace scan_target_type

// The scan options of one scan. The units of the limits belong to the pages
// and providers that set them.
struct AvScanSettings
{
    bool scanArchives = false;
    bool tryDeleteContainer = false;
    bool scanSfx = false;
    bool scanPacked = false;
    bool scanMailBases = false;
    bool scanPlainMail = false;
    bool scanOLE = false;
    bool treatMultiplePackedAsMalware = false;
    // The kinds of threats to detect, a bit set: 1 virware, 2 trojware,
    // 4 malware, 8 adware, 16 dialers, 32 other.
    uint8_t detectFilter = 0;
    bool enablePackedObjectsSizeLimit = false;
    uint32_t packedObjectsSizeLimit = 0;
    bool enableObjectScanTimeLimit = false;
    uint32_t objectScanTimeLimit = 0;
    bool enableHeuristic = false;
    uint32_t heuristicLevel = heuristic_level::Low;
    uint32_t maxRecursionDepth = 0;
    bool stopProcessingOnFirstDetect = false;
    // How the reputation network is used for this scan.
    uint32_t nmrMode = 0;
};

struct AvProtectionActions
{
    uint32_t forInfected = actions_for_infected::Auto;
    uint32_t forInfectedOffline = actions_for_infected::Block;
};

// The anti-malware settings of one profile or one scan task.
struct AvProtectionSettings
{
    // av_scan_level of scanSettings, 0xFFFFFFFF when they match no preset.
    uint32_t scanLevel = av_scan_level::Low;
    AvScanSettings scanSettings;
    AvProtectionActions actions;
};

struct AdvancedAvSettings
{
    bool treatInvalidPackedAsMalware = false;
    bool treatMultiplePackedAsMalware = false;
};

struct GlobalAvSettings
{
    AdvancedAvSettings advancedAvSettings;
};

struct ScanArea
{
    bool networkDisks = false;
};

// One excluded folder or file.
struct FileFilterPath
{
    bool isRecursive = false;
    pyx::types::string16_t path;
};

// The file exclusions of a profile or scan task.
struct FileFilterProfile
{
    bool isExtensionsExcluded = false;
    bool isCaseSensitive = false;
    pyx::types::vector_t<pyx::types::string16_t> extensions;
    pyx::types::vector_t<FileFilterPath> paths;
    pyx::types::vector_t<pyx::types::string16_t> excludeMasks;
};

// The defaults of on-access protection.
struct MonitorAvSettings
{
    uint32_t recommendedScanLevel = av_scan_level::Low;
    // The presets of the scan levels, indexed by the level value.
    AvScanSettings scanSettings[3];
    AvProtectionActions actions;
    ScanArea scanArea;
    FileFilterProfile fileFilter;
};

// The defaults of on-demand scanning.
struct ScannerAvSettings
{
    uint32_t recommendedScanLevel = av_scan_level::Low;
    AvScanSettings scanSettings[3];
    AvProtectionActions actions;
    bool bypassEpsecCache = false;
};

// One target of a targeted scan.
struct ScanTargetItem
{
    uint32_t targetType = scan_target_type::File;
    pyx::types::string16_t targetName;
};

struct ScanTarget
{
    pyx::types::vector_t<ScanTargetItem> items;
};

// The settings of one protection profile.
struct ProfileSettings
{
    AvProtectionSettings protectionSettings;
    FileFilterProfile fileFilter;
    ScanArea scanArea;
};

// A named protection profile.
struct Profile : ProfileSettings
{
    pyx::types::string8_t id;
    pyx::types::string16_t name;
};

struct ProfilesContainer
{
    // The main profile has no id or name of its own here.
    ProfileSettings mainProfile;
    pyx::types::vector_t<Profile> profiles;
};

// A profile assigned to one managed object of an infrastructure.
struct ManagedObjectProfileAssignment
{
    pyx::types::string8_t objectId;
    pyx::types::string8_t profileId;
};

struct NSXProfileAssignmentItem
{
    pyx::types::string8_t profileId;
    pyx::types::string16_t nsxProfileId;
};

struct NSXProfileAssignment
{
    pyx::types::vector_t<NSXProfileAssignmentItem> items;
    pyx::types::string8_t defaultProfileId;
};

// The assignments within one infrastructure.
struct InfrastructureProfileAssignment
{
    // Which assignments apply: 0 profileAssignments (per managed object),
    // 1 nsxProfileAssignments (per NSX service profile).
    uint32_t assignmentType = 0;
    pyx::types::string8_t infrastructureId;
    pyx::types::vector_t<ManagedObjectProfileAssignment> profileAssignments;
    NSXProfileAssignment nsxProfileAssignments;
};

struct ProfileAssignmentContainer
{
    // The profile assigned at the level of the Intaro integration server.
    pyx::types::string8_t profileAssignedToIntaro;
    pyx::types::vector_t<InfrastructureProfileAssignment> profilesAssignedToInfrastructures;
};

// The anti-malware part of a group policy.
struct ProtectionPolicy
{
    bool isOasEnabled = false;
    ProfilesContainer profiles;
    ProfileAssignmentContainer profileAssignments;
    AdvancedAvSettings advancedAvSettings;
    bool isTenant = false;
    pyx::types::string16_t tenantId;
};

// The shared profile identifiers. Defined in profile_store_schema (built at
// load, destroyed at unload); other modules write the texts themselves.
namespace profile_ids {
constexpr char kMainProfile[] = "MainProfile";
constexpr char kNotProtected[] = "NotProtected";
constexpr char16_t kProfileStoreGuid[] = u"{5146BA91-4899-419B-B02C-85EC589FA39B}";
} // namespace profile_ids

} // namespace profile_store
} // namespace vzm

// The type ids of the structures.
namespace pyx {
#define VZM_PROFILE_STORE_SERID(_type, _id)                                                        \
    template <> struct SerObjId_Unqualified<vzm::profile_store::_type>                             \
    {                                                                                              \
        static constexpr types::serid_t eIID = _id;                                                \
    };
VZM_PROFILE_STORE_SERID(AvScanSettings, 0x96ef2ae9u)
VZM_PROFILE_STORE_SERID(AvProtectionActions, 0xc4c83803u)
VZM_PROFILE_STORE_SERID(AvProtectionSettings, 0x4c388e5fu)
VZM_PROFILE_STORE_SERID(AdvancedAvSettings, 0xaed60540u)
VZM_PROFILE_STORE_SERID(GlobalAvSettings, 0xca319b6du)
VZM_PROFILE_STORE_SERID(MonitorAvSettings, 0x4e449682u)
VZM_PROFILE_STORE_SERID(ScannerAvSettings, 0xea396561u)
VZM_PROFILE_STORE_SERID(FileFilterPath, 0x6d929bf5u)
VZM_PROFILE_STORE_SERID(FileFilterProfile, 0x01c129bbu)
VZM_PROFILE_STORE_SERID(ScanArea, 0xd22e287eu)
VZM_PROFILE_STORE_SERID(ScanTargetItem, 0x34d9244eu)
VZM_PROFILE_STORE_SERID(ScanTarget, 0x372a7b7au)
VZM_PROFILE_STORE_SERID(ProfileSettings, 0x4e2abc1fu)
VZM_PROFILE_STORE_SERID(Profile, 0x4d3e86cbu)
VZM_PROFILE_STORE_SERID(ProfilesContainer, 0x7d25f59eu)
VZM_PROFILE_STORE_SERID(ManagedObjectProfileAssignment, 0x76681cb9u)
VZM_PROFILE_STORE_SERID(NSXProfileAssignmentItem, 0xf92adc12u)
VZM_PROFILE_STORE_SERID(NSXProfileAssignment, 0xa7e23182u)
VZM_PROFILE_STORE_SERID(InfrastructureProfileAssignment, 0xd428ebebu)
VZM_PROFILE_STORE_SERID(ProfileAssignmentContainer, 0x0b0e3bdbu)
VZM_PROFILE_STORE_SERID(ProtectionPolicy, 0xec019108u)
#undef VZM_PROFILE_STORE_SERID
} // namespace pyx
