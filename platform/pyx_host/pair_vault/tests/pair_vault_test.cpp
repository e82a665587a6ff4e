// The key/value storage module loaded as the service manager loads it.
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx_host/pair_vault.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/roundtrip_cases.h>
#include <vzmmain/helpers/serializable_storage.h>
#include <win32/module.h>

#include <testsupport/temp_env.h>
#include <testsupport/text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>

namespace {

using pyx::types::variant_t;
using Factory = pyx_host::IKeyValueStorageFactory;
using testsupport::ReadFile;
using testsupport::U16;
using testsupport::WriteFile;

// Runs SQL over a connection of its own, behind the module's back. A missing file is created, and
// an SQL error is reported without ending the calling test. No busy timeout is set, so a lock held
// elsewhere fails the statement at once instead of being waited for.
void Sql(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // `error` stays null when the SQL succeeded, which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Asks twice: a null buffer yields the length, then a buffer of exactly that length is filled
// without a terminator. For "policy" the first call answers 6.
std::string NameOf(pyx::IStorage* node)
{
    uint32_t length = 0;
    EXPECT_EQ(node->GetName(nullptr, &length), pyx::sOK);
    std::string name(length, '\0');
    EXPECT_EQ(node->GetName(name.data(), &length), pyx::sOK);
    return name;
}

// Loads the module afresh for each test and checks at the end that it can be unloaded and has
// returned its memory. Storage handles held as locals of a test body are gone before TearDown
// runs, which those checks depend on; a handle kept in a fixture member would have to be released
// there first.
class PairVaultTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_module = win32::LoadModule(PAIR_VAULT_MODULE_PATH);
        ASSERT_NE(m_module, nullptr);
        auto getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_module, "pyxGetObjectFactory"));
        // Fetched before the assertions on the exports, so that TearDown can use it even when
        // SetUp stops early.
        m_canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
            win32::GetProcAddress(m_module, "pyxCanUnloadModule"));
        ASSERT_NE(getFactory, nullptr);
        ASSERT_NE(m_canUnload, nullptr);
        // The allocator has to be on offer before the locator is handed to the module for the
        // first time.
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
        // Needed just to make the storage factory; it is released when SetUp returns, leaving
        // m_factory as the fixture's one reference into the module.
        pyx::objptr_t<pyx::IObjectFactory> objectFactory;
        ASSERT_EQ(
            getFactory(&m_locator, pyx_host::kKeyValueStorageFactoryClassId, objectFactory.Ref()),
            pyx::sOK);
        ASSERT_EQ(objectFactory->CreateInstance(&m_locator, Factory::IID, m_factory.Ref()),
                  pyx::sOK);
    }
    // The order matters: release the factory, ask whether the module can go, count the memory, and
    // unload last, because releasing an object runs code that lives in the module. GoogleTest also
    // calls this after a failed SetUp, hence the null checks.
    void TearDown() override
    {
        m_factory.reset();
        if (m_canUnload) {
            EXPECT_EQ(m_canUnload(), 0) << "a node of the module is still alive";
        }
        m_locator.Withdraw(pyx::IAllocator::IID);
        // Each block taken from the allocator must have been returned by now, so a leaked node or
        // value fails the test that leaked it.
        EXPECT_EQ(m_allocator.LiveBlocks(), 0u);
        if (m_module)
            win32::FreeModule(m_module);
    }

    // Opens a storage and checks the result code against `expected`. Tests of refusals pass the
    // error they want and get a null handle back.
    pyx::objptr_t<pyx::IStorage> Open(const std::string& path, uint32_t flags = 0,
                                      pyx::result_t expected = pyx::sOK)
    {
        pyx::objptr_t<pyx::IStorage> root;
        EXPECT_EQ(m_factory->OpenStorage(U16(path), flags, root.Ref()), expected) << path;
        // The handle and the code must agree: an open that fails may not leave a root behind, and
        // one that succeeds must deliver it.
        EXPECT_EQ(root != nullptr, PYX_SUCCEEDED(expected));
        return root;
    }

    // A storage with one flushed node "a" holding "v" = 7.
    std::string MakeStorage(const std::string& name)
    {
        // Both handles go when this returns, which closes the file. Callers can then edit it with
        // SQL or as raw bytes before opening it again.
        const std::string path = m_temp / name;
        auto root = Open(path);
        pyx::objptr_t<pyx::IStorage> a;
        EXPECT_EQ(root->CreateNode("a", a.Ref()), pyx::sOK);
        variant_t seven(uint32_t(7));
        EXPECT_EQ(a->SetValue("v", &seven, 0), pyx::sOK);
        EXPECT_EQ(root->Flush(), pyx::sOK);
        return path;
    }

    win32::ModuleHandle m_module = nullptr;
    // Null when the module did not load; TearDown skips its check then.
    pyx::CanUnloadModuleFunction m_canUnload = nullptr;
    testsupport::CountingAllocator m_allocator;
    testsupport::FakeLocator m_locator;
    pyx::objptr_t<Factory> m_factory;
    testsupport::TempFolder m_temp;
};

