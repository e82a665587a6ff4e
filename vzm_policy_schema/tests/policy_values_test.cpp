// Copying, comparing, storing and restoring policy structures through their
// descriptors, with the modules that describe their members loaded.
#include "schema_modules.h"
#include <testsupport/policy_samples.h>

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/istorage.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using policy_samples::Same;
using policy_test::Engine;
using testsupport::MemoryStorage;
using vzm::NmrPolicySettings;
using vzm::NmrSwitchSettings_5_0;
using vzm::VzmPolicy;

constexpr uint32_t kStrict = pyx::IStorageSerializer2::Flags::Strict;
// With this flag the storage carries no "settings_5_0_initialized" value, so the presence of the
// switches shows only in whether a "settings_5_0" child node exists. Without the flag the tests
// expect that marker as a stored bool.
constexpr uint32_t kAssumeInitialized = pyx::IStorageSerializer2::Flags::AssumeInitialized;

// The three switch bytes that lie in the optional member, live or not.
std::vector<uint8_t> SwitchBytes(const NmrPolicySettings& settings)
{
    // Goes through the address of the optional member and not through get(), because the callers
    // also look at absent values. This relies on the switches lying at the very start of the
    // member.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&settings.settings_5_0);
    return std::vector<uint8_t>(bytes, bytes + sizeof(NmrSwitchSettings_5_0));
}

// Absent, with the switch bytes of an earlier value left behind.
void MakeAbsentWithLeftovers(NmrPolicySettings& settings, NmrSwitchSettings_5_0 leftover)
{
    // The order matters: set() puts known bytes in place, then reset() takes away the presence.
    // With {true, true, true} the result has no value while SwitchBytes() still reads 1, 1, 1.
    settings.settings_5_0.set(leftover);
    settings.settings_5_0.reset();
}

// A null node, a missing name and a value of another type all give false and leave *value
// untouched. Callers therefore preset *value to the opposite of what they expect.
bool StoredBool(const MemoryStorage* node, const char* name, bool* value)
{
    const pyx::types::variant_t* stored = node ? node->Value(name) : nullptr;
    if (!stored || !stored->Is<bool>())
        return false;
    *value = stored->Get<bool>();
    return true;
}

// --- the policy as a whole ------------------------------------------------------------

class WholePolicy : public ::testing::Test
{
protected:
    // A fatal assertion here makes gtest skip the test body, so the tests can use entry without
    // checking it again.
    void SetUp() override
    {
        ASSERT_TRUE(engine.Loaded());
        policy_samples::FillPolicy(source);
        entry = engine.Descriptor<VzmPolicy>();
        ASSERT_NE(entry, nullptr);
    }

    // gtest builds a new fixture object for each test, so an engine or a source changed in one
    // test is not seen by the next.
    Engine engine;
    VzmPolicy source;
    const pyx::SerObjDescriptorEntry* entry = nullptr;
};

TEST_F(WholePolicy, CopiesAndComparesThroughItsDescriptor)
{
    VzmPolicy copy;
    // The copy is checked with Same() as well as with CompareStruct(): a member missing from the
    // descriptor would be skipped by copying and comparing alike, and CompareStruct() alone would
    // still answer sOK.
    ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &copy), pyx::sOK);
    EXPECT_TRUE(Same(copy, source));
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &source, &copy), pyx::sOK);

    // A difference deep in a member of another module is seen.
    copy.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures[1]
        .profileAssignments[2]
        .profileId = "profile-1";
    // A difference is reported as sFalse, which is a different code from failures such as
    // eMetaInfoNotFound. The exact code is checked so that an error cannot pass for "not equal".
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &source, &copy), pyx::sFalse);

    // Copying over a policy with more and other content replaces it.
    VzmPolicy bigger;
    // A target that already holds content is the harder case: its longer lists have to shrink to
    // the source's, and appending to them would fail the check below.
    policy_samples::FillPolicy(bigger, {5, 4, 3, 6});
    // The sample policy has version 8, so a 5 that survived the copy would show.
    bigger.version = 5;
    ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &bigger), pyx::sOK);
    EXPECT_TRUE(Same(bigger, source));
}

