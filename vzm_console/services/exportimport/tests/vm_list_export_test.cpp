/*
 * Checks the CSV and XML exports of virtual machine lists by writing them to a temporary folder
 * and reading them back as raw bytes, through pugixml and through Python's own parsers. Most tests
 * start from one filled record, alter a few fields and compare the result with literal texts, Qt's
 * date texts or hexadecimal dumps. The helpers for CSV quoting and prepared date patterns are also
 * called directly. Mapping misses and refusals are counted in the fixture's trace by level and
 * text. The time zone and the device writer are process-wide, so the tests that replace them put
 * them back.
 */
#include "services/exportimport/qt_serializer.h"
#include "services/exportimport/vm_list_export.h"
#include "services/tests/services_fixture.h"

#include <framework/ui/base/to_qdatetime.h>
#include <testsupport/python_reader.h>
#include <testsupport/temp_env.h>

#include <QLocale>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

namespace ei = services::export_import;
using ei::VmListExportItem;

// Decodes through QString, so text outside ASCII arrives as proper UTF-16. The length is counted
// in units, two for a character beyond U+FFFF.
pyx::string16_t U16(const std::string& utf8)
{
    const QString text = QString::fromStdString(utf8);
    return pyx::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                           static_cast<size_t>(text.size()));
}

constexpr int64_t kTime = 1700000000; // 2023-11-14 22:13:20 UTC

// Builds the expected text from the machine's own locale and time zone, so the comparisons hold
// wherever the tests run.
std::string DateText(int64_t seconds)
{
    return QLocale::system()
        .toString(framework::utils::ToQDateTime(seconds).toLocalTime(), QLocale::ShortFormat)
        .toStdString();
}

// The values are picked for their output. The comma in the profile name and the quotes in the
// tenant name force CSV quoting, and the two zero dates come out as "Undefined" and "Never
// started". The text in vmName appears in no expected row or attribute, so an export that wrote it
// would fail the exact comparisons.
VmListExportItem Item()
{
    VmListExportItem item;
    item.vmId = U16("vm-1");
    item.vmName = U16("not written");
    item.vmPath = U16("dc/folder/web-01");
    item.protectionState = services::ProtectionState::Protected;
    item.powerState = services::PowerState::PowerOn;
    item.protectionProfileType = services::ProtectionProfileType::Custom;
    item.protectionProfileName = U16("Profile, main");
    item.platformType = services::PlatformType::Server;
    item.lastUpdateTime = kTime;
    item.basesDate = 0;
    item.lastScanTime = 0;
    item.nsxProtectableStatus = services::NsxProtectableStatus::Applied;
    item.networkNsxProtectableStatus = services::NsxProtectableStatus::NotApplicable;
    item.networkProtectionStatus = services::NetworkProtectionStatus::Protected;
    item.networkProtectionMode = services::NetworkProtectionMode::Mirrored;
    item.availabilityStatus = services::AvailabilityStatus::Available;
    item.networkAvailabilityStatus = services::NetworkAvailabilityStatus::Online;
    item.tenantId = U16("t-1");
    item.tenantName = U16("Tenant \"A\"");
    return item;
}

class VmListExportTest : public ::testing::Test
{
protected:
    std::string Path(const char* name) const { return folder.Path() + "/" + name; }
    // Counts the entries that contain the text and also have the given level; the comparison adds
    // 1 or 0.
    size_t Traced(uint32_t level, const std::string& part) const
    {
        size_t count = 0;
        for (const auto& entry : services.host.Find(part))
            count += entry.level == level;
        return count;
    }

    servicestest::ProductServicesHost services;
    testsupport::TempFolder folder;
};

// A comma, quote, CR or LF puts the field in quotes, and quotes inside are doubled. A leading =,
// +, - or @ also gets an apostrophe in front, so that a spreadsheet shows text and runs no
// formula: +1 becomes "'+1" with its quotes. In a=b the sign is not first, so the field stays as
// it is, and outer spaces are kept without quoting.
TEST(VmListExportQuoting, CsvFields)
{
    const struct
    {
        const char* value;
        const char* written;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"  spaced  ", "  spaced  "},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
        {"+1", "\"'+1\""},
        {"-2", "\"'-2\""},
        {"@SUM(A1)", "\"'@SUM(A1)\""},
        {"a=b", "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.written, ei::detail::QuoteCsvValue(QString::fromUtf8(c.value)).toStdString());
    }
}

