// Saving and loading: the part layout in the storage, the refused loads
// (duplicates, dangling references, cycles, torn saves), round trips of
// every record type, and the XML file rules.
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>

#include <pyx/textconv.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <testsupport/temp_env.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IInventoryLoader;
using vzm::inventory::Inventory;
namespace mob_type = vzm::inventory::mob_type;
namespace mob_info = vzm::inventory::mob_info;
namespace detail = vzm::inventory::detail;

pyx::string16_t Wide(const std::string& text)
{
    pyx::string16_t wide;
    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0);
    return wide;
}

class Persistence : public ::testing::Test
{
protected:
    objptr_t<IInventory> Build(uint32_t nodes, uint32_t links, uint32_t properties)
    {
        objptr_t<IInventory> inventory = services.NewInventory();
        objptr_t<IInventoryBuilder> builder;
        EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
        char id[32];
        for (uint32_t i = 0; i < nodes; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            EXPECT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        }
        if (nodes) {
            EXPECT_EQ(builder->SetRoot(string8_t("n00000")), pyx::sOK);
        }
        for (uint32_t i = 1; i <= links; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            EXPECT_EQ(builder->SetParent(string8_t(id), string8_t("n00000")), pyx::sOK);
        }
        for (uint32_t i = 0; i < properties; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            EXPECT_EQ(builder->SetData(string8_t(id), 5, variant_t(int32_t(i))), pyx::sOK);
        }
        return inventory;
    }
    static result_t Save(const objptr_t<IInventory>& inventory, const pyx::string16_t& path = {})
    {
        objptr_t<IInventoryLoader> loader;
        EXPECT_EQ(pyx::QueryInterface(inventory, loader.Ref()), pyx::sOK);
        return loader->SaveToFile(path);
    }
    static result_t Load(const objptr_t<IInventory>& inventory, const pyx::string16_t& path = {})
    {
        objptr_t<IInventoryLoader> loader;
        EXPECT_EQ(pyx::QueryInterface(inventory, loader.Ref()), pyx::sOK);
        return loader->LoadFromFile(path);
    }
    testsupport::MemoryStorage* Node() const { return services.root->Child("vzm_inventory_tree"); }
    uint32_t Count() const
    {
        const variant_t* value = Node() ? Node()->Value("partsCount") : nullptr;
        return value && value->Is<uint32_t>() ? value->Get<uint32_t>() : 12345u;
    }
    // Entries of one list in one stored part.
    size_t Entries(const char* part, const char* list) const
    {
        testsupport::MemoryStorage* node =
            Node() ? Node()->Path(std::string(part) + "/" + list) : nullptr;
        if (!node)
            return 0;
        return node->ValueNames().size() + node->NodeNames().size();
    }
    std::vector<std::string> All(const objptr_t<IInventory>& inventory)
    {
        vector_t<string8_t> ids;
        EXPECT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
        return Ids(ids);
    }
    // Writes a holder straight into part 0 of the node, as a save would.
    void StoreHolder(const detail::InventoryHolder& holder)
    {
        objptr_t<pyx::IStorage> node;
        ASSERT_EQ(
            pyx::storage::GetOrAppendNode(services.root.get(), "vzm_inventory_tree", node.Ref()),
            pyx::sOK);
        objptr_t<pyx::ISerializableDataStorage> data;
        ASSERT_EQ(helpers::CreateSerializableDataStorage(&services.locator, node.get(), data.Ref()),
                  pyx::sOK);
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        ASSERT_EQ(services.registry.GetMetaInfo(0x5D09D3F0u, &descriptor), pyx::sOK);
        ASSERT_EQ(data->SetData(pyx::string16_t(u"data"),
                                pyx::anydescrptr_t<void>(
                                    const_cast<detail::InventoryHolder*>(&holder), descriptor)),
                  pyx::sOK);
    }

    Services services;
};

