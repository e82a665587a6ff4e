/*
 * Checks the converter between described structures and console parameter containers, in two
 * forms. In the plain form a field is an entry under its own name; in the policy form a field sits
 * in a wrapper container that holds the value beside its mandatory and lock attributes. A typical
 * test fills a structure inside a descriptor holder, writes it, inspects the container by
 * slash-separated paths, and may read it back into a second holder. Other tests build containers
 * by hand with Tree and Nested and check result codes, trace lines, reported failures and the
 * container of unsupported entries. The fixture's tracer and failure list gather output across
 * calls, so a test that reads twice clears them in between. The last tests count module locks to
 * show that objects are released.
 */
#include "converter_fixture.h"

#include "params_storage.h"

#include <brixel/omnideck/params_utils.h>
#include <pyx/object.h>
#include <testsupport/fake_locator.h>

namespace paramstest {
namespace {

using brixel::omnideck::FieldPaths;
using brixel::omnideck::IParamsConverter;
using VDPAR::Params;
using VDPAR::Value;

// Field lists use dotted paths such as "s.b", while At walks the written container with slashes,
// one segment for each container level.
TEST_F(ConverterTest, PolicyExampleWritesTheWrappedTree)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
    Outer& outer = *static_cast<Outer*>(holder.get());
    outer.a = 5;
    outer.s.b = true;
    FieldPaths mandatory, locked;
    // The two lists name different fields, so each attribute is seen both set and clear: "a" is
    // mandatory and not locked, "s.b" is locked and not mandatory.
    mandatory.push_back(Path(u"a"));
    locked.push_back(Path(u"s.b"));
    CAutoPtr<Params> params;
    ASSERT_EQ(converter().StructureToPolicyParams(holder, mandatory, locked, params), 0);
    ASSERT_TRUE(params);

    struct Row
    {
        const char16_t* path;
        int type;
        int64_t value; // bools and ints
    };
    // Each structure level adds two container levels, the wrapper and its VDPRSS_Val. So "s.b" is
    // reached through the root's value, the wrapper of "s", the value of "s" and the wrapper of
    // "b". Locking "s.b" does not lock its parent: both attributes of "s" and of the root stay
    // false.
    const Row rows[] = {
        {u"VDPRSS_Val", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/a", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/a/VDPRSS_Val", Value::INT_T, 5},
        {u"VDPRSS_Val/a/VDPRSS_Mnd", Value::BOOL_T, 1},
        {u"VDPRSS_Val/a/VDPRSS_ValLck", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b", Value::PARAMS_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_Val", Value::BOOL_T, 1},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_ValLck", Value::BOOL_T, 1},
        {u"VDPRSS_Val/s/VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_Val/s/VDPRSS_ValLck", Value::BOOL_T, 0},
        {u"VDPRSS_Mnd", Value::BOOL_T, 0},
        {u"VDPRSS_ValLck", Value::BOOL_T, 0},
    };
    for (const Row& row : rows) {
        const std::u16string path(row.path);
        CAutoPtr<Value> value = At(params.get(), path);
        // The path is narrowed for the failure message because a stream of char cannot print
        // UTF-16; the paths are plain ASCII, so nothing is lost. Stopping here also keeps a
        // missing entry from being dereferenced below.
        ASSERT_TRUE(value) << std::string(path.begin(), path.end());
        EXPECT_EQ(value->GetType(), row.type) << std::string(path.begin(), path.end());
        // Rows of type PARAMS_T are checked by type alone; their 0 in the table is only a filler.
        if (row.type == Value::BOOL_T) {
            EXPECT_EQ(value->GetBool(), row.value != 0) << std::string(path.begin(), path.end());
        } else if (row.type == Value::INT_T) {
            EXPECT_EQ(value->GetInt(), row.value);
        }
    }
    // The rows prove that the expected entries exist; this list also fails on an additional entry
    // at the root or on a changed order.
    EXPECT_EQ(Names(*params),
              (std::vector<std::u16string>{u"VDPRSS_Val", u"VDPRSS_Mnd", u"VDPRSS_ValLck"}));

