// The stored form of the inventory in a pair_vault file. data/
// stored_inventory.kvdb was written by an earlier build of the store, in
// parts, from the inventory that StoredInventory() builds
// (DISABLED_WriteFixture made it): it must load equal, and its next save
// writes the record form. data/stored_records.kvdb holds the record form of
// the same inventory (DISABLED_WriteRecordFixture): it must load equal, and
// a save of what it loads into a new file must write the same rows, so that
// files of this form move freely between builds that write it.
#include <testsupport/inventory_fixture.h>
#include <testsupport/temp_env.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IInventoryLoader;
namespace mob_type = vzm::inventory::mob_type;
namespace mi = vzm::inventory::mob_info;
namespace vc = vzm::vcenter::mob_info;

// Both paths point into the source tree. The tests copy a fixture into a temporary folder before
// they open it, because a save goes into the opened file. Only the disabled tests write at these
// paths.
const std::string kFixture = std::string(INVENTORY_TEST_DATA_DIR) + "/stored_inventory.kvdb";
const std::string kRecordFixture = std::string(INVENTORY_TEST_DATA_DIR) + "/stored_records.kvdb";

std::string Number(const char* prefix, uint32_t i)
{
    return prefix + std::to_string(i);
}

// Widens each char to one UTF-16 unit by itself, so `text` must be ASCII: a "ü" in UTF-8 would
// become two units. Names with other letters are written as u"" literals instead.
pyx::string16_t Text16(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

// Fills the fields that the vCenter records share. The record must already carry its mobId, since
// moRef is made from it: "vm-1" gives "Type:vm-1". Custom fields are appended with keys from 100,
// so a count of 2 adds 100/field-0/value-0 and 101/field-1/value-1, and 0 adds none.
template <class T> void Vcenter(T& record, const std::string& parent, int customFields)
{
    record.moRef = ("Type:" + std::string(record.mobId.c_str())).c_str();
    record.parent = parent.c_str();
    for (int i = 0; i < customFields; ++i) {
        vzm::vcenter::VcCustomField field;
        field.key = 100 + i;
        field.name = Number("field-", i).c_str();
        field.value = Number("value-", i).c_str();
        record.customFields.push_back(field);
    }
}

// Every record type of both sides with every field set, extra properties of
// several kinds, and enough nodes for two parts. Never change it: the
// fixture file holds what it built.
objptr_t<IInventory> StoredInventory(Services& services)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    // Adds one node in three steps: the id, its record, its link. The calls below are ordered so
    // that a parent is added before its children. An empty parent leaves the link out, which only
    // "vc" uses, as it becomes the root.
    auto add = [&](const std::string& id, const variant_t& record, const std::string& parent) {
        EXPECT_EQ(builder->AddMobId(string8_t(id.c_str())), pyx::sOK) << id;
        EXPECT_EQ(builder->SetData(string8_t(id.c_str()), kMobInfo, record), pyx::sOK) << id;
        if (!parent.empty()) {
            EXPECT_EQ(builder->SetParent(string8_t(id.c_str()), string8_t(parent.c_str())),
                      pyx::sOK)
                << id;
        }
    };

    auto vcenter = MakeRecord<vc::VCenter>("vc", mob_type::VirtualInfrastructure, u"vCenter «1»");
    vcenter.uuid = "4f2e-server";
    vcenter.infrastructureId = "infra-1";
    vcenter.rootFolder = "group-d1";
    Vcenter(vcenter, "", 2);
    add("vc", services.Record(vcenter), "");
    EXPECT_EQ(builder->SetRoot(string8_t("vc")), pyx::sOK);
    auto plainVi = MakeRecord<mi::VirtualInfrastructure>("vi-plain",
                                                         mob_type::VirtualInfrastructure, u"plain");
    plainVi.uuid = "plain-uuid";
    add("vi-plain", services.Record(plainVi), "vc");

    auto dc = MakeRecord<vc::DataCenter>("datacenter-1", mob_type::DataCenter, u"DC 1");
    dc.hostFolder = "group-h1";
    dc.vmFolder = "group-v1";
    dc.networkFolder = "group-n1";
    dc.datastoreFolder = "group-s1";
    Vcenter(dc, "vc", 1);
    add("datacenter-1", services.Record(dc), "vc");
    add("dc-plain", services.Record(MakeRecord<mi::DataCenter>("dc-plain", mob_type::DataCenter)),
        "vc");
    auto hostFolder = MakeRecord<vc::Folder>("group-h1", mob_type::Folder, u"host");
    // The ids in a record's lists are plain data of that record; the links of the tree come only
    // from the parent given to `add`. A list can therefore name a node that is added later, such
    // as domain-c1 here, or one that has no node, such as resgroup-child-2 below.
    hostFolder.objects.push_back(string8_t("domain-c1"));
    hostFolder.objects.push_back(string8_t("domain-c2"));
    Vcenter(hostFolder, "datacenter-1", 0);
    add("group-h1", services.Record(hostFolder), "datacenter-1");
    auto vmFolder = MakeRecord<vc::Folder>("group-v1", mob_type::Folder, u"vm");
    Vcenter(vmFolder, "datacenter-1", 3);
    add("group-v1", services.Record(vmFolder), "datacenter-1");
    add("folder-plain",
        services.Record(MakeRecord<mi::Folder>("folder-plain", mob_type::Folder, u"plain")),
        "datacenter-1");

    // Each round adds a compute resource under group-h1, with a resource pool and a host below it.
    // The two rounds differ in their values: domain-c1 is a cluster with one custom field and a
    // host of 16 cores, domain-c2 is no cluster and has two custom fields and a host of 32 cores.
    for (uint32_t c = 1; c <= 2; ++c) {
        const std::string id = Number("domain-c", c);
        auto cluster =
            MakeRecord<vc::ComputeResource>(id.c_str(), mob_type::ComputeResource, u"Cluster");
        cluster.isCluster = c == 1;
        cluster.hosts.push_back(string8_t(Number("host-", c).c_str()));
        cluster.rootResourcePool = Number("resgroup-", c).c_str();
        Vcenter(cluster, "group-h1", static_cast<int>(c));
        add(id, services.Record(cluster), "group-h1");
        auto pool = MakeRecord<vc::ResourcePool>(Number("resgroup-", c).c_str(),
                                                 mob_type::ResourcePool, u"Resources");
        pool.isRoot = true;
        pool.resourcePools.push_back(string8_t(Number("resgroup-child-", c).c_str()));
        pool.vms.push_back(string8_t("vm-1"));
        Vcenter(pool, id, 0);
        add(Number("resgroup-", c), services.Record(pool), id);
        auto host = MakeRecord<vc::Host>(Number("host-", c).c_str(), mob_type::Host, u"esx-ü");
        host.ipAddr = Number("192.0.2.", c).c_str();
        host.version = u"8.0.2";
        host.numCpus = 2;
        host.numCores = static_cast<uint16_t>(16 * c);
        host.cpuSpeedKHz = 2900000;
        host.memoryMB = 524288;
        host.powerState = vzm::inventory::power_state::PoweredOn;
        Vcenter(host, id, 1);
        add(Number("host-", c), services.Record(host), id);
    }
    // The plain mi records from here on stand beside vc records of the same mob type, so that the
    // stored form has to keep the two kinds of record apart.
    auto childPool =
        MakeRecord<mi::ResourcePool>("resgroup-child-1", mob_type::ResourcePool, u"child");
    add("resgroup-child-1", services.Record(childPool), "resgroup-1");
    auto vapp = MakeRecord<vc::VApp>("vapp-1", mob_type::VApp, u"vApp");
    vapp.isRoot = false;
    mi::ProductInfo product;
    product.name = u"Appliance";
    product.vendor = u"Vendor";
    product.version = u"1.2";
    vapp.productInfo.push_back(product);
    vapp.vms.push_back(string8_t("vm-2"));
    Vcenter(vapp, "resgroup-1", 1);
    add("vapp-1", services.Record(vapp), "resgroup-1");
    auto plainVapp = MakeRecord<mi::VApp>("vapp-plain", mob_type::VApp, u"plain vApp");
    plainVapp.productInfo.push_back(product);
    add("vapp-plain", services.Record(plainVapp), "resgroup-1");
    auto plainHost = MakeRecord<mi::Host>("host-plain", mob_type::Host);
    plainHost.memoryMB = 1;
    add("host-plain", services.Record(plainHost), "domain-c2");
    auto plainCluster = MakeRecord<mi::ComputeResource>("cr-plain", mob_type::ComputeResource);
    plainCluster.hosts.push_back(string8_t("host-plain"));
    add("cr-plain", services.Record(plainCluster), "group-h1");

    // The remainders of v vary the lists and flags. For v = 11, v % 3 is 2: three disks of 1024,
    // 2048 and 3072 MB with 11, 111 and 211 free, and two network cards. For v = 30 it is 0: one
    // disk and no card, but product info, as 30 divides by 10.
    for (uint32_t v = 1; v <= 120; ++v) {
        const std::string id = Number("vm-", v);
        auto vm = MakeRecord<vc::VirtualMachine>(id.c_str(), mob_type::VirtualMachine,
                                                 Text16("machine " + std::to_string(v)).c_str());
        for (uint32_t d = 0; d < 1 + v % 3; ++d) {
            mi::DiskInfo disk;
            disk.sizeMB = 1024 * (d + 1);
            disk.freeMB = 100 * d + v;
            vm.diskInfo.push_back(disk);
        }
        vm.guestOs.fullName = v % 2 ? "Other Linux (64-bit)" : "Microsoft Windows Server 2019";
        vm.guestOs.guestTypeId = v % 2 ? "otherLinux64Guest" : "windows2019srv_64Guest";
        vm.guestOs.isServer = v % 2 == 0;
        for (uint32_t n = 0; n < v % 3; ++n) {
            mi::NicInfo nic;
            // Only the first card is connected, and only the second has two addresses, so a
            // machine with two cards covers both values of the flag and both lengths of the list.
            nic.connected = n == 0;
            nic.networkName = "VM Network";
            // v % 90 + 10 lies between 10 and 99, which keeps the last part of the address at two
            // digits. The values repeat after 90 machines: vm-1 and vm-91 both end in 11.
            nic.macAddr = Number("00:50:56:00:00:", v % 90 + 10).c_str();
            nic.ipAddrs.push_back(string8_t(Number("10.0.0.", v).c_str()));
            if (n == 1)
                nic.ipAddrs.push_back(string8_t(Number("fe80::", v).c_str()));
            vm.nicInfo.push_back(nic);
        }
        vm.bootTime = pyx::datetime_t(132000000000000000ull + v);
        vm.uuid = Guid(static_cast<uint8_t>(v));
        vm.instanceUuid = Guid(static_cast<uint8_t>(v + 100));
        // The cast wraps at 256: v + 200 is 256 for v = 56 and gives 0, and 320 for v = 120 gives
        // 64. The wrapped values are part of what the fixture files hold, so they must stay as
        // they are.
        vm.locationId = Guid(static_cast<uint8_t>(v + 200));
        vm.hostName = Text16(Number("host", v) + ".example.test");
        if (v % 10 == 0)
            vm.productInfo.push_back(product);
        vm.isSVM = v % 40 == 0;
        vm.powerState = v % 5;
        vm.ipAddress = Number("10.0.0.", v).c_str();
        vm.host = v % 2 ? "host-1" : "host-2";
        vm.isTemplate = v % 17 == 0;
        vm.isManaged = v % 13 == 0;
        vm.configPathRelative = Text16("[ds1] " + id + "/" + id + ".vmx");
        vm.configPath = Text16("/vmfs/volumes/ds1/" + id + "/" + id + ".vmx");
        vc::DataStoreUrlPair url;
        url.name = u"ds1";
        url.url = u"/vmfs/volumes/ds1";
        vm.dataStoreUrls.push_back(url);
        vm.parentFolder = "group-v1";
        vm.parentResourcePool = v % 2 ? "resgroup-1" : "resgroup-2";
        Vcenter(vm, std::string(vm.parentResourcePool.c_str()), static_cast<int>(v % 2));
        // Every third machine is passed as its base type, so it is recorded as a plain
        // mi::VirtualMachine and the others as vc::VirtualMachine. These are also the machines
        // without network cards, since both choices use v % 3.
        if (v % 3 == 0)
            add(id, services.Record(static_cast<const mi::VirtualMachine&>(vm)),
                std::string(vm.parentResourcePool.c_str()));
        else
            add(id, services.Record(vm), std::string(vm.parentResourcePool.c_str()));
    }

    // Values of other kinds under other properties.
    const auto set = [&](const char* id, uint32_t propId, const variant_t& value) {
        // Works only on nodes that were added above. The values cover signed and unsigned
        // integers, a bool, both string widths and a double, and 0xFFFFFFFF is the largest
        // property id that 32 bits can hold.
        EXPECT_EQ(builder->SetData(string8_t(id), propId, value), pyx::sOK) << propId;
    };
    set("vm-1", 1, variant_t(int32_t(-7)));
    set("vm-1", 2, variant_t(uint32_t(0xFFFFFFF0u)));
    set("vm-1", 3, variant_t(uint64_t(0x1234567890ABCDEFull)));
    set("vm-1", 4, variant_t(true));
    set("vm-1", 5, variant_t(string8_t("narrow ü")));
    set("vm-1", 6, variant_t(pyx::string16_t(u"wide «ü»")));
    set("vm-2", 0xFFFFFFFFu, variant_t(int64_t(-1)));
    set("host-1", 7, variant_t(2.5));
    return inventory;
}

