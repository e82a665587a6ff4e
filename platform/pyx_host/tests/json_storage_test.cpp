/*
 * Checks the JSON storage by building documents through the storage interface, flushing them to an
 * in-memory stream and comparing the text or reading it back. StreamStorage ties text, stream and
 * storage together: Create or Open has to succeed before its storage is used, and changes reach
 * its text only through Flush. The other tests feed the reader documents it must refuse, check
 * that writing refuses the same content early, and exchange files with Python's json module. The
 * parameterized test at the end sends the shared round-trip table through the serializer, the text
 * and back.
 */
#include <pyx_host/json_services.h>
#include <pyx_host/xml_services.h>

#include <pyx/json_storage.h>
#include <pyx/memio.h>
#include <pyx/objclient.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <testsupport/fake_locator.h>
#include <testsupport/meta_info.h>
#include <testsupport/python_reader.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/roundtrip_cases.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;

// The factory comes out as a plain IObject and is then asked for its own interface. EXPECT is used
// because a googletest ASSERT cannot stand in a function that returns a value, so a failure here
// is recorded and the caller runs on.
pyx::objptr_t<pyx::IJsonStorageFactory> Factory(pyx::IServiceLocator* locator = nullptr)
{
    pyx::objptr_t<pyx::IObject> object;
    EXPECT_EQ(pyx::sOK, pyx_host::CreateJsonStorageFactory(locator, object.Ref()));
    return pyx::QueryInterface<pyx::IJsonStorageFactory>(object.get());
}

// A storage over a stream of `text`, which its Flush rewrites.
struct StreamStorage
{
    // The size is passed along with the pointer so that a NUL byte does not cut the text short.
    // The refused document `{"name": ""}` plus NUL plus "garbage" has to arrive with all of its 20
    // bytes.
    explicit StreamStorage(const std::string& initial = std::string())
        : text(initial.data(), static_cast<uint32_t>(initial.size()))
    {
        // The stream works on the member `text` itself, which is how Text sees what Flush wrote.
        // The object therefore has to stay where it was constructed; a copy would share a stream
        // that still writes to the first object's text.
        EXPECT_EQ(pyx::sOK, pyx::memory_io::CreateMemoryIO(&text, io.Ref()));
    }
    result_t Create(pyx::JsonSettings settings = pyx::kDefaultJsonSettings)
    {
        // The factory is a temporary that this code lets go at the end of the statement, so the
        // tests also rely on a storage working without its factory being held.
        return Factory()->CreateJsonStorage(io.get(), settings, storage.Ref());
    }
    // The locator is needed only where a test wants to see the reader's messages: RefusedDocuments
    // passes one that serves a tracer.
    result_t Open(bool readOnly = false, pyx::IServiceLocator* locator = nullptr)
    {
        return Factory(locator)->OpenJsonStorage(io.get(), readOnly, pyx::kDefaultJsonSettings,
                                                 storage.Ref());
    }
    std::string Text() const { return std::string(text.data(), text.size()); }

    // Declared before the stream and the storage so that it is destroyed after both of them.
    string8_t text;
    pyx::objptr_t<pyx::IIO> io;
    pyx::objptr_t<pyx::IStorage> storage;
};

// Asks twice: a null buffer yields the length, then a string of that length is filled. The length
// counts no terminator, so "0000" gives 4 and the result compares equal to the literal. For an
// empty name, `&name[0]` still points at the string's terminator and is not null.
std::string NameOf(pyx::IStorage* node)
{
    uint32_t length = 0;
    EXPECT_EQ(pyx::sOK, node->GetName(nullptr, &length));
    std::string name(length, '\0');
    EXPECT_EQ(pyx::sOK, node->GetName(&name[0], &length));
    return name;
}

// A failed read becomes "(missing)", which shows up in the comparison that fails, and which no
// value in these tests uses. Reading into an empty variant yields a narrow string whatever type
// was stored: int32 10 comes back as "10".
std::string ValueOf(pyx::IStorage* node, const char* name)
{
    variant_t value;
    if (PYX_FAILED(node->GetValue(name, &value, 0)))
        return "(missing)";
    const string8_t& text = value.Get<string8_t>();
    return std::string(text.data(), text.size());
}