    // A separate holder is used, so the 5 and the true checked below cannot be left over from the
    // structure that was written.
    pyx::anydescrptr_holder_t<void> read = MakeHolder(Descriptor(kOuterId));
    FieldPaths readMandatory, readLocked;
    CAutoPtr<Params> unsupported;
    ASSERT_EQ(converter().PolicyParamsToStructure(params, 1, read, readMandatory, readLocked,
                                                  unsupported),
              0);
    EXPECT_FALSE(unsupported);
    EXPECT_EQ(static_cast<Outer*>(read.get())->a, 5);
    EXPECT_TRUE(static_cast<Outer*>(read.get())->s.b);
    ASSERT_EQ(readMandatory.size(), 1u);
    // The attributes come back as paths in the same dotted form the writer accepted, so what is
    // read can be passed to another write.
    EXPECT_TRUE(readMandatory[0] == Path(u"a"));
    ASSERT_EQ(readLocked.size(), 1u);
    EXPECT_TRUE(readLocked[0] == Path(u"s.b"));
}

// Takes over each raw Value: the smart pointer gives up the caller's reference after SetValue.
// Pass a fresh result of CreateValue, Nested or Wrap and do not use or release that pointer
// afterwards. Entries are set in list order, which is the order Names reports.
CAutoPtr<Params> Tree(std::initializer_list<std::pair<const char16_t*, Value*>> entries)
{
    CAutoPtr<Params> params(VDPAR_CreateParams());
    for (const auto& entry : entries) {
        CAutoPtr<Value> value(entry.second);
        params->SetValue(entry.first, value.get());
    }
    return params;
}

// Returns a raw Value for Tree or Wrap to take over. The value refers to the given container and
// not to a copy, so later changes to the container show up in the tree;
// ReportsEntriesTheStructureDidNotRead relies on this when it deletes entries between reads.
Value* Nested(const CAutoPtr<Params>& params)
{
    return VDPAR::CreateValue(params.get());
}

// Reads into an Outer preset to recognisable values and returns a copy, because the holder ends
// with the call. The structure is returned even when the read fails, so a caller can see how far
// it got. EXPECT is used because ASSERT needs a function that returns void.
Outer ReadOuter(ConverterTest& test, IParamsConverter& converter, const CAutoPtr<Params>& params,
                uint32_t mode, pyx::result_t expected, CAutoPtr<Params>* unsupported = nullptr)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
    static_cast<Outer*>(holder.get())->a = -7; // what a lenient read keeps
    static_cast<Outer*>(holder.get())->s.b = true;
    CAutoPtr<Params> local;
    // The caller's own handle is passed by reference, so a handle that already holds a container
    // reaches the converter as it is. Without one, the leftovers go into a local handle and are
    // dropped.
    EXPECT_EQ(converter.ParamsToStructure(params, mode, holder, unsupported ? *unsupported : local),
              expected)
        << test.Traces();
    return *static_cast<Outer*>(holder.get());
}

TEST_F(ConverterTest, PlainWriteCreatesOrExtendsTheContainer)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
    static_cast<Outer*>(holder.get())->a = 3;
    CAutoPtr<Params> created;
    ASSERT_EQ(converter().StructureToParams(holder, created), 0);
    EXPECT_EQ(Names(*created), (std::vector<std::u16string>{u"a", u"s"}));

    CAutoPtr<Params> existing =
        Tree({{u"keep", VDPAR::CreateValue(true)}, {u"a", VDPAR::CreateValue(u"old")}});
    // Kept only to compare addresses: the plain writer must fill the caller's container in place,
    // not put another one into the handle.
    Params* before = existing.get();
    ASSERT_EQ(converter().StructureToParams(holder, existing), 0);
    EXPECT_EQ(existing.get(), before);
    // "a" keeps its position although its value changes from the string "old" to the integer 3,
    // and "s" is appended because it was not there before.
    EXPECT_EQ(Names(*existing), (std::vector<std::u16string>{u"keep", u"a", u"s"}));
    EXPECT_EQ(At(existing.get(), u"a")->GetInt(), 3);

    FieldPaths none;
    CAutoPtr<Params> replaced = Tree({{u"keep", VDPAR::CreateValue(true)}});
    // The policy writer behaves differently from the plain one: it does not extend what the handle
    // held, so "keep" is gone afterwards.
    ASSERT_EQ(converter().StructureToPolicyParams(holder, none, none, replaced), 0);
    EXPECT_FALSE(replaced->HasValue(u"keep"));
}