// The destination is whichever storage the services use at the time of the call, so the caller
// picks it first with UseVault() or UseMemory().
result_t Save(IInventory* inventory)
{
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(inventory->QueryInterface(IInventoryLoader::IID, loader.Ref()), pyx::sOK);
    return loader->SaveToFile(pyx::string16_t());
}

// Reads from the storage the services use at that moment, as Save() writes to it. The tests pass a
// new inventory, so that what is found in it afterwards can only come from the load.
result_t Load(IInventory* inventory)
{
    objptr_t<IInventoryLoader> loader;
    EXPECT_EQ(inventory->QueryInterface(IInventoryLoader::IID, loader.Ref()), pyx::sOK);
    return loader->LoadFromFile(pyx::string16_t());
}

// What a save into the services' memory storage writes, as text: every id,
// link and property with all of its fields (the save's token as 0).
std::string Stored(Services& services, IInventory* inventory)
{
    // The node of an earlier call goes first, so that the text shows this save alone. The services
    // must be on their memory storage here; with a vault in use the save would go into its file.
    services.root->DeleteNode("vzm_inventory_tree");
    EXPECT_EQ(Save(inventory), pyx::sOK);
    testsupport::MemoryStorage* node = services.root->Child("vzm_inventory_tree");
    // Every save draws a token of its own.
    const variant_t noToken(uint64_t(0));
    if (node)
        node->SetValue("saveId", &noToken, 0);
    // A missing node gives an empty text. The search for "vm-120" in the first load test makes
    // sure that the expected text is not such an empty one.
    return node ? node->Dump() : std::string();
}

