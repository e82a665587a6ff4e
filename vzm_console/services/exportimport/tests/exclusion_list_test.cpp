/*
 * Exercises the saving and loading of exclusion lists on real files in a temporary folder, from
 * the exported bytes to the list read back. Most tests follow one path: build a list or write XML
 * by hand, call the save or load function with a null locator, then compare the result code, the
 * list and the file. Tests of refusals start from a filled list or an existing file, so that any
 * change made by a failed call shows. The XML rules they meet are those of qt_serializer, whose
 * replaceable writer is the one state shared between tests.
 */
#include "services/exportimport/exclusion_list.h"
#include "services/exportimport/qt_serializer.h"

#include <pyx/contracts.h>
#include <testsupport/python_reader.h>
#include <testsupport/temp_env.h>

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace ei = services::export_import;
using vzm::profile_store::FileFilterPath;

// Passes the length along, so the text needs no terminator and lone surrogates go through unit by
// unit, which the refusal tests depend on.
pyx::string16_t U16(const std::u16string& text)
{
    return pyx::string16_t(text.data(), text.size());
}
// Widens each byte to one code unit, which is right for ASCII only: a two-byte UTF-8 letter would
// become two units. Texts beyond ASCII must use the overload above.
pyx::string16_t U16(const std::string& text)
{
    return U16(std::u16string(text.begin(), text.end()));
}

// Binary mode keeps CR LF and every other byte as stored, as the line end checks need. A file that
// cannot be opened reads as an empty text without an error, so the tests assert the save before
// they call this.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

FileFilterPath Folder(const std::u16string& path, bool recursive)
{
    FileFilterPath folder;
    folder.path = U16(path);
    folder.isRecursive = recursive;
    return folder;
}

// GoogleTest builds a new fixture object for each test, so `folder` is never carried over from one
// test to the next. The count of files in AFailedWriteKeepsThePreviousFile needs a folder that
// holds nothing but its own export.
class ExclusionListTest : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const { return folder / name; }

    // Two folders and one mask. The refusal tests check for exactly these counts, 2 and 1, to see
    // that a list was left alone, so an entry added here means changing them too. The ampersand in
    // the second path also sends one value through a CDATA section on export.
    ei::ExclusionList Sample() const
    {
        ei::ExclusionList list;
        list.paths.push_back(Folder(u"/srv/data/", true));
        list.paths.push_back(Folder(u"C:\\A&B\\", false));
        list.excludeMasks.push_back(U16(std::string("*.tmp")));
        return list;
    }

    testsupport::TempFolder folder;
};

TEST_F(ExclusionListTest, RoundTripOfSpecialTexts)
{
    // The texts take both branches of SetNodeValue. "a&b" goes into a CDATA section, the plain
    // path into character data, and the two texts with "]]>" into escaped character data, because
    // that sequence would end a CDATA section early. The empty text must come back as an entry of
    // its own and not vanish.
    const std::u16string texts[] = {u"/plain/path/",
                                    u"a&b",
                                    u"it's",
                                    u"say \"x\"",
                                    u"<tag>",
                                    u"a]]><Injected/>&b",
                                    u"]]>",
                                    u"\u043F\u0430\u043F\u043A\u0430/",
                                    u""};
    ei::ExclusionList list;
    for (const std::u16string& text : texts) {
        // The parity of the length supplies both flag values without a second table:
        // "/plain/path/" has 12 characters and is recursive, "a&b" has 3 and is not.
        list.paths.push_back(Folder(text, text.size() % 2 == 0));
        list.excludeMasks.push_back(U16(text));
    }
    const std::string file = Path("round.xml");
    ASSERT_EQ(pyx::sOK, ei::SaveExclusionsToXml(nullptr, U16(file), list));
    ei::ExclusionList read;
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(file), read));
    // The sizes are asserted first because the loop below indexes both lists by the same position.
    // Comparing by position also checks that the order survives.
    ASSERT_EQ(list.paths.size(), read.paths.size());
    ASSERT_EQ(list.excludeMasks.size(), read.excludeMasks.size());
    for (size_t i = 0; i < list.paths.size(); ++i) {
        EXPECT_EQ(list.paths[i].path, read.paths[i].path) << i;
        EXPECT_EQ(list.paths[i].isRecursive, read.paths[i].isRecursive) << i;
        EXPECT_EQ(list.excludeMasks[i], read.excludeMasks[i]) << i;
    }

    const std::string text = ReadAll(file);
    // Position 0 means that nothing precedes the declaration, and the "\r\n" inside the literal
    // pins the line end between it and the document type.
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE Exclusions>"))
        << text;
    EXPECT_NE(std::string::npos, text.find("<![CDATA[a&b]]>")) << text;
    // Inside a CDATA section, the "]]>" of "a]]><Injected/>&b" would close the section and leave a
    // real element behind it. Escaped, its "<" is written as "&lt;", so the tag never appears in
    // the file.
    EXPECT_EQ(std::string::npos, text.find("<Injected/>")) << text;
    EXPECT_EQ(std::string::npos, text.find("\xEF\xBB\xBF"));
    // Every line ends in CR LF.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && text[at - 1] == '\r') << at;
}