TEST_F(WholePolicy, StoresUnderItsFixedNamesAndRestoresEverything)
{
    VzmPolicy restored;
    pyx::objptr_t<MemoryStorage> storage;
    // The storage is handed out as well, so that the names written into it can be checked apart
    // from the restored values.
    ASSERT_EQ(engine.RoundTrip(source, restored, 0, &storage), pyx::sOK);
    EXPECT_TRUE(Same(restored, source));
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &source, &restored), pyx::sOK);

    // The two scalars are named values of the root, while the structures become child nodes. Both
    // lists are compared in order, so moving a member fails here just as renaming it does. A
    // renamed member would no longer be found in policies stored under the old name.
    EXPECT_EQ(storage->ValueNames(), (std::vector<std::string>{"unique_id", "version"}));
    EXPECT_EQ(storage->NodeNames(),
              (std::vector<std::string>{"productInfo", "infrastructureAttachment",
                                        "protectionPolicy", "qbSettings", "nmrSettings",
                                        "netPacketCaptureSettings", "netFilterSettings",
                                        "netAttackBlockerSettings", "netActivityScannerSettings",
                                        "netUrlFilterSettings", "uiSettings", "snmpSettings"}));
    // The exclusion entries, whose structure the registry does not list.
    EXPECT_NE(storage->Path("netFilterSettings/excludeSettings/excludesList/0001/addressMask"),
              nullptr);
    EXPECT_NE(storage->Path("netFilterSettings/blockerSettings"), nullptr);

    // Strict reading finds every member it asks for.
    VzmPolicy strict;
    // The target starts from default values, so what Same() finds in it has to come from the
    // storage.
    EXPECT_EQ(engine.RoundTrip(source, strict, kStrict), pyx::sOK);
    EXPECT_TRUE(Same(strict, source));
}

TEST_F(WholePolicy, DefaultPolicyRoundTripsToItself)
{
    const VzmPolicy defaults;
    VzmPolicy restored;
    policy_samples::FillPolicy(restored); // everything stored must overwrite this
    // If storing left out members that hold their default, the sample content would survive in
    // restored and Same() would fail.
    ASSERT_EQ(engine.RoundTrip(defaults, restored), pyx::sOK);
    EXPECT_TRUE(Same(restored, defaults));
    EXPECT_FALSE(restored.nmrSettings.settings_5_0.has_value());
}

// Without profile_store_schema the protection policy's descriptor cannot be
// found: nothing that needs it pretends to have worked.
TEST(PolicyWithoutProfileStore, FailsWithMetaInfoNotFound)
{
    // A complete engine produces the storage first. It holds the whole policy, so the failed
    // reading further down cannot be blamed on missing nodes.
    Engine full;
    ASSERT_TRUE(full.Loaded());
    VzmPolicy source;
    policy_samples::FillPolicy(source);
    pyx::objptr_t<MemoryStorage> stored;
    VzmPolicy restored;
    ASSERT_EQ(full.RoundTrip(source, restored, 0, &stored), pyx::sOK);

    Engine partial(policy_test::Modules{false, true});
    ASSERT_TRUE(partial.Loaded());
    // The policy's own descriptor is still found and loading still succeeds. The gap comes to
    // light only when an operation needs the descriptor of the protection policy member.
    const pyx::SerObjDescriptorEntry* entry = partial.Descriptor<VzmPolicy>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(partial.Descriptor<vzm::profile_store::ProtectionPolicy>(), nullptr);

    VzmPolicy copy;
    EXPECT_EQ(partial.serializer->CopyStruct(entry, &source, &copy), pyx::eMetaInfoNotFound);
    // Source is compared with itself on purpose: identical pointers must not be answered with a
    // quick sOK when a member cannot be described.
    EXPECT_EQ(partial.serializer->CompareStruct(entry, &source, &source), pyx::eMetaInfoNotFound);
    pyx::objptr_t<MemoryStorage> storage = MemoryStorage::CreateRoot();
    EXPECT_EQ(partial.serializer->Serialize(pyx::anydescrptr_t<void>(&source, entry), storage.get(),
                                            0, nullptr),
              pyx::eMetaInfoNotFound);
    VzmPolicy read;
    pyx::anydescrptr_t<void> target(&read, entry);
    EXPECT_EQ(partial.serializer->Deserialize(target, stored.get(), kStrict, nullptr),
              pyx::eMetaInfoNotFound);
    // The trace holds the type id in decimal, so the text searched for is 3959525640.
    EXPECT_TRUE(partial.services.tracer.Contains(std::to_string(0xec019108u)))
        << "the missing type id is traced";
}