// The rows of the file below the inventory's node, as text: each node by
// its path of (position, name) and each value with its position, name, tag
// and payload, in order. Node ids are left out: they only number rows.
std::string Rows(const std::string& path)
{
    sqlite3* db = nullptr;
    // Read-only, so a missing file is reported and not created. SQLite can hand out a connection
    // even when opening fails, hence the close on this path too. Errors are returned as text in
    // place of the rows.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + path;
    }
    // The walk starts at the inventory's node and goes down through `parent`. Names are compared
    // as blobs because SQLite never treats a blob and a text as equal. The left join keeps nodes
    // without values, and quote() turns a binary payload into printable hex. Paths sort as text,
    // so position 10 comes before 2, but alike for both files.
    const char* const sql =
        "WITH RECURSIVE tree(id, path) AS ("
        "  SELECT id, printf('%d:%s', position, CAST(name AS TEXT)) FROM nodes"
        "  WHERE parent = 1 AND name = CAST('vzm_inventory_tree' AS BLOB)"
        "  UNION ALL SELECT n.id, t.path || '/' || printf('%d:%s', n.position,"
        "  CAST(n.name AS TEXT)) FROM nodes n JOIN tree t ON n.parent = t.id)"
        "SELECT t.path, v.position, CAST(v.name AS TEXT), v.type, quote(v.data) FROM tree t"
        " LEFT JOIN node_values v ON v.node = t.id ORDER BY t.path, v.position";
    sqlite3_stmt* statement = nullptr;
    std::string rows;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < 5; ++column) {
                const unsigned char* text = sqlite3_column_text(statement, column);
                // A column is NULL where the left join found no value for the node; "-" keeps the
                // number of columns the same.
                rows += text ? reinterpret_cast<const char*>(text) : "-";
                // The spaces matter to the callers: they search for " saveId " as a whole value
                // name and for ":records " as the end of a node's path.
                rows += column == 4 ? "\n" : " ";
            }
        }
    } else {
        rows = std::string("cannot query: ") + sqlite3_errmsg(db);
    }
    // Finalizing comes before closing, since sqlite3_close() refuses a connection that still has
    // statements. After a failed prepare the statement is null, which sqlite3_finalize() accepts.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// A few answers read through the interface, beside the stored text.
