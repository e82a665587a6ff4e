// What the XML storage writes is well-formed XML that other readers take,
// and what it reads is exactly what the document says: documents it must
// refuse, documents it reads and writes back byte for byte, deep trees, and
// a round trip through another reader (Python's xml.etree).
#include <pyx_host/xml_services.h>

#include <pyx/istorage.h>
#include <pyx/results.h>

#include <testsupport/python_reader.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

result_t ParseCode(const std::string& text)
{
    pyx::objptr_t<pyx::IStorage> storage;
    return pyx_host::xml::ParseMemoryStorage(text.data(), text.size(), false, storage.Ref());
}

pyx::objptr_t<pyx::IStorage> Parse(const std::string& text)
{
    pyx::objptr_t<pyx::IStorage> storage;
    EXPECT_EQ(pyx_host::xml::ParseMemoryStorage(text.data(), text.size(), false, storage.Ref()),
              pyx::sOK)
        << text;
    return storage;
}

std::string Save(pyx::IStorage* storage)
{
    std::string text;
    EXPECT_EQ(pyx_host::xml::SaveToString(storage, text), pyx::sOK);
    return text;
}

std::string Text(pyx::IStorage* node, const char* name)
{
    variant_t value{string8_t()};
    EXPECT_EQ(node->GetValue(name, &value, 0), pyx::sOK) << name;
    return std::string(value.Get<string8_t>().c_str(), value.Get<string8_t>().size());
}

void Set(pyx::IStorage* node, const char* name, const std::string& text)
{
    const variant_t value(string8_t(text.data(), static_cast<uint32_t>(text.size())));
    ASSERT_EQ(node->SetValue(name, &value, 0), pyx::sOK) << name;
}

pyx::objptr_t<pyx::IStorage> Child(pyx::IStorage* node, const char* name)
{
    pyx::objptr_t<pyx::IStorage> child;
    EXPECT_EQ(node->CreateNode(name, child.Ref()), pyx::sOK) << name;
    return child;
}

