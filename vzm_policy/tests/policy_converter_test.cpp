// The policy converter: versions on load and save, the four correction
// steps with their lines, and failures that leave the caller's data alone.
#include "converter_fixture.h"

#include <testsupport/module_checks.h>
#include <testsupport/policy_samples.h>

namespace {

using namespace vzm_policy_test;
using vzm::profile_store::FileFilterPath;
using Texts = std::vector<std::string>;

// Entries are recursive unless a test says otherwise; the text goes through U16 because the policy
// stores UTF-16 paths.
FileFilterPath Path(const std::string& text, bool recursive = true)
{
    FileFilterPath path;
    path.isRecursive = recursive;
    path.path = U16(text);
    return path;
}
// Returns the path texts in stored order and drops isRecursive, so comparisons made with it say
// nothing about that flag.
std::vector<std::string> Paths(const vzm::profile_store::FileFilterProfile& filter)
{
    std::vector<std::string> out;
    for (const auto& p : filter.paths)
        out.push_back(Narrow(p.path));
    return out;
}

TEST_F(ConverterTest, EntryServesAllClasses)
{
    testsupport::ExpectModuleContract(
        PolicyModule(),
        {{0xE61FAEBAu, 0x2171E171u, 0x58027B33u}, {kConverterClass, 0x58027B33u, 0x2171E171u}},
        [this](testsupport::FakeLocator& l) {
            // The callback fills the locator it is given with the services of the fixture, so the
            // classes find the same providers here as in the other tests.
            pyx::objptr_t<pyx::IObject> service;
            for (pyx::iid_t iid : {vzm::IDefaultVzmPolicyProvider::IID,
                                   vzm::profile_store::IDefaultAvSettingsProvider::IID,
                                   vzm::ITextCatalogProvider::IID}) {
                ASSERT_EQ(serviceLocator.GetInterface(iid, 0, service.Ref()), pyx::sOK);
                l.Serve(iid, service.get());
            }
        });
}

// Each row spoils one dependency on an otherwise complete locator. Creation must then fail with a
// negative code and leave the output pointer null, so no half-built converter reaches the caller.
TEST_F(ConverterTest, ConstructionFailsWithoutItsReferenceValues)
{
    // The stub is given the address of this value, so it has to live until the rows have run.
    const uint32_t badLevel = 3;
    // Unlike the row that withdraws the catalog service, this one can be found but has no
    // dictionary to give, which is a separate way for construction to fail.
    testsupport::MemoryTextCatalogProvider noDictionaries;
    struct Row
    {
        const char* what;
        std::function<void(testsupport::FakeLocator&)> arrange;
    };
    const Row rows[] = {
        {"no policy provider",
         [](testsupport::FakeLocator& l) { l.Withdraw(vzm::IDefaultVzmPolicyProvider::IID); }},
        {"no anti-malware defaults",
         [](testsupport::FakeLocator& l) {
             l.Withdraw(vzm::profile_store::IDefaultAvSettingsProvider::IID);
         }},
        {"monitor defaults fail",
         [&](testsupport::FakeLocator&) { stub->monitorResult = pyx::eNotFound; }},
        {"no preset for the recommended level",
         [&](testsupport::FakeLocator&) { stub->monitorLevel = &badLevel; }},
        {"no text catalog",
         [](testsupport::FakeLocator& l) { l.Withdraw(vzm::ITextCatalogProvider::IID); }},
        {"no dictionary",
         [&](testsupport::FakeLocator& l) {
             l.Serve(vzm::ITextCatalogProvider::IID, &noDictionaries);
         }},
    };
    // The factory is fetched once from the complete locator; the dependencies that matter are
    // looked up in the locator passed to CreateInstance, which differs from row to row.
    pyx::objptr_t<pyx::IObjectFactory> factory;
    ASSERT_EQ(PolicyModule().GetObjectFactory(&serviceLocator, kConverterClass, factory.Ref()),
              pyx::sOK);
    for (const Row& row : rows) {
        // A new locator per row, so a service withdrawn or replaced in one row is back in the
        // next.
        testsupport::FakeLocator locator;
        for (pyx::iid_t iid :
             {pyx::IAllocator::IID, pyx::ITracer::IID, vzm::IDefaultVzmPolicyProvider::IID,
              vzm::profile_store::IDefaultAvSettingsProvider::IID,
              vzm::ITextCatalogProvider::IID}) {
            pyx::objptr_t<pyx::IObject> service;
            ASSERT_EQ(serviceLocator.GetInterface(iid, 0, service.Ref()), pyx::sOK);
            locator.Serve(iid, service.get());
        }
        // Must follow the loop above: serving the five services afterwards would put back what the
        // row withdrew.
        row.arrange(locator);
        // Null on entry, so the check below shows that a failed creation hands out no object.
        void* out = nullptr;
        EXPECT_LT(factory->CreateInstance(&locator, vzm::IVzmPolicyConverter::IID, &out), 0)
            << row.what;
        EXPECT_EQ(out, nullptr);
        // The stub is shared by the rows, unlike the locator, so its two settings are put back or
        // the later rows would fail for the wrong reason.
        stub->monitorResult = 0;
        stub->monitorLevel = nullptr;
    }
    factory.reset();
    // The rows are served the fixture's tracer, so the line caused by level 3 can be found here
    // after the loop.
    EXPECT_TRUE(HasLine(300, "recommended scan level (3) has no preset"));
}

// Versions 0, 4, 5, 7 and 8 can be loaded and saved and end as 8. The gaps 1 to 3 and 6, and
// anything tested above 8, are refused in both directions without touching the policy.
TEST_F(ConverterTest, VersionsOnLoadAndSave)
{
    struct Row
    {
        uint32_t version;
        pyx::result_t load;
        pyx::result_t save;
    };
    const Row rows[] = {
        {0, pyx::sOK, pyx::sOK},
        {4, pyx::sOK, pyx::sOK},
        {5, pyx::sOK, pyx::sOK},
        {7, pyx::sOK, pyx::sOK},
        {8, pyx::sOK, pyx::sOK},
        {1, pyx::eInvalidVersion, pyx::eInvalidVersion},
        {2, pyx::eInvalidVersion, pyx::eInvalidVersion},
        {3, pyx::eInvalidVersion, pyx::eInvalidVersion},
        {6, pyx::eInvalidVersion, pyx::eInvalidVersion},
        {9, pyx::eInvalidVersion, pyx::eInvalidVersion},
        {0xFFFFFFFFu, pyx::eInvalidVersion, pyx::eInvalidVersion},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        vzm::VzmPolicy policy = DefaultPolicy(row.version);
        // Emptied before the snapshot, so that the six names expected after saving must have been
        // filled in by SetCurrentVersion.
        policy.productInfo.productName.clear();
        const vzm::VzmPolicy before = policy;
        // Drops the lines of the previous row, so the message about the unknown version has to
        // come from this load.
        tracer.Clear();
        Load(policy, row.load);
        if (row.load == pyx::sOK) {
            EXPECT_EQ(policy.version, 8u);
        } else {
            // A refused policy must match the snapshot in full, including its version number.
            EXPECT_TRUE(policy_samples::Same(policy, before));
            EXPECT_TRUE(HasLine(300, "Unknown policy version (" + std::to_string(row.version) +
                                         "), nothing was corrected"));
        }
        // Starts from the snapshot and not from the loaded policy, whose version is already 8
        // after a successful load and would hide how the row's version is saved.
        vzm::VzmPolicy saved = before;
        EXPECT_EQ(Converter()->SetCurrentVersion(saved), row.save);
        if (row.save == pyx::sOK) {
            EXPECT_EQ(saved.version, 8u);
            EXPECT_EQ(saved.productInfo.productName.size(), 6u);
        } else {
            EXPECT_TRUE(policy_samples::Same(saved, before));
        }
    }
}

// Paths with * or ? leave the folder list and join the exclude masks behind those already there;
// the rest keep their order. One line is reported per profile, however many paths moved.
TEST_F(ConverterTest, WildcardFolderPathsBecomeMasks)
{
    struct Row
    {
        std::vector<std::string> paths, masks;
        std::vector<std::string> expectedPaths, expectedMasks;
        bool reported;
    };
    // In the third row the mask x\* already exists, so the path is removed without adding a second
    // copy, and the change is still reported. In the fourth, z* given twice becomes one mask. In
    // the last, a wildcard that was already a mask is no reason for a correction or a line.
    const Row rows[] = {
        {{"A*", "B", "C?", "D"}, {}, {"B", "D"}, {"A*", "C?"}, true},
        {{"C:\\Data", "C:\\Logs\\*.log"},
         {"*.tmp"},
         {"C:\\Data"},
         {"*.tmp", "C:\\Logs\\*.log"},
         true},
        {{"x\\*", "y"}, {"x\\*"}, {"y"}, {"x\\*"}, true},
        {{"z*", "z*"}, {}, {}, {"z*"}, true},
        {{"plain", "other"}, {"*.bak"}, {"plain", "other"}, {"*.bak"}, false},
    };
    for (const Row& row : rows) {
        // Version 8 is the current one, which shows that this step also runs on policies that need
        // no version upgrade.
        vzm::VzmPolicy policy = DefaultPolicy(8);
        // A reference into the policy, so the checks after Load read the corrected lists.
        auto& filter = policy.protectionPolicy.profiles.mainProfile.fileFilter;
        // Both lists are emptied first, so the expected values are the complete contents and not
        // additions to the defaults.
        filter.paths.clear();
        filter.excludeMasks.clear();
        for (const auto& p : row.paths)
            filter.paths.push_back(Path(p));
        for (const auto& m : row.masks)
            filter.excludeMasks.push_back(U16(m));
        const Texts lines = Load(policy);
        EXPECT_EQ(Paths(filter), row.expectedPaths);
        EXPECT_EQ(Narrow(filter.excludeMasks), row.expectedMasks);
        EXPECT_EQ(lines, row.reported ? Texts{"CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS(Root)"}
                                      : Texts{});
    }
}

// A policy of the current version is corrected in place, one of version 7
// on a copy: over several profiles both end the same, with the same lines,
// and a failure half-way leaves the current one as it was.
TEST_F(ConverterTest, CurrentVersionInPlaceAsOnACopy)
{
    // Replaces both lists of a profile, so nothing of the earlier contents takes part in the
    // comparison.
    const auto fill = [](vzm::profile_store::FileFilterProfile& filter,
                         const std::vector<std::string>& paths,
                         const std::vector<std::string>& masks) {
        filter.paths.clear();
        filter.excludeMasks.clear();
        for (const auto& p : paths)
            filter.paths.push_back(Path(p));
        for (const auto& m : masks)
            filter.excludeMasks.push_back(U16(m));
    };
    vzm::VzmPolicy seven = DefaultPolicy(7);
    for (const std::string name : {"P1", "P2"}) {
        // The main profile's settings, which step C leaves alone.
        vzm::profile_store::Profile profile;
        // Copies only the ProfileSettings part of the main profile; id and name belong to Profile
        // itself and are set separately below.
        static_cast<vzm::profile_store::ProfileSettings&>(profile) =
            seven.protectionPolicy.profiles.mainProfile;
        profile.id = pyx::types::string8_t(name.c_str());
        profile.name = U16(name);
        seven.protectionPolicy.profiles.profiles.push_back(profile);
    }
    // Step C once beforehand, so that on version 7 it has nothing left to do.
    Load(seven);
    // The load above raised the version to 8, so it is set back to 7 to send this policy through
    // the conversion again.
    seven.version = 7;
    // The wildcards are put in only now, because the earlier load would already have moved them.
    // Here C? is a mask already and A* occurs twice, so the path list must shrink to B alone.
    fill(seven.protectionPolicy.profiles.mainProfile.fileFilter, {"A*", "B", "C?", "A*"}, {"C?"});
    fill(seven.protectionPolicy.profiles.profiles[0].fileFilter, {"x", "y"}, {});
    fill(seven.protectionPolicy.profiles.profiles[1].fileFilter, {"q*", "r", "s?"}, {"*.tmp"});
    // Taken after the lists are filled, so the two policies differ only in their version when the
    // comparison starts.
    vzm::VzmPolicy eight = seven;
    eight.version = 8;
    // Keeps the uncorrected version 8 policy for the failure case at the end, since eight itself
    // is about to be changed.
    const vzm::VzmPolicy stored = eight;

    const Texts copied = Load(seven);
    const Texts inPlace = Load(eight);
    // P1 has no wildcard path and therefore no line. The main profile comes first, then the others
    // in list order.
    EXPECT_EQ(inPlace, (Texts{"CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS(Root)",
                              "CORRECT_FOLDER_PATHS_FILE_EXCLUSION_SETTINGS(P2)"}));
    EXPECT_EQ(inPlace, copied);
    // Holds for the version too, since both policies are at 8 by now.
    EXPECT_TRUE(policy_samples::Same(eight, seven));
    EXPECT_EQ(Paths(eight.protectionPolicy.profiles.mainProfile.fileFilter), (Texts{"B"}));
    EXPECT_EQ(Narrow(eight.protectionPolicy.profiles.profiles[1].fileFilter.excludeMasks),
              (Texts{"*.tmp", "q*", "s?"}));

    // Look-ups: ROOT_PROFILE_NAME, the main profile's line; memory runs out
    // while P2's line is built, after the main profile's moves were planned.
    vzm::VzmPolicy failing = stored;
    pyx::types::vector_t<pyx::types::string16_t> messages;
    // An entry from before the call shows that a failure takes back only the new lines and does
    // not empty the caller's list.
    messages.push_back(U16("earlier"));
    // Counted from the look-ups made so far, so the third one from here fails. P1 uses none, as
    // nothing in it moves.
    dictionary.badAllocAt = dictionary.lookups + 3;
    EXPECT_EQ(Converter()->UpgradePolicyWithMessages(failing, messages), pyx::eOutOfMemory);
    // The main profile's wildcards must still be among its paths: a change applied before P2 was
    // finished would show up here.
    EXPECT_TRUE(policy_samples::Same(failing, stored));
    EXPECT_EQ(Narrow(messages), Texts{"earlier"});
}

// Which stored actions are replaced depends on the version: 7 turns 0, 3 and 6 into 2 and keeps 5,
// version 0 turns 6 into 1, and version 8 leaves even 6 alone.
TEST_F(ConverterTest, ActionForInfectedByVersion)
{
    struct Row
    {
        uint32_t version;
        uint32_t stored;
        uint32_t expected;
        Texts lines; // besides the steps that the default policy does not trigger
    };
    const Row rows[] = {
        // The version-0 table runs first; the 5.0 table then keeps 1.
        {0, 6, 1, {"CORRECTING_ACTIONS_FOR_INFECTED(Root)"}},
        {7, 6, 2, {"CORRECTING_ACTIONS_FOR_INFECTED(Root)"}},
        {7, 0, 2, {"CORRECTING_ACTIONS_FOR_INFECTED(Root)"}},
        {7, 3, 2, {"CORRECTING_ACTIONS_FOR_INFECTED(Root)"}},
        {7, 5, 5, {}},
        {8, 6, 6, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.version << "/" << row.stored);
        vzm::VzmPolicy policy = DefaultPolicy(row.version);
        auto& actions = policy.protectionPolicy.profiles.mainProfile.protectionSettings.actions;
        actions.forInfected = row.stored;
        // Versions below 8 turn this 1 into 5 without a line of its own: the row with version 7
        // and action 5 expects no lines at all.
        actions.forInfectedOffline = 1;
        const Texts lines = Load(policy);
        EXPECT_EQ(actions.forInfected, row.expected);
        EXPECT_EQ(actions.forInfectedOffline, row.version == 8 ? 1u : 5u);
        EXPECT_EQ(lines, row.lines);
    }
}

// Covers two outcomes for the URL filter: with wmufEnabled on, the action is corrected and
// reported, and with both wmufEnabled and antiphishingEnabled off, the settings are replaced
// without a line. The two network actions are checked next to it, below and above their range.
TEST_F(ConverterTest, NetworkAndUrlFilterActions)
{
    vzm::VzmPolicy policy = DefaultPolicy(7);
    policy.netUrlFilterSettings.action = 0;
    policy.netUrlFilterSettings.enabled = false;
    // This switch alone is enough for the correction: enabled goes from false to true and the
    // action from 0 to 2, while the adware and other flags, set here to false and true, come back
    // swapped.
    policy.netUrlFilterSettings.wmufEnabled = true;
    policy.netUrlFilterSettings.antiphishingEnabled = false;
    policy.netUrlFilterSettings.wmufAdwareEnabled = false;
    policy.netUrlFilterSettings.wmufOtherEnabled = true;
    policy.netAttackBlockerSettings.action = 0;
    policy.netActivityScannerSettings.action = 0;
    // The order of the lines is part of the expectation: URL filter, attack blocker, activity
    // scanner.
    EXPECT_EQ(Load(policy),
              (Texts{"CORRECTING_URL_FILTERING_ACTION", "CORRECTING_NET_ATTACK_BLOCKER_ACTION",
                     "CORRECTING_NET_ACTIVITY_SCANNER_ACTION"}));
    EXPECT_EQ(policy.netUrlFilterSettings.action, 2u);
    EXPECT_TRUE(policy.netUrlFilterSettings.enabled);
    EXPECT_TRUE(policy.netUrlFilterSettings.wmufAdwareEnabled);
    EXPECT_FALSE(policy.netUrlFilterSettings.wmufOtherEnabled);
    // The same bad value 0 becomes 3 for the attack blocker but 2 for the activity scanner, so the
    // two defaults must not be mixed up.
    EXPECT_EQ(policy.netAttackBlockerSettings.action, 3u);
    EXPECT_EQ(policy.netActivityScannerSettings.action, 2u);
    EXPECT_TRUE(
        HasLine(800, "CorrectNetAttackBlockerActionSettings: Correcting action: old=0, new=3"));

    // Both switches off: the default filter settings; 4 is out of range.
    policy = DefaultPolicy(7);
    policy.netUrlFilterSettings.enabled = false;
    policy.netUrlFilterSettings.wmufEnabled = false;
    policy.netUrlFilterSettings.antiphishingEnabled = false;
    policy.netAttackBlockerSettings.action = 4;
    policy.netActivityScannerSettings.action = 4;
    // The first load traced corrections as well; clearing makes sure the line about action 4
    // belongs to the second one.
    tracer.Clear();
    // There is no URL filter line here, although the checks below show that its settings did
    // change.
    EXPECT_EQ(Load(policy), (Texts{"CORRECTING_NET_ATTACK_BLOCKER_ACTION",
                                   "CORRECTING_NET_ACTIVITY_SCANNER_ACTION"}));
    // The defaults turn on the two inner switches but leave the filter as a whole off, unlike the
    // first case, where it was turned on.
    EXPECT_FALSE(policy.netUrlFilterSettings.enabled);
    EXPECT_TRUE(policy.netUrlFilterSettings.antiphishingEnabled);
    EXPECT_TRUE(policy.netUrlFilterSettings.wmufEnabled);
    EXPECT_EQ(policy.netAttackBlockerSettings.action, 3u);
    EXPECT_EQ(policy.netActivityScannerSettings.action, 2u);
    EXPECT_TRUE(HasLine(500, "CorrectNetActivityScannerActionSettings: Wrong value for action: 4, "
                             "settings to default..."));
}

TEST_F(ConverterTest, ScanLevelsAndPresetsInStepC)
{
    vzm::VzmPolicy policy = DefaultPolicy(7);
    vzm::profile_store::Profile custom, unknown, preset;
    custom.name = U16("Custom");
    // This level marks settings that follow no preset, so the profile keeps its own values, such
    // as scanArchives, and gets no line.
    custom.protectionSettings.scanLevel = 0xFFFFFFFFu;
    custom.protectionSettings.scanSettings.scanArchives = true;
    // An action of 2 raises no correction here, which keeps the expected list down to the scan
    // level lines. The other two profiles use the same value.
    custom.protectionSettings.actions.forInfected = 2;
    unknown.name = U16("Odd");
    // A level without a preset: it becomes 1, and the scan settings are taken from that level as
    // well.
    unknown.protectionSettings.scanLevel = 5;
    unknown.protectionSettings.actions.forInfected = 2;
    preset.name = U16("Low");
    // A level that has a preset, so the level stays valid while the profile's own scan settings
    // are replaced and reported.
    preset.protectionSettings.scanLevel = 0;
    preset.protectionSettings.actions.forInfected = 2;
    policy.protectionPolicy.profiles.profiles.push_back(custom);
    policy.protectionPolicy.profiles.profiles.push_back(unknown);
    policy.protectionPolicy.profiles.profiles.push_back(preset);
    EXPECT_EQ(Load(policy), (Texts{"CORRECTING_UNKNOWN_SCAN_LEVEL_TO_RECOMMENDED(Odd)",
                                   "USING_DEFAULT_SETTINGS_FOR_SPECIFIED_SCAN_LEVEL(Low)"}));
    const auto& profiles = policy.protectionPolicy.profiles.profiles;
    EXPECT_TRUE(profiles[0].protectionSettings.scanSettings.scanArchives);
    EXPECT_EQ(profiles[1].protectionSettings.scanLevel, 1u);
    // Shows that the settings belonging to level 1 were filled in and not just the level number
    // changed.
    EXPECT_EQ(profiles[1].protectionSettings.scanSettings.heuristicLevel, 1u);
    EXPECT_EQ(profiles[2].protectionSettings.scanSettings.detectFilter, 223);
    EXPECT_TRUE(HasLine(500, "Unknown scan level (5), using recommended"));
}

// Only version 0 goes through these two steps. The main profile and a custom one are given the
// same kinds of old values, because the steps treat them differently and report them with
// different lines.
TEST_F(ConverterTest, StepsAAndBOfTheOldestVersion)
{
    vzm::VzmPolicy policy = DefaultPolicy(0);
    // The old policy-wide flag. The custom profile holds true for its own copy, so the false found
    // there at the end must have come from here.
    policy.protectionPolicy.advancedAvSettings.treatMultiplePackedAsMalware = false;
    auto& main = policy.protectionPolicy.profiles.mainProfile;
    // With both lists empty, the main profile receives the default exclusions, which bring 135
    // masks.
    main.fileFilter.paths.clear();
    main.fileFilter.excludeMasks.clear();
    main.fileFilter.isCaseSensitive = true;
    // Network disks off in the main profile leads to the default scan area; the custom profile has
    // them on and gets no such line.
    main.scanArea.networkDisks = false;
    vzm::profile_store::Profile custom;
    custom.name = U16("Custom");
    custom.protectionSettings.scanLevel = 0xFFFFFFFFu;
    custom.protectionSettings.scanSettings.treatMultiplePackedAsMalware = true;
    custom.protectionSettings.scanSettings.heuristicLevel = 2;
    custom.protectionSettings.actions.forInfected = 2;
    custom.scanArea.networkDisks = true;
    custom.fileFilter.isCaseSensitive = true;
    policy.protectionPolicy.profiles.profiles.push_back(custom);
    // Raised to 1024 without a line, which is why the expected list does not mention it.
    policy.qbSettings.MaxStorageSize = 5;
    // All lines of the main profile come before those of the custom one. The policy-wide flag
    // appears twice with different results: ignored for Root, copied for Custom.
    EXPECT_EQ(Load(policy), (Texts{
                                "USING_DEFAULT_FILE_EXCLUSION_SETTINGS(Root)",
                                "USING_DEFAULT_SCAN_AREA(Root)",
                                "IGNORE_TREAT_MULTIPACKED_AS_MALWARE(Root)",
                                "COPY_GLOBAL_TREAT_MULTIPACKED_AS_MALWARE(Custom)",
                                "USING_DEFAULT_HEURISTIC_LEVEL(Custom)",
                                "USING_DEFAULT_FILE_FILTER_IS_CASE_SENSITIVE(Custom)",
                            }));
    EXPECT_EQ(main.fileFilter.excludeMasks.size(), 135u);
    EXPECT_FALSE(main.fileFilter.isCaseSensitive);
    EXPECT_EQ(policy.qbSettings.MaxStorageSize, 1024u);
    const auto& converted = policy.protectionPolicy.profiles.profiles[0];
    EXPECT_FALSE(converted.protectionSettings.scanSettings.treatMultiplePackedAsMalware);
    EXPECT_EQ(converted.protectionSettings.scanSettings.heuristicLevel, 1u);
}

// The upgrade is all or nothing for the policy and the message list together, whichever correction
// runs out of memory, and the converter can be used again afterwards.
TEST_F(ConverterTest, AFailureLeavesThePolicyAndTheListAsTheyWere)
{
    vzm::VzmPolicy policy = DefaultPolicy(7);
    policy.netAttackBlockerSettings.action = 0;
    policy.netActivityScannerSettings.action = 0;
    const vzm::VzmPolicy before = policy;
    pyx::types::vector_t<pyx::types::string16_t> messages;
    messages.push_back(U16("earlier"));
    // Look-ups: ROOT_PROFILE_NAME, then the attack blocker's line; memory
    // runs out while the activity scanner's line is built in step C.
    dictionary.badAllocAt = dictionary.lookups + 3;
    EXPECT_EQ(Converter()->UpgradePolicyWithMessages(policy, messages), pyx::eOutOfMemory);
    EXPECT_TRUE(policy_samples::Same(policy, before));
    // The attack blocker's line was already built when memory ran out, yet it must not reach the
    // caller.
    EXPECT_EQ(Narrow(messages), Texts{"earlier"});
    EXPECT_TRUE(HasLine(300, "UpgradePolicyWithMessages: "));
    // A retry converts once.
    dictionary.badAllocAt = 0;
    EXPECT_EQ(Converter()->UpgradePolicyWithMessages(policy, messages), pyx::sOK);
    // Each new line appears once after the old entry. Leftovers from the failed attempt would show
    // up here as duplicates.
    EXPECT_EQ(Narrow(messages), (Texts{"earlier", "CORRECTING_NET_ATTACK_BLOCKER_ACTION",
                                       "CORRECTING_NET_ACTIVITY_SCANNER_ACTION"}));
}

// Message texts are only a report: whatever is wrong with them, the corrections are still made and
// the policy still reaches version 8.
TEST_F(ConverterTest, TextsNeverStopTheCorrections)
{
    Converter();
    dictionary.texts.erase(u"CORRECTING_NET_ATTACK_BLOCKER_ACTION");
    // Two different faults: the first key has no text at all, the second has one with a parameter
    // the converter does not supply. In both cases the key itself becomes the line.
    dictionary.texts[u"CORRECTING_NET_ACTIVITY_SCANNER_ACTION"] = u"%UNKNOWN%";
    vzm::VzmPolicy policy = DefaultPolicy(7);
    policy.netAttackBlockerSettings.action = 0;
    policy.netActivityScannerSettings.action = 0;
    EXPECT_EQ(Load(policy), (Texts{"CORRECTING_NET_ATTACK_BLOCKER_ACTION",
                                   "CORRECTING_NET_ACTIVITY_SCANNER_ACTION"}));
    EXPECT_EQ(policy.version, 8u);
    // One error line for each of the two bad texts.
    EXPECT_EQ(Lines(300).size(), 2u);

    // Without a list no text is read, not even the main profile's name.
    dictionary.texts.erase(u"ROOT_PROFILE_NAME");
    policy = DefaultPolicy(0);
    // In version 0 a stored 0 ends as 2, whereas a stored 6 ends as 1 in the test by version
    // above. The changed value proves that the correction ran without a list.
    policy.protectionPolicy.profiles.mainProfile.protectionSettings.actions.forInfected = 0;
    tracer.Clear();
    // Look-ups are counted from here, so equality after the call means that the dictionary was not
    // asked once.
    const uint32_t lookups = dictionary.lookups;
    EXPECT_EQ(Converter()->UpgradePolicy(policy), pyx::sOK);
    EXPECT_EQ(policy.protectionPolicy.profiles.mainProfile.protectionSettings.actions.forInfected,
              2u);
    EXPECT_EQ(dictionary.lookups, lookups);
    // The missing profile name would be traced as an error if it were looked up.
    EXPECT_TRUE(Lines(300).empty());
}

} // namespace