TEST_F(Persistence, PartLayout)
{
    struct Case
    {
        uint32_t nodes, links, properties;
        std::vector<std::vector<size_t>> parts; // mobList, parentsList, dataList per part
    };
    const Case cases[] = {
        {250, 249, 250, {{100, 100, 100}, {100, 100, 100}, {50, 49, 50}}},
        {100, 0, 100, {{100, 0, 100}}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Save(Build(c.nodes, c.links, c.properties)), pyx::sOK) << c.nodes;
        EXPECT_EQ(Count(), c.parts.size()) << c.nodes;
        EXPECT_EQ(Node()->NodeNames().size(), c.parts.size()) << c.nodes;
        for (size_t i = 0; i < c.parts.size(); ++i) {
            const std::string part = i ? "data" + std::to_string(i) : "data";
            EXPECT_EQ(Entries(part.c_str(), "mobList"), c.parts[i][0]) << part;
            EXPECT_EQ(Entries(part.c_str(), "parentsList"), c.parts[i][1]) << part;
            EXPECT_EQ(Entries(part.c_str(), "dataList"), c.parts[i][2]) << part;
            const variant_t* root = Node()->Path(part)->Value("rootId");
            const bool hasRoot = root && root->Is<string8_t>() && !root->Get<string8_t>().empty();
            EXPECT_EQ(hasRoot, i == 0) << part;
        }
        objptr_t<IInventory> loaded = services.NewInventory();
        ASSERT_EQ(Load(loaded), pyx::sOK);
        EXPECT_EQ(All(loaded).size(), c.nodes);
    }
    // The last save was the empty one; no stale part is left.
    EXPECT_TRUE(Node()->NodeNames().empty());
    EXPECT_TRUE(services.Traced("LoadFromXmlFileImpl.LoadFromXmlFile: 2 mobList.size=250, "
                                "parentsList.size=249, dataList.size=250"));
}

TEST_F(Persistence, MissingNodeLoadsEmpty)
{
    objptr_t<IInventory> inventory = Build(3, 2, 0);
    ASSERT_EQ(Load(inventory), pyx::sOK);
    EXPECT_TRUE(All(inventory).empty());
    EXPECT_NE(Node(), nullptr) << "the node is created";
}

TEST_F(Persistence, RefusedLoadsLeaveTheInventoryAsItWas)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> mobs;
        std::vector<std::pair<const char*, const char*>> links; // child, parent
        std::vector<const char*> data;
        const char* root;
        result_t expected;
        const char* trace;
    };
    const Case cases[] = {
        {"duplicate id", {"a", "a"}, {}, {}, "a", pyx::eFound, "(res.second),(bool) failed"},
        {"dangling parent",
         {"a", "b"},
         {{"b", "x"}},
         {},
         "a",
         pyx::eInvalidArgument,
         "known(record.parent)"},
        {"dangling property", {"a"}, {}, {"x"}, "a", pyx::eInvalidArgument, "known(record.mobId)"},
        {"root not listed", {"a"}, {}, {}, "x", pyx::eInvalidArgument, "known(holder.rootId)"},
        {"cycle",
         {"a", "b", "c"},
         {{"b", "c"}, {"c", "b"}},
         {},
         "a",
         pyx::eInvalidArgument,
         "IsCycle"},
    };
    for (const Case& c : cases) {
        detail::InventoryHolder holder;
        holder.rootId = c.root;
        for (const char* id : c.mobs)
            holder.mobList.push_back(string8_t(id));
        for (const auto& link : c.links) {
            detail::InventoryHolderParents record;
            record.child = link.first;
            record.parent = link.second;
            holder.parentsList.push_back(record);
        }
        for (const char* id : c.data) {
            detail::InventoryHolderData record;
            record.mobId = id;
            record.propId = 1;
            record.data = variant_t(int32_t(1));
            holder.dataList.push_back(record);
        }
        services.root->DeleteNode("vzm_inventory_tree");
        StoreHolder(holder);
        objptr_t<IInventory> inventory = Build(2, 1, 0);
        services.tracer.Clear();
        EXPECT_EQ(Load(inventory), c.expected) << c.name;
        EXPECT_EQ(All(inventory), (std::vector<std::string>{"n00000", "n00001"})) << c.name;
        EXPECT_TRUE(services.Traced(c.trace)) << c.name << ": " << services.tracer.LastText();
        EXPECT_TRUE(services.Traced("source\\inventory:")) << c.name;
    }
}

TEST_F(Persistence, TornSaveIsNeverTakenForAWholeOne)
{
    ASSERT_EQ(Save(Build(500, 0, 0)), pyx::sOK);
    EXPECT_EQ(Count(), 5u);
    // The third of five parts cannot be written.
    services.root->FailCreateNode("data2", 1, pyx::eOutOfSpace);
    EXPECT_EQ(Save(Build(450, 0, 0)), pyx::eOutOfSpace);
    EXPECT_EQ(Count(), vzm::inventory::kSaveInProgress);
    objptr_t<IInventory> loaded = Build(1, 0, 0);
    EXPECT_EQ(Load(loaded), pyx::eBasesCorrupted);
    EXPECT_EQ(All(loaded), std::vector<std::string>{"n00000"});

    // A count with a part missing is refused too; a node without a count
    // (an older save) is read part by part.
    ASSERT_EQ(Save(Build(250, 0, 0)), pyx::sOK);
    services.root->Child("vzm_inventory_tree")->DeleteNode("data1");
    EXPECT_EQ(Load(loaded), pyx::eBasesCorrupted);
    services.root->DeleteNode("vzm_inventory_tree");
    detail::InventoryHolder older;
    older.rootId = "a";
    older.mobList.push_back(string8_t("a"));
    StoreHolder(older);
    ASSERT_EQ(Load(loaded), pyx::sOK);
    EXPECT_EQ(All(loaded), std::vector<std::string>{"a"});
}