// Pins the exact text: "name", "values", "nodes" in that order, entries in the order they were
// added, two spaces per level and a line feed at the end. Members with nothing in them are left
// out, so the two disk nodes have no "nodes".
TEST(JsonStorage, LayoutOfAWrittenDocument)
{
    StreamStorage out;
    ASSERT_EQ(pyx::sOK, out.Create());
    const variant_t name(string8_t("web \"01\"\n"));
    const variant_t size(int32_t{10});
    ASSERT_EQ(pyx::sOK, out.storage->SetValue("name", &name, 0));
    // The empty string is a value name like any other and has nothing to do with the node's own
    // empty "name".
    ASSERT_EQ(pyx::sOK, out.storage->SetValue("", &size, 0));
    // Vector elements share one name.
    for (int i = 0; i < 2; ++i) {
        pyx::objptr_t<pyx::IStorage> disk;
        // The second call uses a name that already exists and has to add another node, not hand
        // back the first.
        ASSERT_EQ(pyx::sOK, out.storage->CreateNode("0000", disk.Ref()));
        const variant_t at(int32_t{i});
        ASSERT_EQ(pyx::sOK, disk->SetValue("at", &at, 0));
    }
    EXPECT_EQ("", out.Text()); // nothing is written before the flush
    ASSERT_EQ(pyx::sOK, out.storage->Flush());
    EXPECT_EQ(R"({
  "name": "",
  "values": {
    "name": "web \"01\"\n",
    "": "10"
  },
  "nodes": [
    {
      "name": "0000",
      "values": {
        "at": "0"
      }
    },
    {
      "name": "0000",
      "values": {
        "at": "1"
      }
    }
  ]
}
)",
              out.Text());

    // Reads from the text alone, in a separate storage, so nothing the writer still holds in
    // memory can make the checks pass.
    StreamStorage in(out.Text());
    ASSERT_EQ(pyx::sOK, in.Open());
    EXPECT_EQ("web \"01\"\n", ValueOf(in.storage.get(), "name"));
    EXPECT_EQ("10", ValueOf(in.storage.get(), ""));
    uint32_t count = 0;
    ASSERT_EQ(pyx::sOK, in.storage->GetNodesCount(&count));
    ASSERT_EQ(2u, count);
    pyx::objptr_t<pyx::IStorage> second;
    // The index is the way to the second "0000" here, because a lookup by name stops at the first.
    ASSERT_EQ(pyx::sOK, in.storage->GetNodeByIndex(1, second.Ref()));
    EXPECT_EQ("0000", NameOf(second.get()));
    EXPECT_EQ("1", ValueOf(second.get(), "at"));
    // GetNode and DeleteNode take the first of the name; a node object of a
    // deleted node answers 0x8000006A.
    pyx::objptr_t<pyx::IStorage> first;
    ASSERT_EQ(pyx::sOK, in.storage->GetNode("0000", first.Ref()));
    EXPECT_EQ("0", ValueOf(first.get(), "at"));
    ASSERT_EQ(pyx::sOK, in.storage->DeleteNode("0000"));
    EXPECT_EQ(pyx::eInvalidState, first->GetValuesCount(&count));
    // The two kinds of miss have different codes: ePathNotFound for a node, eFileNotFound for a
    // value.
    EXPECT_EQ(pyx::ePathNotFound, in.storage->GetNode("missing", first.Ref()));
    variant_t missing;
    // `second` was fetched at index 1, and the delete has since moved its node to index 0. The
    // answer is still about the value and not eInvalidState, so a node object follows its node and
    // not its position.
    EXPECT_EQ(pyx::eFileNotFound, second->GetValue("missing", &missing, 0));

    // One line without indentation.
    std::string compact;
    // No Flush has followed the delete, yet the result lacks the deleted node: the live tree is
    // written, not the stream's text. An indentation of 0 removes line breaks inside the document
    // but keeps the one at the end.
    ASSERT_EQ(pyx::sOK, pyx_host::json::SaveToString(in.storage.get(), 0, compact));
    EXPECT_EQ(R"({"name":"","values":{"name":"web \"01\"\n","":"10"},)"
              R"("nodes":[{"name":"0000","values":{"at":"1"}}]})"
              "\n",
              compact);
}

