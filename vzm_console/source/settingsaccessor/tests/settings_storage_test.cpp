/*
 * Checks the settings storage functions against a storage double that counts its calls and can be
 * told to fail the next one. Each test calls SaveSS, ReadSS, IsSSPresent, ReadTaskSettings or
 * SaveTaskSettings, then looks at three things: the result code, the traces caught by the host,
 * and the records gathered in the failure log. The call counters add up over a whole test, so
 * later checks compare against earlier totals. Each test gets a new fixture, and with it a new,
 * empty storage.
 */
#include "console_fakes.h"

#include <framework/tests/service_host_fixture.h>
#include <settingsaccessor/settings_storage.h>

#include <gtest/gtest.h>

namespace {

using namespace settingstest;
using VDSS::Operation;

// Members are built in the order they are declared, so the environment, the host and the failure
// log exist before the storage and outlive it.
class SettingsStorageTest : public ::testing::Test
{
protected:
    SettingsStorageTest() : storage(VDSS_CreateSettingsStorage(nullptr)) {}

    // Builds a new tree holding a=5 on each call. Tests can therefore compare what was stored with
    // a second Section() by content, never by address.
    CAutoPtr<Params> Section() { return Tree({{u"a", VDPAR::CreateValue(int32_t{5})}}); }

    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    FailureLog failures;
    CAutoPtr<VDSS::TestableSettingsStorage> storage;
};

TEST_F(SettingsStorageTest, SaveCreatesTheThreeLevelsThenIgnoresExistingOnes)
{
    // One save makes three Create calls, then a single Write.
    ASSERT_EQ(SaveSS(storage.get(), u"P", u"1.0", u"S", Section().get()), pyx::sOK);
    EXPECT_EQ(storage->Calls(Operation::Create), 3u);
    EXPECT_EQ(storage->Calls(Operation::Write), 1u);
    EXPECT_TRUE(host.Traced("OD: SaveSS params: product='P': version='1.0', section='S'"));

    // The second save meets three existing levels (1124) and still writes.
    ASSERT_EQ(SaveSS(storage.get(), u"P", u"1.0", u"S", Section().get()), pyx::sOK);
    // The counter is cumulative: one write from the first save plus one from the second. The
    // levels that already exist leave no failure record either.
    EXPECT_EQ(storage->Calls(Operation::Write), 2u);
    EXPECT_EQ(failures.records.size(), 0u);

    CAutoPtr<Params> read;
    ASSERT_EQ(ReadSS(storage.get(), u"P", u"1.0", u"S", &read), pyx::sOK);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Compare(Section().get()), 0);
    // The headline at 700, the tree as a second record at 1000.
    const auto headlines = host.Find("OD: ReadSS params: product='P': version='1.0', section='S'");
    // Both records contain the headline text, so the search returns two. Only the second, more
    // detailed one may hold the tree drawing.
    ASSERT_EQ(headlines.size(), 2u);
    EXPECT_EQ(headlines[0].level, 700u);
    EXPECT_EQ(headlines[0].text.find("+---"), std::string::npos);
    EXPECT_EQ(headlines[1].level, 1000u);
    EXPECT_NE(headlines[1].text.find("+---a"), std::string::npos);
}