// The preset arrays of the on-access defaults keep three distinct elements
// through the module that describes them.
TEST(PresetArrays, ThreeScanLevelPresetsSurviveCopyAndStore)
{
    Engine engine;
    ASSERT_TRUE(engine.Loaded());
    vzm::profile_store::MonitorAvSettings source;
    // The elements get different values: depths 10, 11 and 12, filters 1, 2 and 4, levels 0, 1 and
    // 2. Repeating one element three times or swapping two of them would therefore be noticed.
    for (uint32_t level = 0; level < 3; ++level) {
        source.scanSettings[level].maxRecursionDepth = 10 + level;
        source.scanSettings[level].detectFilter = static_cast<uint8_t>(1u << level);
        source.scanSettings[level].heuristicLevel = level;
    }
    source.recommendedScanLevel = 1;
    const pyx::SerObjDescriptorEntry* entry = engine.Descriptor<decltype(source)>();
    ASSERT_NE(entry, nullptr);

    vzm::profile_store::MonitorAvSettings copy;
    ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &copy), pyx::sOK);
    vzm::profile_store::MonitorAvSettings restored;
    ASSERT_EQ(engine.RoundTrip(source, restored), pyx::sOK);
    for (uint32_t level = 0; level < 3; ++level) {
        SCOPED_TRACE(level);
        EXPECT_TRUE(Same(copy.scanSettings[level], source.scanSettings[level]));
        EXPECT_TRUE(Same(restored.scanSettings[level], source.scanSettings[level]));
    }
    // Only the last element is changed, in a field the loop above left alone. A comparison that
    // stopped after the first element would still answer sOK.
    copy.scanSettings[2].nmrMode = 9;
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &source, &copy), pyx::sFalse);
}

// --- the optional 5.0 switches ------------------------------------------------------------

const NmrSwitchSettings_5_0 kSourceSwitches{true, false, true};
// The opposite of kSourceSwitches in each position, 0, 1, 0 against 1, 0, 1, so a single byte
// taken from the wrong side is visible.
const NmrSwitchSettings_5_0 kTargetSwitches{false, true, false};

// One row of the assignment table: the state of both sides before, and the presence and bytes of
// the destination after. With self set, source and destination are one object, so both presence
// flags have the same value and Prepare() builds the object from sourcePresent.
struct AssignmentCase
{
    const char* name;
    bool targetPresent;
    bool sourcePresent;
    bool self;
    bool expectPresent;
    // The switch bytes of the target afterwards, live or left over.
    NmrSwitchSettings_5_0 expectBytes;
};

// Copy assignment, after "agreementsInfo": the same object changes nothing;
// a present source is copied in and makes the target present; an absent
// source makes the target absent and leaves its old switch bytes alone.
const AssignmentCase kAssignmentCases[] = {
    {"SelfPresent", true, true, true, true, kSourceSwitches},
    {"SelfAbsent", false, false, true, false, kSourceSwitches},
    {"PresentFromPresent", true, true, false, true, kSourceSwitches},
    {"PresentFromAbsent", true, false, false, false, kTargetSwitches},
    {"AbsentFromPresent", false, true, false, true, kSourceSwitches},
    {"AbsentFromAbsent", false, false, false, false, kTargetSwitches},
};