// Python's xml.etree lists "F <IsRecursive> <path>" and "M <mask>", the
// texts as hexadecimal UTF-8.
constexpr char kEtreeScript[] = R"(import sys
import xml.etree.ElementTree as ET

def h(text):
    return (text or '').encode('utf-8').hex()

root = ET.parse(sys.argv[1]).getroot()
for folder in root.iter('Folder'):
    print('F ' + folder.get('IsRecursive') + ' ' + h(folder.text))
for mask in root.iter('FileMask'):
    print('M ' + h(mask.text))
)";

// Views the 16-bit units as QChar and encodes them as UTF-8, so a surrogate pair becomes one
// sequence: U+1F600 gives the four bytes F0 9F 98 80, as Python encodes it.
std::string Utf8(const pyx::string16_t& text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()))
        .toStdString();
}

// What the export writes, another reader reads with every character, carriage
// returns beside CDATA and a leading U+FEFF included; our own import gives the
// same list back.
TEST_F(ExclusionListTest, PythonReadsTheExportAndTheImportGivesTheListBack)
{
    // None of these texts begins or ends with a blank, because the import trims entries and the
    // comparison would fail. For "B\r\nx" the carriage return is written as "&#xd;" and the line
    // feed as a raw CR LF. The reader turns that CR LF back into one line feed, so the value is
    // again "B\r\nx".
    const std::u16string texts[] = {
        u"\uFEFF/srv/a", u"C:\\A&B\r\nx", u"a>\r\n\r\rb", u"<\r>",
        u"x\ry",         u"tab\tbed",     u"]]>\rz",      u"\U0001F600\u0434"};
    ei::ExclusionList list;
    std::string expected;
    for (const std::u16string& text : texts) {
        list.paths.push_back(Folder(text, text.size() % 2 == 0));
        expected += std::string("F ") + (text.size() % 2 == 0 ? "true " : "false ") +
                    testsupport::Hex(Utf8(U16(text))) + "\n";
    }
    // A second loop, not a line added to the first: the script prints all folders before all
    // masks, and the expected text must have the same order.
    for (const std::u16string& text : texts) {
        list.excludeMasks.push_back(U16(text));
        expected += "M " + testsupport::Hex(Utf8(U16(text))) + "\n";
    }
    const std::string file = Path("python.xml");
    ASSERT_EQ(pyx::sOK, ei::SaveExclusionsToXml(nullptr, U16(file), list));
    // The comparison is of the whole output, so a missing, extra or reordered entry fails as well.
    // Hexadecimal text keeps carriage returns and line feeds in a value apart from the line ends
    // of the output.
    EXPECT_EQ(expected, testsupport::RunPython(folder, kEtreeScript, {file}));

    ei::ExclusionList read;
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(file), read));
    ASSERT_EQ(list.paths.size(), read.paths.size());
    ASSERT_EQ(list.excludeMasks.size(), read.excludeMasks.size());
    for (size_t i = 0; i < list.paths.size(); ++i) {
        EXPECT_EQ(list.paths[i].path, read.paths[i].path) << i;
        EXPECT_EQ(list.excludeMasks[i], read.excludeMasks[i]) << i;
    }
}