// Every record type, the vCenter-side machine included, with the fields
// that come back.
objptr_t<IInventory> BuildRecords(Services& services)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    auto add = [&](const char* id, const variant_t& record, const char* parent) {
        EXPECT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        EXPECT_EQ(builder->SetData(string8_t(id), kMobInfo, record), pyx::sOK);
        if (parent) {
            EXPECT_EQ(builder->SetParent(string8_t(id), string8_t(parent)), pyx::sOK);
        }
    };
    auto vi = MakeRecord<mob_info::VirtualInfrastructure>("vi", mob_type::VirtualInfrastructure);
    vi.uuid = "vc-uuid";
    add("vi", services.Record(vi), nullptr);
    EXPECT_EQ(builder->SetRoot(string8_t("vi")), pyx::sOK);
    add("dc", services.Record(MakeRecord<mob_info::DataCenter>("dc", mob_type::DataCenter)), "vi");
    add("f", services.Record(MakeRecord<mob_info::Folder>("f", mob_type::Folder, u"host")), "dc");
    add("cr",
        services.Record(MakeRecord<mob_info::ComputeResource>("cr", mob_type::ComputeResource)),
        "f");
    auto host = MakeRecord<mob_info::Host>("h", mob_type::Host, u"esx-ü");
    host.memoryMB = 4096;
    add("h", services.Record(host), "cr");
    add("rp", services.Record(MakeRecord<mob_info::ResourcePool>("rp", mob_type::ResourcePool)),
        "cr");
    add("va", services.Record(MakeRecord<mob_info::VApp>("va", mob_type::VApp)), "rp");
    auto vm = MakeRecord<mob_info::VirtualMachine>("vm", mob_type::VirtualMachine, u"vm");
    vm.uuid = Guid(1);
    vm.instanceUuid = Guid(2);
    add("vm", services.Record(vm), "h");
    auto vc = MakeRecord<vzm::vcenter::mob_info::VirtualMachine>("vcvm", mob_type::VirtualMachine);
    vc.uuid = Guid(3);
    vc.configPath = u"[ds1] vm/vm.vmx";
    add("vcvm", services.Record(vc), "h");
    EXPECT_EQ(builder->SetData(string8_t("vm"), 9, variant_t(pyx::string16_t(u"extra"))), pyx::sOK);
    return inventory;
}

void ExpectRecords(IInventory* inventory)
{
    vector_t<string8_t> children;
    EXPECT_EQ(inventory->GetChildrenList(string8_t("h"), children), pyx::sOK);
    EXPECT_EQ(Ids(children), (std::vector<std::string>{"vcvm", "vm"}));
    string8_t root;
    EXPECT_EQ(inventory->GetRootMobId(root), pyx::sOK);
    EXPECT_TRUE(root == string8_t("vi"));
    const std::pair<const char*, pyx::types::serid_t> types[] = {
        {"vi", 0xD0017E50u}, {"dc", 0xCC9187ECu}, {"f", 0x8508542Au},
        {"cr", 0x29FEA260u}, {"h", 0xECC7C0D6u},  {"rp", 0xCC83B885u},
        {"va", 0x42921C4Au}, {"vm", 0xB0A0BB8Au}, {"vcvm", 0x88B06FF9u}};
    for (const auto& type : types) {
        variant_t value;
        ASSERT_EQ(inventory->GetData(string8_t(type.first), kMobInfo, value), pyx::sOK);
        EXPECT_EQ(value.Get<pyx::anydescrptr_holder_t<void>>().type_id(), type.second)
            << type.first;
    }
    EXPECT_EQ(ReadRecord<mob_info::Host>(inventory, "h").memoryMB, 4096u);
    EXPECT_TRUE(ReadRecord<mob_info::Host>(inventory, "h").name == pyx::string16_t(u"esx-ü"));
    EXPECT_TRUE(ReadRecord<mob_info::VirtualMachine>(inventory, "vm").instanceUuid == Guid(2));
    EXPECT_TRUE(ReadRecord<vzm::vcenter::mob_info::VirtualMachine>(inventory, "vcvm").configPath ==
                pyx::string16_t(u"[ds1] vm/vm.vmx"));
    EXPECT_TRUE(ReadRecord<mob_info::VirtualInfrastructure>(inventory, "vi").uuid ==
                string8_t("vc-uuid"));
    variant_t extra;
    ASSERT_EQ(inventory->GetData(string8_t("vm"), 9, extra), pyx::sOK);
    EXPECT_TRUE(extra.Is<pyx::string16_t>() && extra.Get<pyx::string16_t>() == u"extra");
}