// Writes one value of each kind, closes the file, and reads everything back by name, by index and
// through a typed reference.
TEST_F(PairVaultTest, ValuesOfEveryKindRoundTripAcrossReopen)
{
    const std::string path = m_temp / "vzm_console_settings.kvdb";
    pyx::types::string8_t narrow("narrow \xc3\xa9 text");
    pyx::string16_t wide = U16("wide");
    wide.push_back(char16_t(0xD83D)); // a surrogate pair survives unit by unit
    wide.push_back(char16_t(0xDE00));
    pyx::types::byte_vector_t bytes;
    // The zero bytes at the front and the end would be lost by code that took the bytes for a
    // terminated string.
    for (unsigned char b : {0x00, 0xFF, 0x10, 0x00})
        bytes.push_back(b);

    // The order is part of the test, since index i is later compared with entry i. Several
    // unsigned values have their top bit set, so a signed reading would show: 250 as an int8_t is
    // -6, and the u64 lies in the file as -2.
    const std::pair<const char*, variant_t> values[] = {
        {"bool", variant_t(true)},
        {"i8", variant_t(int8_t(-8))},
        {"i16", variant_t(int16_t(-1600))},
        {"i32", variant_t(int32_t(-320000))},
        {"i64", variant_t(int64_t(-6400000000000LL))},
        {"u8", variant_t(uint8_t(250))},
        {"u16", variant_t(uint16_t(65000))},
        {"u32", variant_t(uint32_t(0xFFFFFFF0u))},
        {"u64", variant_t(uint64_t(0xFFFFFFFFFFFFFFFEull))},
        {"double", variant_t(-2.5e300)},
        {"nan", variant_t(std::numeric_limits<double>::quiet_NaN())}, // SQLite keeps NULL
        {"time", variant_t(pyx::datetime_t(0x01D9000011112222ull))},
        {"s8", variant_t(narrow)},
        {"s16", variant_t(wide)},
        {"bytes", variant_t(bytes)},
        {"empty", variant_t()},
    };
    {
        // The scope drops every handle before the reopen, so the values below come from the file
        // and not from the connection that wrote them.
        auto root = Open(path);
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(root->CreateNode("settings", node.Ref()), pyx::sOK);
        for (const auto& value : values)
            ASSERT_EQ(node->SetValue(value.first, &value.second, 0), pyx::sOK) << value.first;
        ASSERT_EQ(root->Flush(), pyx::sOK);
    }
    auto root = Open(path);
    pyx::objptr_t<pyx::IStorage> node;
    ASSERT_EQ(root->GetNode("settings", node.Ref()), pyx::sOK);
    uint32_t count = 0;
    ASSERT_EQ(node->GetValuesCount(&count), pyx::sOK);
    // Fatal on a mismatch, because the loop uses `count` to index `values`.
    ASSERT_EQ(count, uint32_t(std::size(values)));
    for (uint32_t i = 0; i < count; ++i) {
        const auto& expected = values[i];
        // By name into an empty variant: the stored alternative comes back.
        variant_t read;
        ASSERT_EQ(node->GetValue(expected.first, &read, 0), pyx::sOK) << expected.first;
        EXPECT_EQ(read.GetTag(), expected.second.GetTag()) << expected.first;
        // By index, in the order of writing.
        char name[32];
        // The length goes in as the buffer's size and comes back as the name's, so it has to be
        // set again before each call.
        uint32_t length = sizeof(name);
        ASSERT_EQ(node->GetValueName(i, name, &length), pyx::sOK);
        EXPECT_STREQ(name, expected.first);
        variant_t byIndex;
        ASSERT_EQ(node->GetValueByIndex(i, &byIndex, 0), pyx::sOK);
        EXPECT_EQ(byIndex.GetTag(), expected.second.GetTag());
    }
    // The loop above compared just the tags; these reads compare contents for the kinds where a
    // wrong width, sign or byte order would show.
    variant_t u64, s8, s16, b, time, dbl;
    node->GetValue("u64", &u64, 0);
    EXPECT_EQ(u64.Get<uint64_t>(), 0xFFFFFFFFFFFFFFFEull);
    node->GetValue("s8", &s8, 0);
    EXPECT_TRUE(s8.Get<pyx::types::string8_t>() == narrow);
    node->GetValue("s16", &s16, 0);
    EXPECT_TRUE(s16.Get<pyx::string16_t>() == wide);
    node->GetValue("bytes", &b, 0);
    ASSERT_EQ(b.Get<pyx::types::byte_vector_t>().size(), 4u);
    EXPECT_EQ(b.Get<pyx::types::byte_vector_t>()[1], 0xFF);
    node->GetValue("time", &time, 0);
    EXPECT_EQ(time.Get<pyx::datetime_t>().GetValue(), 0x01D9000011112222ull);
    node->GetValue("double", &dbl, 0);
    EXPECT_EQ(dbl.Get<double>(), -2.5e300);
    // Starts as 0.0 so that a read which left the variant alone would fail the NaN check.
    variant_t nan(0.0);
    ASSERT_EQ(node->GetValue("nan", &nan, 0), pyx::sOK);
    EXPECT_TRUE(std::isnan(nan.Get<double>()));

    // A reference is written in place; another alternative is refused.
    int32_t member = 0;
    // The variant points at `member`, so a successful read lands in the variable itself.
    variant_t reference = variant_t::MakeReference(&member);
    ASSERT_EQ(node->GetValue("i32", &reference, 0), pyx::sOK);
    EXPECT_EQ(member, -320000);
    // A variant that already holds a kind accepts no other: the string is refused and the 1 stays
    // in place.
    variant_t wrongKind(uint32_t(1));
    EXPECT_EQ(node->GetValue("s16", &wrongKind, 0), pyx::eInvalidType);
    EXPECT_EQ(wrongKind.Get<uint32_t>(), 1u);
    variant_t missing;
    // A missing value answers "file not found", whereas a missing node answers "path not found".
    EXPECT_EQ(node->GetValue("missing", &missing, 0), pyx::eFileNotFound);
    EXPECT_TRUE(missing.IsEmpty());
}