// An unpaired surrogate (which "?" once stood for, a wildcard in a mask)
// or any other character XML cannot carry is refused: on export the file
// stays as it was, on import the file is not well-formed.
TEST_F(ExclusionListTest, CharactersXmlCannotCarryAreRefusedBothWays)
{
    const std::string file = Path("kept.xml");
    ASSERT_EQ(pyx::sOK, ei::SaveExclusionsToXml(nullptr, U16(file), Sample()));
    const std::string before = ReadAll(file);
    const std::u16string refused[] = {std::u16string(u"*.d") + char16_t(0xD800),
                                      std::u16string(1, char16_t(0xDFFF)) + u"x", u"a\x01",
                                      u"\uFFFE", u"\uFFFF"};
    // Each text is tried once as a mask and once as a path, beside the valid entries of the
    // sample. One bad value must refuse the whole document, not just drop its own entry.
    for (const std::u16string& text : refused) {
        ei::ExclusionList mask = Sample();
        mask.excludeMasks.push_back(U16(text));
        EXPECT_EQ(pyx::eInvalidArgument, ei::SaveExclusionsToXml(nullptr, U16(file), mask));
        ei::ExclusionList path = Sample();
        path.paths.push_back(Folder(text, true));
        EXPECT_EQ(pyx::eInvalidArgument, ei::SaveExclusionsToXml(nullptr, U16(file), path));
    }
    // One comparison covers all ten refused saves, five texts tried two ways.
    EXPECT_EQ(before, ReadAll(file));

    // Each content is placed inside a FileMasks element. The last case therefore closes that
    // element, adds a folder with the attribute under test and opens FileMasks again, so that the
    // document stays balanced. The decimal 1114112 is 0x110000, the first value past the last
    // character U+10FFFF.
    const struct
    {
        const char* name;
        std::string content;
    } files[] = {
        {"lone surrogate reference", "<FileMask>*.d&#xD800;</FileMask>"},
        {"low surrogate reference", "<FileMask>&#xDC00;</FileMask>"},
        {"pair as two references", "<FileMask>&#xD83D;&#xDE00;</FileMask>"},
        {"control reference", "<FileMask>&#1;</FileMask>"},
        {"U+0000 reference", "<FileMask>a&#0;</FileMask>"},
        {"U+FFFE reference", "<FileMask>&#xFFFE;</FileMask>"},
        // Read as U+F600 by the parser: refused rather than changed.
        {"reference above U+FFFF", "<FileMask>&#x1F600;</FileMask>"},
        {"reference above U+10FFFF", "<FileMask>&#1114112;</FileMask>"},
        {"raw control", "<FileMask>a\x01</FileMask>"},
        {"raw U+FFFF", "<FileMask>\xEF\xBF\xBF</FileMask>"},
        {"encoded surrogate", "<FileMask>\xED\xA0\x80</FileMask>"},
        {"byte that is not UTF-8", "<FileMask>a\xFF</FileMask>"},
        {"cut sequence", "<FileMask>\xE2\x82</FileMask>"},
        {"reference in an attribute",
         "</FileMasks><Folders><Folder IsRecursive=\"&#xD800;\">/a</Folder>"
         "</Folders><FileMasks>"},
    };
    for (const auto& c : files) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(Path("in.xml"),
                               "<Exclusions><FileMasks>" + c.content + "</FileMasks></Exclusions>");
        // Starts filled, so that a load which clears or extends the list before it fails is caught
        // by the two counts.
        ei::ExclusionList list = Sample();
        EXPECT_EQ(pyx::eNotFound, ei::LoadExclusionsFromXml(nullptr, U16(Path("in.xml")), list));
        EXPECT_EQ(2u, list.paths.size());
        EXPECT_EQ(1u, list.excludeMasks.size());
    }
    // A file that names another encoding is read in it; references in
    // CDATA and comments are text.
    testsupport::WriteFile(Path("in.xml"), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                                           "<Exclusions><FileMasks><FileMask>\xE9&#xE9;<!--&#1;-->"
                                           "<![CDATA[&#xD800;]]></FileMask></FileMasks>"
                                           "</Exclusions>");
    ei::ExclusionList list;
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("in.xml")), list));
    ASSERT_EQ(1u, list.excludeMasks.size());
    // Ten characters: the raw byte E9 and the reference "&#xE9;" give one letter each, the comment
    // gives nothing, and the CDATA section gives its eight characters literally. A lone E9 byte is
    // not UTF-8, so the file loads only because its declaration turns the UTF-8 check off.
    EXPECT_EQ(U16(std::u16string(u"\u00E9\u00E9&#xD800;")), list.excludeMasks[0]);
}