void ExpectStoredReads(IInventory* inventory)
{
    string8_t root;
    EXPECT_EQ(inventory->GetRootMobId(root), pyx::sOK);
    EXPECT_TRUE(root == string8_t("vc"));
    vector_t<string8_t> children;
    EXPECT_EQ(inventory->GetChildrenList(string8_t("domain-c1"), children), pyx::sOK);
    // The expected list is in the order of the ids, not of adding: StoredInventory() adds
    // resgroup-1 before host-1.
    EXPECT_EQ(Ids(children), (std::vector<std::string>{"host-1", "resgroup-1"}));
    // vm-2 is read because 2 % 3 is not 0: it was stored as a vCenter record and has two network
    // cards. Its instance id is Guid(2 + 100).
    const auto vm = ReadRecord<vc::VirtualMachine>(inventory, "vm-2");
    EXPECT_TRUE(vm.configPath == pyx::string16_t(u"/vmfs/volumes/ds1/vm-2/vm-2.vmx"));
    EXPECT_EQ(vm.nicInfo.size(), 2u);
    EXPECT_TRUE(vm.instanceUuid == Guid(102));
    variant_t wide;
    EXPECT_EQ(inventory->GetData(string8_t("vm-1"), 6, wide), pyx::sOK);
    EXPECT_TRUE(wide.Is<pyx::string16_t>() && wide.Get<pyx::string16_t>() == u"wide «ü»");
}

