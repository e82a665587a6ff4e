// The typed profiles of the protection-profile structures that child
// dialogs edit: every field takes part in the difference test, clones start
// unmodified, and copying back happens only for a real change.
#include "settings_fixture.h"

#include <framework/profile/profile.h>
#include <profile_store_schema/structures.h>

#include <pyx/contracts.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using framework::CProfile;
namespace ps = vzm::profile_store;

// Each entry pairs a label, printed when its expectation fails, with a function that alters one
// value of the structure in place.
template <class T> using Changes = std::vector<std::pair<const char*, std::function<void(T&)>>>;

class ChildProfilesTest : public ::testing::Test
{
protected:
    // The identifier passed along is T's own eIID, so the holder's type follows from the
    // argument's static type. Passing another structure here is how the refusal test below gets a
    // holder of a foreign type.
    template <class T> pyx::anydescrptr_holder_t<void> Holder(const T& value)
    {
        return framework::detail::MakeDescribedCopy(&value, pyx::SerObjId_Unqualified<T>::eIID);
    }

    // Each change alone makes the structure differ; the unchanged copy does not.
    template <class T> void ExpectEveryFieldCounts(const T& base, const Changes<T>& changes)
    {
        // The description is null, so no field list plays a part here. IsDiffer gets both sides as
        // arguments, and the profile's own structure serves as the unchanged one.
        CProfile<T> profile(base, framework::FieldsDescriptionPtr());
        // Without this baseline a comparison that answered true for everything would pass the
        // whole loop.
        EXPECT_FALSE(profile.IsDiffer(Holder(base), profile.GetStructure()));
        for (const auto& change : changes) {
            // Every change starts from a fresh copy of the base. If changes piled up, one compared
            // field would hide the later fields that the comparison ignores.
            T changed = base;
            change.second(changed);
            // EXPECT rather than ASSERT keeps the loop running, so one run names all the ignored
            // fields.
            EXPECT_TRUE(profile.IsDiffer(Holder(changed), profile.GetStructure())) << change.first;
        }
    }

    // GoogleTest builds a new fixture for each test, so this member exists before the test body
    // starts and outlives the profiles and holders local to it.
    settingstest::SettingsServices services;
};

ps::AvProtectionSettings SampleProtection()
{
    ps::AvProtectionSettings settings;
    settings.scanSettings.detectFilter = 3;
    return settings;
}

