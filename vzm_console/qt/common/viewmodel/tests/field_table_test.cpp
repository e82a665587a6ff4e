/*
 * Drives a table of fields between a page object and a settings structure: Load pushes stored
 * values through the page's setters, Store writes the page's values back, and Connect ties the
 * rows' signals to one slot. The page records each announcement by name, which lets the tests
 * check both the order and the silence on equal values. The later tests build locks over a
 * profile's mandatory field ids, as children of the same kind of page, and check look-up, refused
 * lists and the round trip to the profile.
 */
#include <qt/common/viewmodel/field_table.h>

#include <qt/common/mappers/value_mapper.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <framework/profile/profile.h>

#include <pyx/contracts.h>
#include <pyx/value_types.h>

#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>

namespace fixture {

enum class Level
{
    Low = 0,
    High = 1,
    Paranoid = 7
};
using LevelValue = pyx::enum_value_t<Level, uint32_t, 0>;

struct Limits
{
    uint32_t limit = 0;
    uint8_t flags = 0;
};

struct Settings
{
    uint32_t level = 0;
    bool enabled = false;
    Limits limits;
};

// Two UI values; the product's Paranoid has no row.
const framework::MapperPair<int, LevelValue>& LevelMapper()
{
    // The last two arguments are the defaults for values without a row, which is why a stored 7
    // shows as 0 in the tests below.
    static const framework::MapperPair<int, LevelValue> mapper(
        {{0, LevelValue(Level::Low)}, {1, LevelValue(Level::High)}}, 0, LevelValue(Level::Low));
    return mapper;
}

} // namespace fixture

namespace {

using framework::ui::SetPropertyValue;

// A page of five fields; every announcement is recorded in order.
class FixturePage : public QObject
{
    Q_OBJECT
public:
    QStringList announced;
    int changes = 0;

signals:
    void LevelChanged(int value);
    void EnabledChanged(bool value);
    void LimitChanged();
    void FirstChanged(bool value);
    void SecondChanged(bool value);

public slots:
    int GetLevel() { return m_level; }
    void SetLevel(int value)
    {
        Set(m_level, value, "Level", [&] { emit LevelChanged(value); });
    }
    bool GetEnabled() { return m_enabled; }
    void SetEnabled(bool value)
    {
        Set(m_enabled, value, "Enabled", [&] { emit EnabledChanged(value); });
    }
    int GetLimit() { return m_limit; }
    void SetLimit(int value)
    {
        Set(m_limit, value, "Limit", [&] { emit LimitChanged(); });
    }
    bool GetFirst() { return m_first; }
    void SetFirst(bool value)
    {
        Set(m_first, value, "First", [&] { emit FirstChanged(value); });
    }
    bool GetSecond() { return m_second; }
    void SetSecond(bool value)
    {
        Set(m_second, value, "Second", [&] { emit SecondChanged(value); });
    }
    void OnChanged() { ++changes; }

private:
    // The lambda runs only after SetPropertyValue has stored a different value, so a name in the
    // list stands for a real change and is recorded before any slot sees the signal. T is deduced
    // from both the field and the value, so a setter's parameter must have exactly the field's
    // type.
    template <class T, class Emit> void Set(T& stored, T value, const char* name, Emit emitIt)
    {
        SetPropertyValue(stored, value, [&] {
            announced.append(name);
            emitIt();
        });
    }