TEST_F(ConverterTest, ReportsEntriesTheStructureDidNotRead)
{
    CAutoPtr<Params> inner =
        Tree({{u"b", VDPAR::CreateValue(true)}, {u"extra", VDPAR::CreateValue(int32_t{9})}});
    CAutoPtr<Params> params = Tree({{u"a", VDPAR::CreateValue(int32_t{1})},
                                    {u"s", Nested(inner)},
                                    {u"top", VDPAR::CreateValue(u"t")}});
    CAutoPtr<Params> unsupported;
    // Leftover entries do not fail the read; the result is 0 and they are handed back through the
    // last argument.
    const Outer read = ReadOuter(*this, converter(), params, 1, 0, &unsupported);
    EXPECT_EQ(read.a, 1);
    EXPECT_TRUE(read.s.b);
    ASSERT_TRUE(unsupported);
    // The report mirrors the shape of the input but holds only what was not consumed. "s" is
    // listed just because of "extra" inside it; "a" and "s/b" were read and do not appear.
    EXPECT_EQ(Names(*unsupported), (std::vector<std::u16string>{u"s", u"top"}));
    CAutoPtr<Value> nested = At(unsupported.get(), u"s");
    CAutoPtr<Params> nestedParams(nested->GetParams());
    EXPECT_EQ(Names(*nestedParams), (std::vector<std::u16string>{u"extra"}));

    // Everything read: the handle stays empty.
    inner->DeleteValue(u"extra");
    params->DeleteValue(u"top");
    CAutoPtr<Params> none;
    ReadOuter(*this, converter(), params, 1, 0, &none);
    EXPECT_FALSE(none);

    // A handle that holds a container already: refused after the read.
    CAutoPtr<Params> taken(VDPAR_CreateParams());
    // The value changes from 1 to 4 so that the next check can tell that the structure was filled
    // although the call returns eInvalidArgument.
    params->SetValue(u"a", CAutoPtr<Value>(VDPAR::CreateValue(int32_t{4})).get());
    EXPECT_EQ(ReadOuter(*this, converter(), params, 1, pyx::eInvalidArgument, &taken).a, 4);
}

TEST_F(ConverterTest, LenientReadsKeepMissingFieldsAndStrictReadsFail)
{
    CAutoPtr<Params> params = Tree({{u"a", VDPAR::CreateValue(int32_t{2})}});
    const Outer lenient = ReadOuter(*this, converter(), params, 1, 0);
    EXPECT_EQ(lenient.a, 2);
    // "s" is absent from the container, so the true that ReadOuter preset survives.
    EXPECT_TRUE(lenient.s.b);
    EXPECT_TRUE(services.tracer.Contains(
        "ParamsStorageBase::GetNode: node 's' not found in params container, skip"));

    // Traces and failures pile up over the whole test; without clearing both, the checks below
    // could be met by the lenient read.
    services.tracer.Clear();
    failures.clear();
    const pyx::result_t strictCode = static_cast<pyx::result_t>(0x80000072u);
    ReadOuter(*this, converter(), params, 0, strictCode);
    bool tracedAtError = false;
    // The lenient message is the same text followed by ", skip", so the whole line is compared
    // here together with its level, where a search for a part of it could not tell the two apart.
    for (const auto& line : services.tracer.Lines())
        if (line.level == 300 &&
            line.text == "ParamsStorageBase::GetNode: node 's' not found in params container")
            tracedAtError = true;
    EXPECT_TRUE(tracedAtError) << Traces();
    // One missing node must give exactly one report, and the size is asserted before the element
    // is used.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, 5);
    EXPECT_EQ(failures[0].code, 1186);
    EXPECT_EQ(failures[0].param, u"s");
    EXPECT_EQ(failures[0].text, u"ParamsConverter");
    // The console error went on as a runtime error, traced at level 300.
    bool runtimeError = false;
    for (const auto& line : services.tracer.Lines())
        if (line.level == 300 && line.text.find("RuntimeError") != std::string::npos)
            runtimeError = true;
    EXPECT_TRUE(runtimeError) << Traces();

    services.tracer.Clear();
    // Here "s" exists but is empty and "a" is missing. A scalar is looked up as a value and a
    // structure as a node, which is why this message comes from GetValue where the earlier ones
    // came from GetNode.
    CAutoPtr<Params> noValue = Tree({{u"s", Nested(Tree({}))}});
    ReadOuter(*this, converter(), noValue, 1, 0);
    EXPECT_TRUE(services.tracer.Contains(
        "ParamsStorageBase::GetValue: value 'a' not found in params container, skip"));
}