TEST_F(ChildProfilesTest, EveryFieldOfTheFiveStructuresCounts)
{
    using A = ps::AvProtectionSettings;
    // Each value in the table must differ from what SampleProtection supplies, or the expectation
    // fails even though the field is compared. For example, detectFilter goes from 3 to 7; setting
    // it to 3 would be no change. A field added to the structure needs its own entry here, since
    // nothing else notices that it is missing.
    ExpectEveryFieldCounts<A>(
        SampleProtection(),
        {{"scanLevel", [](A& s) { s.scanLevel = 0xFFFFFFFFu; }},
         {"scanArchives", [](A& s) { s.scanSettings.scanArchives = true; }},
         {"tryDeleteContainer", [](A& s) { s.scanSettings.tryDeleteContainer = true; }},
         {"scanSfx", [](A& s) { s.scanSettings.scanSfx = true; }},
         {"scanPacked", [](A& s) { s.scanSettings.scanPacked = true; }},
         {"scanMailBases", [](A& s) { s.scanSettings.scanMailBases = true; }},
         {"scanPlainMail", [](A& s) { s.scanSettings.scanPlainMail = true; }},
         {"scanOLE", [](A& s) { s.scanSettings.scanOLE = true; }},
         {"treatMultiplePackedAsMalware",
          [](A& s) { s.scanSettings.treatMultiplePackedAsMalware = true; }},
         {"detectFilter", [](A& s) { s.scanSettings.detectFilter = 7; }},
         {"enablePackedObjectsSizeLimit",
          [](A& s) { s.scanSettings.enablePackedObjectsSizeLimit = true; }},
         {"packedObjectsSizeLimit", [](A& s) { s.scanSettings.packedObjectsSizeLimit = 9; }},
         {"enableObjectScanTimeLimit",
          [](A& s) { s.scanSettings.enableObjectScanTimeLimit = true; }},
         {"objectScanTimeLimit", [](A& s) { s.scanSettings.objectScanTimeLimit = 9; }},
         {"enableHeuristic", [](A& s) { s.scanSettings.enableHeuristic = true; }},
         {"heuristicLevel", [](A& s) { s.scanSettings.heuristicLevel = 2; }},
         {"maxRecursionDepth", [](A& s) { s.scanSettings.maxRecursionDepth = 4; }},
         {"stopProcessingOnFirstDetect",
          [](A& s) { s.scanSettings.stopProcessingOnFirstDetect = true; }},
         {"nmrMode", [](A& s) { s.scanSettings.nmrMode = 1; }},
         {"forInfected", [](A& s) { s.actions.forInfected = 6; }},
         {"forInfectedOffline", [](A& s) { s.actions.forInfectedOffline = 1; }}});

    using F = ps::FileFilterProfile;
    // The lists need an element before the table runs: the changes index extensions[0] and
    // paths[0], and clearing excludeMasks is a difference only if it held something.
    F filter;
    filter.extensions.push_back(u"exe");
    filter.paths.push_back({false, u"/tmp"});
    filter.excludeMasks.push_back(u"*.log");
    // The extension changes in letter case alone, "exe" to "EXE", while isCaseSensitive still has
    // its base value. The comparison must therefore look at the exact characters whatever that
    // flag says.
    ExpectEveryFieldCounts<F>(
        filter, {{"isExtensionsExcluded", [](F& s) { s.isExtensionsExcluded = true; }},
                 {"isCaseSensitive", [](F& s) { s.isCaseSensitive = true; }},
                 {"extensions", [](F& s) { s.extensions[0] = u"EXE"; }},
                 {"path", [](F& s) { s.paths[0].path = u"/var"; }},
                 {"recursive", [](F& s) { s.paths[0].isRecursive = true; }},
                 {"excludeMasks", [](F& s) { s.excludeMasks.clear(); }}});

    using S = ps::ScanTarget;
    // The two items differ in type and name, so swapping them gives a different sequence; with
    // equal items the order entry could not fail.
    S target;
    target.items.push_back({ps::scan_target_type::File, u"/a"});
    target.items.push_back({ps::scan_target_type::Directory, u"/b"});
    // Cutting the list to one item leaves the common part equal, so only the length tells the two
    // apart. The name is changed in the second item to show that the comparison goes past the
    // first.
    ExpectEveryFieldCounts<S>(target, {{"order", [](S& s) { std::swap(s.items[0], s.items[1]); }},
                                       {"count", [](S& s) { s.items.resize(1); }},
                                       {"type", [](S& s) { s.items[0].targetType = 1; }},
                                       {"name", [](S& s) { s.items[1].targetName = u"/c"; }}});

    using P = ps::Profile;
    // The last three changes are made inside nested structures, one of them two levels down, so
    // the comparison has to descend into members and not stop at id and name.
    P profile;
    profile.id = "p1";
    profile.name = u"Main";
    ExpectEveryFieldCounts<P>(
        profile, {{"id", [](P& s) { s.id = "p2"; }},
                  {"name", [](P& s) { s.name = u"Other"; }},
                  {"protection", [](P& s) { s.protectionSettings.actions.forInfected = 1; }},
                  {"file filter", [](P& s) { s.fileFilter.isCaseSensitive = true; }},
                  {"scan area", [](P& s) { s.scanArea.networkDisks = true; }}});

    using R = ps::ScanArea;
    ExpectEveryFieldCounts<R>(R(), {{"networkDisks", [](R& s) { s.networkDisks = true; }}});
}