// The prepared pattern writes what QLocale writes, in both languages, for
// their short formats and for formats using every field it prepares.
TEST(VmListExportDates, PatternWritesQLocaleTexts)
{
    // A zone with summer time, so that the offset changes within the table.
    const char* const saved = std::getenv("TZ");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    // A POSIX rule, which needs no zone database. The sign is reversed, so CET-1 is one hour ahead
    // of UTC; summer time runs from the last Sunday of March to the last Sunday of October, ending
    // at 3:00 local time.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // Makes the C library take up the new TZ value.
    tzset();
    // The destructor restores the zone however the test ends. The flag had tells a variable that
    // was unset from one that was set but empty, as both give an empty value.
    struct Restore
    {
        bool had;
        std::string value;
        ~Restore()
        {
            if (had)
                setenv("TZ", value.c_str(), 1);
            else
                unsetenv("TZ");
            tzset();
        }
    } restore{saved != nullptr, previous};

    // The two summer-time entries are the exact instants of change: 01:00 UTC in March is 02:00
    // CET, when clocks jump to 3:00, and 01:00 UTC in October is 3:00 CEST, when they fall back to
    // 2:00.
    const int64_t dates[] = {
        1,           // the first second, 1970-01-01
        946684799,   // 1999-12-31 23:59:59 UTC: a two-digit year of 99
        951782400,   // 2000-02-29 00:00:00 UTC: a leap day at midnight
        1700000000,  // an evening
        1700006400,  // past midnight
        1711846800,  // 2024-03-31 01:00 UTC: around a change to summer time
        1729990800,  // 2024-10-27 01:00 UTC: around the change back
        1719835200,  // noon
        1719834000,  // before noon
        4102444800,  // 2100-01-01
        -1,          // before the platform's range: the default text
        32535215999, // the platform's last second, in the year 3000
        32535216000, // past it
        253402300800 // 10000-01-01
    };
    // The order matters, since the checks on Prepared() below pick entries 4 and 5 by index: the
    // first has quoted text and the zone, the second has milliseconds.
    const char* const formats[] = {"d MMM yyyy h:mm:ss AP", "dddd, dd MMMM yy, hh:m:s ap",
                                   "ddd d.M.yyyy HH:mm a",  "yyyy-MM-dd H:mm A",
                                   "h 'o''clock' t",        "HH:mm:ss.zzz"};
    for (const char* name : {"en_US", "ru_RU"}) {
        const QLocale locale(QString::fromLatin1(name));
        std::vector<QString> tried{locale.dateTimeFormat(QLocale::ShortFormat),
                                   locale.dateTimeFormat(QLocale::LongFormat)};
        for (const char* format : formats)
            tried.push_back(QString::fromLatin1(format));
        for (const QString& format : tried) {
            const ei::detail::DateTimePattern pattern(locale, format);
            for (const int64_t seconds : dates) {
                SCOPED_TRACE(std::string(name) + " " + format.toStdString() + " " +
                             std::to_string(seconds));
                // Both sides get the same default text, so the two must also agree on which dates
                // are out of range.
                EXPECT_EQ(
                    ei::detail::LocaleDateTimeText(locale, format, seconds, QStringLiteral("none"))
                        .toStdString(),
                    pattern.Text(seconds, QStringLiteral("none")).toStdString());
            }
        }
        // The short format, which exports write, is prepared; quoted text, the
        // zone and fractions are left to QLocale.
        EXPECT_TRUE(ei::detail::DateTimePattern(locale, locale.dateTimeFormat(QLocale::ShortFormat))
                        .Prepared());
        EXPECT_FALSE(
            ei::detail::DateTimePattern(locale, QString::fromLatin1(formats[4])).Prepared());
        EXPECT_FALSE(
            ei::detail::DateTimePattern(locale, QString::fromLatin1(formats[5])).Prepared());
    }
}