void Prepare(const AssignmentCase& c, NmrPolicySettings& source, NmrPolicySettings& target)
{
    // Only the source gets an agreement. Finding exactly one in the destination shows that the
    // list was copied, and in the self rows that it was neither emptied nor doubled.
    source.agreementsInfo.acceptedAgreements.push_back("nmr-basic-2019");
    // An absent source carries 1, 1, 1, which matches neither constant. If its leftovers leaked
    // into the target, PresentFromAbsent would show them instead of the expected 0, 1, 0.
    if (c.sourcePresent)
        source.settings_5_0.set(kSourceSwitches);
    else
        MakeAbsentWithLeftovers(source, {true, true, true});
    // The target gets the same bytes whether present or absent, so the rows differ in presence
    // alone.
    if (c.targetPresent)
        target.settings_5_0.set(kTargetSwitches);
    else
        MakeAbsentWithLeftovers(target, kTargetSwitches);
    // Replaces what was prepared above, since SelfAbsent expects the bytes 1, 0, 1 to stay and not
    // the 1, 1, 1 of an ordinary absent source. The separate target is then unused.
    if (c.self) {
        source.settings_5_0.reset();
        if (c.sourcePresent)
            source.settings_5_0.set(kSourceSwitches);
        else
            MakeAbsentWithLeftovers(source, kSourceSwitches);
    }
}

void CheckAssigned(const AssignmentCase& c, const NmrPolicySettings& target)
{
    EXPECT_EQ(target.settings_5_0.has_value(), c.expectPresent);
    // Each bool becomes 0 or 1, listed in the order in which the switches lie in memory;
    // kSourceSwitches gives 1, 0, 1. The bytes are compared for absent results too, which is how
    // leftovers are checked.
    const std::vector<uint8_t> expected = {c.expectBytes.isNmrEnabled,
                                           c.expectBytes.isExtendedNmrEnabled,
                                           c.expectBytes.isLnmrEnabled};
    EXPECT_EQ(SwitchBytes(target), expected);
    EXPECT_EQ(target.agreementsInfo.acceptedAgreements.size(), 1u);
}

TEST(Settings50, AssignmentCasesByValueAndThroughTheDescriptor)
{
    // The tests of these settings need no other module: the descriptor is found with both optional
    // ones left out.
    Engine engine(policy_test::Modules{false, false});
    ASSERT_TRUE(engine.Loaded());
    const pyx::SerObjDescriptorEntry* entry = engine.Descriptor<NmrPolicySettings>();
    ASSERT_NE(entry, nullptr);

    // Each row runs twice, by operator= and by CopyStruct(), against the same expectations, so the
    // two ways of copying cannot drift apart. Both blocks build fresh objects because the first
    // copy changes its destination.
    for (const AssignmentCase& c : kAssignmentCases) {
        SCOPED_TRACE(c.name);
        {
            NmrPolicySettings source;
            NmrPolicySettings target;
            Prepare(c, source, target);
            // In the self rows this refers to source, so the statement below really assigns an
            // object to itself.
            NmrPolicySettings& destination = c.self ? source : target;
            destination = source;
            CheckAssigned(c, destination);
        }
        {
            NmrPolicySettings source;
            NmrPolicySettings target;
            Prepare(c, source, target);
            NmrPolicySettings& destination = c.self ? source : target;
            ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &destination), pyx::sOK);
            CheckAssigned(c, destination);
        }
    }
}

TEST(Settings50, CopyConstructionStartsAbsentAndTakesOnlyAPresentValue)
{
    NmrPolicySettings present;
    present.settings_5_0.set(kSourceSwitches);
    const NmrPolicySettings copyOfPresent(present);
    ASSERT_TRUE(copyOfPresent.settings_5_0.has_value());
    EXPECT_TRUE(Same(copyOfPresent.settings_5_0.get(), kSourceSwitches));

    NmrPolicySettings absent;
    MakeAbsentWithLeftovers(absent, {true, true, true});
    const NmrPolicySettings copyOfAbsent(absent);
    // Only the presence is checked. A newly constructed object had no earlier switches, so the
    // rule about keeping old bytes has nothing to act on.
    EXPECT_FALSE(copyOfAbsent.settings_5_0.has_value());
    EXPECT_FALSE(NmrPolicySettings().settings_5_0.has_value());
}