TEST_F(ExclusionListTest, EmptyListsAndTrimming)
{
    const std::string file = Path("empty.xml");
    ASSERT_EQ(pyx::sOK, ei::SaveExclusionsToXml(nullptr, U16(file), ei::ExclusionList()));
    const std::string text = ReadAll(file);
    // An empty list is still written as an empty element, not left out.
    EXPECT_NE(std::string::npos, text.find("<Folders/>")) << text;
    EXPECT_NE(std::string::npos, text.find("<FileMasks/>")) << text;
    // Starts filled to show that a successful load replaces the entries and does not add to them.
    ei::ExclusionList list = Sample();
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(file), list));
    EXPECT_TRUE(list.paths.empty());
    EXPECT_TRUE(list.excludeMasks.empty());

    // Blanks and line ends around an entry go, blanks inside it stay: "\n  /a b/ \t" becomes "/a
    // b/".
    testsupport::WriteFile(Path("blanks.xml"), "<Exclusions><Folders><Folder>\n  /a b/ \t</Folder>"
                                               "</Folders><FileMasks><FileMask> *.x\r\n"
                                               "</FileMask></FileMasks></Exclusions>");
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("blanks.xml")), list));
    ASSERT_EQ(1u, list.paths.size());
    EXPECT_EQ(U16(std::string("/a b/")), list.paths[0].path);
    ASSERT_EQ(1u, list.excludeMasks.size());
    EXPECT_EQ(U16(std::string("*.x")), list.excludeMasks[0]);
}

TEST_F(ExclusionListTest, IsRecursiveValues)
{
    // The cases pin a rule wider than a comparison with "true": "yes" and "1" count as true too.
    // "False" in mixed case, "0", an empty value and a missing attribute count as false.
    const struct
    {
        const char* attribute;
        bool recursive;
    } cases[] = {{" IsRecursive=\"TRUE\"", true},
                 {" IsRecursive=\"yes\"", true},
                 {" IsRecursive=\"1\"", true},
                 {" IsRecursive=\"False\"", false},
                 {" IsRecursive=\"0\"", false},
                 {" IsRecursive=\"\"", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        testsupport::WriteFile(Path("r.xml"), std::string("<Exclusions><Folders><Folder") +
                                                  c.attribute +
                                                  ">/x/</Folder></Folders></Exclusions>");
        ei::ExclusionList list;
        ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("r.xml")), list));
        ASSERT_EQ(1u, list.paths.size());
        EXPECT_EQ(c.recursive, list.paths[0].isRecursive);
    }
}

TEST_F(ExclusionListTest, RefusedFilesLeaveTheListAsItWas)
{
    // Three kinds of failure keep their own codes: a file that cannot be opened, a well-formed
    // document with another root, and a document refused as XML. In root.xml the Exclusions
    // element below the root must not be picked up. The last four cases stop at the document type
    // declaration, before the parser runs.
    const struct
    {
        const char* name;
        const char* text; // null: no file
        pyx::result_t result;
    } cases[] = {
        {"missing.xml", nullptr, static_cast<pyx::result_t>(0x80000059u)},
        {"root.xml",
         "<Other><Exclusions><Folders><Folder>/x/</Folder></Folders></Exclusions></Other>",
         pyx::eNotMatched},
        {"broken.xml", "<Exclusions><Folders>", pyx::eNotFound},
        {"system.xml", "<!DOCTYPE Exclusions SYSTEM \"file:///etc/passwd\"><Exclusions/>",
         pyx::eNotFound},
        {"public.xml", "<!DOCTYPE Exclusions PUBLIC \"-//x//y\" \"y.dtd\"><Exclusions/>",
         pyx::eNotFound},
        {"subset.xml", "<!DOCTYPE Exclusions [<!ENTITY e \"x\">]><Exclusions/>", pyx::eNotFound},
        {"element.xml", "<!DOCTYPE Exclusions [<!ELEMENT x ANY>]><Exclusions/>", pyx::eNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            testsupport::WriteFile(Path(c.name), c.text);
        ei::ExclusionList list = Sample();
        EXPECT_EQ(c.result, ei::LoadExclusionsFromXml(nullptr, U16(Path(c.name)), list));
        EXPECT_EQ(2u, list.paths.size());
        EXPECT_EQ(1u, list.excludeMasks.size());
    }
    // The writer's own declaration is accepted.
    testsupport::WriteFile(Path("own.xml"), "<!DOCTYPE Exclusions><Exclusions/>");
    ei::ExclusionList list = Sample();
    EXPECT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("own.xml")), list));
    // The sample entries are gone, which shows that the file was really loaded and not just
    // answered with success.
    EXPECT_TRUE(list.paths.empty());

    // Above the size cap.
    {
        // Seeking to the limit and writing one byte makes a file of 67108865 bytes, one more than
        // allowed, without writing its content piece by piece. The enclosing block closes the
        // stream, so that the full size is on disk before the load asks for it.
        std::ofstream big(Path("big.xml"), std::ios::binary);
        big.seekp(ei::qt_serializer::kMaxXmlFileSize);
        big.put(' ');
    }
    list = Sample();
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000005Cu),
              ei::LoadExclusionsFromXml(nullptr, U16(Path("big.xml")), list));
    EXPECT_EQ(2u, list.paths.size());
}