std::string Nested(size_t depth, const std::string& innermost = "")
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += "<e>";
    text += innermost;
    for (size_t i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

TEST(XmlWellFormedTest, RefusesDocumentsItCannotReadExactly)
{
    const struct
    {
        const char* label;
        std::string text;
    } cases[] = {
        {"U+0000 reference in an attribute", "<r a=\"x&#0;y\"/>"},
        {"U+0000 reference in text", "<r>x&#x0;y</r>"},
        {"control reference", "<r>&#1;</r>"},
        {"control reference in an attribute", "<r a=\"&#x1F;\"/>"},
        {"raw control", "<r>a\x01</r>"},
        {"U+FFFE reference", "<r>&#xFFFE;</r>"},
        {"raw U+FFFE", "<r>\xEF\xBF\xBE</r>"},
        {"raw U+FFFF in an attribute", "<r a=\"\xEF\xBF\xBF\"/>"},
        {"surrogate reference", "<r>&#xD800;</r>"},
        {"reference above U+10FFFF", "<r>&#x110000;</r>"},
        {"encoded surrogate", "<r>\xED\xA0\x80</r>"},
        {"byte that is not UTF-8 in a value", "<r a=\"\xFF\"/>"},
        {"byte that is not UTF-8 in text", "<r>\xC3(</r>"},
        {"byte that is not UTF-8 in a name", "<r\xE9 a=\"1\"/>"},
        {"truncated sequence in a comment", "<r><!--\xE2\x82--></r>"},
        {"name with a character that is no name character", "<r \xC3\x97=\"1\"/>"},
        {"'<' in an attribute value", "<r a=\"<\"/>"},
        {"duplicate attribute", "<r a=\"1\" a=\"2\"/>"},
        {"duplicate attribute in another spelling", "<r a=\"1\" _x0061_=\"2\"/>"},
        {"attribute named like the text", "<r _x_=\"1\">t</r>"},
        {"text after the root", "<r/>text"},
        {"text before the root", "text<r/>"},
        {"CDATA beside the root", "<r/><![CDATA[x]]>"},
        {"second root", "<r/><s/>"},
        {"declaration after the root", "<r/><?xml version=\"1.0\"?>"},
        {"declaration after a line feed", "\n<?xml version=\"1.0\"?><r/>"},
        {"declaration after a blank", " <?xml version=\"1.0\"?><r/>"},
        {"declaration after a byte order mark and a blank",
         "\xEF\xBB\xBF <?xml version=\"1.0\"?><r/>"},
        {"too deep", Nested(513)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCode(c.text), pyx::eInvalidArgument) << c.label;

    // A declaration may follow a byte order mark, and white space may follow it.
    EXPECT_EQ(ParseCode("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<r/>"), pyx::sOK);
    EXPECT_EQ(ParseCode("\n <r/>"), pyx::sOK);

    // "&#0;" inside markup that holds text as it is is no reference.
    auto storage = Parse("<r><!--&#0;--><![CDATA[&#0;]]><?pi &#0;?></r>");
    EXPECT_EQ(Text(storage.get(), ""), "&#0;");
}

TEST(XmlWellFormedTest, ReadsAndWritesBackDocumentsInItsOwnFormByteForByte)
{
    const std::string cases[] = {
        "<r a=\"x&#13;y\" b=\"&#9;&#10;\">a&#13;b</r>\n",
        "<r><![CDATA[ \t]]>&#13;<![CDATA[\n\t]]><c/></r>\n",
        "<r>&#13;</r>\n",
        "<r a=\"Gr\xC3\xB6\xC3\x9F"
        "e\">\xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBD</r>\n",
        "<r>\n  <!--note-->\n  <?pi data?>\n  <_x0030_000 k=\"&lt;&amp;&gt;&quot;'\"/>\n</r>\n",
        "<!--before-->\n<r/>\n<!--after-->\n",
        "<r><![CDATA[a]]]]><![CDATA[>b]]></r>\n",
    };
    for (const std::string& body : cases) {
        const std::string text = kDeclaration + body;
        auto storage = Parse(text);
        ASSERT_TRUE(storage) << body;
        EXPECT_EQ(Save(storage.get()), text);
    }
    // White space that a document holds through references beside other
    // nodes is written so that it is read again (found by fuzzing).
    auto spaced = Parse("<r>&#10;<!--c-->&#32;<c/></r>");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(Text(spaced.get(), ""), "\n ");
    const std::string saved = Save(spaced.get());
    auto reread = Parse(saved);
    ASSERT_TRUE(reread);
    EXPECT_EQ(Text(reread.get(), ""), "\n ");
    EXPECT_EQ(Save(reread.get()), saved);

    // White space between the declaration, the root and its neighbours is
    // no text beside the root.
    EXPECT_EQ(ParseCode("\n <r/> \n"), pyx::sOK);
}

TEST(XmlWellFormedTest, CarriageReturnsSurviveInEveryPlace)
{
    const std::string texts[] = {"\r", " \t\r\n\t", "\r\n", "a\rb", "\r\r]]>\r", " ", ""};
    for (const std::string& value : texts) {
        pyx::objptr_t<pyx::IStorage> storage;
        ASSERT_EQ(pyx_host::xml::CreateMemoryStorage("root", storage.Ref()), pyx::sOK);
        Set(storage.get(), "a", value);
        auto leaf = Child(storage.get(), "leaf");
        Set(leaf.get(), "", value);
        auto parent = Child(storage.get(), "parent");
        Set(parent.get(), "", value);
        Child(parent.get(), "inner");

        const std::string saved = Save(storage.get());
        EXPECT_EQ(saved.find('\r'), std::string::npos) << "a raw carriage return is normalised";
        auto reread = Parse(saved);
        ASSERT_TRUE(reread);
        EXPECT_EQ(Text(reread.get(), "a"), value);
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(reread->GetNode("leaf", node.Ref()), pyx::sOK);
        EXPECT_EQ(Text(node.get(), ""), value);
        ASSERT_EQ(reread->GetNode("parent", node.Ref()), pyx::sOK);
        EXPECT_EQ(Text(node.get(), ""), value);
        EXPECT_EQ(Save(reread.get()), saved);
    }
}

TEST(XmlWellFormedTest, NestingHasOneLimitAndDeepTreesAreWrittenWithoutRecursion)
{
    // The deepest document taken is written and read again; indentation is
    // bounded by the limit.
    auto deepest = Parse(Nested(512, "x"));
    ASSERT_TRUE(deepest);
    const std::string saved = Save(deepest.get());
    EXPECT_LT(saved.size(), 600u * 1024u);
    auto reread = Parse(saved);
    ASSERT_TRUE(reread);
    EXPECT_TRUE(Save(reread.get()) == saved);

    // Far deeper documents are refused, not a stack overflow.
    EXPECT_EQ(ParseCode(Nested(50000)), pyx::eInvalidArgument);

    // No node is created below the limit, so every tree can be read again.
    pyx::objptr_t<pyx::IStorage> node;
    ASSERT_EQ(pyx_host::xml::CreateMemoryStorage("root", node.Ref()), pyx::sOK);
    pyx::objptr_t<pyx::IStorage> root = node;
    for (int level = 2; level <= 512; ++level)
        node = Child(node.get(), "e");
    pyx::objptr_t<pyx::IStorage> tooDeep;
    EXPECT_EQ(node->CreateNode("e", tooDeep.Ref()), pyx::eInvalidArgument);
    const std::string written = Save(root.get());
    EXPECT_LT(written.size(), 600u * 1024u);
    EXPECT_EQ(ParseCode(written), pyx::sOK);
}

// --- another reader -------------------------------------------------------------

std::string Hex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0xF]);
    }
    return out;
}