// Mode 1 excuses a missing entry but not one of the wrong type: an integer where a structure is
// expected, and a container where an array is expected, both end in eNotMatched.
TEST_F(ConverterTest, TypeMismatchesOfNodes)
{
    CAutoPtr<Params> params =
        Tree({{u"a", VDPAR::CreateValue(int32_t{2})}, {u"s", VDPAR::CreateValue(int32_t{3})}});
    ReadOuter(*this, converter(), params, 1, pyx::eNotMatched);
    EXPECT_TRUE(services.tracer.Contains(
        "ParamsStorageBase::GetNode: node sexpected to be of type PARAMS_T"));

    // ReadOuter works on Outer only, so the array case needs its own holder and a direct call.
    pyx::anydescrptr_holder_t<void> lists = MakeHolder(Descriptor(kListsId));
    CAutoPtr<Params> notArray = Tree({{u"items", Nested(Tree({}))}});
    CAutoPtr<Params> unsupported;
    EXPECT_EQ(converter().ParamsToStructure(notArray, 1, lists, unsupported), pyx::eNotMatched);
    EXPECT_TRUE(services.tracer.Contains(
        "ParamsStorageBase::GetNode: node itemsexpected to be of type ARRAY_T"));
}

TEST_F(ConverterTest, VectorsBecomeArraysAndHoldersKeepTheirTypeId)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kListsId));
    Lists& lists = *static_cast<Lists*>(holder.get());
    // The middle element differs from its neighbours, so reading one element three times would be
    // noticed.
    for (bool b : {true, false, true})
        lists.items.push_back(Inner{b});
    lists.numbers.push_back(4);
    const Inner held{true};
    // The type of "held" is known only at run time, from the descriptor given here. This is the id
    // later found as "unique_id".
    lists.held.CopyFrom(&held, Descriptor(kInnerId), testsupport::rt::FixtureAllocator());

    CAutoPtr<Params> params;
    ASSERT_EQ(converter().StructureToParams(holder, params), 0) << Traces();
    EXPECT_EQ(Names(*params), (std::vector<std::u16string>{u"items", u"numbers", u"held"}));
    CAutoPtr<Value> items = At(params.get(), u"items");
    ASSERT_EQ(items->GetType(), Value::ARRAY_T);
    ASSERT_EQ(items->GetSize(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        CAutoPtr<Value> element(items->GetAt(i));
        ASSERT_EQ(element->GetType(), Value::PARAMS_T);
        CAutoPtr<Params> fields(element->GetParams());
        // The element type is fixed by the vector, so its elements need no type id, while "held"
        // cannot be read back without one.
        EXPECT_EQ(Names(*fields), (std::vector<std::u16string>{u"b"})); // no "unique_id"
    }
    CAutoPtr<Value> id = At(params.get(), u"held/unique_id");
    ASSERT_TRUE(id);
    // The cast compares the id as an unsigned 32-bit number, so one with its top bit set matches
    // even if the console integer comes back negative.
    EXPECT_EQ(static_cast<uint32_t>(id->GetInt()), kInnerId);

    // An extra entry inside an array element is not looked at.
    CAutoPtr<Value> first(items->GetAt(0));
    CAutoPtr<Params> firstFields(first->GetParams());
    firstFields->SetValue(u"extra", CAutoPtr<Value>(VDPAR::CreateValue(true)).get());

    pyx::anydescrptr_holder_t<void> read = MakeHolder(Descriptor(kListsId));
    CAutoPtr<Params> unsupported;
    ASSERT_EQ(converter().ParamsToStructure(params, 1, read, unsupported), 0) << Traces();
    // Compare ReportsEntriesTheStructureDidNotRead, where an extra entry inside a nested structure
    // is reported. Inside an array element it is neither reported nor an error.
    EXPECT_FALSE(unsupported);
    const Lists& back = *static_cast<Lists*>(read.get());
    ASSERT_EQ(back.items.size(), 3u);
    EXPECT_TRUE(back.items[0].b && !back.items[1].b && back.items[2].b);
    ASSERT_TRUE(back.held.get());
    EXPECT_TRUE(static_cast<const Inner*>(back.held.get())->b);

    // In the policy form the array is wrapped as a whole, its elements not.
    FieldPaths none;
    CAutoPtr<Params> policy;
    ASSERT_EQ(converter().StructureToPolicyParams(holder, none, none, policy), 0);
    // The path leads through the root's value and the wrapper of "items" to the array itself.
    CAutoPtr<Value> wrapped = At(policy.get(), u"VDPRSS_Val/items/VDPRSS_Val");
    ASSERT_TRUE(wrapped);
    ASSERT_EQ(wrapped->GetType(), Value::ARRAY_T);
    CAutoPtr<Value> element(wrapped->GetAt(1));
    CAutoPtr<Params> elementFields(element->GetParams());
    // "b" is directly a bool here, whereas "s/VDPRSS_Val/b" in the first test is a wrapper
    // container.
    EXPECT_EQ(At(elementFields.get(), u"b")->GetType(), Value::BOOL_T);
    // A holder is treated like a structure: its type id gets a wrapper of its own, as its fields
    // do.
    EXPECT_TRUE(At(policy.get(), u"VDPRSS_Val/held/VDPRSS_Val/unique_id/VDPRSS_Val"));
}