// The first half opens a document read-only, the second creates storages with settings that must
// be refused.
TEST(JsonStorage, ReadOnlyAndSettings)
{
    const std::string text = R"({"name": "r", "values": {"a": "1"}})";
    StreamStorage in(text);
    ASSERT_EQ(pyx::sOK, in.Open(true));
    pyx::objptr_t<pyx::IStorage> node;
    const variant_t value(int32_t{2});
    EXPECT_EQ(pyx::eAccessDenied, in.storage->CreateNode("x", node.Ref()));
    EXPECT_EQ(pyx::eAccessDenied, in.storage->SetValue("a", &value, 0));
    // There is no node "x", but the answer is eAccessDenied and not ePathNotFound, so the
    // read-only check has to come before the lookup.
    EXPECT_EQ(pyx::eAccessDenied, in.storage->DeleteNode("x"));
    EXPECT_EQ(pyx::sOK, in.storage->Flush());
    // The input is laid out on one line with blanks, unlike what the writer produces, so a Flush
    // that rewrote the same content would still be noticed.
    EXPECT_EQ(text, in.Text());
    EXPECT_EQ("r", NameOf(in.storage.get()));

    // Each entry differs from {0, 2, 1} in one field, the first, the third and then the second, so
    // each field has a refusal of its own. A refused Create must also leave the storage pointer
    // empty.
    for (const pyx::JsonSettings settings :
         {pyx::JsonSettings{1, 2, 1}, pyx::JsonSettings{0, 2, 2}, pyx::JsonSettings{0, 99, 1}}) {
        StreamStorage out;
        EXPECT_EQ(pyx::eInvalidArgument, out.Create(settings));
        EXPECT_FALSE(out.storage);
    }
}

// A document saved by an editor that starts UTF-8 with a byte-order mark
// opens; what the storage writes back has none.
TEST(JsonStorage, AByteOrderMarkAtTheStartIsSkipped)
{
    StreamStorage in("\xEF\xBB\xBF{\"name\": \"r\", \"values\": {\"a\": \"1\"}}");
    // Opened for writing, because the test goes on to change a value and flush over the text that
    // held the mark.
    ASSERT_EQ(pyx::sOK, in.Open());
    EXPECT_EQ("r", NameOf(in.storage.get()));
    const variant_t value(int32_t{2});
    ASSERT_EQ(pyx::sOK, in.storage->SetValue("a", &value, 0));
    ASSERT_EQ(pyx::sOK, in.storage->Flush());
    EXPECT_EQ('{', in.Text().at(0)) << in.Text();
}

// A stream that claims a size and holds nothing.
class HugeStream final : public pyx::IIO
{
public:
    // The count is kept but reaching zero deletes nothing: the object lives on the test's stack,
    // and the initial count of 1 stands for that owner.
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    result_t Read(void*, uint32_t, uint32_t* read) override
    {
        // Counts calls so that the test can prove the size alone led to the refusal.
        ++reads;
        *read = 0;
        return pyx::sOK;
    }
    result_t Write(const void*, uint32_t, uint32_t*) override { return pyx::eNotImplemented; }
    // Seek and GetPosition succeed so that the claimed size is what remains for the open to
    // refuse.
    result_t Seek(uint32_t, int64_t, uint64_t*) override { return pyx::sOK; }
    result_t GetPosition(uint64_t* position) override
    {
        *position = 0;
        return pyx::sOK;
    }
    result_t GetSize(uint64_t* size) override
    {
        *size = pyx::kMaxJsonDocumentSize + 1;
        return pyx::sOK;
    }
    result_t SetSize(uint64_t) override { return pyx::eNotImplemented; }
    result_t Flush() override { return pyx::sOK; }
    int reads = 0;

private:
    pyx::detail::RefCount m_refs{1};
};