TEST_F(ChildProfilesTest, HoldersOfAnotherTypeOrNoneAreRefused)
{
    CProfile<ps::AvProtectionSettings> profile(SampleProtection(),
                                               framework::FieldsDescriptionPtr());
    // EXPECT_THROW checks only the exception's type; the try block is needed to look at the text
    // as well.
    try {
        profile.IsDiffer(profile.GetStructure(), Holder(ps::ScanArea()));
        FAIL() << "holders of two types were compared";
    } catch (const pyx::CheckFailedException& error) {
        // The complete text is compared, including both numbers, so a change to the wording or to
        // either identifier fails here.
        EXPECT_EQ(u"CProfile: IsDiffer wrong iid: 1278774879/3526240382",
                  std::u16string(error.GetDescriptionText().c_str()));
    }
    // An empty holder is refused with a different exception than a type mismatch, and it is tried
    // in both positions because each argument needs its own check.
    EXPECT_THROW(profile.IsDiffer(pyx::anydescrptr_holder_t<void>(), profile.GetStructure()),
                 code_contracts::InvariantViolationException);
    EXPECT_THROW(profile.IsDiffer(profile.GetStructure(), pyx::anydescrptr_holder_t<void>()),
                 code_contracts::InvariantViolationException);
}

TEST_F(ChildProfilesTest, ClonesAndCopyingBack)
{
    // The count passed to FieldsDescription below must match this array. Id 3 is the one that the
    // mandatory list uses further down.
    const framework::FieldsDescriptionEntry fields[] = {{1, u"scanLevel"}, {3, u"actions"}};
    const auto description = boost::make_shared<framework::FieldsDescription>(fields, 2);
    auto edited =
        boost::make_shared<CProfile<ps::AvProtectionSettings>>(SampleProtection(), description);
    edited->Get()->scanLevel = 2;
    // The write through Get() is noticed with no further call. The clone is then taken from a
    // profile known to be modified, which gives the next checks their meaning.
    ASSERT_TRUE(edited->IsChanged());

    // The clone takes over the edited value 2, yet that value is also its own starting point, so
    // it reports no change while its source still does.
    auto clone = framework::CloneProfile<ps::AvProtectionSettings>(edited);
    ASSERT_TRUE(clone);
    EXPECT_FALSE(clone->IsChanged());
    EXPECT_EQ(2u, clone->Get()->scanLevel);

    // An accepted window without a change copies nothing.
    edited->CommitState();
    // The first argument is the source and the second the target. Both hold scanLevel 2 at this
    // point, so there is nothing to carry over.
    EXPECT_FALSE(framework::UpdateProfile<ps::AvProtectionSettings>(clone, edited));
    // This can hold only after the CommitState above: otherwise the earlier edit to 2 would still
    // count as a change and hide whether UpdateProfile wrote anything.
    EXPECT_FALSE(edited->IsChanged());

    // The mandatory fields alone are a change.
    clone->Current().mandatory.Insert(3);
    EXPECT_TRUE(framework::UpdateProfile<ps::AvProtectionSettings>(clone, edited));
    EXPECT_TRUE(edited->Current().mandatory.Contains(3));
    // Copying back does not commit: the target now differs from the state committed above, so its
    // owner can still see that there is something to save.
    EXPECT_TRUE(edited->IsChanged());

    // A child profile without a description compares its empty lists equal.
    auto child = boost::make_shared<CProfile<ps::AvProtectionSettings>>(
        SampleProtection(), framework::FieldsDescriptionPtr());
    EXPECT_FALSE(framework::UpdateProfile<ps::AvProtectionSettings>(
        framework::CloneProfile<ps::AvProtectionSettings>(child), child));
}

TEST_F(ChildProfilesTest, EmptyHoldersCompareWithoutBeingRead)
{
    auto full = boost::make_shared<CProfile<ps::ScanArea>>(ps::ScanArea(),
                                                           framework::FieldsDescriptionPtr());
    // Unlike IsDiffer, which throws on an empty holder, IsEqual has to accept a profile built from
    // one.
    auto empty = boost::make_shared<CProfile<ps::ScanArea>>(pyx::anydescrptr_holder_t<void>());
    auto otherEmpty = boost::make_shared<CProfile<ps::ScanArea>>(pyx::anydescrptr_holder_t<void>());
    // Both directions are checked because either side may be the empty one, and it must be
    // recognised before any field is read.
    EXPECT_FALSE(full->IsEqual(*empty));
    EXPECT_FALSE(empty->IsEqual(*full));
    EXPECT_TRUE(empty->IsEqual(*otherEmpty));
    // Two empty profiles count as equal, so the update reports false and leaves the target as it
    // is.
    EXPECT_FALSE(framework::UpdateProfile<ps::ScanArea>(otherEmpty, empty));
}

} // namespace