// Reads policy trees into members that the tests then inspect. Wrap builds the wrappers by hand,
// so a test can leave an attribute out or give one the wrong type, which the writer would not do.
class PolicyReadTest : public ConverterTest
{
protected:
    // The wrapper of one value in the policy form.
    static Value* Wrap(Value* adopted, bool mandatory, bool locked, bool withLock = true)
    {
        // Tree takes over the adopted value, so the caller must not release it.
        CAutoPtr<Params> wrapper =
            Tree({{u"VDPRSS_Val", adopted}, {u"VDPRSS_Mnd", VDPAR::CreateValue(mandatory)}});
        // The lock attribute can be left out entirely, which is different from writing it as
        // false; a read accepts both as not locked.
        if (withLock)
            wrapper->SetValue(u"VDPRSS_ValLck", CAutoPtr<Value>(VDPAR::CreateValue(locked)).get());
        // The local handle ends here, and the returned value keeps the wrapper alive until Tree
        // takes it over.
        return VDPAR::CreateValue(wrapper.get());
    }

    // Reads in lenient mode and returns the code unchecked, so tests can expect failures. The
    // structure is copied to the member in either case.
    pyx::result_t Read(const CAutoPtr<Params>& params, CAutoPtr<Params>* unsupported = nullptr)
    {
        pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
        CAutoPtr<Params> local;
        const pyx::result_t result = converter().PolicyParamsToStructure(
            params, 1, holder, mandatory, locked, unsupported ? *unsupported : local);
        outer = *static_cast<Outer*>(holder.get());
        return result;
    }

    // Read does not clear these lists and the converter appends to them, so a test that reads
    // twice sees the paths of both reads.
    FieldPaths mandatory, locked;
    Outer outer;
};