TEST(JsonStorage, RefusedDocuments)
{
    // The loop runs kMaxJsonNodeDepth times on top of the root, which makes one level too many:
    // 513 where 512 are allowed. Each round opens a child and appends the "]}" that closes its
    // array and its parent, so one round gives `{"name": "n", "nodes": [{"name": "n"}]}`.
    std::string deep = R"({"name": "n")";
    std::string deepEnd = "}";
    for (uint32_t level = 1; level < pyx::kMaxJsonNodeDepth + 1; ++level) {
        deep += R"(, "nodes": [{"name": "n")";
        deepEnd += "]}";
    }
    // One round fewer than above: 511 children below the root make exactly 512 levels.
    std::string deepest = R"({"name": "n")";
    std::string deepestEnd = "}";
    for (uint32_t level = 1; level < pyx::kMaxJsonNodeDepth; ++level) {
        deepest += R"(, "nodes": [{"name": "n")";
        deepestEnd += "]}";
    }
    // All cases fail with the same code, so `reason`, a part of the traced message, tells whether
    // a document was refused for the intended cause. `text` is a std::string because two cases
    // hold a NUL byte, joined as a single char since a literal would end there. Both report text
    // after the document, even where the NUL stands inside a string.
    const struct
    {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "not JSON"},
        {"not JSON", "{", "not JSON"},
        {"not a node", "[]", "an array where none belongs"},
        {"a number value", R"({"name": "", "values": {"a": 1}})", "a value is not a string"},
        {"an unknown member", R"({"name": "", "extra": "x"})", "a member other than"},
        {"a repeated value name", R"({"name": "", "values": {"a": "1", "a": "2"}})",
         "a value name repeated"},
        {"a repeated member", R"({"name": "", "name": "x"})", "a member repeated"},
        {"no name", R"({"values": {}})", "a node without \"name\""},
        {"text after the document", R"({"name": ""} {"name": ""})", "not JSON"},
        {"nested too deep", deep + deepEnd, "nodes nested deeper than 512 levels"},
        {"not UTF-8", "{\"name\": \"\xC3\"}", "not JSON"},
        {"text after a NUL byte", std::string(R"({"name": ""})") + '\0' + "garbage",
         "text after the document"},
        {"a NUL byte in a string", std::string(R"({"name": "a)") + '\0' + R"("})",
         "text after the document"},
        {"a name holding U+0000", R"({"name": "a\u0000"})", "a name holds U+0000"},
        // Values take the characters SetValue takes, however they are written.
        {"a value holding U+0001", R"({"name": "", "values": {"a": "\u0001"}})",
         "a value holds a character"},
        {"a value holding a backspace", R"({"name": "", "values": {"a": "x\b"}})",
         "a value holds a character"},
        {"a value holding a form feed", R"({"name": "", "values": {"a": "\f"}})",
         "a value holds a character"},
        {"a value holding U+FFFE", R"({"name": "", "values": {"a": "\uFFFE"}})",
         "a value holds a character"},
        {"a value holding U+FFFF", "{\"name\": \"\", \"values\": {\"a\": \"\xEF\xBF\xBF\"}}",
         "a value holds a character"},
        {"a lone surrogate", R"({"name": "", "values": {"a": "\ud800"}})", "not JSON"},
        {"a byte-order mark after a blank", " \xEF\xBB\xBF{\"name\": \"\"}", "not JSON"},
        {"a second byte-order mark", "\xEF\xBB\xBF\xEF\xBB\xBF{\"name\": \"\"}", "not JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new tracer for each case, so that a message from an earlier one cannot satisfy the
        // check. Tracer and locator are declared before the storage and so outlive it.
        testsupport::RecordingTracer tracer;
        testsupport::FakeLocator locator;
        locator.Serve(pyx::ITracer::IID, &tracer);
        StreamStorage in(c.text);
        EXPECT_EQ(pyx::eInvalidArgument, in.Open(false, &locator));
        EXPECT_FALSE(in.storage);
        EXPECT_TRUE(tracer.Contains(c.reason)) << tracer.LastText();
    }
    // The deepest document allowed is read, and its deepest node takes no child.
    StreamStorage in(deepest + deepestEnd);
    // Opened writable, so that the refusal of a further child below comes from the depth; a
    // read-only storage would answer eAccessDenied.
    ASSERT_EQ(pyx::sOK, in.Open());
    pyx::objptr_t<pyx::IStorage> node = in.storage;
    // Takes 511 steps, from the root at level 1 to the node at level 512. Assigning `child` to
    // `node` keeps the reached node referenced after `child` goes out of scope.
    for (uint32_t level = 1; level < pyx::kMaxJsonNodeDepth; ++level) {
        pyx::objptr_t<pyx::IStorage> child;
        ASSERT_EQ(pyx::sOK, node->GetNodeByIndex(0, child.Ref()));
        node = child;
    }
    pyx::objptr_t<pyx::IStorage> tooDeep;
    EXPECT_EQ(pyx::eInvalidArgument, node->CreateNode("x", tooDeep.Ref()));

    // Too large a stream is refused before it is read.
    HugeStream huge;
    pyx::objptr_t<pyx::IStorage> storage;
    // An oversized stream has its own code, eInvalidSize, while the malformed documents above give
    // eInvalidArgument.
    EXPECT_EQ(pyx::eInvalidSize,
              Factory()->OpenJsonStorage(&huge, true, pyx::kDefaultJsonSettings, storage.Ref()));
    EXPECT_EQ(0, huge.reads);
}

// What the reader refuses is refused when it is written, before any Flush
// could answer success for a document that no longer opens.
TEST(JsonStorage, WritesRefuseWhatTheReaderRefuses)
{
    // Each name breaks UTF-8 in its own way: a byte that never occurs, a lead byte alone, an
    // encoded surrogate, an overlong form, a code point above U+10FFFF and a sequence cut off at
    // the end.
    const std::string names[] = {
        "a\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF", "\xF4\x90\x80\x80", "ok\xE2\x82"};
    StreamStorage out;
    ASSERT_EQ(pyx::sOK, out.Create());
    // A valid value, so that the SetValue calls in the loop can fail only because of the name.
    const variant_t one(int32_t{1});
    for (const std::string& name : names) {
        SCOPED_TRACE(testsupport::Hex(name));
        pyx::objptr_t<pyx::IStorage> node;
        EXPECT_EQ(pyx::eInvalidArgument, out.storage->CreateNode(name.c_str(), node.Ref()));
        EXPECT_FALSE(node);
        EXPECT_EQ(pyx::eInvalidArgument, out.storage->SetValue(name.c_str(), &one, 0));
    }
    // Covers control characters, a noncharacter, broken UTF-8 and unpaired UTF-16 surrogates. The
    // last literal is split because "b" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    const variant_t values[] = {variant_t(string8_t("\x01")),
                                variant_t(string8_t("x\b")),
                                variant_t(string8_t("\x0C")),
                                variant_t(string8_t("\xEF\xBF\xBE")),
                                variant_t(string8_t("a\xFF")),
                                variant_t(pyx::string16_t(u"\xD800")),
                                variant_t(pyx::string16_t(u"a\xDC00"
                                                          u"b"))};
    for (const variant_t& value : values)
        EXPECT_EQ(pyx::eInvalidArgument, out.storage->SetValue("v", &value, 0))
            << (&value - values);
    // Nothing refused was kept: the document is empty and opens again.
    ASSERT_EQ(pyx::sOK, out.storage->Flush());
    StreamStorage in(out.Text());
    ASSERT_EQ(pyx::sOK, in.Open(true)) << out.Text();
    // Starts at 1 so that a call that leaves it untouched cannot pass for a count of zero.
    uint32_t count = 1;
    ASSERT_EQ(pyx::sOK, in.storage->GetNodesCount(&count));
    EXPECT_EQ(0u, count);
    ASSERT_EQ(pyx::sOK, in.storage->GetValuesCount(&count));
    EXPECT_EQ(0u, count);
}