// Covers the order of siblings, repeated names, the two-step name calls, and what handles answer
// once their node has been deleted.
TEST_F(PairVaultTest, NodesKeepOrderNamesAndSubtrees)
{
    auto root = Open(m_temp / "tree.kvdb");
    EXPECT_EQ(NameOf(root.get()), "");
    pyx::objptr_t<pyx::IStorage> first, second, again, child;
    ASSERT_EQ(root->CreateNode("policy", first.Ref()), pyx::sOK);
    ASSERT_EQ(root->CreateNode("tasks", second.Ref()), pyx::sOK);
    ASSERT_EQ(root->CreateNode("policy", again.Ref()), pyx::sOK); // names may repeat
    ASSERT_EQ(first->CreateNode("inner", child.Ref()), pyx::sOK);
    variant_t one(int32_t(1)), two(int32_t(2));
    ASSERT_EQ(child->SetValue("x", &one, 0), pyx::sOK);
    ASSERT_EQ(child->SetValue("y", &two, 0), pyx::sOK);
    // Setting an existing name again must not add a row or move it: below, the count is 2 and "x"
    // is still at index 0.
    ASSERT_EQ(child->SetValue("x", &two, 0), pyx::sOK); // replaced in place
    ASSERT_EQ(again->SetValue("marker", &one, 0), pyx::sOK);

    uint32_t count = 0;
    ASSERT_EQ(root->GetNodesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 3u);
    const char* expectedNames[] = {"policy", "tasks", "policy"};
    for (uint32_t i = 0; i < count; ++i) {
        pyx::objptr_t<pyx::IStorage> byIndex;
        ASSERT_EQ(root->GetNodeByIndex(i, byIndex.Ref()), pyx::sOK);
        EXPECT_EQ(NameOf(byIndex.get()), expectedNames[i]);
    }
    pyx::objptr_t<pyx::IStorage> beyond;
    // Three nodes have indices 0 to 2, so 3 is the first one out of range.
    EXPECT_EQ(root->GetNodeByIndex(3, beyond.Ref()), pyx::eInvalidArgument);

    // Two-step names: too short a buffer writes nothing and tells the length;
    // the exact length is enough (no terminator then).
    char name[8] = "#######";
    // "tasks" has five characters, one more than this buffer admits. The untouched '#' shows that
    // no part of the name was written.
    uint32_t length = 4;
    EXPECT_EQ(root->GetNodeName(1, name, &length), pyx::eBufferTooSmall);
    EXPECT_EQ(length, 5u);
    EXPECT_EQ(name[0], '#');
    length = 5;
    EXPECT_EQ(root->GetNodeName(1, name, &length), pyx::sOK);
    // Comparing seven characters takes in the two after the name, which shows that no terminator
    // went past the five allowed.
    EXPECT_EQ(std::string(name, 7), "tasks##");
    length = 0;
    // A null buffer with length 0 is a question about the length and succeeds, unlike a real
    // buffer that is too small.
    EXPECT_EQ(child->GetValueName(1, nullptr, &length), pyx::sOK);
    EXPECT_EQ(length, 1u);

    ASSERT_EQ(child->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 2u);
    // Eight bytes leave room for a terminator after "x", which EXPECT_STREQ needs.
    length = sizeof(name);
    ASSERT_EQ(child->GetValueName(0, name, &length), pyx::sOK);
    EXPECT_STREQ(name, "x");
    variant_t x;
    ASSERT_EQ(child->GetValue("x", &x, 0), pyx::sOK);
    EXPECT_EQ(x.Get<int32_t>(), 2);

    // GetNode finds the first of equal names; DeleteNode removes it with its
    // subtree; handles of removed nodes answer "path not found".
    pyx::objptr_t<pyx::IStorage> found;
    ASSERT_EQ(root->GetNode("policy", found.Ref()), pyx::sOK);
    ASSERT_EQ(found->GetNodesCount(&count), pyx::sOK);
    // The first "policy" has the child "inner" and the later one has no children, so a count of 1
    // tells which of them was found.
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(root->DeleteNode("policy"), pyx::sOK);
    // `child` lay below the deleted node and was not named in the call, so this shows that the
    // deletion reached the subtree.
    EXPECT_EQ(child->GetValue("x", &x, 0), pyx::ePathNotFound);
    EXPECT_EQ(first->GetNodesCount(&count), pyx::ePathNotFound);
    pyx::objptr_t<pyx::IStorage> orphan;
    EXPECT_EQ(first->CreateNode("late", orphan.Ref()), pyx::ePathNotFound);
    ASSERT_EQ(root->GetNode("policy", found.Ref()), pyx::sOK);
    ASSERT_EQ(found->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 1u) << "the second node of that name is now the first";
    ASSERT_EQ(root->DeleteNode("policy"), pyx::sOK);
    EXPECT_EQ(root->DeleteNode("policy"), pyx::ePathNotFound);
    EXPECT_EQ(root->GetNode("policy", found.Ref()), pyx::ePathNotFound);
    // `found` held a node before this lookup; after the failure it must be null and not still
    // refer to the old one.
    EXPECT_EQ(found, nullptr);
    ASSERT_EQ(root->GetNodesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 1u);
}