// The path "[root]" stands for the structure as a whole; its attributes sit beside the topmost
// VDPRSS_Val. One path may be in both lists and then gets both attributes.
TEST_F(PolicyReadTest, RootAndPathsInBothLists)
{
    pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kOuterId));
    static_cast<Outer*>(holder.get())->a = 8;
    FieldPaths both;
    both.push_back(Path(u"[root]"));
    both.push_back(Path(u"s.b"));
    CAutoPtr<Params> params;
    ASSERT_EQ(converter().StructureToPolicyParams(holder, both, both, params), 0);
    EXPECT_TRUE(At(params.get(), u"VDPRSS_Mnd")->GetBool());
    EXPECT_TRUE(At(params.get(), u"VDPRSS_ValLck")->GetBool());
    EXPECT_TRUE(At(params.get(), u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_Mnd")->GetBool());
    EXPECT_TRUE(At(params.get(), u"VDPRSS_Val/s/VDPRSS_Val/b/VDPRSS_ValLck")->GetBool());

    mandatory.push_back(Path(u"kept")); // the lists are appended to
    ASSERT_EQ(Read(params), 0) << Traces();
    EXPECT_EQ(outer.a, 8);
    // One path preset above plus two found by the read make 3; the locked list started empty and
    // ends with 2. The root comes before "s.b" because a parent is listed before its fields.
    ASSERT_EQ(mandatory.size(), 3u);
    EXPECT_TRUE(mandatory[1] == Path(u"[root]"));
    EXPECT_TRUE(mandatory[2] == Path(u"s.b"));
    ASSERT_EQ(locked.size(), 2u);
    EXPECT_TRUE(locked[0] == Path(u"[root]"));
}

TEST_F(PolicyReadTest, AnEntryBesideTheWrapperEntriesIsUnsupported)
{
    // "a" and "b" carry a lock attribute set to false, while the last argument leaves it out of
    // the wrapper of "s".
    CAutoPtr<Params> values =
        Tree({{u"a", Wrap(VDPAR::CreateValue(int32_t{6}), false, false)},
              {u"s", Wrap(Nested(Tree({{u"b", Wrap(VDPAR::CreateValue(true), false, false)}})),
                          false, false, false)}});
    CAutoPtr<Value> aWrapper = At(values.get(), u"a");
    CAutoPtr<Params> aParams(aWrapper->GetParams());
    // The name begins with that of the lock attribute, so the test also shows that wrapper entries
    // are recognised by their whole name. The entry is added through a handle to the nested
    // container and still lands in the tree.
    aParams->SetValue(u"VDPRSS_ValLckPolicy", CAutoPtr<Value>(VDPAR::CreateValue(u"policy")).get());
    CAutoPtr<Params> params =
        Tree({{u"VDPRSS_Val", Nested(values)}, {u"VDPRSS_Mnd", VDPAR::CreateValue(false)}});

    CAutoPtr<Params> unsupported;
    ASSERT_EQ(Read(params, &unsupported), 0) << Traces();
    EXPECT_EQ(outer.a, 6);
    EXPECT_TRUE(outer.s.b);
    EXPECT_TRUE(locked.empty()); // "s" and the root carry no lock attribute
    ASSERT_TRUE(unsupported);
    CAutoPtr<Value> extra = At(unsupported.get(), u"VDPRSS_Val/a/VDPRSS_ValLckPolicy");
    ASSERT_TRUE(extra);
    EXPECT_EQ(std::u16string(extra->GetString()), u"policy");
    // The known attributes are not reported. The report repeats only the branch that leads down to
    // the extra entry.
    EXPECT_EQ(Names(*unsupported), (std::vector<std::u16string>{u"VDPRSS_Val"}));
}

// Read passes mode 1, yet both entries are required here: the lenient mode excuses missing fields
// but not a root without its value or its mandatory attribute.
TEST_F(PolicyReadTest, TheRootNeedsItsMandatoryAttributeAndValue)
{
    CAutoPtr<Params> values = Tree({});
    const pyx::result_t failed = static_cast<pyx::result_t>(0x80000072u);
    struct Row
    {
        const char* name;
        CAutoPtr<Params> params;
    };
    Row rows[] = {
        {"no VDPRSS_Mnd", Tree({{u"VDPRSS_Val", Nested(values)}})},
        {"no VDPRSS_Val", Tree({{u"VDPRSS_Mnd", VDPAR::CreateValue(false)}})},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so the count of one failure belongs to that row alone.
        failures.clear();
        EXPECT_EQ(Read(row.params), failed);
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].code, 1186);
        EXPECT_EQ(failures[0].param, u"[root]");
    }
}

