#include "services/exportimport/qt_serializer.h"
#include "services/exportimport/vm_list_export.h"
#include "services/tests/services_fixture.h"

#include <framework/ui/base/to_qdatetime.h>
#include <testsupport/temp_env.h>

#include <QLocale>

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace ei = services::export_import;
using ei::VmListExportItem;

pyx::string16_t U16(const std::string& utf8)
{
    const QString text = QString::fromStdString(utf8);
    return pyx::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                           static_cast<size_t>(text.size()));
}

constexpr int64_t kTime = 1700000000; // 2023-11-14 22:13:20 UTC

std::string DateText(int64_t seconds)
{
    return QLocale::system()
        .toString(framework::utils::ToQDateTime(seconds).toLocalTime(), QLocale::ShortFormat)
        .toStdString();
}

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

TEST_F(VmListExportTest, CsvRowsAndTexts)
{
    std::vector<VmListExportItem> items{Item(), Item()};
    items[1].vmId = U16("=cmd|' /C calc'!A0");
    items[1].protectionProfileName = pyx::string16_t();
    items[1].powerState = static_cast<services::PowerState::Type>(7);
    items[1].lastScanTime = kTime;
    items[1].tenantName = U16("line\nbreak");
    const std::string path = Path("list.CSV");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToCsv(nullptr, U16(path), items));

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
    EXPECT_EQ("", testsupport::ReadFile(path));
}

TEST_F(VmListExportTest, ProfileTypeTexts)
{
    const std::map<services::ProtectionProfileType::Type, std::string> texts = {
        {services::ProtectionProfileType::Unassigned, "Unassigned"},
        {services::ProtectionProfileType::Root, "Root"},
        {services::ProtectionProfileType::Custom, "Custom"},
        {services::ProtectionProfileType::Unprotected, "Unprotected"},
        {services::ProtectionProfileType::ProtectionDisabled, "ProtectionDisabled"}};
    std::vector<VmListExportItem> items;
    for (const auto& text : texts) {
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
    items[0].vmPath = U16("dc/a]]><Injected/>&b");
    const std::string path = Path("list.xml");
    ASSERT_EQ(pyx::sOK, ei::ExportVmListToXml(nullptr, U16(path), items));
    const std::string bytes = testsupport::ReadFile(path);
    EXPECT_NE(0xEF, static_cast<unsigned char>(bytes[0])); // no byte-order mark
    EXPECT_NE(std::string::npos, bytes.find("<!DOCTYPE VirtualMachines>\r\n"));
    EXPECT_EQ(std::string::npos, bytes.find("<Injected/>"));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(bytes.c_str())) << bytes;
    const pugi::xml_node vm = document.child("VirtualMachines").child("VirtualMachine");
    ASSERT_TRUE(vm);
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
    const struct
    {
        const char* attribute;
        // The service enumeration the table is keyed by, as the miss names it.
        const char* type;
        Setter set;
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
        for (uint32_t value = 0; value <= e.texts.size(); ++value) {
            items.emplace_back();
            e.set(items.back(), value);
        }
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
        EXPECT_EQ(e.texts.size() + 1, value);
        EXPECT_EQ(1u,
                  Traced(300, "UI\tMappers: Mapping for value " + std::to_string(e.texts.size()) +
                                  " is not defined in framework::ValueMapper<services::" + e.type +
                                  "::Type"));
    }
}

qint64 FailingWrite(QIODevice&, const QByteArray&)
{
    return -1;
}

TEST_F(VmListExportTest, FailuresKeepThePreviousFile)
{
    const std::string path = Path("list.csv");
    testsupport::WriteFile(path, "previous");
    const auto previous = ei::qt_serializer::detail::SetDeviceWriter(&FailingWrite);
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToCsv(nullptr, U16(path), {Item()}));
    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToXml(nullptr, U16(path), {Item()}));
    ei::qt_serializer::detail::SetDeviceWriter(previous);
    EXPECT_EQ("previous", testsupport::ReadFile(path));

    EXPECT_EQ(static_cast<pyx::result_t>(0x80000059u),
              ei::ExportVmListToCsv(nullptr, U16(Path("missing/list.csv")), {Item()}));
    EXPECT_EQ(1u, Traced(300, "UI\tFailed to open file for writing: " + Path("missing/list.csv")));
}

} // namespace