// The rows' positions, as "name:position" in row order, of the children of
// the node named `parent` (or of its values).
std::string Positions(const std::string& path, const char* parent, bool values)
{
    // Reads the tables directly over a separate read-only connection, so it sees committed rows
    // only. Callers have to flush first.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // Names are stored as blobs, and SQLite never finds a text equal to a blob, so the parameter
    // is cast to a blob for the comparison and the names to text for the output.
    const std::string sql =
        values ? "SELECT CAST(v.name AS TEXT), v.position FROM node_values v JOIN nodes n ON "
                 "v.node = n.id WHERE n.name = CAST(? AS BLOB) ORDER BY v.position"
               : "SELECT CAST(c.name AS TEXT), c.position FROM nodes c JOIN nodes n ON "
                 "c.parent = n.id WHERE n.name = CAST(? AS BLOB) ORDER BY c.position";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, parent, -1, SQLITE_STATIC);
    std::string rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
        rows += std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                ":" + std::to_string(sqlite3_column_int(statement, 1)) + " ";
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

TEST_F(PairVaultTest, PositionsWithinAChangeAreThoseOfTheFile)
{
    // A change keeps what it learnt about its nodes until it deletes
    // something: a child made after the last one went takes that one's
    // place, and a replaced value keeps its own.
    const std::string path = m_temp / "positions.kvdb";
    auto root = Open(path);
    pyx::objptr_t<pyx::IStorage> top, child;
    // The nodes a, b and c take positions 0, 1 and 2.
    ASSERT_EQ(root->CreateNode("top", top.Ref()), pyx::sOK);
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(top->CreateNode(name, child.Ref()), pyx::sOK);
    // Position 2 is free again and was the highest, so "d" gets it.
    ASSERT_EQ(top->DeleteNode("c"), pyx::sOK);
    ASSERT_EQ(top->CreateNode("d", child.Ref()), pyx::sOK);
    // This leaves a gap at 0 that is not filled. "e" follows the highest position and gets 3,
    // although just two siblings remain and a count would have given 2.
    ASSERT_EQ(top->DeleteNode("a"), pyx::sOK);
    ASSERT_EQ(top->CreateNode("e", child.Ref()), pyx::sOK);
    variant_t one(int32_t(1));
    // The second "x" replaces the first and keeps position 0, so "z" follows "y" with 2 and not 3.
    for (const char* name : {"x", "y", "x", "z"})
        ASSERT_EQ(top->SetValue(name, &one, 0), pyx::sOK);
    ASSERT_EQ(root->Flush(), pyx::sOK);
    EXPECT_EQ(Positions(path, "top", false), "b:1 d:2 e:3 ");
    EXPECT_EQ(Positions(path, "top", true), "x:0 y:1 z:2 ");
    // A node that went with its parent is gone for its old handle too.
    pyx::objptr_t<pyx::IStorage> grandchild;
    // `child` was last assigned "e", so "g" lies two levels below "top". Deleting "top" must then
    // invalidate both handles.
    ASSERT_EQ(child->CreateNode("g", grandchild.Ref()), pyx::sOK);
    ASSERT_EQ(root->DeleteNode("top"), pyx::sOK);
    EXPECT_EQ(grandchild->SetValue("v", &one, 0), pyx::ePathNotFound);
    EXPECT_EQ(child->CreateNode("h", grandchild.Ref()), pyx::ePathNotFound);
}

// Takes a snapshot of the subtree at `node` through the node's snapshot interface. With an error
// as `expected` the call is checked for that error and the caller can ignore the returned handle.
pyx::objptr_t<pyx::IStorage> SnapshotOf(pyx::IStorage* node, pyx::result_t expected = pyx::sOK)
{
    pyx::objptr_t<pyx::IStorageSnapshotSource> source;
    EXPECT_EQ(node->QueryInterface(pyx::IStorageSnapshotSource::IID,
                                   reinterpret_cast<void**>(source.Ref().get())),
              pyx::sOK);
    pyx::objptr_t<pyx::IStorage> snapshot;
    // The interface query has already been reported if it failed; this keeps the test from calling
    // through a null pointer.
    if (source) {
        EXPECT_EQ(source->TakeSnapshot(snapshot.Ref()), expected);
    }
    return snapshot;
}

