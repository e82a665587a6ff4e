#include "property_readers.h"

#include "object_updates_fixture.h"

#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

namespace mob = vzm::vcenter::mob_info;
using namespace vzm::vcenter_facade_detail;
using pyx::string16_t;
using pyx::types::string8_t;

std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}
std::u16string U(const string16_t& text)
{
    return std::u16string(text.begin(), text.size());
}

class ReadersTest : public ::testing::Test
{
protected:
    void Text(const char* name, const char16_t* value)
    {
        update_test::AddText(properties, name, value);
    }
    void Xml(const char* name, const std::string& inner)
    {
        update_test::AddXml(properties, name, inner);
    }
    bool Traced(uint32_t level, const std::string& part) const
    {
        for (const auto& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    testsupport::RecordingTracer tracer;
    PropertyList properties;
};

TEST_F(ReadersTest, FolderAndDatacenter)
{
    Text("name", u"a%2fb%5Cc");
    Text("parent", u"Folder:group-d1");
    Xml("childEntity", "<ArrayOfMobId><MobId type=\"Folder\" value=\"Folder:group-v3\"/>"
                       "<MobId value=\"vm-7\"/></ArrayOfMobId>");
    Text("hostFolder", u"Folder:group-h4");
    Text("vmFolder", u"group-v3");
    mob::Folder folder;
    ReadFolderProperties(&tracer, properties, folder);
    EXPECT_EQ(U(folder.name), u"a/b\\c");
    EXPECT_EQ(S(folder.parent), "group-d1");
    ASSERT_EQ(folder.objects.size(), 2u);
    EXPECT_EQ(S(folder.objects[0]), "group-v3");
    EXPECT_EQ(S(folder.objects[1]), "vm-7");

    mob::DataCenter dc;
    dc.networkFolder = "kept";
    ReadDatacenterProperties(&tracer, properties, dc);
    EXPECT_EQ(S(dc.hostFolder), "group-h4");
    EXPECT_EQ(S(dc.vmFolder), "group-v3");
    EXPECT_EQ(S(dc.networkFolder), "kept") << "a property not carried leaves its field";
}

TEST_F(ReadersTest, ComputeResourceResourcePoolAndVApp)
{
    Text("name", u"cluster");
    Text("parent", u"ClusterComputeResource:domain-c7");
    Xml("host", "<ArrayOfMobId><MobId value=\"HostSystem:host-1\"/></ArrayOfMobId>");
    Text("resourcePool", u"ResourcePool:resgroup-8");
    mob::ComputeResource cr;
    ReadComputeResourceProperties(&tracer, properties, cr);
    ASSERT_EQ(cr.hosts.size(), 1u);
    EXPECT_EQ(S(cr.hosts[0]), "host-1");
    EXPECT_EQ(S(cr.rootResourcePool), "resgroup-8");

    mob::ResourcePool root;
    ReadResourcePoolProperties(&tracer, properties, root);
    EXPECT_TRUE(root.isRoot);
    EXPECT_EQ(S(root.parent), "domain-c7");

    PropertyList child;
    properties.swap(child);
    Text("parent", u"ResourcePool:resgroup-8");
    Xml("vm", "<ArrayOfMobId><MobId value=\"VirtualMachine:vm-1\"/></ArrayOfMobId>");
    mob::ResourcePool pool;
    ReadResourcePoolProperties(&tracer, properties, pool);
    EXPECT_FALSE(pool.isRoot);
    ASSERT_EQ(pool.vms.size(), 1u);
    EXPECT_EQ(S(pool.vms[0]), "vm-1");

    mob::VApp vapp;
    ReadVAppProperties(&tracer, properties, vapp);
    EXPECT_EQ(S(vapp.parent), "resgroup-8");
    EXPECT_TRUE(vapp.vms.empty()) << "a vApp reads its name and parent only";
}

TEST_F(ReadersTest, HostAndItsCpuCounts)
{
    Text("name", u"esx-1");
    Text("summary.config.product.version", u"7.0.3");
    Xml("runtime.powerState", "<HostSystemPowerState>standBy</HostSystemPowerState>");
    Text("hardware.cpuInfo.numCpuPackages", u"2");
    Text("hardware.cpuInfo.numCpuCores", u"many");
    mob::Host host;
    host.mobId = "host-1";
    host.numCores = 12;
    ReadHostProperties(&tracer, properties, host);
    EXPECT_EQ(U(host.version), u"7.0.3");
    EXPECT_EQ(host.powerState, 3u);
    EXPECT_EQ(host.numCpus, 2u);
    EXPECT_EQ(host.numCores, 12u) << "an unreadable count keeps the previous value";
    EXPECT_TRUE(Traced(300, "host-1"));
    EXPECT_TRUE(Traced(300, "hardware.cpuInfo.numCpuCores"));

    // Out of range, and the empty value of a removed property.
    for (const char16_t* bad : {u"32768", u"-32769", u"", u"1 ", u"+"}) {
        properties.clear();
        Text("hardware.cpuInfo.numCpuPackages", bad);
        ReadHostProperties(&tracer, properties, host);
        EXPECT_EQ(host.numCpus, 2u);
    }
    properties.clear();
    Text("hardware.cpuInfo.numCpuPackages", u"-32768");
    ReadHostProperties(&tracer, properties, host);
    EXPECT_EQ(static_cast<int16_t>(host.numCpus), -32768);
}

TEST_F(ReadersTest, PowerStates)
{
    struct Row
    {
        const char* xml;
        uint32_t code;
    };
    const Row rows[] = {
        {"<VirtualMachinePowerState>poweredOff</VirtualMachinePowerState>", 0},
        {"<VirtualMachinePowerState>suspended</VirtualMachinePowerState>", 1},
        {"<VirtualMachinePowerState>poweredOn</VirtualMachinePowerState>", 2},
        {"<HostSystemPowerState>standBy</HostSystemPowerState>", 3},
        {"<HostSystemPowerState>poweredon</HostSystemPowerState>", 4},
        {"<Other>poweredOn</Other>", 4},
    };
    for (const Row& row : rows) {
        properties.clear();
        Xml("runtime.powerState", row.xml);
        EXPECT_EQ(ReadPowerState(properties[0].node), row.code) << row.xml;
    }
    EXPECT_EQ(ReadPowerState(pyx::storage::Node()), 4u);
}

TEST_F(ReadersTest, VirtualMachine)
{
    Text("name", u"web%2B1");
    Text("config.template", u"False");
    Text("parent", u"Folder:group-v3");
    Text("config.uuid", u"00112233-4455-6677-8899-aabbccddeeff");
    Text("config.instanceUuid", u"not a guid");
    Text("runtime.host", u"HostSystem:host-1");
    Text("resourcePool", u"ResourcePool:resgroup-8");
    Text("guest.hostName", u"web1.local");
    Text("guest.ipAddress", u"10.0.0.5");
    Text("guest.guestId", u"windows9Server64Guest");
    Text("guest.guestFullName", u"Microsoft Windows Server 2016 (64-bit)");
    Text("config.files.vmPathName", u"[ds1] web1/web1.vmx");
    Xml("runtime.powerState", "<VirtualMachinePowerState>poweredOn</VirtualMachinePowerState>");
    Xml("config.datastoreUrl",
        "<ArrayOfVirtualMachineConfigInfoDatastoreUrlPair><"
        "VirtualMachineConfigInfoDatastoreUrlPair>"
        "<name>ds1</name><url>/vmfs/volumes/abc</url></VirtualMachineConfigInfoDatastoreUrlPair>"
        "<VirtualMachineConfigInfoDatastoreUrlPair><name>no-url</name>"
        "</VirtualMachineConfigInfoDatastoreUrlPair>"
        "</ArrayOfVirtualMachineConfigInfoDatastoreUrlPair>");
    Xml("config.managedBy", "<ManagedByInfo><extensionKey>x</extensionKey></ManagedByInfo>");
    mob::VirtualMachine vm;
    vm.mobId = "vm-1";
    ReadVirtualMachineProperties(&tracer, properties, vm);
    EXPECT_EQ(U(vm.name), u"web+1");
    EXPECT_FALSE(vm.isTemplate);
    EXPECT_EQ(S(vm.parentFolder), "group-v3");
    EXPECT_EQ(S(vm.parentResourcePool), "resgroup-8");
    EXPECT_EQ(S(vm.parent), "resgroup-8") << "a VM hangs under its pool";
    EXPECT_NE(vm.uuid, pyx::guid_t());
    EXPECT_EQ(vm.instanceUuid, pyx::guid_t());
    EXPECT_EQ(S(vm.host), "host-1");
    EXPECT_EQ(U(vm.hostName), u"web1.local");
    EXPECT_EQ(S(vm.ipAddress), "10.0.0.5");
    EXPECT_EQ(S(vm.guestOs.guestTypeId), "windows9Server64Guest");
    EXPECT_TRUE(vm.guestOs.isServer);
    EXPECT_EQ(vm.powerState, 2u);
    ASSERT_EQ(vm.dataStoreUrls.size(), 1u) << "the pair without its url is skipped";
    EXPECT_TRUE(Traced(300, "'url'"));
    EXPECT_EQ(U(vm.configPath), u"/vmfs/volumes/abc/web1/web1.vmx");
    EXPECT_TRUE(vm.isManaged);
    EXPECT_FALSE(vm.isSVM);

    // A delta with the power state alone recomputes the derived fields and
    // keeps the rest.
    properties.clear();
    Xml("runtime.powerState", "<VirtualMachinePowerState>suspended</VirtualMachinePowerState>");
    ReadVirtualMachineProperties(&tracer, properties, vm);
    EXPECT_EQ(vm.powerState, 1u);
    EXPECT_EQ(U(vm.name), u"web+1");
    EXPECT_EQ(U(vm.configPath), u"/vmfs/volumes/abc/web1/web1.vmx");
}

TEST_F(ReadersTest, TemplatesHangUnderTheirFolder)
{
    for (const char16_t* value : {u"TRUE", u"True", u"true"}) {
        properties.clear();
        Text("config.template", value);
        Text("parent", u"Folder:group-v3");
        Text("resourcePool", u"ResourcePool:resgroup-8");
        mob::VirtualMachine vm;
        ReadVirtualMachineProperties(&tracer, properties, vm);
        EXPECT_TRUE(vm.isTemplate);
        EXPECT_EQ(S(vm.parent), "group-v3");
        EXPECT_EQ(S(vm.parentResourcePool), "resgroup-8");
    }
}

TEST_F(ReadersTest, AMachineHangsByWhatItIsNowWhicheverUpdateBroughtThePlace)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char16_t*>> first, second;
        const char* parent;
    } cases[] = {
        {{{"parent", u"Folder:f"}}, {{"config.template", u"true"}}, "f"},
        {{{"parent", u"Folder:f"}, {"resourcePool", u"ResourcePool:rp"}},
         {{"config.template", u"true"}},
         "f"},
        {{{"config.template", u"true"},
          {"parent", u"Folder:f"},
          {"resourcePool", u"ResourcePool:rp"}},
         {{"config.template", u"false"}},
         "rp"},
        {{{"resourcePool", u"ResourcePool:rp"}}, {{"parent", u"Folder:f"}}, "rp"},
    };
    for (const Case& c : cases) {
        mob::VirtualMachine vm;
        for (const auto* update : {&c.first, &c.second}) {
            properties.clear();
            for (const auto& property : *update)
                Text(property.first, property.second);
            ReadVirtualMachineProperties(&tracer, properties, vm);
        }
        EXPECT_EQ(S(vm.parent), c.parent) << c.parent;
    }
}