TEST_F(VmListExportTest, CsvRowsAndTexts)
{
    std::vector<VmListExportItem> items{Item(), Item()};
    // Starts with an equals sign, so the row must show the apostrophe and the quotes around it.
    items[1].vmId = U16("=cmd|' /C calc'!A0");
    // With no profile name the export falls back to the text of the profile type, here "Custom".
    items[1].protectionProfileName = pyx::string16_t();
    // A value outside the mapping: the field is left empty and one trace at level 300 names the
    // value and the type.
    items[1].powerState = static_cast<services::PowerState::Type>(7);
    items[1].lastScanTime = kTime;
    items[1].tenantName = U16("line\nbreak");
    const std::string path = Path("list.CSV");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToCsv(nullptr, U16(path), items));

    // Rows end in CR LF, while the line feed inside the last tenant name stays a single LF within
    // its quotes.
    const std::string expected =
        "VmId,NsxProtectableStatus,ProtectionState,PowerState,FullPath,ProtectionProfileName,"
        "PlatformType,LastUpdateTime,BaseDate,LastScanTime,NetworkProtectionStatus,"
        "NetworkProtectionMode,NetworkNsxProtectableStatus,FileProtectionAvailabilityStatus,"
        "NetworkProtectionAvailabilityStatus,TenantId,TenantName\r\n"
        "vm-1,Applied,Protected,On,dc/folder/web-01,\"Profile, main\",Server," +
        DateText(kTime) +
        ",Undefined,Never started,Protected,Mirrored,NotApplicable,Available,"
        "Online,t-1,\"Tenant \"\"A\"\"\"\r\n"
        "\"'=cmd|' /C calc'!A0\",Applied,Protected,,dc/folder/web-01,Custom,Server," +
        DateText(kTime) + ",Undefined," + DateText(kTime) +
        ",Protected,Mirrored,NotApplicable,Available,Online,t-1,\"line\nbreak\"\r\n";
    EXPECT_EQ(expected, testsupport::ReadFile(path));
    EXPECT_EQ(1u, Traced(300, "UI\tMappers: Mapping for value 7 is not defined in "
                              "framework::ValueMapper<services::PowerState::Type"));
    EXPECT_EQ(1u, Traced(800, "UI\tSaving virtual machine list to file: " + path));

    // An empty list writes an empty file.
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToCsv(nullptr, U16(path), {}));
    // Not even the header row is written, and the rows of the earlier export to this path are
    // gone.
    EXPECT_EQ("", testsupport::ReadFile(path));
}

TEST_F(VmListExportTest, ProfileTypeTexts)
{
    // The map is sorted by enumeration value. The items are added in that order and the loop over
    // the XML walks it again, which pairs each element with its text.
    const std::map<services::ProtectionProfileType::Type, std::string> texts = {
        {services::ProtectionProfileType::Unassigned, "Unassigned"},
        {services::ProtectionProfileType::Root, "Root"},
        {services::ProtectionProfileType::Custom, "Custom"},
        {services::ProtectionProfileType::Unprotected, "Unprotected"},
        {services::ProtectionProfileType::ProtectionDisabled, "ProtectionDisabled"}};
    std::vector<VmListExportItem> items;
    for (const auto& text : texts) {
        // All other fields keep their defaults. The empty profile name brings out the type's text,
        // and the defaults for power state and dates are checked below as well.
        VmListExportItem item;
        item.protectionProfileType = text.first;
        items.push_back(item);
    }
    const std::string path = Path("profiles.xml");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), items));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    size_t i = 0;
    auto it = texts.begin();
    for (pugi::xml_node vm : document.child("VirtualMachines").children("VirtualMachine")) {
        // Stops before the iterator is dereferenced past the end if the file holds too many
        // elements; the count after the loop catches too few.
        ASSERT_NE(texts.end(), it);
        EXPECT_EQ(it->second, vm.attribute("ProtectionProfileName").value());
        EXPECT_STREQ("Undefined", vm.attribute("PowerState").value());
        EXPECT_STREQ("Never started", vm.attribute("LastScanTime").value());
        EXPECT_STREQ("Undefined", vm.attribute("BaseDate").value());
        ++it;
        ++i;
    }
    EXPECT_EQ(texts.size(), i);
}

