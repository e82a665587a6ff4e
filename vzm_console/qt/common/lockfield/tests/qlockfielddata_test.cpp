/*
 * Checks QLockFieldData against real profiles: loading each kind of lock, signalling only real
 * changes, writing back only the mandatory flag, and refusing an empty profile. The fixture
 * supplies a profile over two described fields, and Lock puts a lock on one of them. Properties
 * are often read by name, as a script would, so the Q_PROPERTY declarations are tested as well.
 */
#include <qt/common/lockfield/qlockfielddata.h>

#include <framework/profile/profile.h>

#include <pyx/contracts.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::QLockFieldData;

// Ids and paths of the two known fields. Lock takes both, and they have to come from the same row.
const framework::FieldsDescriptionEntry kFields[] = {{3, u"/actions"}, {8, u"/backup"}};

class QLockFieldDataTest : public ::testing::Test
{
protected:
    QLockFieldDataTest()
        : description(boost::make_shared<framework::FieldsDescription>(kFields, 2)),
          profile(boost::make_shared<framework::Profile>(pyx::anydescrptr_holder_t<void>(),
                                                         description))
    {
    }
    // A lock has two parts: the id in the locked list, which drives IsLocked, and the record
    // stored under the path, which supplies type, policy and group.
    void Lock(framework::FieldId id, const char16_t* path, int32_t kind)
    {
        profile->Current().locked.Insert(id);
        profile->SetLockInfo(path, framework::LockInfo(u"Group A", u"Policy B", kind));
    }

    // Declared before profile because members are initialised in declaration order and the profile
    // is built from it.
    framework::FieldsDescriptionPtr description;
    boost::shared_ptr<framework::Profile> profile;
};

TEST_F(QLockFieldDataTest, LockStatesFromTheProfile)
{
    struct Case
    {
        const char* name;
        int32_t kind; // -1: no lock record and not locked
        QLockFieldData::TypeOfLock type;
        bool locked;
        const char* policy;
    };
    // Kind 7 shows that an unrecognised lock keeps its locked flag and names, and only its type
    // becomes Unknown.
    const Case cases[] = {
        {"policy lock", 1, QLockFieldData::Policy, true, "Policy B"},
        {"role lock", 2, QLockFieldData::Rbac, true, "Policy B"},
        {"unknown kind", 7, QLockFieldData::Unknown, true, "Policy B"},
        {"not locked", -1, QLockFieldData::Unknown, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new profile for each case, so that the lock of the previous one does not carry over.
        profile =
            boost::make_shared<framework::Profile>(pyx::anydescrptr_holder_t<void>(), description);
        if (c.kind >= 0)
            Lock(3, u"/actions", c.kind);
        // Declared before lock so that lock is destroyed first and leaves its parent; in the other
        // order the page would delete an object on the stack.
        QObject page;
        QLockFieldData lock(profile, 3, &page);
        EXPECT_EQ(&page, lock.parent());
        EXPECT_EQ(c.type, lock.property("LockType").toInt());
        EXPECT_EQ(c.locked, lock.property("IsLocked").toBool());
        EXPECT_FALSE(lock.property("IsMandatory").toBool());
        EXPECT_EQ(QString(c.policy), lock.property("LockedPolicyName").toString());
        EXPECT_EQ(c.kind >= 0 ? QString("Group A") : QString(),
                  lock.property("LockedGroup").toString());
    }
}

TEST_F(QLockFieldDataTest, OnlyChangesAreAnnounced)
{
    // Built while the field is still unlocked, so that the first refresh below changes all five
    // values.
    QLockFieldData lock(profile, 3, nullptr);
    Lock(3, u"/actions", 2);
    profile->Current().mandatory.Insert(3);

    QSignalSpy locked(&lock, SIGNAL(IsLockedChanged()));
    QSignalSpy mandatory(&lock, SIGNAL(IsMandatoryChanged()));
    QSignalSpy type(&lock, SIGNAL(LockTypeChanged()));
    QSignalSpy policy(&lock, SIGNAL(LockedPolicyNameChanged()));
    QSignalSpy group(&lock, SIGNAL(LockedGroupChanged()));
    // The first call changes every value, for example the type from Unknown to Rbac; the second
    // finds them equal. Each spy therefore counts 1.
    lock.UpdateFromProfile(profile);
    lock.UpdateFromProfile(profile);
    for (QSignalSpy* spy : {&locked, &mandatory, &type, &policy, &group})
        EXPECT_EQ(1, spy->count());

    // The flag is already true, so the count stays at 1 until the write of false raises it to 2.
    lock.SetIsMandatory(true);
    EXPECT_EQ(1, mandatory.count());
    lock.setProperty("IsMandatory", false);
    EXPECT_EQ(2, mandatory.count());
}

TEST_F(QLockFieldDataTest, SyncWritesOnlyTheMandatoryFlag)
{
    QLockFieldData lock(profile, 8, nullptr);
    // Writing a false flag erases an id that is not in the list, which has to leave the list
    // empty.
    lock.SyncToProfile(profile);
    EXPECT_TRUE(profile->Current().mandatory.Ids().empty());

    lock.SetIsMandatory(true);
    lock.SetIsLocked(true);
    lock.SetLockType(QLockFieldData::Policy);
    // Syncing twice must give the same result as syncing once, both here and for the erase below.
    lock.SyncToProfile(profile);
    lock.SyncToProfile(profile);
    EXPECT_EQ((std::set<framework::FieldId>{8}), profile->Current().mandatory.Ids());
    EXPECT_FALSE(profile->Current().locked.Contains(8));

    lock.SetIsMandatory(false);
    lock.SyncToProfile(profile);
    lock.SyncToProfile(profile);
    EXPECT_TRUE(profile->Current().mandatory.Ids().empty());
}

TEST_F(QLockFieldDataTest, EmptyProfilesBreakTheContracts)
{
    QObject page;
    EXPECT_THROW(QLockFieldData(boost::shared_ptr<framework::Profile>(), 3, &page),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    // The refused object must not have been registered as a child of the page.
    EXPECT_TRUE(page.children().isEmpty());

    QLockFieldData lock(profile, 3, nullptr);
    EXPECT_THROW(lock.UpdateFromProfile(nullptr),
                 code_contracts::NullPointerException<code_contracts::InvariantViolationException>);
    EXPECT_THROW(lock.SyncToProfile(nullptr),
                 code_contracts::NullPointerException<code_contracts::InvariantViolationException>);
}

} // namespace