// Runs a Python script that reads the XML file `input` with xml.etree and
// lists each element in document order as "E <tag>", its attributes as
// "A <name> <value>" and its leading text as "T <text>" (all hexadecimal
// UTF-8), or, with `write`, writes a document of its own to `input`.
constexpr char kScript[] = R"(import sys
import xml.etree.ElementTree as ET

def h(text):
    return text.encode('utf-8').hex()

mode, path = sys.argv[1], sys.argv[2]
if mode == 'list':
    lines = []
    for e in ET.parse(path).getroot().iter():
        lines.append('E ' + h(e.tag))
        for k, v in e.attrib.items():
            lines.append('A ' + h(k) + ' ' + h(v))
        lines.append('T ' + h(e.text or ''))
    sys.stdout.write('\n'.join(lines) + '\n')
else:
    value = bytes.fromhex(sys.argv[3]).decode('utf-8')
    r = ET.Element('r', {'v': value, 'plain': 'Gr\u00f6\u00dfe \u20ac \U0001F600'})
    ET.SubElement(r, 't').text = value
    ET.ElementTree(r).write(path, encoding='utf-8', xml_declaration=True)
)";

class XmlOtherReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { testsupport::WriteFile(m_folder / "etree.py", kScript); }

    // The script's output, or a failure when it does not end with status 0.
    std::string RunPython(const std::string& arguments)
    {
        const std::string output = m_folder / "output.txt";
        const std::string command =
            "python3 '" + (m_folder / "etree.py") + "' " + arguments + " > '" + output + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return testsupport::ReadFile(output);
    }

    testsupport::TempFolder m_folder;
};