// While the switches are absent their bytes are no value: they never make
// two settings differ, never reach a copy and never reach a storage.
TEST(Settings50, AbsentSwitchBytesAreIgnoredByCompareCopyAndStore)
{
    Engine engine(policy_test::Modules{false, false});
    ASSERT_TRUE(engine.Loaded());
    const pyx::SerObjDescriptorEntry* entry = engine.Descriptor<NmrPolicySettings>();
    ASSERT_NE(entry, nullptr);

    NmrPolicySettings left;
    NmrPolicySettings right;
    MakeAbsentWithLeftovers(left, {true, true, true});
    MakeAbsentWithLeftovers(right, {false, true, false});
    // The leftovers are 1, 1, 1 and 0, 1, 0. A plain comparison of memory would report a
    // difference in the first and third byte.
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &left, &right), pyx::sOK);
    EXPECT_TRUE(Same(left, right));

    // Presence and, when present, the switches decide.
    right.settings_5_0.set({true, true, true});
    // Both sides now hold the bytes 1, 1, 1, but left holds them as leftovers. Presence alone
    // makes the two differ.
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &left, &right), pyx::sFalse);
    left.settings_5_0.set({true, true, true});
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &left, &right), pyx::sOK);
    // Changes one switch, the last of the three, while both sides are present, so the answer has
    // to come from the values.
    left.settings_5_0.get().isLnmrEnabled = false;
    EXPECT_EQ(engine.serializer->CompareStruct(entry, &left, &right), pyx::sFalse);

    // Copying an absent value copies no bytes.
    NmrPolicySettings source;
    NmrPolicySettings target;
    MakeAbsentWithLeftovers(source, {true, true, true});
    MakeAbsentWithLeftovers(target, {false, false, false});
    ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &target), pyx::sOK);
    EXPECT_FALSE(target.settings_5_0.has_value());
    // The target keeps its own zeros; the source's 1, 1, 1 would appear here if the bytes were
    // copied in spite of the absence.
    EXPECT_EQ(SwitchBytes(target), (std::vector<uint8_t>{0, 0, 0}));

    // Storing writes the absence and nothing of the bytes; reading it back
    // clears a present value.
    for (const uint32_t flags : {0u, kAssumeInitialized}) {
        SCOPED_TRACE(flags);
        NmrPolicySettings restored;
        // Only the plain round trip starts from a present value, which the stored marker must
        // clear. Under kAssumeInitialized the storage holds neither marker nor child node, and the
        // target starts absent.
        if (flags == 0)
            restored.settings_5_0.set(kTargetSwitches);
        pyx::objptr_t<MemoryStorage> storage;
        ASSERT_EQ(engine.RoundTrip(source, restored, flags, &storage), pyx::sOK);
        EXPECT_EQ(storage->Child("settings_5_0"), nullptr) << storage->Dump();
        bool initialized = true;
        if (flags == 0) {
            ASSERT_TRUE(StoredBool(storage.get(), "settings_5_0_initialized", &initialized))
                << storage->Dump();
            EXPECT_FALSE(initialized);
        } else {
            EXPECT_EQ(storage->Value("settings_5_0_initialized"), nullptr);
        }
        EXPECT_FALSE(restored.settings_5_0.has_value());
    }
}

TEST(Settings50, PresentSwitchesAreStoredAndRestored)
{
    Engine engine(policy_test::Modules{false, false});
    ASSERT_TRUE(engine.Loaded());
    for (const uint32_t flags : {0u, kAssumeInitialized}) {
        SCOPED_TRACE(flags);
        NmrPolicySettings source;
        source.settings_5_0.set(kSourceSwitches);
        // Starts absent, so the presence checked below can only come from reading the storage.
        NmrPolicySettings restored;
        pyx::objptr_t<MemoryStorage> storage;
        ASSERT_EQ(engine.RoundTrip(source, restored, flags, &storage), pyx::sOK);
        ASSERT_TRUE(restored.settings_5_0.has_value());
        EXPECT_TRUE(Same(restored.settings_5_0.get(), kSourceSwitches));
        bool value = false;
        // The switches have a node of their own under both flag values. StoredBool() accepts the
        // null that a missing child gives and turns it into a failed assertion with the dump.
        ASSERT_TRUE(StoredBool(storage->Child("settings_5_0"), "isLnmrEnabled", &value))
            << storage->Dump();
        EXPECT_TRUE(value);
    }
}

// --- members of this module ---------------------------------------------------------------------