TEST_F(VmListExportTest, XmlReadBackByAnotherParser)
{
    std::vector<VmListExportItem> items{Item()};
    // In a CDATA section the "]]>" would end the section early, and the rest would be parsed as an
    // element of its own.
    items[0].vmPath = U16("dc/a]]><Injected/>&b");
    const std::string path = Path("list.xml");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), items));
    const std::string bytes = testsupport::ReadFile(path);
    // 0xEF is the first byte of the UTF-8 byte-order mark.
    EXPECT_NE(0xEF, static_cast<unsigned char>(bytes[0])); // no byte-order mark
    EXPECT_NE(std::string::npos, bytes.find("<!DOCTYPE VirtualMachines>\r\n"));
    // The path must be escaped: its raw tag may not appear anywhere in the bytes.
    EXPECT_EQ(std::string::npos, bytes.find("<Injected/>"));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(bytes.c_str())) << bytes;
    const pugi::xml_node vm = document.child("VirtualMachines").child("VirtualMachine");
    ASSERT_TRUE(vm);
    // pugixml returns the first text or CDATA child here, so a path split over several nodes would
    // compare short.
    EXPECT_EQ(std::string("dc/a]]><Injected/>&b"), vm.text().get());
    const std::map<std::string, std::string> attributes = {
        {"VmId", "vm-1"},
        {"NsxProtectableStatus", "Applied"},
        {"NetworkNsxProtectableStatus", "NotApplicable"},
        {"ProtectionState", "Protected"},
        {"NetworkProtectionStatus", "Protected"},
        {"NetworkProtectionMode", "Mirrored"},
        {"PowerState", "On"},
        {"FileProtectionAvailabilityStatus", "Available"},
        {"NetworkProtectionAvailabilityStatus", "Online"},
        {"ProtectionProfileName", "Profile, main"},
        {"PlatformType", "Server"},
        {"LastUpdateTime", DateText(kTime)},
        {"BaseDate", "Undefined"},
        {"LastScanTime", "Never started"},
        {"TenantId", "t-1"},
        {"TenantName", "Tenant \"A\""}};
    // The loop rejects an attribute that is not in the map, and the count afterwards rejects a
    // missing one, so together they fix the exact set.
    size_t count = 0;
    for (pugi::xml_attribute attribute : vm.attributes()) {
        SCOPED_TRACE(attribute.name());
        ASSERT_TRUE(attributes.count(attribute.name()));
        EXPECT_EQ(attributes.at(attribute.name()), attribute.value());
        ++count;
    }
    EXPECT_EQ(attributes.size(), count);

    // An empty list: an empty root.
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), {}));
    ASSERT_TRUE(document.load_file(path.c_str()));
    EXPECT_TRUE(document.child("VirtualMachines"));
    EXPECT_FALSE(document.child("VirtualMachines").first_child());
}