TEST_F(XmlOtherReaderTest, PythonReadsExactlyWhatWasStored)
{
    const std::string values[] = {" \t\r\n\t", "\r", "a\r\nb", "\t",
                                  "Gr\xC3\xB6\xC3\x9F"
                                  "e \xF0\x9F\x98\x80"};
    pyx::objptr_t<pyx::IStorage> storage;
    ASSERT_EQ(pyx_host::xml::CreateMemoryStorage("root", storage.Ref()), pyx::sOK);
    std::string expected = "E " + Hex("root") + "\n";
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        expected += "A " + Hex("a" + std::to_string(i)) + " " + Hex(values[i]) + "\n";
    for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); ++i)
        Set(storage.get(), ("a" + std::to_string(i)).c_str(), values[i]);
    expected += "T " + Hex("\n  ") + "\n";
    for (const std::string& value : values) {
        auto leaf = Child(storage.get(), "0000"); // no XML name: escaped
        Set(leaf.get(), "", value);
        expected += "E " + Hex("_x0030_000") + "\nT " + Hex(value) + "\n";
    }
    testsupport::WriteFile(m_folder / "ours.xml", Save(storage.get()));
    EXPECT_EQ(RunPython("list '" + (m_folder / "ours.xml") + "'"), expected);
}

TEST_F(XmlOtherReaderTest, DocumentsWrittenByPythonAreReadOrRefused)
{
    const std::string taken[] = {"a\tb\nc", "Gr\xC3\xB6\xC3\x9F"
                                            "e & <x> \"q\""};
    for (const std::string& value : taken) {
        RunPython("write '" + (m_folder / "theirs.xml") + "' " + Hex(value));
        auto storage = Parse(testsupport::ReadFile(m_folder / "theirs.xml"));
        ASSERT_TRUE(storage);
        EXPECT_EQ(Text(storage.get(), "v"), value);
        EXPECT_EQ(Text(storage.get(), "plain"), "Gr\xC3\xB6\xC3\x9F"
                                                "e \xE2\x82\xAC \xF0\x9F\x98\x80");
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(storage->GetNode("t", node.Ref()), pyx::sOK);
        EXPECT_EQ(Text(node.get(), ""), value);
    }
    // Python writes characters XML cannot carry as they are; such a file is
    // no XML document.
    const std::string refused[] = {"a\x01", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\x1B"};
    for (const std::string& value : refused) {
        RunPython("write '" + (m_folder / "theirs.xml") + "' " + Hex(value));
        EXPECT_EQ(ParseCode(testsupport::ReadFile(m_folder / "theirs.xml")), pyx::eInvalidArgument)
            << Hex(value);
    }
}

// Where the declaration may stand, the storage and Python's xml.etree agree:
// only at the very start, after a byte order mark at most.
TEST(XmlDeclarationTest, PythonTakesTheSameDeclarations)
{
    constexpr char kScript[] = R"(import sys
import xml.etree.ElementTree as ET
for text in sys.argv[1:]:
    try:
        ET.fromstring(bytes.fromhex(text))
        print('taken')
    except ET.ParseError:
        print('refused')
)";
    const std::string texts[] = {
        "<?xml version=\"1.0\"?><r/>",
        "\xEF\xBB\xBF<?xml version=\"1.0\"?><r/>",
        "\n<?xml version=\"1.0\"?><r/>",
        " <?xml version=\"1.0\"?><r/>",
        "<!--c--><?xml version=\"1.0\"?><r/>",
        "<?xml version=\"1.0\"?>\n<r/>",
        "\n <r/>",
    };
    std::vector<std::string> arguments;
    std::string expected;
    for (const std::string& text : texts) {
        arguments.push_back(testsupport::Hex(text));
        expected += ParseCode(text) == pyx::sOK ? "taken\n" : "refused\n";
    }
    testsupport::TempFolder folder;
    EXPECT_EQ(expected, testsupport::RunPython(folder, kScript, arguments));
    EXPECT_EQ("taken\ntaken\nrefused\nrefused\nrefused\ntaken\ntaken\n", expected);
}

} // namespace