// Python's json module lists a document as "N <name>" per node (depth
// first, in order) and "V <name> <value>" per value, all in hexadecimal
// UTF-8; given a file and a list of hexadecimal names and values, it writes
// a document of its own (\u escapes, surrogate pairs above U+FFFF).
constexpr char kJsonScript[] = R"(import json, sys

def h(text):
    return text.encode('utf-8').hex()

def walk(node, lines):
    lines.append('N ' + h(node['name']))
    for k, v in node.get('values', {}).items():
        lines.append('V ' + h(k) + ' ' + h(v))
    for child in node.get('nodes', []):
        walk(child, lines)

if sys.argv[1] == 'list':
    lines = []
    with open(sys.argv[2], 'rb') as f:
        walk(json.loads(f.read().decode('utf-8')), lines)
    sys.stdout.write('\n'.join(lines) + '\n')
else:
    texts = [bytes.fromhex(t).decode('utf-8') for t in sys.argv[3:]]
    values = {texts[i]: texts[i + 1] for i in range(0, len(texts), 2)}
    with open(sys.argv[2], 'w', encoding='ascii') as f:
        json.dump({'name': 'r', 'values': values, 'nodes': [{'name': texts[0]}]}, f)
)";

// Names and values travel to and from Python in hexadecimal, so neither the command line nor the
// console encoding can alter them. Each entry is used twice, as a value and as the name of a child
// node.
TEST(JsonStorage, PythonReadsWhatWasStoredAndWeReadWhatPythonWrote)
{
    // Names take any character but U+0000, values the XML characters.
    const std::pair<std::string, std::string> entries[] = {
        {"\x01 \x1F", "tab\tline\ncr\r crlf\r\n"},
        {"q\"b\\", "q\"b\\ \x7F"},
        {"\xEF\xBB\xBF"
         "bom",
         "\xEF\xBB\xBF"
         "a"}, // U+FEFF at the start
        {"\xEF\xBF\xBE"
         "nc",
         "\xEF\xBF\xBD"}, // U+FFFE in a name, U+FFFD
        {"gr\xC3\xB6\xC3\x9F"
         "e",
         "\xF0\x9F\x98\x80 \xE2\x82\xAC"},
        {"", ""},
    };
    testsupport::TempFolder folder;
    StreamStorage out;
    ASSERT_EQ(pyx::sOK, out.Create());
    // Built in the order in which the script walks: the root, its values, then its children. With
    // six entries that is 1 + 6 + 6 = 13 lines, so this also checks that the order of insertion is
    // kept.
    std::string expected = "N " + testsupport::Hex("") + "\n";
    for (const auto& entry : entries) {
        const variant_t value(string8_t(entry.second.data(), uint32_t(entry.second.size())));
        ASSERT_EQ(pyx::sOK, out.storage->SetValue(entry.first.c_str(), &value, 0));
        expected +=
            "V " + testsupport::Hex(entry.first) + " " + testsupport::Hex(entry.second) + "\n";
    }
    for (const auto& entry : entries) {
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(pyx::sOK, out.storage->CreateNode(entry.first.c_str(), node.Ref()));
        expected += "N " + testsupport::Hex(entry.first) + "\n";
    }
    ASSERT_EQ(pyx::sOK, out.storage->Flush());
    testsupport::WriteFile(folder / "ours.json", out.Text());
    EXPECT_EQ(expected,
              testsupport::RunPython(folder, kJsonScript, {"list", folder / "ours.json"}));

    // The script takes what follows the file name as pairs of name and value, and names its single
    // child after the first of them.
    std::vector<std::string> arguments{"write", folder / "theirs.json"};
    for (const auto& entry : entries) {
        arguments.push_back(testsupport::Hex(entry.first));
        arguments.push_back(testsupport::Hex(entry.second));
    }
    testsupport::RunPython(folder, kJsonScript, arguments);
    StreamStorage in(testsupport::ReadFile(folder / "theirs.json"));
    ASSERT_EQ(pyx::sOK, in.Open(true)) << in.Text();
    for (const auto& entry : entries)
        EXPECT_EQ(entry.second, ValueOf(in.storage.get(), entry.first.c_str()))
            << testsupport::Hex(entry.first);
    pyx::objptr_t<pyx::IStorage> child;
    ASSERT_EQ(pyx::sOK, in.storage->GetNodeByIndex(0, child.Ref()));
    // The first name contains control characters, which names may hold although values may not.
    EXPECT_EQ(entries[0].first, NameOf(child.get()));
}