TEST_F(ExclusionListTest, NestedListsCountEachEntryOnce)
{
    testsupport::WriteFile(Path("nested.xml"),
                           "<Exclusions><Folders><Folder>/a/</Folder></Folders>"
                           "<Exclusions><Folders><Folder>/b/</Folder></Folders>"
                           "<FileMasks><FileMask>m</FileMask></FileMasks></Exclusions>"
                           "<Folder>/stray/</Folder></Exclusions>");
    ei::ExclusionList list;
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("nested.xml")), list));
    // "/b/" lies below both Exclusions elements but is counted once, and the Folder placed
    // directly under Exclusions, outside a Folders list, is ignored.
    ASSERT_EQ(2u, list.paths.size());
    EXPECT_EQ(U16(std::string("/a/")), list.paths[0].path);
    EXPECT_EQ(U16(std::string("/b/")), list.paths[1].path);
    EXPECT_EQ(1u, list.excludeMasks.size());
}

TEST_F(ExclusionListTest, EntriesAtAnyDepthInDocumentOrder)
{
    // Masks written before folders, entries nested deeper than their list,
    // an entry inside an entry, and entries outside their own list.
    testsupport::WriteFile(Path("deep.xml"),
                           "<Exclusions><FileMasks><x><FileMask>m1</FileMask></x>"
                           "<Folder>/not-a-folder/</Folder></FileMasks>"
                           "<Folders><Folder IsRecursive=\"1\">/a/<Folder>/b/</Folder></Folder>"
                           "<FileMask>not-a-mask</FileMask><y><z><Folder>/c/</Folder></z></y>"
                           "</Folders><FileMasks><FileMask>m2</FileMask></FileMasks>"
                           "<FileMask>stray</FileMask></Exclusions>");
    ei::ExclusionList list;
    ASSERT_EQ(pyx::sOK, ei::LoadExclusionsFromXml(nullptr, U16(Path("deep.xml")), list));
    // Entries count only inside a list of their own kind, so "/not-a-folder/" is dropped. The
    // outer folder reads as "/a/", not "/a//b/", because the text of a nested entry is not part of
    // its parent's, and the nested entry does not inherit IsRecursive.
    ASSERT_EQ(3u, list.paths.size());
    EXPECT_EQ(U16(std::string("/a/")), list.paths[0].path);
    EXPECT_TRUE(list.paths[0].isRecursive);
    EXPECT_EQ(U16(std::string("/b/")), list.paths[1].path);
    EXPECT_FALSE(list.paths[1].isRecursive);
    EXPECT_EQ(U16(std::string("/c/")), list.paths[2].path);
    // Both FileMasks lists add to one result, in document order, while "not-a-mask" and "stray"
    // are left out.
    ASSERT_EQ(2u, list.excludeMasks.size());
    EXPECT_EQ(U16(std::string("m1")), list.excludeMasks[0]);
    EXPECT_EQ(U16(std::string("m2")), list.excludeMasks[1]);
}

TEST_F(ExclusionListTest, EntitiesAreNeverExpandedOrFetched)
{
    // QDom itself expands internal entities (measured: a 5,000-character
    // nested expansion is accepted), so the loader refuses a declaration
    // with an internal subset before the parser sees it.
    std::string bomb = "<!DOCTYPE Exclusions [<!ENTITY a0 \"" + std::string(100, 'x') + "\">";
    // Each level refers ten times to the one below. With 100 characters in a0, a7 would expand to
    // 100 * 10^7, that is 1,000,000,000 characters, from a file of well under two kilobytes.
    for (int level = 1; level < 8; ++level) {
        bomb += "<!ENTITY a" + std::to_string(level) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&a" + std::to_string(level - 1) + ";";
        bomb += "\">";
    }
    bomb += "]><Exclusions><FileMasks><FileMask>&a7;</FileMask></FileMasks></Exclusions>";
    testsupport::WriteFile(Path("bomb.xml"), bomb);
    ei::ExclusionList list;
    EXPECT_EQ(pyx::eNotFound, ei::LoadExclusionsFromXml(nullptr, U16(Path("bomb.xml")), list));

    // And QDom reads no external entity.
    testsupport::WriteFile(Path("secret.txt"), "SECRET");
    const std::string external =
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + Path("secret.txt") + "\">]><r>&e;</r>";
    // Given straight to the parser, since the loader would refuse the internal subset first. The
    // check holds whether the parser rejects the document or leaves the entity out, so the answer
    // of setContent is not needed.
    QDomDocument other;
    other.setContent(QByteArray::fromStdString(external));
    EXPECT_EQ(-1, other.toString().indexOf(QLatin1String("SECRET")));
}