// In the plain form a node of the wrong type gives eNotMatched; in the policy form a malformed
// wrapper ends in a failed check with a different code, in lenient mode too.
TEST_F(PolicyReadTest, WrappersAndAttributesOfAnotherTypeAreBrokenChecks)
{
    const pyx::result_t broken = static_cast<pyx::result_t>(0x80000072u);
    // "a" is a bare integer where its wrapper container is expected.
    CAutoPtr<Params> notWrapped = Tree({{u"a", VDPAR::CreateValue(int32_t{1})}});
    CAutoPtr<Params> params =
        Tree({{u"VDPRSS_Val", Nested(notWrapped)}, {u"VDPRSS_Mnd", VDPAR::CreateValue(false)}});
    EXPECT_EQ(Read(params), broken);
    EXPECT_TRUE(services.tracer.Contains("CheckFailedException")) << Traces();

    // The wrapper itself is well formed and its value has the right type; only the mandatory
    // attribute is a string instead of a bool.
    CAutoPtr<Params> wrapper = Tree({{u"VDPRSS_Val", VDPAR::CreateValue(int32_t{1})},
                                     {u"VDPRSS_Mnd", VDPAR::CreateValue(u"yes")}});
    CAutoPtr<Params> badAttribute = Tree({{u"VDPRSS_Val", Nested(Tree({{u"a", Nested(wrapper)}}))},
                                          {u"VDPRSS_Mnd", VDPAR::CreateValue(false)}});
    EXPECT_EQ(Read(badAttribute), broken);
}

TEST_F(ConverterTest, ObjectsHoldTheModuleLock)
{
    // The fixture may hold objects of its own, so the checks use differences from this count and
    // not absolute numbers.
    const int32_t before = pyx::detail::ModuleLockCount();
    ConverterObject* object = nullptr;
    ASSERT_EQ(ConverterObject::CreateObject(&services.locator, &object), 0);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 2); // the converter and its serializer
    {
        brixel::omnideck::ParamsSerializer* serializer =
            new brixel::omnideck::ParamsSerializer(&services.locator);
        pyx::objptr_t<brixel::omnideck::ParamsSerializer> held(serializer);
        CAutoPtr<Params> params(VDPAR_CreateParams());
        // The node is declared after the serializer and the container it was given, so it is
        // destroyed before them.
        pyx::objptr_t<pyx::IStorage> node =
            brixel::omnideck::ParamsHeapNode<brixel::omnideck::ParamsNodeStorage>::Create(
                brixel::omnideck::ParamsStorageContext{&services.locator, serializer, 1}, nullptr,
                params.get(), nullptr);
        // Two from the converter and its serializer, one from the serializer made here and one
        // from the node.
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 4);
        void* again = nullptr;
        EXPECT_EQ(node->QueryInterface(pyx::IStorage::IID, &again), 0);
        EXPECT_EQ(again, node.get());
        // Gives back the reference that the successful query added. Without it the node would
        // outlive the block and the count after it would be too high.
        node->Release();
        // Starts as a non-null pointer, so the null check below proves that a failed query resets
        // the output.
        void* other = &other;
        EXPECT_EQ(node->QueryInterface(0x12345678u, &other), pyx::eInterfaceNotSupported);
        EXPECT_EQ(other, nullptr);
    }
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 2);
    // Drops the only reference to the converter, which in turn lets go of its serializer; the
    // pointer must not be used after this.
    object->Release();
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

TEST_F(ConverterTest, AStorageNodeThatCannotBeBuiltLeavesNothingBehind)
{
    testsupport::FakeLocator noTracer; // the nodes need a tracer
    // The serializer gets the complete locator, so the construction of the node is the only step
    // that can fail.
    brixel::omnideck::ParamsSerializer* serializer =
        new brixel::omnideck::ParamsSerializer(&services.locator);
    pyx::objptr_t<brixel::omnideck::ParamsSerializer> held(serializer);
    CAutoPtr<Params> params(VDPAR_CreateParams());
    // Taken after the serializer exists, so a difference at the end can only come from the failed
    // Create, which must undo whatever it did before it threw.
    const int32_t before = pyx::detail::ModuleLockCount();
    EXPECT_THROW(brixel::omnideck::ParamsHeapNode<brixel::omnideck::ParamsNodeStorage>::Create(
                     brixel::omnideck::ParamsStorageContext{&noTracer, serializer, 1}, nullptr,
                     params.get(), nullptr),
                 pyx::GetInterfaceException);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

} // namespace
} // namespace paramstest