TEST(PolicyMembers, AgreementsKeepTheirOrderAndNamesTheirScripts)
{
    Engine engine(policy_test::Modules{false, false});
    ASSERT_TRUE(engine.Loaded());
    // The list filled below is unsorted and holds "nmr-basic-2019" twice. All four entries have to
    // come back in place, so sorting or dropping duplicates on the way would fail.
    vzm::AcceptedNmrAgreementsInfo source;
    source.acceptedIn = policy_samples::SampleProductInfo();
    for (const char* id : {"nmr-stats", "nmr-basic-2019", "nmr-local", "nmr-basic-2019"})
        source.acceptedAgreements.push_back(id);

    vzm::AcceptedNmrAgreementsInfo restored;
    pyx::objptr_t<MemoryStorage> storage;
    ASSERT_EQ(engine.RoundTrip(source, restored, 0, &storage), pyx::sOK);
    EXPECT_TRUE(Same(restored, source));
    // UTF-16 names stay UTF-16 code units, the language an 8-bit string.
    ASSERT_EQ(restored.acceptedIn.productName.size(), 4u);
    // The shield sign U+1F6E1 lies outside the basic plane and takes two UTF-16 units, D83D and
    // DEE1. Handling it as one unit, or narrowing the Greek letters, would change the name.
    EXPECT_EQ(restored.acceptedIn.productName[3].name,
              pyx::types::string16_t(u"Βέζμιρ \U0001F6E1 ασφάλεια"));
    // The path is looked up once to test it, so Value() is not called through a null node when the
    // element is missing.
    const pyx::types::variant_t* lang =
        storage->Path("acceptedIn/productName/0001")
            ? storage->Path("acceptedIn/productName/0001")->Value("lang")
            : nullptr;
    ASSERT_NE(lang, nullptr) << storage->Dump();
    EXPECT_TRUE(lang->Is<pyx::types::string8_t>());

    vzm::AcceptedNmrAgreementsInfo copy;
    ASSERT_EQ(engine.serializer->CopyStruct(engine.Descriptor<decltype(source)>(), &source, &copy),
              pyx::sOK);
    EXPECT_TRUE(Same(copy, source));
}

TEST(PolicyMembers, AddressesKeepEveryByteThroughCopyAndStore)
{
    Engine engine(policy_test::Modules{false, false});
    ASSERT_TRUE(engine.Loaded());
    vzm::network_protection::NetworkFilterSettings source;
    source.blockerSettings.blockTimeoutSeconds = 90;
    source.excludeSettings.excludesList.push_back(policy_samples::Ipv6ExcludeItem());
    source.excludeSettings.excludesList.push_back({}); // the default entry: IPv4, no bytes
    const pyx::SerObjDescriptorEntry* entry = engine.Descriptor<decltype(source)>();
    ASSERT_NE(entry, nullptr);

    decltype(source) copy;
    ASSERT_EQ(engine.serializer->CopyStruct(entry, &source, &copy), pyx::sOK);
    decltype(source) restored;
    ASSERT_EQ(engine.RoundTrip(source, restored), pyx::sOK);
    // The copied and the restored settings must meet the same expectations, so one loop checks
    // both.
    for (const auto* result : {&copy, &restored}) {
        EXPECT_TRUE(Same(*result, source));
        ASSERT_EQ(result->excludeSettings.excludesList.size(), 2u);
        const auto& ipv6 = result->excludeSettings.excludesList[0].addressMask;
        EXPECT_EQ(ipv6.bytes.size(), 16u);
        EXPECT_EQ(ipv6.bytes[15], 0xffu);
        EXPECT_EQ(ipv6.subnetBitsAmount, 255u);
        // 4094 does not fit into one byte: cut to eight bits it would come back as 254.
        EXPECT_EQ(ipv6.vlanTag, 4094u);
        // An entry without address bytes still counts as an element. It must come back as the
        // second entry with its fields empty, not be dropped from the list.
        const auto& empty = result->excludeSettings.excludesList[1];
        EXPECT_EQ(empty.addressMask.type, 0u);
        EXPECT_EQ(empty.addressMask.bytes.size(), 0u);
        EXPECT_EQ(empty.comment.size(), 0u);
    }
}

} // namespace