void CopyFile(const std::string& from, const std::string& to)
{
    testsupport::WriteFile(to, testsupport::ReadFile(from));
}

// Writes the fixture file `path` afresh: StoredInventory() as this build
// saves it.
void WriteFixture(const std::string& path)
{
    // Starts from no file, so that nothing of an earlier one stays in the fixture. The result is
    // ignored because the file may not exist yet.
    std::remove(path.c_str());
    Services services;
    VaultStorage vault(services, path);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    objptr_t<IInventory> inventory = StoredInventory(services);
    ASSERT_EQ(Save(inventory.get()), pyx::sOK);
}

// Writes the fixture file afresh; run it on purpose only, with the build the
// file is to stand for:
//   inventory_test --gtest_also_run_disabled_tests --gtest_filter=*WriteFixture
TEST(StoredFormat, DISABLED_WriteFixture)
{
    // Writes the form of the build that runs it. With a build that saves records, the file would
    // lose the parts that the test of the earlier form looks for as ":data1 ".
    WriteFixture(kFixture);
}

// The rows without the token of the save, which every save draws anew.
std::string RowsWithoutToken(const std::string& path)
{
    std::string rows = Rows(path), kept;
    // Goes line by line, each taken with its newline; a last line without one ends at the end of
    // the text. For "a\nb\n" the lines start at 0 and 2.
    for (size_t start = 0; start < rows.size();) {
        size_t end = rows.find('\n', start);
        end = end == std::string::npos ? rows.size() : end + 1;
        const std::string line = rows.substr(start, end - start);
        if (line.find(" saveId ") == std::string::npos)
            kept += line;
        start = end;
    }
    return kept;
}