TEST_F(SettingsStorageTest, FailedCreationStepsWriteNothing)
{
    // Code 1184 is the one that becomes eAccessDenied here. Code 0 stands for a call that fails
    // without giving an error code, and it still has to end as a failure.
    const struct
    {
        int code;
        pyx::result_t expected;
    } cases[] = {{1182, pyx::eUnexpected}, {1184, pyx::eAccessDenied}, {0, pyx::eUnexpected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // One storage and one host serve all three cases. Without this clearing the second case
        // would find two failure records where exactly one is expected.
        storage->ClearFailures();
        failures.records.clear();
        host.Clear();
        // Taken before the failing save, so the later check proves that a failed Create step stops
        // the save before its Write.
        const uint32_t writes = storage->Calls(Operation::Write);
        storage->FailNext(Operation::Create, c.code);
        EXPECT_EQ(SaveSS(storage.get(), u"P", u"1.0", u"S", Section().get()), c.expected);
        EXPECT_EQ(storage->Calls(Operation::Write), writes);
        EXPECT_TRUE(host.Traced("OD: SaveSS failed. "));
        ASSERT_EQ(failures.records.size(), 1u);
        // A failure without a code is recorded as 1183, while the other codes are recorded as they
        // came.
        EXPECT_EQ(failures.records[0].code, c.code == 0 ? 1183 : c.code);
    }
}

TEST_F(SettingsStorageTest, ReadFailures)
{
    // The mapping differs from that of a save: 1184 is eUnexpected when reading but eAccessDenied
    // when creating. Both 1125 and 1186 mean the section is not there.
    const struct
    {
        int code;
        pyx::result_t expected;
    } cases[] = {{1125, pyx::eNotFound},
                 {1186, pyx::eNotFound},
                 {1184, pyx::eUnexpected},
                 {0, pyx::eUnexpected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        host.Clear();
        storage->FailNext(Operation::Read, c.code);
        CAutoPtr<Params> read;
        EXPECT_EQ(ReadSS(storage.get(), u"P", u"1.0", u"S", &read), c.expected);
        EXPECT_FALSE(read);
        const auto lines = host.Find("OD: ReadSS failed: product='P', version='1.0', section='S', "
                                     "Error: ");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 500u);

        // The failure set up earlier was used up by ReadSS, so it is set again for IsSSPresent.
        // The presence check answers with the same codes as the read but must leave no trace,
        // which is why the host is cleared just before it.
        storage->FailNext(Operation::Read, c.code);
        host.Clear();
        EXPECT_EQ(IsSSPresent(storage.get(), u"P", u"1.0", u"S"), c.expected);
        EXPECT_TRUE(host.Traces().empty());
    }
    // A section never written is not found.
    EXPECT_EQ(IsSSPresent(storage.get(), u"P", u"1.0", u"S"), pyx::eNotFound);
}

TEST_F(SettingsStorageTest, NullArgumentsBeforeAnyConsoleCall)
{
    CAutoPtr<Params> out;
    // A valid section and a valid output let each call below have exactly one null argument, so
    // each refusal has a single possible cause.
    CAutoPtr<Params> section = Section();
    EXPECT_EQ(ReadSS(nullptr, u"P", u"V", u"S", &out), pyx::eInvalidArgument);
    EXPECT_EQ(ReadSS(storage.get(), nullptr, u"V", u"S", &out), pyx::eInvalidArgument);
    EXPECT_EQ(ReadSS(storage.get(), u"P", u"V", u"S", nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(SaveSS(storage.get(), u"P", nullptr, u"S", section.get()), pyx::eInvalidArgument);
    EXPECT_EQ(SaveSS(storage.get(), u"P", u"V", u"S", nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(IsSSPresent(storage.get(), u"P", u"V", nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(ReadTaskSettings(nullptr, &out), pyx::eInvalidArgument);
    EXPECT_EQ(ReadTaskSettings(section.get(), nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(SaveTaskSettings(nullptr, section.get()), pyx::eInvalidArgument);
    EXPECT_EQ(SaveTaskSettings(section.get(), nullptr), pyx::eInvalidArgument);
    // The counters are unsigned, so a sum of 0 means that each of the three is 0.
    EXPECT_EQ(storage->Calls(Operation::Read) + storage->Calls(Operation::Create) +
                  storage->Calls(Operation::Write),
              0u);
    EXPECT_TRUE(host.Traces().empty());
}

TEST_F(SettingsStorageTest, ReadTaskSettings)
{
    CAutoPtr<Params> empty(VDPAR_CreateParams());
    CAutoPtr<Params> out = Section();
    // Remembers the object already held, to prove that a failed read neither replaces nor releases
    // it.
    Params* before = out.get();
    EXPECT_EQ(ReadTaskSettings(empty.get(), &out), pyx::eNotFound);
    EXPECT_EQ(out.get(), before);
    EXPECT_TRUE(host.Traced("OD: ReadTaskSettings params failed, - no task params present:"));

    CAutoPtr<Params> task = Tree({{u"TASK_SETTINGS_BASE", Nested(Section())}});
    EXPECT_EQ(ReadTaskSettings(task.get(), &out), pyx::sOK);
    // The result is the whole task tree, TASK_SETTINGS_BASE level included, and not just the
    // settings below it. It is also an object of its own, separate from the source.
    EXPECT_EQ(out->Compare(task.get()), 0);
    EXPECT_NE(out.get(), task.get());
}

TEST_F(SettingsStorageTest, SaveTaskSettings)
{
    // The target starts with an old settings subtree and an unrelated value, so the test can tell
    // replacing from merging.
    CAutoPtr<Params> old = Tree({{u"old", VDPAR::CreateValue(true)}});
    CAutoPtr<Params> target =
        Tree({{u"TASK_SETTINGS_BASE", Nested(old)}, {u"kept", VDPAR::CreateValue(int32_t{1})}});

    // A source with new settings replaces the subtree whole.
    CAutoPtr<Params> source =
        Tree({{u"TASK_SETTINGS_BASE", Nested(Section())}, {u"x", VDPAR::CreateValue(u"y")}});
    ASSERT_EQ(SaveTaskSettings(target.get(), source.get()), pyx::sOK);
    // Equality with Section() shows that "old" is gone from the subtree. At the top level the
    // values are merged instead: "kept" survives and "x" is added.
    EXPECT_EQ(Child(target.get(), u"TASK_SETTINGS_BASE")->Compare(Section().get()), 0);
    EXPECT_TRUE(target->HasValue(u"kept"));
    EXPECT_EQ(StringOf(target.get(), u"x"), u"y");

    // A source without it removes it.
    CAutoPtr<Params> plain = Tree({{u"x", VDPAR::CreateValue(u"z")}});
    ASSERT_EQ(SaveTaskSettings(target.get(), plain.get()), pyx::sOK);
    EXPECT_FALSE(target->HasValue(u"TASK_SETTINGS_BASE"));
    EXPECT_TRUE(host.Traced("OD: SaveTaskSettings params:"));
}

TEST_F(SettingsStorageTest, AFailedWriteKeepsTheOldTaskSettings)
{
    CAutoPtr<Params> old = Tree({{u"old", VDPAR::CreateValue(true)}});
    CAutoPtr<Params> inner = Tree({{u"TASK_SETTINGS_BASE", Nested(old)}});
    // The wrapper is set up to fail with 1182, while the checks below read the inner tree
    // directly. The source has no TASK_SETTINGS_BASE, so a successful save would have removed the
    // old subtree; after the failure it must still be there.
    CAutoPtr<Params> target(new FailingParams(inner.get(), 2, 1182));
    CAutoPtr<Params> source =
        Tree({{u"a", VDPAR::CreateValue(int32_t{1})}, {u"b", VDPAR::CreateValue(int32_t{2})}});
    EXPECT_EQ(SaveTaskSettings(target.get(), source.get()), pyx::eUnexpected);
    EXPECT_EQ(Child(inner.get(), u"TASK_SETTINGS_BASE")->Compare(old.get()), 0);
    EXPECT_TRUE(host.Traced("OD: SaveTaskSettings failed: "));
    EXPECT_EQ(failures.records.size(), 1u);
}

} // namespace
