/*
 * Checks how field ids and dotted paths are turned into each other through a description, and what
 * the lists do with unknown input. The tests build a description from the PolicyFieldIds table,
 * give it to a list, and compare the ids, paths or locks that come out. PolicyDescription makes a
 * new object on each call, and lists are equal only over the same object, so a test that needs
 * equality takes the description from an existing list. Literal ids such as 8 for qbSettings are
 * positions in the table, so inserting an entry before them changes these expectations.
 */
#include <framework/profile/fields.h>
#include <od/detail/policy_field_ids.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using framework::FieldPathList;
using framework::FieldsDescription;
using framework::FieldsList;
using framework::LockedFieldsList;
using framework::LockInfo;

boost::shared_ptr<FieldsDescription> PolicyDescription()
{
    return boost::make_shared<FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount);
}

FieldPathList Paths(std::initializer_list<const char16_t*> paths)
{
    FieldPathList list;
    for (const char16_t* path : paths)
        list.push_back(pyx::string16_t(path));
    return list;
}

// Keeps the list's own iteration order, so comparing with a literal vector checks the order too.
std::vector<int32_t> Ids(const FieldsList& list)
{
    return std::vector<int32_t>(list.Ids().begin(), list.Ids().end());
}

TEST(FieldsList, SetFromPathsKeepsDescribedPathsInIdOrder)
{
    FieldsList list(PolicyDescription());
    // The paths map to 10, 8, nothing and 8 again: the unknown one is dropped, the duplicate
    // collapses, and 8, 10 remains.
    list.SetFromPaths(Paths({u"snmpSettings", u"qbSettings", u"no.such.path", u"qbSettings"}));
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{8, 10}));
    EXPECT_TRUE(framework::SamePaths(list.ToPaths(), Paths({u"qbSettings", u"snmpSettings"})));

    FieldsList again(list.GetDescription());
    again.SetFromPaths(list.ToPaths());
    EXPECT_EQ(again, list);

    list.SetFromPaths(FieldPathList());
    EXPECT_TRUE(list.Ids().empty());
}

TEST(FieldsList, FilterFieldIdsSkipsUnknownIds)
{
    FieldsList list(PolicyDescription());
    list.Insert(0);
    // The 0 inserted before is gone afterwards, so the call replaces the ids and does not add to
    // them. -1 and 23 lie outside the described ids, which end at 22.
    list.FilterFieldIds(std::vector<int32_t>{9, -1, 23, 2, 9});
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{2, 9}));

    // Without a description every id and path is unknown, so both calls leave the list empty
    // instead of failing.
    FieldsList bare;
    bare.FilterFieldIds(std::vector<int32_t>{1});
    bare.SetFromPaths(Paths({u"qbSettings"}));
    EXPECT_TRUE(bare.Ids().empty());
    EXPECT_TRUE(bare.ToPaths().empty());
}

TEST(FieldsList, EqualOnlyOverTheSameDescriptionObject)
{
    FieldsList a(PolicyDescription());
    FieldsList b(PolicyDescription()); // equal content, another object
    EXPECT_NE(a, b);
    FieldsList c(a.GetDescription());
    EXPECT_EQ(a, c);
    c.Insert(3);
    EXPECT_NE(a, c);
    // A new description always empties the ids.
    c.SetDescription(a.GetDescription());
    EXPECT_EQ(a, c);
}

TEST(FieldsDescription, IdAndPathLookups)
{
    const auto description = PolicyDescription();
    EXPECT_EQ(description->Id(pyx::string16_t(u"qbSettings")), 8);
    // 77 is a marker: a failed lookup must leave the output argument untouched. The lookup fails
    // because paths are matched with regard to case.
    int32_t id = 77;
    EXPECT_FALSE(description->Id(pyx::string16_t(u"QBSettings"), id));
    EXPECT_EQ(id, 77);
    try {
        // This overload throws where the one with an output argument returns false.
        description->Id(pyx::string16_t(u"QBSettings"));
        FAIL() << "no contract violation";
    } catch (const code_contracts::RequireViolationException& e) {
        EXPECT_STREQ(e.GetSourceInfo().expression, "Id(path, id)");
        EXPECT_EQ(e.GetDescription(), "boolean value or expression result is false");
    }
    EXPECT_TRUE(description->Path(22) == u"netFilterSettings.excludeSettings");
    try {
        description->Path(23);
        FAIL() << "no check failure";
    } catch (const pyx::CheckFailedException& e) {
        EXPECT_TRUE(e.GetDescription() == u"FieldsDescriptor: Wrong id: 23");
    }
}

TEST(LockedFieldsList, SetLockInfo)
{
    LockedFieldsList list(PolicyDescription());
    list.SetLockInfo(pyx::string16_t(u"no.such.path"), LockInfo(u"g", u"p", 1));
    EXPECT_TRUE(list.Locks().empty());

    list.SetLockInfo(pyx::string16_t(u"uiSettings"), LockInfo(u"g1", u"p1", 1));
    list.SetLockInfo(pyx::string16_t(u"uiSettings"), LockInfo(u"g2", u"p2", 1));
    ASSERT_EQ(list.Locks().size(), 1u);
    // Locks are set by path but read by id; uiSettings has id 18. The second lock replaced the
    // first, hence one entry with the values of g2.
    const LockInfo info = list.GetLockInfo(18);
    EXPECT_TRUE(info.groupName == u"g2");
    EXPECT_TRUE(info.policyName == u"p2");
    EXPECT_EQ(info.lockType, 1);
    EXPECT_TRUE(list.Ids().empty()); // the id set is not touched

    // A field with no lock yields lockType 0 and does not throw.
    EXPECT_EQ(list.GetLockInfo(3).lockType, 0);

    // Copies compare by description and ids, never by the locks.
    LockedFieldsList copy = list;
    copy.SetLockInfo(pyx::string16_t(u"qbSettings"), LockInfo(u"x", u"y", 1));
    // The cast selects the comparison of the base class, which sees the shared description and the
    // ids only.
    EXPECT_TRUE(static_cast<const FieldsList&>(copy) == list);
}

TEST(PolicyFieldIds, IdsAreConsecutivePositions)
{
    for (size_t i = 0; i < kPolicyFieldIdsCount; ++i)
        EXPECT_EQ(PolicyFieldIds[i].id, static_cast<int32_t>(i));
}

} // namespace