// Answers -1, the error value of QIODevice::write. It can never equal the number of bytes to
// write, so SaveBytesFile cancels the temporary file and does not commit it.
qint64 FailingWrite(QIODevice&, const QByteArray&)
{
    return -1;
}

TEST_F(ExclusionListTest, AFailedWriteKeepsThePreviousFile)
{
    const std::string file = Path("kept.xml");
    ASSERT_EQ(pyx::sOK, ei::SaveExclusionsToXml(nullptr, U16(file), Sample()));
    const std::string before = ReadAll(file);
    // The writer is shared by the whole process, so it must be put back before another test saves.
    // The check in between is an EXPECT because a failing ASSERT would leave the function and skip
    // the restore. The list saved there is empty, unlike the sample, so a replaced file would
    // differ from `before`.
    const auto previous = ei::qt_serializer::detail::SetDeviceWriter(&FailingWrite);
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::SaveExclusionsToXml(nullptr, U16(file), ei::ExclusionList()));
    ei::qt_serializer::detail::SetDeviceWriter(previous);
    EXPECT_EQ(before, ReadAll(file));
    // No temporary file is left beside it.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        (void)entry;
        ++files;
    }
    // The one entry is kept.xml itself. QSaveFile writes to a temporary file in the same folder,
    // and one left behind would make this 2.
    EXPECT_EQ(1u, files);
    // A folder that does not exist cannot be written.
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::SaveExclusionsToXml(nullptr, U16(Path("none/x.xml")), Sample()));
}

TEST_F(ExclusionListTest, ChildValueHelpers)
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("r"));
    document.appendChild(root);
    // An empty attribute name puts the value into the element's content, here as CDATA because of
    // the ampersand. The next call names an attribute, so its element "d" has no content.
    ei::qt_serializer::SetNodeChildValue(document, root, QStringLiteral("c"), QStringLiteral("v&w"),
                                         QString());
    ei::qt_serializer::SetNodeChildValue(document, root, QStringLiteral("d"), QStringLiteral("1"),
                                         QStringLiteral("at"));
    EXPECT_EQ(QStringLiteral("v&w"), ei::qt_serializer::ValueFromChildNode(
                                         document, root, QStringLiteral("c"), QString()));
    EXPECT_EQ(QStringLiteral("1"), ei::qt_serializer::ValueFromChildNode(
                                       document, root, QStringLiteral("d"), QStringLiteral("at")));
    // A missing child reads as an empty text, the same answer as for a child without content; a
    // caller cannot tell the two apart by the value.
    EXPECT_TRUE(
        ei::qt_serializer::ValueFromChildNode(document, root, QStringLiteral("none"), QString())
            .isEmpty());
    // An empty child name is a programming error and throws, unlike the missing child above. The
    // check comes before the element is created, so `root` gains no child.
    EXPECT_THROW(
        ei::qt_serializer::SetNodeChildValue(document, root, QString(), QString(), QString()),
        code_contracts::InvariantViolationException);
    EXPECT_THROW(ei::qt_serializer::ValueFromChildNode(document, root, QString(), QString()),
                 code_contracts::InvariantViolationException);
}

TEST_F(ExclusionListTest, LegacyFilesWithoutTheCore)
{
    testsupport::WriteFile(Path("old.dat"), "not a legacy file");
    vzm::profile_store::FileFilterProfile profile;
    // One mask is set beforehand, so that the checks below can tell a profile left alone from one
    // that was cleared or filled.
    profile.excludeMasks.push_back(U16(std::string("kept")));
    EXPECT_EQ(pyx::eUnexpected, ei::LoadExclusionsFromDat(nullptr, U16(Path("old.dat")), profile));
    ASSERT_EQ(1u, profile.excludeMasks.size());
    EXPECT_EQ(U16(std::string("kept")), profile.excludeMasks[0]);
}

} // namespace