// Every value of every enumeration, read back from the XML attributes.
TEST_F(VmListExportTest, EnumerationTexts)
{
    using Setter = void (*)(VmListExportItem&, uint32_t);
    // One row for each exported enumeration attribute. Type and attribute can differ:
    // NetworkNsxProtectableStatus is mapped by the NsxProtectableStatus table, and its trace names
    // that type.
    const struct
    {
        const char* attribute;
        // The service enumeration the table is keyed by, as the miss names it.
        const char* type;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        Setter set;
        // The position in the list is the numeric value of the enumeration: "On" at index 1 of
        // PowerState means value 1.
        std::vector<std::string> texts;
    } enums[] = {
        {"FileProtectionAvailabilityStatus",
         "AvailabilityStatus",
         [](VmListExportItem& i, uint32_t v) {
             i.availabilityStatus = static_cast<services::AvailabilityStatus::Type>(v);
         },
         {"Unknown", "Unavailable", "Available", "Online"}},
        {"NetworkProtectionAvailabilityStatus",
         "NetworkAvailabilityStatus",
         [](VmListExportItem& i, uint32_t v) {
             i.networkAvailabilityStatus =
                 static_cast<services::NetworkAvailabilityStatus::Type>(v);
         },
         {"Unknown", "Unavailable", "Available", "Online"}},
        {"NetworkProtectionMode",
         "NetworkProtectionMode",
         [](VmListExportItem& i, uint32_t v) {
             i.networkProtectionMode = static_cast<services::NetworkProtectionMode::Type>(v);
         },
         {"Unknown", "Normal", "Mirrored"}},
        {"NetworkProtectionStatus",
         "NetworkProtectionStatus",
         [](VmListExportItem& i, uint32_t v) {
             i.networkProtectionStatus = static_cast<services::NetworkProtectionStatus::Type>(v);
         },
         {"Undefined", "NotProtected", "Protected"}},
        {"NsxProtectableStatus",
         "NsxProtectableStatus",
         [](VmListExportItem& i, uint32_t v) {
             i.nsxProtectableStatus = static_cast<services::NsxProtectableStatus::Type>(v);
         },
         {"Undefined", "NotApplicable", "NotApplied", "Applied"}},
        {"NetworkNsxProtectableStatus",
         "NsxProtectableStatus",
         [](VmListExportItem& i, uint32_t v) {
             i.networkNsxProtectableStatus = static_cast<services::NsxProtectableStatus::Type>(v);
         },
         {"Undefined", "NotApplicable", "NotApplied", "Applied"}},
        {"PlatformType",
         "PlatformType",
         [](VmListExportItem& i, uint32_t v) {
             i.platformType = static_cast<services::PlatformType::Type>(v);
         },
         {"Undefined", "Desktop", "Server"}},
        {"PowerState",
         "PowerState",
         [](VmListExportItem& i, uint32_t v) {
             i.powerState = static_cast<services::PowerState::Type>(v);
         },
         {"Undefined", "On", "Off"}},
        {"ProtectionState",
         "ProtectionState",
         [](VmListExportItem& i, uint32_t v) {
             i.protectionState = static_cast<services::ProtectionState::Type>(v);
         },
         {"NotProtected", "Protected"}},
    };
    const std::string path = Path("enums.xml");
    for (const auto& e : enums) {
        SCOPED_TRACE(e.attribute);
        std::vector<VmListExportItem> items;
        // Runs one past the last text on purpose. PowerState has three texts, so items are made
        // for 0, 1, 2 and 3, and 3 is the miss.
        for (uint32_t value = 0; value <= e.texts.size(); ++value) {
            items.emplace_back();
            e.set(items.back(), value);
        }
        // Each row expects exactly one trace, so entries from earlier exports have to go first.
        services.host.Clear();
        ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), items));
        pugi::xml_document document;
        ASSERT_TRUE(document.load_file(path.c_str()));
        size_t value = 0;
        for (pugi::xml_node vm : document.child("VirtualMachines").children("VirtualMachine")) {
            // One past the table: the empty text and a trace.
            const std::string expected = value < e.texts.size() ? e.texts[value] : "";
            EXPECT_EQ(expected, vm.attribute(e.attribute).value()) << value;
            ++value;
        }
        // The elements must number one more than the texts, which shows that the unmapped value
        // did not drop its item.
        EXPECT_EQ(e.texts.size() + 1, value);
        EXPECT_EQ(1u,
                  Traced(300, "UI\tMappers: Mapping for value " + std::to_string(e.texts.size()) +
                                  " is not defined in framework::ValueMapper<services::" + e.type +
                                  "::Type"));
    }
}

// Returns -1, the value by which QIODevice::write reports an error, and leaves the device
// untouched.
qint64 FailingWrite(QIODevice&, const QByteArray&)
{
    return -1;
}

// Python's csv and xml.etree list each row as the hexadecimal UTF-8 of its
// fields (CSV) or of the named attributes and the text (XML), one line a
// row; lone surrogates come out as their three bytes.
constexpr char kReaderScript[] = R"(import csv, sys
import xml.etree.ElementTree as ET