TEST_F(Persistence, RoundTripThroughTheStorageAndXml)
{
    testsupport::TempFolder folder;
    objptr_t<IInventory> source = BuildRecords(services);
    ASSERT_EQ(Save(source), pyx::sOK);
    ASSERT_EQ(Save(source, Wide(folder / "inventory.xml")), pyx::sOK);
    source.reset();
    for (const pyx::string16_t& path : {pyx::string16_t(), Wide(folder / "inventory.xml")}) {
        objptr_t<IInventory> loaded = services.NewInventory();
        ASSERT_EQ(Load(loaded, path), pyx::sOK);
        ExpectRecords(loaded.get());
    }
    struct stat info;
    ASSERT_EQ(::stat((folder / "inventory.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Persistence, XmlPathRules)
{
    testsupport::TempFolder folder;
    objptr_t<IInventory> inventory = Build(3, 2, 1);
    EXPECT_EQ(Save(inventory, pyx::string16_t(u"relative.xml")), pyx::eInvalidArgument);
    EXPECT_EQ(Save(inventory, Wide(folder / "../x.xml")), pyx::eInvalidArgument);
    EXPECT_EQ(Load(inventory, Wide(folder / "sub/../x.xml")), pyx::eInvalidArgument);

    // A missing file fails the load and leaves the inventory alone.
    EXPECT_EQ(Load(inventory, Wide(folder / "missing.xml")), pyx::eFileNotFound);
    EXPECT_EQ(All(inventory).size(), 3u);

    // A link at the target is replaced, not written through.
    testsupport::WriteFile(folder / "elsewhere.xml", "keep");
    ASSERT_EQ(::symlink((folder / "elsewhere.xml").c_str(), (folder / "link.xml").c_str()), 0);
    ASSERT_EQ(Save(inventory, Wide(folder / "link.xml")), pyx::sOK);
    EXPECT_EQ(testsupport::ReadFile(folder / "elsewhere.xml"), "keep");
    struct stat info;
    ASSERT_EQ(::lstat((folder / "link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // A write that fails leaves the good file intact, and no temporary.
    const std::string good = testsupport::ReadFile(folder / "link.xml");
    // The serializer is missing once the temporary file exists.
    services.locator.FailWith(0x16FB48D6u, pyx::eInterfaceNotSupported);
    EXPECT_EQ(Save(inventory, Wide(folder / "link.xml")), pyx::eInterfaceNotSupported);
    EXPECT_EQ(testsupport::ReadFile(folder / "link.xml"), good);
    size_t files = 0;
    if (DIR* dir = ::opendir(folder.Path().c_str())) {
        while (const dirent* entry = ::readdir(dir))
            files += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    EXPECT_EQ(files, 2u) << "no temporary file is left";
}

TEST_F(Persistence, TemporariesOfKilledSavesGoAtTheNextSaveOrLoad)
{
    testsupport::TempFolder folder;
    const std::string file = folder / "inventory.xml";
    // What a save killed while it writes leaves beside the file: the file
    // stream's temporary, named with the writer's process id.
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    int status = 0;
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string stale = file + "." + std::to_string(dead) + ".0.2a.tmp";
    const std::string live = file + ".1.0.2a.tmp"; // its writer still runs
    testsupport::WriteFile(live, "<partial");

    objptr_t<IInventory> inventory = Build(3, 2, 1);
    testsupport::WriteFile(stale, "<partial");
    ASSERT_EQ(Save(inventory, Wide(file)), pyx::sOK);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "removed at the save";
    EXPECT_EQ(testsupport::ReadFile(live), "<partial");

    testsupport::WriteFile(stale, "<partial");
    objptr_t<IInventory> loaded = services.NewInventory();
    ASSERT_EQ(Load(loaded, Wide(file)), pyx::sOK);
    EXPECT_EQ(All(loaded).size(), 3u);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "removed at the load";
    EXPECT_EQ(testsupport::ReadFile(live), "<partial");
}

} // namespace
} // namespace inventory_test