// The subtree below `node` as text: names, values and children in order.
std::string Tree(pyx::IStorage* node)
{
    // Recursion gives nested braces, so one string comparison covers names, values, order and
    // depth. A space follows each value but no child, which is why the expected texts read
    // "deep{w=2 }}".
    std::string text = NameOf(node) + "{";
    uint32_t count = 0;
    EXPECT_EQ(node->GetValuesCount(&count), pyx::sOK);
    for (uint32_t i = 0; i < count; ++i) {
        char name[32];
        uint32_t length = sizeof(name);
        EXPECT_EQ(node->GetValueName(i, name, &length), pyx::sOK);
        // Holds an int32_t from the start, the kind these trees are built from.
        variant_t value(int32_t(0));
        EXPECT_EQ(node->GetValueByIndex(i, &value, 0), pyx::sOK);
        // After the call `length` is the length of the name itself, so the string is built from it
        // and not from a terminator.
        text += std::string(name, length) + "=" + std::to_string(value.Get<int32_t>()) + " ";
    }
    EXPECT_EQ(node->GetNodesCount(&count), pyx::sOK);
    for (uint32_t i = 0; i < count; ++i) {
        pyx::objptr_t<pyx::IStorage> child;
        EXPECT_EQ(node->GetNodeByIndex(i, child.Ref()), pyx::sOK);
        text += Tree(child.get());
    }
    return text + "}";
}

// Takes snapshots before a commit, beside pending changes, while another connection wants the
// file, and from a read-only storage, and compares each with the tree last flushed.
TEST_F(PairVaultTest, SnapshotsShowTheSubtreeAsCommitted)
{
    const std::string path = m_temp / "snapshot.kvdb";
    auto root = Open(path);
    pyx::objptr_t<pyx::IStorage> top, part, deep;
    ASSERT_EQ(root->CreateNode("top", top.Ref()), pyx::sOK);
    variant_t one(int32_t(1)), two(int32_t(2));
    ASSERT_EQ(top->SetValue("count", &two, 0), pyx::sOK);
    for (const char* name : {"p0", "p1"}) {
        ASSERT_EQ(top->CreateNode(name, part.Ref()), pyx::sOK);
        ASSERT_EQ(part->SetValue("v", &one, 0), pyx::sOK);
        ASSERT_EQ(part->CreateNode("deep", deep.Ref()), pyx::sOK);
        ASSERT_EQ(deep->SetValue("w", &two, 0), pyx::sOK);
    }
    // Not yet durable: nothing to show.
    SnapshotOf(top.get(), pyx::ePathNotFound);
    // Until this flush "top" exists just in the pending transaction, so the snapshot above could
    // not find it.
    ASSERT_EQ(root->Flush(), pyx::sOK);
    const std::string committed = "top{count=2 p0{v=1 deep{w=2 }}p1{v=1 deep{w=2 }}}";

    // Pending changes of the file's own connection are not in it, nor is
    // what is committed after it was taken.
    ASSERT_EQ(top->SetValue("count", &one, 0), pyx::sOK);
    ASSERT_EQ(top->DeleteNode("p0"), pyx::sOK);
    // Taken with a changed "count" and a deleted "p0" still pending. Both must appear in it as
    // they were flushed: count=2, and "p0" with its subtree.
    auto snapshot = SnapshotOf(top.get());
    ASSERT_TRUE(snapshot);
    pyx::objptr_t<pyx::IStorage> inSnapshot;
    // Kept on purpose beyond the snapshot's own handle, to see what such a node still answers
    // after `snapshot` is released.
    ASSERT_EQ(snapshot->GetNode("p1", inSnapshot.Ref()), pyx::sOK);
    EXPECT_EQ(Tree(snapshot.get()), committed);
    pyx::objptr_t<pyx::IStorage> absent;
    EXPECT_EQ(snapshot->GetNode("p2", absent.Ref()), pyx::ePathNotFound);
    variant_t value;
    EXPECT_EQ(snapshot->GetValue("none", &value, 0), pyx::eFileNotFound);
    // The committed tree has two children, "p0" and "p1", so index 2 is one past the end, even
    // though "p0" is deleted in the pending change.
    EXPECT_EQ(snapshot->GetNodeByIndex(2, absent.Ref()), pyx::eInvalidArgument);
    // It refuses changes as a read-only file does.
    EXPECT_EQ(snapshot->SetValue("count", &one, 0), pyx::eAccessDenied);
    // Nodes reached through the snapshot refuse changes as its root does.
    EXPECT_EQ(inSnapshot->CreateNode("x", absent.Ref()), pyx::eAccessDenied);
    EXPECT_EQ(inSnapshot->DeleteNode("deep"), pyx::eAccessDenied);

    // While it lives, the commit waits for it; released, the commit goes.
    sqlite3* other = nullptr;
    // This connection sets no busy timeout, so a refused lock comes back at once as SQLITE_BUSY
    // and the test does not stall.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_BUSY);
    snapshot.reset();
    EXPECT_EQ(Tree(inSnapshot.get()), "p1{v=1 deep{w=2 }}") << "its nodes keep what was read";
    // The last handle into the snapshot goes before the flush, which needs the file free of
    // readers to commit.
    inSnapshot.reset();
    ASSERT_EQ(root->Flush(), pyx::sOK);
    // The temporary snapshot lives until the end of the full expression, long enough for Tree to
    // walk it, and is released right after. The text now shows the two changes that were pending
    // before.
    EXPECT_EQ(Tree(SnapshotOf(top.get()).get()), "top{count=1 p1{v=1 deep{w=2 }}}");
    sqlite3_close(other);

    // A read-only storage offers snapshots too.
    root.reset();
    // Any remaining node keeps the storage open, so each handle is dropped before the file is
    // opened again read-only.
    top.reset();
    part.reset();
    deep.reset();
    auto reader = Open(path, Factory::kReadOnly);
    ASSERT_EQ(reader->GetNode("top", top.Ref()), pyx::sOK);
    EXPECT_EQ(Tree(SnapshotOf(top.get()).get()), "top{count=1 p1{v=1 deep{w=2 }}}");
}