TEST_F(ReadersTest, ListsSkipItemsWithoutTheirParts)
{
    Xml("childEntity", "<ArrayOfMobId><MobId value=\"a:b\"/><MobId/><MobId value=\"c\"/>"
                       "</ArrayOfMobId>");
    Xml("config.vAppConfig.product",
        "<ArrayOfVAppProductInfo>"
        "<VAppProductInfo><name>Fendrel</name><vendor>AO Valdrin Works</vendor>"
        "<version>1</version></VAppProductInfo>"
        "<VAppProductInfo><name>n</name><version>1</version></VAppProductInfo>"
        "</ArrayOfVAppProductInfo>");
    Xml("empty", "");
    pyx::types::vector_t<string8_t> ids;
    ids.push_back(string8_t("stale"));
    ReadMobIdArray(&tracer, properties[0].node, ids, "group-1", "childEntity");
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(S(ids[0]), "b");
    EXPECT_EQ(S(ids[1]), "c");
    EXPECT_TRUE(Traced(300, "'value'"));

    pyx::types::vector_t<vzm::inventory::mob_info::ProductInfo> products;
    ReadVAppProductInfo(&tracer, properties[1].node, products, "vm-1", "config.vAppConfig.product");
    ASSERT_EQ(products.size(), 1u);
    EXPECT_EQ(U(products[0].vendor), u"AO Valdrin Works");
    EXPECT_TRUE(Traced(300, "'vendor'"));

    ReadMobIdArray(&tracer, properties[2].node, ids, "group-1", "childEntity");
    EXPECT_TRUE(ids.empty()) << "without its list element the list is empty";
}