def h(text):
    return text.encode('utf-8', 'surrogatepass').hex()

if sys.argv[1] == 'csv':
    with open(sys.argv[2], newline='', encoding='utf-8') as f:
        for row in csv.reader(f):
            print(' '.join(h(v) for v in row))
else:
    for vm in ET.parse(sys.argv[2]).getroot().iter('VirtualMachine'):
        print(' '.join(h(vm.get(k)) for k in sys.argv[3:]) + ' ' + h(vm.text or ''))
)";

// Starts with one empty field and opens another at each space, so empty values keep their place:
// "61  62", with two spaces, gives "61", "" and "62". Splitting on runs of spaces would shift the
// columns after an empty value.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == ' ')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

// Passes the units on unchanged. Tests need this for lone surrogates, which valid UTF-8, and so
// U16, cannot express.
pyx::string16_t Units(const std::u16string& text)
{
    return pyx::string16_t(text.data(), text.size());
}

// Building the QString from QChar and a length takes a leading U+FEFF or U+FFFE as text;
// QString::fromUtf16 would read it as a byte-order mark.
std::string Utf8(const std::u16string& text)
{
    const QString q(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    return q.toStdString();
}

// Texts that once came out changed (a leading U+FEFF or U+FFFE, carriage returns
// next to the characters that make CDATA) reach another reader unchanged.
TEST_F(VmListExportTest, PythonReadsBackEveryTextOfBothFiles)
{
    struct Texts
    {
        std::u16string vmId, path, profile, tenantId, tenantName;
    };
    // The first row puts U+FEFF in front and mixes line ends with markup characters. The second
    // has a tab, "]]>", a character that takes two UTF-16 units, and a carriage return between
    // markup characters.
    const Texts carried[] = {
        {u"\uFEFFa", u"\uFEFFdc/<a>\r\nb", u"x,y\r\nz", u"a\r\nb\rc\n", u"a>\r\n"},
        {u"a\tb", u"dc/a]]>b\r", u"\U0001F600 \u20AC", u"\"q\"", u"&<\r>"},
    };
    const std::u16string csvOnly = u"\uFFFEa,b"; // no XML character
    std::vector<VmListExportItem> items;
    for (const Texts& t : carried) {
        VmListExportItem item = Item();
        item.vmId = Units(t.vmId);
        item.vmPath = Units(t.path);
        item.protectionProfileName = Units(t.profile);
        item.tenantId = Units(t.tenantId);
        item.tenantName = Units(t.tenantName);
        items.push_back(item);
    }

    // XML: the attributes and the path's text.
    const std::string xml = Path("list.xml");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(xml), items));
    // Follows the order in which the script prints a row: the attributes as named in its
    // arguments, then the element's text, which holds the path.
    std::string expected;
    for (const Texts& t : carried)
        expected += testsupport::Hex(Utf8(t.vmId)) + " " + testsupport::Hex(Utf8(t.profile)) + " " +
                    testsupport::Hex(Utf8(t.tenantId)) + " " +
                    testsupport::Hex(Utf8(t.tenantName)) + " " + testsupport::Hex(Utf8(t.path)) +
                    "\n";
    EXPECT_EQ(expected, testsupport::RunPython(folder, kReaderScript,
                                               {"xml", xml, "VmId", "ProtectionProfileName",
                                                "TenantId", "TenantName"}));
    // A value with a carriage return is character data, never CDATA (where
    // a reader turns it into a line feed).
    EXPECT_NE(std::string::npos, testsupport::ReadFile(xml).find("dc/&lt;a>&#xd;"))
        << testsupport::ReadFile(xml);

    // CSV: the same and a text that begins with U+FFFE.
    items[1].vmId = Units(csvOnly);
    const std::string csv = Path("list.csv");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToCsv(nullptr, U16(csv), items));
    // The script opens the file with newline='', so Python's csv module sees the carriage returns
    // as they were written.
    const std::string rows = testsupport::RunPython(folder, kReaderScript, {"csv", csv});
    std::vector<std::string> lines;
    // Splitting at line feeds is sound because the script prints hexadecimal digits and spaces;
    // line breaks inside a field arrive as 0d and 0a.
    for (size_t from = 0, at; (at = rows.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(rows.substr(from, at - from));
    // The header and two data rows, which is why the loop below reads lines[i + 1].
    ASSERT_EQ(3u, lines.size()) << rows;
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> fields = Fields(lines[i + 1]);
        // Indexes 0, 4, 5, 15 and 16 of the 17 columns are VmId, FullPath, ProtectionProfileName,
        // TenantId and TenantName.
        ASSERT_EQ(17u, fields.size());
        EXPECT_EQ(testsupport::Hex(Utf8(i ? csvOnly : carried[0].vmId)), fields[0]);
        EXPECT_EQ(testsupport::Hex(Utf8(carried[i].path)), fields[4]);
        EXPECT_EQ(testsupport::Hex(Utf8(carried[i].profile)), fields[5]);
        EXPECT_EQ(testsupport::Hex(Utf8(carried[i].tenantId)), fields[15]);
        EXPECT_EQ(testsupport::Hex(Utf8(carried[i].tenantName)), fields[16]);
    }
}

