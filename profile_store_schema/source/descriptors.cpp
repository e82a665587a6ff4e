// The descriptors of profile_store's structures and the module's registry
// table.
//
// Load-time work, in the order of this file: the field tables (their vector
// helpers and type records), the descriptor entries, the module-wide
// descriptor pointers of the 21 structures; the registry table is constant
// data. All of it is complete before the loader returns the module, and read
// only afterwards.
#include "registry.h"

#include <profile_store_schema/structures.h>

#include <pyx/metamodule.h>

#include <cstddef>

namespace {

namespace st = pyx::sertype;
namespace sf = pyx::serflags;
using namespace vzm::profile_store;

// A compile-time constant read from the structure's own id declaration, so the records that use it
// depend on no load order. It has to name the structure itself: for a vector or an array of T the
// record carries the id of T, and the flags tell the container kind apart.
template <class T> constexpr pyx::types::serid_t kId = pyx::SerObjId_Unqualified<T>::eIID;

// A fixed array of N structures held by value; its helper is the array
// helper, its size the whole array's.
template <class S, class T, std::size_t N>
pyx::SerObjFieldRecord SerStructArrayField(const char* name, T (S::*member)[N]) noexcept
{
    // The initializers are positional, so their order must follow the members of
    // SerObjFieldRecord. N is deduced from the member pointer, which lets a changed array length
    // reach both the size and the helper without an edit here. With three elements of 40 bytes the
    // size would be 120, not 40, while the id would still be that of one element.
    return pyx::SerObjFieldRecord{kId<T>,
                                  name,
                                  sf::StructArray,
                                  pyx::SerMemberOffset(member),
                                  static_cast<uint32_t>(sizeof(T[N])),
                                  nullptr,
                                  0,
                                  pyx::SerVectorHelperImpl<T[N]>::Instance(),
                                  0};
}

// The record name is the member's name, which is also its storage key.
#define PLAIN(S, code, member) pyx::SerPlainField(code, #member, &S::member)
// The code describes one element, not the vector, and the caller supplies the flags. Both uses in
// this file hold 16-bit strings and pass BasicVector.
#define VECTOR(S, code, flags, member) pyx::SerVectorField(code, #member, flags, &S::member)
// T is spelled out because the id comes from kId<T>; it must be the element type of the vector
// member. The record does not hold the element's fields, which are found through the descriptor of
// T.
#define STRUCTS(S, T, member) pyx::SerVectorField(kId<T>, #member, sf::StructVector, &S::member)
// No type argument is needed, since the member pointer already carries both the owner and the
// nested structure.
#define EMBEDDED(S, member) pyx::SerEmbeddedField(#member, &S::member)
#define ARRAY(S, member) SerStructArrayField(#member, &S::member)

// --- field tables -------------------------------------------------------------------

const pyx::SerObjFieldRecord kAvScanSettingsFields[] = {
    PLAIN(AvScanSettings, st::Bool, scanArchives),
    PLAIN(AvScanSettings, st::Bool, tryDeleteContainer),
    PLAIN(AvScanSettings, st::Bool, scanSfx),
    PLAIN(AvScanSettings, st::Bool, scanPacked),
    PLAIN(AvScanSettings, st::Bool, scanMailBases),
    PLAIN(AvScanSettings, st::Bool, scanPlainMail),
    PLAIN(AvScanSettings, st::Bool, scanOLE),
    PLAIN(AvScanSettings, st::Bool, treatMultiplePackedAsMalware),
    PLAIN(AvScanSettings, st::Byte, detectFilter),
    PLAIN(AvScanSettings, st::Bool, enablePackedObjectsSizeLimit),
    PLAIN(AvScanSettings, st::Int32, packedObjectsSizeLimit),
    PLAIN(AvScanSettings, st::Bool, enableObjectScanTimeLimit),
    PLAIN(AvScanSettings, st::Int32, objectScanTimeLimit),
    PLAIN(AvScanSettings, st::Bool, enableHeuristic),
    PLAIN(AvScanSettings, st::Int32, heuristicLevel),
    PLAIN(AvScanSettings, st::Int32, maxRecursionDepth),
    PLAIN(AvScanSettings, st::Bool, stopProcessingOnFirstDetect),
    PLAIN(AvScanSettings, st::Int32, nmrMode),
    pyx::SerFieldTableEnd(),
};

// The table has no stored count; the closing SerFieldTableEnd record marks where it stops, so a
// new field goes before it. The test expects these two members under code 0x12, which it calls
// kUInt32.
const pyx::SerObjFieldRecord kAvProtectionActionsFields[] = {
    PLAIN(AvProtectionActions, st::Int32, forInfected),
    PLAIN(AvProtectionActions, st::Int32, forInfectedOffline),
    pyx::SerFieldTableEnd(),
};

// The two nested structures are named by type records, not flattened into this table. Their
// entries are defined further down, which works because a type record refers to the descriptor
// pointer of the nested type and not to the entry itself.
const pyx::SerObjFieldRecord kAvProtectionSettingsFields[] = {
    PLAIN(AvProtectionSettings, st::Int32, scanLevel),
    EMBEDDED(AvProtectionSettings, scanSettings),
    EMBEDDED(AvProtectionSettings, actions),
    pyx::SerFieldTableEnd(),
};

// treatMultiplePackedAsMalware is also a member of AvScanSettings. The two records are
// independent: each takes its offset from its own structure, so a change to one does not carry
// over to the other.
const pyx::SerObjFieldRecord kAdvancedAvSettingsFields[] = {
    PLAIN(AdvancedAvSettings, st::Bool, treatInvalidPackedAsMalware),
    PLAIN(AdvancedAvSettings, st::Bool, treatMultiplePackedAsMalware),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kGlobalAvSettingsFields[] = {
    EMBEDDED(GlobalAvSettings, advancedAvSettings),
    pyx::SerFieldTableEnd(),
};

// scanSettings is a fixed array held inside the structure, so its record spans all the elements
// and its helper knows the element type. The descriptor test reads that helper from record 1, so a
// record put in front of it has to be reflected there.
const pyx::SerObjFieldRecord kMonitorAvSettingsFields[] = {
    PLAIN(MonitorAvSettings, st::Int32, recommendedScanLevel),
    ARRAY(MonitorAvSettings, scanSettings),
    EMBEDDED(MonitorAvSettings, actions),
    EMBEDDED(MonitorAvSettings, scanArea),
    EMBEDDED(MonitorAvSettings, fileFilter),
    pyx::SerFieldTableEnd(),
};

// The first three records have the same names and kinds as in MonitorAvSettings, but they are
// separate records with offsets into this structure. A field added to one of the two tables does
// not appear in the other.
const pyx::SerObjFieldRecord kScannerAvSettingsFields[] = {
    PLAIN(ScannerAvSettings, st::Int32, recommendedScanLevel),
    ARRAY(ScannerAvSettings, scanSettings),
    EMBEDDED(ScannerAvSettings, actions),
    PLAIN(ScannerAvSettings, st::Bool, bypassEpsecCache),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kFileFilterPathFields[] = {
    PLAIN(FileFilterPath, st::Bool, isRecursive),
    PLAIN(FileFilterPath, st::String16, path),
    pyx::SerFieldTableEnd(),
};

// The two string lists use BasicVector with a plain type code, while paths uses StructVector with
// the id of FileFilterPath. Changing an element from a string to a structure therefore means
// changing the macro, not just the code.
const pyx::SerObjFieldRecord kFileFilterProfileFields[] = {
    PLAIN(FileFilterProfile, st::Bool, isExtensionsExcluded),
    PLAIN(FileFilterProfile, st::Bool, isCaseSensitive),
    VECTOR(FileFilterProfile, st::String16, sf::BasicVector, extensions),
    STRUCTS(FileFilterProfile, FileFilterPath, paths),
    VECTOR(FileFilterProfile, st::String16, sf::BasicVector, excludeMasks),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kScanAreaFields[] = {
    PLAIN(ScanArea, st::Bool, networkDisks),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kScanTargetItemFields[] = {
    PLAIN(ScanTargetItem, st::Int32, targetType),
    PLAIN(ScanTargetItem, st::String16, targetName),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kScanTargetFields[] = {
    STRUCTS(ScanTarget, ScanTargetItem, items),
    pyx::SerFieldTableEnd(),
};

// This table serves two roles: it describes the base part of Profile, and the settings it lists
// are what each stored profile carries. A change here therefore alters the stored form of Profile
// as well, although the table of Profile stays untouched.
const pyx::SerObjFieldRecord kProfileSettingsFields[] = {
    EMBEDDED(ProfileSettings, protectionSettings),
    EMBEDDED(ProfileSettings, fileFilter),
    EMBEDDED(ProfileSettings, scanArea),
    pyx::SerFieldTableEnd(),
};

// The base part is the first record and stands for all ProfileSettings fields, so they are not
// listed again. It has no member name, as there is no member to point at. The id is an 8-bit
// string and the name a 16-bit one, and the codes must agree with the member types.
const pyx::SerObjFieldRecord kProfileFields[] = {
    pyx::SerBaseField<ProfileSettings>(),
    PLAIN(Profile, st::String8, id),
    PLAIN(Profile, st::String16, name),
    pyx::SerFieldTableEnd(),
};

// mainProfile is held by value, so it exists even in a default container, whereas profiles can be
// empty.
const pyx::SerObjFieldRecord kProfilesContainerFields[] = {
    EMBEDDED(ProfilesContainer, mainProfile),
    STRUCTS(ProfilesContainer, Profile, profiles),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kManagedObjectProfileAssignmentFields[] = {
    PLAIN(ManagedObjectProfileAssignment, st::String8, objectId),
    PLAIN(ManagedObjectProfileAssignment, st::String8, profileId),
    pyx::SerFieldTableEnd(),
};

// The two ids differ in width: profileId is an 8-bit string and nsxProfileId a 16-bit one.
// Swapping the codes would make a reader treat the member as the wrong string type.
const pyx::SerObjFieldRecord kNSXProfileAssignmentItemFields[] = {
    PLAIN(NSXProfileAssignmentItem, st::String8, profileId),
    PLAIN(NSXProfileAssignmentItem, st::String16, nsxProfileId),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kNSXProfileAssignmentFields[] = {
    STRUCTS(NSXProfileAssignment, NSXProfileAssignmentItem, items),
    PLAIN(NSXProfileAssignment, st::String8, defaultProfileId),
    pyx::SerFieldTableEnd(),
};

// Per-object assignments form a vector of structures, while the NSX part is one embedded structure
// that holds its own vector and a default id. This embedded record is the path by which the
// unlisted NSX descriptors are reached.
const pyx::SerObjFieldRecord kInfrastructureProfileAssignmentFields[] = {
    PLAIN(InfrastructureProfileAssignment, st::Int32, assignmentType),
    PLAIN(InfrastructureProfileAssignment, st::String8, infrastructureId),
    STRUCTS(InfrastructureProfileAssignment, ManagedObjectProfileAssignment, profileAssignments),
    EMBEDDED(InfrastructureProfileAssignment, nsxProfileAssignments),
    pyx::SerFieldTableEnd(),
};

const pyx::SerObjFieldRecord kProfileAssignmentContainerFields[] = {
    PLAIN(ProfileAssignmentContainer, st::String8, profileAssignedToIntaro),
    STRUCTS(ProfileAssignmentContainer, InfrastructureProfileAssignment,
            profilesAssignedToInfrastructures),
    pyx::SerFieldTableEnd(),
};

// The root of the largest tree in the module: profiles and assignments hang from records 1 and 2.
// The descriptor test addresses these two by index, so inserting a record before them shifts what
// it looks at.
const pyx::SerObjFieldRecord kProtectionPolicyFields[] = {
    PLAIN(ProtectionPolicy, st::Bool, isOasEnabled),
    EMBEDDED(ProtectionPolicy, profiles),
    EMBEDDED(ProtectionPolicy, profileAssignments),
    EMBEDDED(ProtectionPolicy, advancedAvSettings),
    PLAIN(ProtectionPolicy, st::Bool, isTenant),
    PLAIN(ProtectionPolicy, st::String16, tenantId),
    pyx::SerFieldTableEnd(),
};

#undef ARRAY
#undef EMBEDDED
#undef STRUCTS
#undef VECTOR
#undef PLAIN

// --- descriptor entries -------------------------------------------------------------

#define ENTRY(T)                                                                                   \
    const pyx::SerObjDescriptorEntry k##T = pyx::SerDescriptorEntry<T>(#T, k##T##Fields)

// The macro joins names by token pasting: ENTRY(AvScanSettings) defines kAvScanSettings from
// kAvScanSettingsFields and registers the bare text "AvScanSettings" without a namespace. A table
// must therefore be called k, the structure name, then Fields. Objects of one source file are
// initialized in the order of their definitions, so the tables above are ready when the entries
// are built.
ENTRY(AvScanSettings);
ENTRY(AvProtectionActions);
ENTRY(AvProtectionSettings);
ENTRY(AdvancedAvSettings);
ENTRY(GlobalAvSettings);
ENTRY(MonitorAvSettings);
ENTRY(ScannerAvSettings);
ENTRY(FileFilterPath);
ENTRY(FileFilterProfile);
ENTRY(ScanArea);
ENTRY(ScanTargetItem);
ENTRY(ScanTarget);
ENTRY(ProfileSettings);
ENTRY(Profile);
ENTRY(ProfilesContainer);
ENTRY(ManagedObjectProfileAssignment);
// The two NSX entries are needed although the registry table omits them, because their descriptor
// pointers are set from them below.
ENTRY(NSXProfileAssignmentItem);
ENTRY(NSXProfileAssignment);
ENTRY(InfrastructureProfileAssignment);
ENTRY(ProfileAssignmentContainer);
ENTRY(ProtectionPolicy);

#undef ENTRY

// --- descriptor pointers ----------------------------------------------------------------

// Vector helpers and type records of other structures find these entries
// through the pointers.
struct DescriptorPointers
{
    // The constructor exists for its side effects, one pointer per structure. The template
    // argument selects the pointer and the function argument the entry, so both must name the same
    // structure. A structure with an entry but without a line here would leave its pointer unset
    // for any record that refers to it.
    DescriptorPointers() noexcept
    {
        pyx::SetSerObjDescriptorPointer<AvScanSettings>(kAvScanSettings);
        pyx::SetSerObjDescriptorPointer<AvProtectionActions>(kAvProtectionActions);
        pyx::SetSerObjDescriptorPointer<AvProtectionSettings>(kAvProtectionSettings);
        pyx::SetSerObjDescriptorPointer<AdvancedAvSettings>(kAdvancedAvSettings);
        pyx::SetSerObjDescriptorPointer<GlobalAvSettings>(kGlobalAvSettings);
        pyx::SetSerObjDescriptorPointer<MonitorAvSettings>(kMonitorAvSettings);
        pyx::SetSerObjDescriptorPointer<ScannerAvSettings>(kScannerAvSettings);
        pyx::SetSerObjDescriptorPointer<FileFilterPath>(kFileFilterPath);
        pyx::SetSerObjDescriptorPointer<FileFilterProfile>(kFileFilterProfile);
        pyx::SetSerObjDescriptorPointer<ScanArea>(kScanArea);
        pyx::SetSerObjDescriptorPointer<ScanTargetItem>(kScanTargetItem);
        pyx::SetSerObjDescriptorPointer<ScanTarget>(kScanTarget);
        pyx::SetSerObjDescriptorPointer<ProfileSettings>(kProfileSettings);
        pyx::SetSerObjDescriptorPointer<Profile>(kProfile);
        pyx::SetSerObjDescriptorPointer<ProfilesContainer>(kProfilesContainer);
        pyx::SetSerObjDescriptorPointer<ManagedObjectProfileAssignment>(
            kManagedObjectProfileAssignment);
        pyx::SetSerObjDescriptorPointer<NSXProfileAssignmentItem>(kNSXProfileAssignmentItem);
        pyx::SetSerObjDescriptorPointer<NSXProfileAssignment>(kNSXProfileAssignment);
        pyx::SetSerObjDescriptorPointer<InfrastructureProfileAssignment>(
            kInfrastructureProfileAssignment);
        pyx::SetSerObjDescriptorPointer<ProfileAssignmentContainer>(kProfileAssignmentContainer);
        pyx::SetSerObjDescriptorPointer<ProtectionPolicy>(kProtectionPolicy);
    }
};
// Defining this object is what runs the constructor; nothing reads the object itself. It must stay
// below the entries, since initialization follows the order of definition within the file.
const DescriptorPointers kDescriptorPointers;

// --- registry table -----------------------------------------------------------------------

// The NSX assignment structures are described but not listed: they are
// reached only through the records of their parents.
#define PAIR(T) pyx::StructRegistryPairFor<T>(k##T)

// The order differs from that of the entries above: GlobalAvSettings comes after
// ScannerAvSettings, and Profile before ProfileSettings. There are 21 entries less the two NSX
// ones, which gives 19 pairs, and the registry header promises that number and a fixed order.
const pyx::StructRegistryPair kRegistryPairs[] = {
    PAIR(AvScanSettings),
    PAIR(AvProtectionActions),
    PAIR(AvProtectionSettings),
    PAIR(AdvancedAvSettings),
    PAIR(MonitorAvSettings),
    PAIR(ScannerAvSettings),
    PAIR(GlobalAvSettings),
    PAIR(FileFilterPath),
    PAIR(FileFilterProfile),
    PAIR(ScanArea),
    PAIR(Profile),
    PAIR(ProfileSettings),
    PAIR(ProfileAssignmentContainer),
    PAIR(InfrastructureProfileAssignment),
    PAIR(ManagedObjectProfileAssignment),
    PAIR(ProfilesContainer),
    PAIR(ProtectionPolicy),
    PAIR(ScanTargetItem),
    PAIR(ScanTarget),
};

#undef PAIR

// The pairs array is const but not constexpr, so this constant cannot depend on the contents of
// the pairs, just on the array's address and extent. No count is written by hand, so a pair added
// above is taken in through the array type.
constexpr pyx::StructRegistryTable kRegistryTable = pyx::MakeStructRegistryTable(kRegistryPairs);

} // namespace

namespace vzm {
namespace profile_store {
namespace SDMapNamespace {

const pyx::StructRegistryTable& RegistryTable::Get() noexcept
{
    // The table has static storage, so the reference stays valid for as long as the module is
    // loaded, and no call builds anything.
    return kRegistryTable;
}

} // namespace SDMapNamespace
} // namespace profile_store
} // namespace vzm