    // These starting values decide what a first load announces: a stored 0 or false equals them
    // and stays silent.
    int m_level = 0;
    bool m_enabled = false;
    int m_limit = 0;
    bool m_first = false;
    bool m_second = false;
};

namespace fields = framework::ui::fields;
using fixture::Limits;
using fixture::Settings;
using Table = framework::ui::FieldTable<FixturePage, Settings>;

const Table& Fields()
{
    // Row order is the order in which Load calls the setters. The two Flag rows share the byte
    // Limits::flags under the masks 1 and 4, so each may touch only its own bit. Nested members
    // are named by a path of two member pointers.
    static const Table table{
        fields::Mapped(&FixturePage::GetLevel, &FixturePage::SetLevel, &FixturePage::LevelChanged,
                       fixture::LevelMapper(), &Settings::level),
        fields::Plain(&FixturePage::GetEnabled, &FixturePage::SetEnabled,
                      &FixturePage::EnabledChanged, &Settings::enabled),
        fields::Plain(&FixturePage::GetLimit, &FixturePage::SetLimit, &FixturePage::LimitChanged,
                      &Settings::limits, &Limits::limit),
        fields::Flag(&FixturePage::GetFirst, &FixturePage::SetFirst, &FixturePage::FirstChanged, 1,
                     &Settings::limits, &Limits::flags),
        fields::Flag(&FixturePage::GetSecond, &FixturePage::SetSecond, &FixturePage::SecondChanged,
                     4, &Settings::limits, &Limits::flags),
    };
    return table;
}

Settings Stored(uint32_t level, bool enabled, uint32_t limit, uint8_t flags)
{
    Settings settings;
    settings.level = level;
    settings.enabled = enabled;
    settings.limits.limit = limit;
    settings.limits.flags = flags;
    return settings;
}

TEST(FieldTableTest, LoadShowsEachFieldThroughItsSetterInRowOrder)
{
    FixturePage page;
    // The flags set both shown bits and one, 0x80, that no row covers. All five values differ from
    // the page's starting state, so every setter announces.
    Fields().Load(page, Stored(1, true, 40, 0x80 | 4 | 1));
    EXPECT_EQ((QStringList{"Level", "Enabled", "Limit", "First", "Second"}), page.announced);
    EXPECT_EQ(1, page.GetLevel());
    EXPECT_TRUE(page.GetEnabled());
    EXPECT_EQ(40, page.GetLimit());
    EXPECT_TRUE(page.GetFirst());
    EXPECT_TRUE(page.GetSecond());

    // A second load announces only what differs.
    page.announced.clear();
    // Dropping the 4 turns Second from true to false; level 1, limit 40 and First equal what the
    // page already holds.
    Fields().Load(page, Stored(1, false, 40, 0x80 | 1));
    EXPECT_EQ((QStringList{"Enabled", "Second"}), page.announced);

    // A number without a row shows as the table's UI default.
    page.announced.clear();
    // The page held 1, so falling back to 0 counts as a change and is announced.
    Fields().Load(page, Stored(uint32_t(fixture::Level::Paranoid), false, 40, 0x80 | 1));
    EXPECT_EQ((QStringList{"Level"}), page.announced);
    EXPECT_EQ(0, page.GetLevel());
}

TEST(FieldTableTest, StoreWritesEachFieldBackAndOnlyThat)
{
    FixturePage page;
    // The flags start as 0xC4, with Second on and First off. After the two setters below Store has
    // to leave 0xC1: bit 4 cleared, bit 1 set, and the upper two bits kept from the structure
    // passed in.
    Settings settings = Stored(1, false, 40, 0x80 | 0x40 | 4);
    Fields().Load(page, settings);
    page.SetEnabled(true);
    // Conversion to uint32_t wraps modulo 2^32, so -1 is stored as 0xFFFFFFFF and is neither
    // clamped nor refused.
    page.SetLimit(-1);
    page.SetFirst(true);
    page.SetSecond(false);
    Fields().Store(page, settings);
    EXPECT_EQ(1u, settings.level);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(0xFFFFFFFFu, settings.limits.limit) << "converted as the int is";
    EXPECT_EQ(0x80 | 0x40 | 1, settings.limits.flags) << "the bits no row shows stay";
}

// What a stored number without a row becomes: it survives a page that shows
// it unchanged, and gives way to a value the administrator picks.
TEST(FieldTableTest, AMappedFieldKeepsANumberTheUiCannotShowUntilAnotherValueIsPicked)
{
    const uint32_t paranoid = uint32_t(fixture::Level::Paranoid);
    struct Case
    {
        const char* name;
        int picked; // -1: nothing picked
        uint32_t written;
    };
    // Store receives a structure that still holds 7. Picking 0 repeats what the page already shows
    // for 7, so the setter changes nothing and the 7 stays, as in the first case. Picking 1
    // differs from the shown value and replaces it.
    const Case cases[] = {
        {"unchanged", -1, paranoid},
        {"the shown default picked again", 0, paranoid},
        {"another value", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixturePage page;
        Settings settings = Stored(paranoid, false, 0, 0);
        Fields().Load(page, settings);
        if (c.picked >= 0)
            page.SetLevel(c.picked);
        Fields().Store(page, settings);
        EXPECT_EQ(c.written, settings.level);
    }
}

TEST(FieldTableTest, ConnectFollowsTheRowsThatHaveASignal)
{
    using DialogTable = framework::ui::FieldTable<FixturePage>;
    // The middle row names no signal, so Connect has to pass over it and still reach the third.
    const DialogTable table{
        fields::Unstored(&FixturePage::LimitChanged),
        fields::Custom<FixturePage, framework::ui::NoSettings>({}, {}),
        fields::Unstored(&FixturePage::FirstChanged),
    };
    FixturePage page;
    table.Connect(page, &page, SLOT(OnChanged()));
    page.SetLimit(3);
    page.SetFirst(true);
    page.SetEnabled(true); // no row
    EXPECT_EQ(2, page.changes);

    // Connected once per row, to the receiver's method as named.
    page.changes = 0;
    // The first table's connections are still in place. SetLevel(1) therefore adds one call and
    // SetLimit(4) adds two, which makes three.
    Fields().Connect(page, &page, SLOT(OnChanged()));
    page.SetLevel(1);
    page.SetLimit(4);
    EXPECT_EQ(3, page.changes) << "Limit reaches the method through both tables";

    // A wrong slot name is found when Connect runs, as a broken invariant; a wrong signal pointer
    // is refused earlier, while the row is being built, as a failed precondition.
    EXPECT_THROW(table.Connect(page, &page, SLOT(NoSuchSlot())),
                 code_contracts::InvariantViolationException);
    // A member function that is no signal cannot be a row's signal.
    EXPECT_THROW(fields::Unstored(&FixturePage::OnChanged),
                 code_contracts::RequireViolationException);
}

// --- locks -------------------------------------------------------------------

const framework::FieldsDescriptionEntry kLockable[] = {{1, u"/scan"}, {3, u"/actions"}};

class FieldLocksTest : public ::testing::Test
{
protected:
    FieldLocksTest()
        : profile(boost::make_shared<framework::Profile>(
              pyx::anydescrptr_holder_t<void>(),
              boost::make_shared<framework::FieldsDescription>(kLockable, 2)))
    {
    }

    // Declared before the page, so the page and the locks that are its children are destroyed
    // first, while the profile still exists.
    boost::shared_ptr<framework::Profile> profile;
    FixturePage page;
};

TEST_F(FieldLocksTest, OneLockPerFieldIdUnderThePage)
{
    // Inserted before the locks are made, so the true found for field 3 below shows that
    // construction already reads the profile's state.
    profile->Current().mandatory.Insert(3);
    const framework::ui::FieldLocks locks(profile, {3, 1}, &page);
    ASSERT_EQ(2, page.children().size());
    EXPECT_EQ(locks.Find(3), page.children().at(0)) << "made in list order";
    EXPECT_EQ(locks.Find(1), page.children().at(1));
    EXPECT_TRUE(locks.Find(3)->GetIsMandatory());
    EXPECT_FALSE(locks.Find(1)->GetIsMandatory());
    EXPECT_THROW(locks.Find(2), code_contracts::RequireViolationException);

    // The list is refused whole, before any lock is made.
    EXPECT_THROW(framework::ui::FieldLocks(profile, {1, 3, 1}, &page),
                 code_contracts::RequireViolationException);
    EXPECT_THROW(framework::ui::FieldLocks(nullptr, {1}, &page),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    // Still the two locks from above: neither the list with 1 twice nor the null profile left a
    // child on the page.
    EXPECT_EQ(2, page.children().size());
}

TEST_F(FieldLocksTest, LoadSyncAndChangesWalkEveryLock)
{
    const framework::ui::FieldLocks locks(profile, {1, 3}, &page);
    locks.ConnectMandatoryChanged(&page, SLOT(OnChanged()));

    profile->Current().mandatory.Insert(1);
    profile->Current().mandatory.Insert(3);
    // Both locks turn from false to true, which gives one signal each.
    locks.UpdateFromProfile(profile);
    EXPECT_EQ(2, page.changes);

    locks.Find(3)->SetIsMandatory(false);
    EXPECT_EQ(3, page.changes);
    // The sync works in both directions: 1 stays in the profile's set, while 3, cleared on its
    // lock, is taken out.
    locks.SyncToProfile(profile);
    EXPECT_TRUE(profile->Current().mandatory.Contains(1));
    EXPECT_FALSE(profile->Current().mandatory.Contains(3));

    // A lock destroyed under the page is gone from the look-ups.
    delete locks.Find(1);
    // Find tells two cases apart: null for a listed id whose lock has been deleted, an exception
    // for an id that was not in the list, such as 2 in the test above. Walking the locks needs
    // every one of them alive and throws otherwise.
    EXPECT_EQ(nullptr, locks.Find(1));
    EXPECT_THROW(locks.UpdateFromProfile(profile),
                 code_contracts::NullPointerException<code_contracts::InvariantViolationException>);
}

} // namespace

#include "field_table_test.moc"