// Found and missing names, indices past the end, and a removed node are each asked in every round.
// The closing exclusive lock is requested while the storage and its nodes are still open, so a
// read that had kept its statement active would make it fail.
TEST_F(PairVaultTest, RepeatedReadsAnswerAlikeAndHoldNoLock)
{
    // The connection reuses its statements: every answer, found or missing,
    // stays the same however often it is asked, and no read leaves the file
    // locked for another process.
    const std::string path = m_temp / "reads.kvdb";
    auto root = Open(path);
    pyx::objptr_t<pyx::IStorage> node, gone, found;
    ASSERT_EQ(root->CreateNode("node", node.Ref()), pyx::sOK);
    ASSERT_EQ(root->CreateNode("gone", gone.Ref()), pyx::sOK);
    variant_t one(int32_t(1));
    ASSERT_EQ(node->SetValue("v", &one, 0), pyx::sOK);
    // The handle `gone` outlives its node on purpose and is used for the reads of a removed node.
    ASSERT_EQ(root->DeleteNode("gone"), pyx::sOK);
    ASSERT_EQ(root->Flush(), pyx::sOK);
    char name[16];
    uint32_t length = 0;
    // Repeating the same calls shows a statement that was not reset, or that kept an old binding,
    // as a different answer in a later round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        variant_t value;
        EXPECT_EQ(node->GetValue("v", &value, 0), pyx::sOK);
        EXPECT_EQ(value.Get<int32_t>(), 1);
        EXPECT_EQ(node->GetValueByIndex(0, &value, 0), pyx::sOK);
        EXPECT_EQ(node->GetValue("w", &value, 0), pyx::eFileNotFound);
        // The node has one value, so index 1 is just past the end.
        EXPECT_EQ(node->GetValueByIndex(1, &value, 0), pyx::eInvalidArgument);
        length = sizeof(name);
        EXPECT_EQ(node->GetValueName(1, name, &length), pyx::eInvalidArgument);
        EXPECT_EQ(root->GetNode("node", found.Ref()), pyx::sOK);
        EXPECT_EQ(root->GetNode("none", found.Ref()), pyx::ePathNotFound);
        EXPECT_EQ(root->GetNodeByIndex(1, found.Ref()), pyx::eInvalidArgument);
        // A removed node answers "path not found" to every read.
        EXPECT_EQ(gone->GetValue("v", &value, 0), pyx::ePathNotFound);
        // Index 0 of a removed node answers "path not found" and not "invalid argument": the
        // missing node takes precedence over the index.
        EXPECT_EQ(gone->GetValueByIndex(0, &value, 0), pyx::ePathNotFound);
        length = sizeof(name);
        EXPECT_EQ(gone->GetValueName(0, name, &length), pyx::ePathNotFound);
        EXPECT_EQ(gone->GetNode("x", found.Ref()), pyx::ePathNotFound);
        EXPECT_EQ(gone->GetNodeByIndex(0, found.Ref()), pyx::ePathNotFound);
        length = sizeof(name);
        EXPECT_EQ(gone->GetNodeName(0, name, &length), pyx::ePathNotFound);
    }
    // An exclusive lock from a second connection, without waiting.
    Sql(path, "BEGIN EXCLUSIVE; COMMIT;");
}

// Opens the same file three times: changes left unflushed must be gone at the second open, and
// those flushed through a child node must be there at the third.
TEST_F(PairVaultTest, ChangesBecomeDurableOnlyOnFlush)
{
    const std::string path = m_temp / "durable.kvdb";
    {
        auto root = Open(path);
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(root->CreateNode("kept", node.Ref()), pyx::sOK);
        ASSERT_EQ(root->Flush(), pyx::sOK);
        // Reusing `node` lets go of "kept". The new node is deliberately not flushed before the
        // scope ends.
        ASSERT_EQ(root->CreateNode("dropped", node.Ref()), pyx::sOK);
        // Unflushed changes are visible through the open storage...
        pyx::objptr_t<pyx::IStorage> seen;
        EXPECT_EQ(root->GetNode("dropped", seen.Ref()), pyx::sOK);
    }
    // ...and rolled back when its last node goes.
    {
        auto root = Open(path);
        pyx::objptr_t<pyx::IStorage> node;
        EXPECT_EQ(root->GetNode("kept", node.Ref()), pyx::sOK);
        // "kept" was flushed and survived; this one was pending when the last handle went.
        EXPECT_EQ(root->GetNode("dropped", node.Ref()), pyx::ePathNotFound);
        // Flush through any node commits the changes of the whole file.
        ASSERT_EQ(root->CreateNode("second", node.Ref()), pyx::sOK);
        variant_t text(pyx::types::string8_t("v"));
        ASSERT_EQ(node->SetValue("t", &text, 0), pyx::sOK);
        // Called on the child, although creating "second" was a change made through the root.
        ASSERT_EQ(node->Flush(), pyx::sOK);
        EXPECT_EQ(root->Flush(), pyx::sOK) << "nothing pending is not an error";
    }
    auto root = Open(path, Factory::kReadOnly);
    pyx::objptr_t<pyx::IStorage> node;
    ASSERT_EQ(root->GetNode("second", node.Ref()), pyx::sOK);
    variant_t text;
    ASSERT_EQ(node->GetValue("t", &text, 0), pyx::sOK);
    EXPECT_TRUE(text.Get<pyx::types::string8_t>() == pyx::types::string8_t("v"));
}