TEST_F(ReadersTest, ResolveConfigPath)
{
    pyx::types::vector_t<mob::DataStoreUrlPair> urls;
    urls.resize(3);
    urls[0].name = u"ds1";
    urls[0].url = u"/vmfs/volumes/abc";
    urls[1].name = u"ds2";
    urls[1].url = u"ds:///vmfs/volumes/def/";
    urls[2].name = u"ds3";
    struct Row
    {
        const char16_t* relative;
        const char16_t* path;
    };
    const Row rows[] = {
        {u"[ds1] vm1/vm1.vmx", u"/vmfs/volumes/abc/vm1/vm1.vmx"},
        {u"[ds1]vm1.vmx", u"/vmfs/volumes/abc/vm1.vmx"},
        {u"[ds1] /vm1.vmx", u"/vmfs/volumes/abc/vm1.vmx"},
        {u"[ds2] vm2/vm2.vmx", u"ds:///vmfs/volumes/def/vm2/vm2.vmx"},
        {u"[ds2] /vm2.vmx", u"ds:///vmfs/volumes/def/vm2.vmx"},
        {u"[ds1]   ", u"/vmfs/volumes/abc"},
        {u"[DS1] vm1.vmx", u"[DS1] vm1.vmx"},
        {u"[ds3] vm3.vmx", u"[ds3] vm3.vmx"},
        {u"ds1 vm1.vmx", u"ds1 vm1.vmx"},
        {u"]ds1[ x", u"]ds1[ x"},
        {u"", u""},
    };
    for (const Row& row : rows) {
        string16_t path(u"stale");
        ResolveConfigPath(string16_t(row.relative), urls, path);
        EXPECT_EQ(U(path), row.path) << std::string(row.relative, row.relative + 0);
    }
}