// The shared table, stored, flushed to text, read again and restored.
class JsonTextRoundTrip : public ::testing::TestWithParam<testsupport::RoundTripCase>
{
};

TEST_P(JsonTextRoundTrip, RestoresWhatWasStoredThroughTheText)
{
    const testsupport::RoundTripCase& c = GetParam();
    testsupport::SerializationServices services;
    // The descriptors are registered before the serializer service is created from the same
    // locator.
    for (const pyx::SerObjDescriptorEntry* entry : testsupport::rt::AllDescriptors())
        services.registry.Register(entry);
    pyx::objptr_t<pyx::IObject> service;
    ASSERT_EQ(pyx::sOK, pyx_host::CreateStorageSerializerService(&services.locator, service.Ref()));
    auto serializer = pyx::QueryInterface<pyx::IStorageSerializer2>(service.get());
    ASSERT_TRUE(serializer);

    // The holder takes ownership of the new object along with its descriptor and the allocator it
    // was created with.
    pyx::anydescrptr_holder_t<void> stored;
    stored.Take(c.descriptor->helper->Create(nullptr, testsupport::rt::FixtureAllocator()),
                c.descriptor, testsupport::rt::FixtureAllocator());
    c.fill(stored.get());
    StreamStorage out;
    ASSERT_EQ(pyx::sOK, out.Create());
    const result_t storedResult = serializer->Serialize(
        pyx::anydescrptr_t<void>(stored.get(), c.descriptor), out.storage.get(), c.flags, nullptr);
    EXPECT_EQ(c.storeResult, storedResult);
    // Some cases of the table expect storing to fail; once the code has been compared, they have
    // no document to read back.
    if (PYX_FAILED(storedResult))
        return;
    ASSERT_EQ(pyx::sOK, out.storage->Flush());

    StreamStorage in(out.Text());
    ASSERT_EQ(pyx::sOK, in.Open(true)) << out.Text();
    // Starts with a null object and only the descriptor, so Deserialize has to create the object
    // itself.
    pyx::anydescrptr_t<void> target(nullptr, c.descriptor);
    ASSERT_EQ(pyx::sOK, serializer->Deserialize(target, in.storage.get(), c.flags, nullptr))
        << out.Text();
    pyx::anydescrptr_holder_t<void> restored;
    // The object now belongs to the holder, paired with the allocator that Deserialize left in
    // `target`, not with the fixture's.
    restored.Take(target.get(), c.descriptor, target.allocator());
    EXPECT_TRUE(c.same(stored.get(), restored.get())) << out.Text();
}

// Googletest allows only letters, digits and underscores in these names, so other characters
// become '_'. Names must also be unique, so two cases may not differ in punctuation alone: "a b"
// and "a-b" would both give "a_b".
INSTANTIATE_TEST_SUITE_P(Json, JsonTextRoundTrip,
                         ::testing::ValuesIn(testsupport::RoundTripCases()),
                         [](const ::testing::TestParamInfo<testsupport::RoundTripCase>& info) {
                             std::string name;
                             // The cast to unsigned char matters because std::isalnum is undefined
                             // for negative values, which a plain char can hold.
                             for (char ch : info.param.name)
                                 name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch
                                                                                             : '_');
                             return name;
                         });

} // namespace