// XML cannot carry every character: such a list is refused whole, and the
// file is left as it was; the CSV file writes a lone surrogate as "?".
TEST_F(VmListExportTest, XmlRefusesWhatItCannotCarry)
{
    const std::string path = Path("list.xml");
    // A valid export first, so that there is a file which the refusals could damage.
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), {Item()}));
    const std::string before = testsupport::ReadFile(path);
    // Two noncharacters, a high and a low surrogate without their partners, and two control
    // characters, each outside the set that XML 1.0 allows.
    const std::u16string refused[] = {u"\uFFFEa,b",
                                      u"a\uFFFF",
                                      std::u16string(u"a") + char16_t(0xD800),
                                      std::u16string(1, char16_t(0xDC00)),
                                      u"\x01",
                                      u"x\x1B"};
    for (const std::u16string& text : refused) {
        // Tries both places a text can go: 0 puts it in an attribute through the tenant name, 1 in
        // the element's text through the path.
        for (int field = 0; field < 2; ++field) {
            VmListExportItem item = Item();
            (field ? item.vmPath : item.tenantName) = Units(text);
            EXPECT_EQ(pyx::eInvalidArgument, ei::ExportVmListToXml(nullptr, U16(path), {item}))
                << Utf8(text);
        }
    }
    EXPECT_EQ(before, testsupport::ReadFile(path));
    // Six texts in two fields each, with one trace for every refusal.
    EXPECT_EQ(12u, Traced(300, "a value holds a character XML cannot carry"));

    VmListExportItem item = Item();
    item.vmId = Units(std::u16string(u"a") + char16_t(0xD800));
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToCsv(nullptr, U16(Path("list.csv")), {item}));
    // The line break in front ties the match to the start of the data row, where VmId stands.
    EXPECT_NE(std::string::npos, testsupport::ReadFile(Path("list.csv")).find("\r\na?,"));
}

TEST_F(VmListExportTest, FailuresKeepThePreviousFile)
{
    const std::string path = Path("list.csv");
    testsupport::WriteFile(path, "previous");
    // Keeps the writer that was in force, to be put back once both exports have failed.
    const auto previous = ei::qt_serializer::detail::SetDeviceWriter(&FailingWrite);
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToCsv(nullptr, U16(path), {Item()}));
    // Aims at the same path as the CSV export, so the single comparison below covers both formats.
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToXml(nullptr, U16(path), {Item()}));
    ei::qt_serializer::detail::SetDeviceWriter(previous);
    EXPECT_EQ("previous", testsupport::ReadFile(path));

    // Here the folder does not exist, so the file cannot even be opened; the result code is the
    // same as for a failed write, and the trace gives the path.
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToCsv(nullptr, U16(Path("missing/list.csv")), {Item()}));
    EXPECT_EQ(1u, Traced(300, "UI\tFailed to open file for writing: " + Path("missing/list.csv")));
}

} // namespace