// Needs a filter of its own, such as *WriteRecordFixture: the pattern *WriteFixture does not match
// this name, so neither fixture is rewritten along with the other.
TEST(StoredFormat, DISABLED_WriteRecordFixture)
{
    WriteFixture(kRecordFixture);
}

TEST(StoredFormat, AFileOfAnEarlierBuildLoadsEqualAndIsWrittenInRecords)
{
    testsupport::TempFolder folder;
    const std::string earlier = folder / "earlier.kvdb";
    CopyFile(kFixture, earlier);
    ASSERT_FALSE(Rows(earlier).empty());

    Services services;
    objptr_t<IInventory> loaded = services.NewInventory();
    VaultStorage vault(services, earlier);
    ASSERT_EQ(vault.opened(), pyx::sOK);
    vault.UseVault();
    ASSERT_EQ(Load(loaded.get()), pyx::sOK);
    // Stored() saves what it is given, so without this switch it would overwrite the earlier file
    // before its conversion is tested below.
    vault.UseMemory();
    const std::string expected = Stored(services, StoredInventory(services).get());
    ASSERT_NE(expected.find("vm-120"), std::string::npos);
    EXPECT_EQ(Stored(services, loaded.get()), expected);
    ExpectStoredReads(loaded.get());

    // The next save over it writes the record form, which loads equal.
    vault.UseVault();
    // Checked before the save: the file still has its parts, so the records found afterwards were
    // written by that save and not by an earlier step.
    ASSERT_NE(Rows(earlier).find(":data1 "), std::string::npos);
    ASSERT_EQ(Save(loaded.get()), pyx::sOK);
    const std::string rows = Rows(earlier);
    // The search leaves out the number, so a leftover part with any number is found, not only
    // data1.
    EXPECT_EQ(rows.find(":data"), std::string::npos) << "no part is left";
    EXPECT_NE(rows.find(":records "), std::string::npos);
    // A second, new inventory shows that the converted file alone is enough to give the same
    // content.
    objptr_t<IInventory> again = services.NewInventory();
    ASSERT_EQ(Load(again.get()), pyx::sOK);
    vault.UseMemory();
    EXPECT_EQ(Stored(services, again.get()), expected);
}

TEST(StoredFormat, AFileOfRecordsLoadsEqualAndIsWrittenAlike)
{
    testsupport::TempFolder folder;
    const std::string stored = folder / "stored.kvdb", now = folder / "now.kvdb";
    CopyFile(kRecordFixture, stored);
    ASSERT_FALSE(Rows(stored).empty());

    Services services;
    objptr_t<IInventory> loaded = services.NewInventory();
    {
        // The vault lives only in this block. Stored() below needs the services on memory storage
        // again, and the file is not in use while its rows are compared.
        VaultStorage vault(services, stored);
        ASSERT_EQ(vault.opened(), pyx::sOK);
        vault.UseVault();
        ASSERT_EQ(Load(loaded.get()), pyx::sOK);
    }
    const std::string expected = Stored(services, StoredInventory(services).get());
    EXPECT_EQ(Stored(services, loaded.get()), expected);
    ExpectStoredReads(loaded.get());

    {
        VaultStorage vault(services, now);
        ASSERT_EQ(vault.opened(), pyx::sOK);
        vault.UseVault();
        ASSERT_EQ(Save(loaded.get()), pyx::sOK);
    }
    EXPECT_EQ(RowsWithoutToken(now), RowsWithoutToken(stored));
    // Compares with the token rows included. It shows that the token is really there and differs,
    // so leaving it out in the comparison above was needed.
    EXPECT_NE(Rows(now), Rows(stored)) << "each save has a token of its own";
}

} // namespace
} // namespace inventory_test