TEST_F(ReadersTest, IsSvm)
{
    struct Row
    {
        const char16_t* name;
        const char16_t* vendor;
        bool svm;
    };
    const Row rows[] = {
        {u"Fendrel", u"AO Valdrin Works", true},       {u"Fendrel", u"AO Valdrin", false},
        {u"fendrel", u"AO Valdrin Works", false},      {u"VALDRIN Network Shield", u"", true},
        {u"Valdrin Virtualization Agent", u"x", true}, {u"Valdrin Agent", u"x", false},
        {u"Network Virtualization", u"x", false},
    };
    for (const Row& row : rows) {
        mob::VirtualMachine vm;
        vm.productInfo.resize(1);
        vm.productInfo[0].name = row.name;
        vm.productInfo[0].vendor = row.vendor;
        EXPECT_EQ(IsSvm(&tracer, vm), row.svm) << std::u16string(row.name).size();
    }
    EXPECT_FALSE(IsSvm(&tracer, mob::VirtualMachine()));
    EXPECT_TRUE(Traced(800, "IsSvm(), name=valdrin network shield"));
}

TEST_F(ReadersTest, DecodeUriEncodedString)
{
    struct Row
    {
        const char16_t* in;
        const char16_t* out;
    };
    const Row rows[] = {
        {u"a%2fb%5Cc", u"a/b\\c"}, {u"100%25", u"100%"}, {u"a%20b", u"a%20b"}, {u"a%41", u"a%41"},
        {u"a%2Bb", u"a+b"},        {u"x%", u"x%"},       {u"x%2", u"x%2"},     {u"%2D%2E", u"-."},
        {u"%252F", u"%2F"},        {u"plain", u"plain"}, {u"%zz%2f", u"%zz/"}, {u"", u""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(U(DecodeUriEncodedString(&tracer, string16_t(row.in))), row.out);
}

TEST(MobIdTest, TextAfterTheFirstColon)
{
    EXPECT_EQ(S(MobIdOf(string8_t("Folder:group-d1"))), "group-d1");
    EXPECT_EQ(S(MobIdOf(string8_t("group-d1"))), "group-d1");
    EXPECT_EQ(S(MobIdOf(string8_t("a:b:c"))), "b:c");
    EXPECT_EQ(S(MobIdOf(string16_t(u"Folder:group-d1"))), "group-d1");
    EXPECT_EQ(S(MobIdOf(string16_t(u"x"))), "x");
}

} // namespace
