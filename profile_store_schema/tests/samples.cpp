// Filled structures for the tests: every member away from its default.
#include "schema_module.h"

namespace schema_test {

using namespace vzm::profile_store;

namespace {

// The seed shifts three limits so that samples can be told apart: seed 0 gives 100, 60 and 8, and
// seed 1 gives 101, 61 and 9. The other members are the same for every seed.
AvScanSettings SampleScan(uint32_t seed)
{
    AvScanSettings s;
    s.scanArchives = true;
    s.scanSfx = true;
    s.scanOLE = true;
    s.treatMultiplePackedAsMalware = true;
    // The bits add up to 37. The cast is there because the expression has type int while the
    // member is narrower.
    s.detectFilter = static_cast<uint8_t>(1 | 4 | 32);
    s.enablePackedObjectsSizeLimit = true;
    s.packedObjectsSizeLimit = 100 + seed;
    s.objectScanTimeLimit = 60 + seed;
    s.enableHeuristic = true;
    s.heuristicLevel = heuristic_level::High;
    s.maxRecursionDepth = 8 + seed;
    s.stopProcessingOnFirstDetect = true;
    s.nmrMode = 2;
    return s;
}

ProfileSettings SampleSettings(uint32_t seed)
{
    ProfileSettings s;
    // Seed 0, used for the main profile, takes the value with all 32 bits set. Any other seed
    // takes Medium, so the main and the named profiles differ here as well.
    s.protectionSettings.scanLevel = seed == 0 ? 0xFFFFFFFFu : av_scan_level::Medium;
    s.protectionSettings.scanSettings = SampleScan(seed);
    s.protectionSettings.actions.forInfected = actions_for_infected::DisinfectOrDelete;
    s.protectionSettings.actions.forInfectedOffline = actions_for_infected::Pass;
    s.fileFilter.isExtensionsExcluded = true;
    s.fileFilter.extensions.push_back(S16(u"exe"));
    s.fileFilter.extensions.push_back(S16(u"dll"));
    FileFilterPath path;
    path.isRecursive = true;
    // The profile round trip test expects exactly one path with this text and the recursive flag
    // set, so a change here must be made there too.
    path.path = S16(u"C:\\Windows\\Temp\\");
    s.fileFilter.paths.push_back(path);
    s.fileFilter.excludeMasks.push_back(S16(u"*.tmp"));
    s.scanArea.networkDisks = true;
    return s;
}

} // namespace

Profile SampleProfile()
{
    Profile p;
    // Assigning through the base reference replaces only the settings part of the profile. The id
    // and name belong to Profile itself and are set separately below.
    static_cast<ProfileSettings&>(p) = SampleSettings(1);
    p.id = S8("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}");
    // The two accented letters lie outside ASCII, so a conversion that kept only 7 bits would
    // change the name.
    p.name = S16(u"Servers \u00e9t\u00e9");
    return p;
}

ProtectionPolicy SamplePolicy()
{
    ProtectionPolicy policy;
    policy.isOasEnabled = true;
    policy.profiles.mainProfile = SampleSettings(0);
    policy.profiles.profiles.push_back(SampleProfile());
    Profile second = SampleProfile();
    second.id = S8("second");
    second.name = S16(u"Desktops");
    // Gives the policy one profile with an empty path list beside one with a filled list.
    second.fileFilter.paths.clear();
    policy.profiles.profiles.push_back(second);

    policy.profileAssignments.profileAssignedToIntaro = S8("NotProtected");
    InfrastructureProfileAssignment byObjects;
    // In this sample, type 0 goes with the list by objects and type 1 with the NSX list. Tests
    // rely on the order too: "infra-1" is at index 0 and "infra-2" at index 1.
    byObjects.assignmentType = 0;
    byObjects.infrastructureId = S8("infra-1");
    ManagedObjectProfileAssignment one;
    one.objectId = S8("host-12");
    // Refers to the id given to the second profile above.
    one.profileId = S8("second");
    byObjects.profileAssignments.push_back(one);
    policy.profileAssignments.profilesAssignedToInfrastructures.push_back(byObjects);
    InfrastructureProfileAssignment byNsx;
    byNsx.assignmentType = 1;
    byNsx.infrastructureId = S8("infra-2");
    NSXProfileAssignmentItem item;
    item.profileId = S8("MainProfile");
    item.nsxProfileId = S16(u"serviceprofile-1");
    byNsx.nsxProfileAssignments.items.push_back(item);
    // The same item is added again with only this member changed, so both entries name
    // "MainProfile". The policy test indexes the second one and needs both to be there.
    item.nsxProfileId = S16(u"serviceprofile-2");
    byNsx.nsxProfileAssignments.items.push_back(item);
    byNsx.nsxProfileAssignments.defaultProfileId = S8("second");
    policy.profileAssignments.profilesAssignedToInfrastructures.push_back(byNsx);

    policy.advancedAvSettings.treatInvalidPackedAsMalware = true;
    policy.advancedAvSettings.treatMultiplePackedAsMalware = true;
    policy.isTenant = true;
    policy.tenantId = S16(u"tenant-42");
    return policy;
}

} // namespace schema_test