// A read-only storage must answer reads, refuse each kind of change, and leave the file's bytes as
// they were.
TEST_F(PairVaultTest, ReadOnlyStoragesReadAndRefuseChanges)
{
    // Read-only opening creates nothing. The folder exists here, so the answer is "file not
    // found"; with the folder missing too it would be "path not found".
    Open(m_temp / "absent.kvdb", Factory::kReadOnly, pyx::eFileNotFound);
    const std::string path = MakeStorage("ro.kvdb");
    const std::string before = ReadFile(path);
    auto root = Open(path, Factory::kReadOnly);
    pyx::objptr_t<pyx::IStorage> a;
    ASSERT_EQ(root->GetNode("a", a.Ref()), pyx::sOK);
    variant_t value;
    ASSERT_EQ(a->GetValue("v", &value, 0), pyx::sOK);
    EXPECT_EQ(value.Get<uint32_t>(), 7u);
    variant_t other(uint32_t(8));
    EXPECT_EQ(a->SetValue("v", &other, 0), pyx::eAccessDenied);
    pyx::objptr_t<pyx::IStorage> created;
    EXPECT_EQ(root->CreateNode("b", created.Ref()), pyx::eAccessDenied);
    EXPECT_EQ(root->DeleteNode("a"), pyx::eAccessDenied);
    // Nothing can be pending in a read-only storage, so flushing it succeeds instead of being
    // refused like a change.
    EXPECT_EQ(root->Flush(), pyx::sOK);
    root.reset();
    // Both handles must go before the comparison, so that it also covers anything closing the file
    // might write.
    a.reset();
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(PairVaultTest, RefusesBadArgumentsAndValuesItCannotKeep)
{
    pyx::objptr_t<pyx::IStorage> root;
    // An empty path, an unknown flag bit and a missing output pointer are each refused as invalid
    // arguments.
    EXPECT_EQ(m_factory->OpenStorage(pyx::string16_t(), 0, root.Ref()), pyx::eInvalidArgument);
    EXPECT_EQ(m_factory->OpenStorage(U16(m_temp / "x.kvdb"), 0x2, root.Ref()),
              pyx::eInvalidArgument);
    EXPECT_EQ(m_factory->OpenStorage(U16(m_temp / "x.kvdb"), 0, nullptr), pyx::eInvalidArgument);

    root = Open(m_temp / "x.kvdb");
    pyx::objptr_t<pyx::IStorage> node;
    EXPECT_EQ(root->CreateNode(nullptr, node.Ref()), pyx::eInvalidArgument);
    EXPECT_EQ(root->SetValue("v", nullptr, 0), pyx::eInvalidArgument);
    // An object reference has no stored form: BindValue has no case for it and answers
    // eInvalidType.
    variant_t object(static_cast<pyx::IObject*>(root.get()));
    EXPECT_EQ(root->SetValue("object", &object, 0), pyx::eInvalidType);
    object.Reset();
    // Starts at 9 so that a call which wrote nothing would be noticed. The 0 shows that the
    // refused values left no row behind.
    uint32_t count = 9;
    ASSERT_EQ(root->GetValuesCount(&count), pyx::sOK);
    EXPECT_EQ(count, 0u);
}

// Checks the permissions given to a new file and its new folder, and how far the module goes in
// making folders.
TEST_F(PairVaultTest, NewFilesArePrivateAndTheirLastFolderIsMade)
{
    const std::string path = m_temp / "pyxsm/vzm_console_persistent_storage.kvdb";
    // The returned handle is a temporary, so the storage is closed again before the file is
    // examined.
    ASSERT_NE(Open(path), nullptr);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: read and write
    // for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_temp / "pyxsm").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Only the last folder is made.
    Open(m_temp / "no/such/s.kvdb", 0, pyx::ePathNotFound);
    Open(m_temp / "no/s.kvdb", Factory::kReadOnly, pyx::ePathNotFound);
}

// Builds eleven files, each wrong in its own way, then opens each one writable and read-only.
// Every open must fail with the listed code and must not change a byte.
TEST_F(PairVaultTest, DamagedOrForeignFilesAreRefusedAndLeftAsTheyWere)
{
    struct Case
    {
        const char* name;
        pyx::result_t expected;
    };
    // Not a database at all.
    const std::string garbage = m_temp / "garbage.kvdb";
    WriteFile(garbage, std::string(5000, 'G'));
    // A database of another program.
    const std::string foreign = m_temp / "foreign.kvdb";
    // A sound database without the module's tables, so a check of the file's integrity alone would
    // accept it.
    Sql(foreign, "CREATE TABLE t (a); INSERT INTO t VALUES (1);");
    // A storage of a later format.
    const std::string later = MakeStorage("later.kvdb");
    // Apart from its version number this file is intact, so it gets eInvalidVersion where the
    // others count as corrupted.
    Sql(later, "PRAGMA user_version = 2;");
    // A storage whose value rows were tampered with.
    const std::string tampered = MakeStorage("tampered.kvdb");
    // The tag is still an integer, so checking its storage class is not enough: its value has to
    // be refused.
    Sql(tampered, "UPDATE node_values SET type = 99;");
    // A storage with a page overwritten in the middle of its b-tree.
    const std::string broken = MakeStorage("broken.kvdb");
    {
        // 2000 rows of 100 random bytes are about 200 KB, which gives the file many pages besides
        // those of the module's tables.
        Sql(broken,
            "CREATE TABLE filler (x); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM c WHERE i < 2000) INSERT INTO filler SELECT randomblob(100) FROM c;");
        std::string bytes = ReadFile(broken);
        // The loop writes up to offset 5119, so the file must be longer than that.
        ASSERT_GT(bytes.size(), 8192u);
        // With pages of 4096 bytes the second page starts at offset 4096. Skipping 8 bytes keeps
        // the start of its header, so the page still looks like a b-tree page while what follows
        // is nonsense.
        for (size_t i = 4096 + 8; i < 4096 + 1024; ++i) // second page, past its header
            bytes[i] = static_cast<char>(0xA5);
        WriteFile(broken, bytes);
    }
    // A header declaring a schema format SQLite does not support: the
    // checks cannot even be prepared.
    const std::string format = MakeStorage("format.kvdb");
    {
        std::string bytes = ReadFile(format);
        // The field takes bytes 44 to 47, so the last one holds the low digits and the format
        // becomes 9. SQLite knows formats 1 to 4.
        bytes[47] = 9; // schema format number, big-endian at offset 44
        WriteFile(format, bytes);
    }
    // Rows of another shape than the module writes: they could be listed
    // but not read.
    const char* const shapes[][2] = {
        {"textname.kvdb", "UPDATE nodes SET name = 'a' WHERE id <> 1;"},
        {"textvaluename.kvdb", "UPDATE node_values SET name = 'v';"},
        {"realposition.kvdb", "UPDATE nodes SET position = 0.5 WHERE id <> 1;"},
        {"textpayload.kvdb", "UPDATE node_values SET data = '7';"},
        {"blobtag.kvdb", "UPDATE node_values SET type = x'08';"},
    };
    // Each statement changes the storage class or form of one column and leaves the tables valid
    // for SQLite. The text 'a', for instance, looks like the name the module wrote, but does not
    // equal the blob it stores.
    for (const auto& shape : shapes)
        Sql(MakeStorage(shape[0]), shape[1]);
    const Case cases[] = {
        {"garbage.kvdb", pyx::eBasesCorrupted},      {"foreign.kvdb", pyx::eBasesCorrupted},
        {"later.kvdb", pyx::eInvalidVersion},        {"tampered.kvdb", pyx::eBasesCorrupted},
        {"broken.kvdb", pyx::eBasesCorrupted},       {"format.kvdb", pyx::eBasesCorrupted},
        {"textname.kvdb", pyx::eBasesCorrupted},     {"textvaluename.kvdb", pyx::eBasesCorrupted},
        {"realposition.kvdb", pyx::eBasesCorrupted}, {"textpayload.kvdb", pyx::eBasesCorrupted},
        {"blobtag.kvdb", pyx::eBasesCorrupted},
    };
    for (const auto& c : cases) {
        // The writable open comes first, as the one that could repair, upgrade or initialise a
        // file. The contents are read again before each open, so a change is reported for the mode
        // that made it.
        for (uint32_t flags : {0u, uint32_t(Factory::kReadOnly)}) {
            const std::string path = m_temp / c.name;
            const std::string before = ReadFile(path);
            // The handle is null for a refused file, so dropping it is fine; Open itself checks
            // the code.
            Open(path, flags, c.expected);
            EXPECT_EQ(ReadFile(path), before) << c.name << " was changed";
        }
    }
}

// --- the shared round-trip table -----------------------------------------------------

// Every case of the table stored into a fresh file of the module and read
// back through the storage serializer; each storage is flushed and closed
// before the module is checked for unloading.
class PairVaultRoundTrip : public PairVaultTest,
                           public ::testing::WithParamInterface<testsupport::RoundTripCase>
{
protected:
    // Supplies the shared table with empty storages. The lambda keeps a pointer to the fixture, so
    // the factory must not be used after the test object is gone.
    testsupport::StorageFactory Files()
    {
        return testsupport::StorageFactory{"PairVault", [this] {
                                               // The counter is raised before use, so the first
                                               // storage is "case1", and a case that asks for
                                               // several gets a new file each time.
                                               const std::string path =
                                                   m_temp / ("case" + std::to_string(++m_files));
                                               return Open(path);
                                           }};
    }

    // Starts at 0 for each case, because GoogleTest builds a new fixture, with its own temporary
    // folder, for every parameter.
    uint32_t m_files = 0;
};

TEST_P(PairVaultRoundTrip, RestoresWhatWasStored)
{
    EXPECT_TRUE(testsupport::CheckRoundTrip(Files(), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(PairVault, PairVaultRoundTrip,
                         ::testing::ValuesIn(testsupport::RoundTripCases()),
                         [](const ::testing::TestParamInfo<testsupport::RoundTripCase>& info) {
                             // Becomes part of the test's name, so the table's names must be
                             // unique and made of letters, digits and underscores, as GoogleTest
                             // requires.
                             return info.param.name;
                         });

} // namespace
