// Saving and loading: the parts of earlier builds and the record form in
// the storage, saves of what changed, the refused loads (duplicates,
// dangling references, cycles, torn and damaged saves), round trips of
// every record type, and the XML file rules.
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_updater.h>

#include <pyx/textconv.h>
#include <vzmmain/helpers/serializable_storage.h>

#include <testsupport/temp_env.h>

#include <algorithm>
#include <functional>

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

// Converts UTF-8 text to the UTF-16 strings that both the loader paths and the stored part names
// take. Tests can therefore put names and paths together as std::string and convert them at the
// call.
pyx::string16_t Wide(const std::string& text)
{
    pyx::string16_t wide;
    pyx::text::Utf8ToUtf16(text.data(), text.data() + text.size(), wide, 0);
    return wide;
}

// Each test gets a new fixture object, and with it a new Services, so nothing stored by one test
// reaches the next. Within a test, all inventories share the one storage under services.root. That
// is why loops over cases delete the tree node before they store the next case.
class Persistence : public ::testing::Test
{
protected:
    // Builds a flat tree: n00000 is the root, n00001 up to `links` hang below it, and the first
    // `properties` nodes carry their own index as property 5. Build(3, 2, 1) gives three nodes,
    // two of them children of n00000, and the value 0 on n00000. Keep `links` below `nodes` and
    // `properties` at most `nodes`, so that only added ids are named. The zero padding makes text
    // order and number order the same.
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
        // With no nodes there is no id to name as root, so Build(0, 0, 0) returns an inventory on
        // which no root was set.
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
    // An empty path, the default, selects the storage; any other path names an XML file. The
    // result is returned rather than checked, because many tests expect a particular failure code.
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
    // Looks the node up again on every call, since tests delete and recreate it; a pointer kept
    // across DeleteNode would refer to the removed node. The result is null while the node is
    // missing.
    testsupport::MemoryStorage* Node() const { return services.root->Child("vzm_inventory_tree"); }
    // Returns 12345 when the node or the value is missing or the value has another type. A failed
    // comparison then shows that number instead of dereferencing null.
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
    // Keeps the order in which GetAllMobIds returned the ids, so comparisons with a literal list
    // check order as well as content.
    std::vector<std::string> All(const objptr_t<IInventory>& inventory)
    {
        vector_t<string8_t> ids;
        EXPECT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
        return Ids(ids);
    }
    // The node "vzm_inventory_tree" (appended when missing), the serializable
    // data storage over it and the holder's descriptor, as a save opens them.
    void OpenNode(objptr_t<pyx::IStorage>& node, objptr_t<pyx::ISerializableDataStorage>& data,
                  const pyx::SerObjDescriptorEntry*& descriptor)
    {
        // ASSERT macros return from the function they stand in, which works only where it returns
        // void. Results therefore go out through reference parameters, and callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop too when it fails.
        ASSERT_EQ(
            pyx::storage::GetOrAppendNode(services.root.get(), "vzm_inventory_tree", node.Ref()),
            pyx::sOK);
        ASSERT_EQ(helpers::CreateSerializableDataStorage(&services.locator, node.get(), data.Ref()),
                  pyx::sOK);
        // The data storage receives the holder as an untyped pointer, so this descriptor, looked
        // up by the holder's type id, is what tells it the type. A changed id here would make
        // every stored holder in these tests fail.
        ASSERT_EQ(services.registry.GetMetaInfo(0x5D09D3F0u, &descriptor), pyx::sOK);
    }
    // Writes a holder straight into part 0 of the node, as a save would.
    void StoreHolder(const detail::InventoryHolder& holder)
    {
        objptr_t<pyx::IStorage> node;
        objptr_t<pyx::ISerializableDataStorage> data;
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenNode(node, data, descriptor));
        // The name "data" is that of part 0. No part count is written, so a load sees a node
        // without a count and takes the part-by-part path.
        ASSERT_EQ(data->SetData(pyx::string16_t(u"data"),
                                pyx::anydescrptr_t<void>(
                                    const_cast<detail::InventoryHolder*>(&holder), descriptor)),
                  pyx::sOK);
    }

    // Writes a holder as an earlier build stored it: parts "data", "data1"
    // ... of at most 100 entries of each list, part 0 with the root, and the
    // part count unless `counted` is false (a still earlier build).
    void StoreParts(const detail::InventoryHolder& holder, bool counted = true)
    {
        objptr_t<pyx::IStorage> node;
        objptr_t<pyx::ISerializableDataStorage> data;
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenNode(node, data, descriptor));
        // The longest list decides the number of parts, rounded up. For 250 ids, 249 links and 250
        // properties that is (250 + 99) / 100 = 3 parts; exactly 100 entries give 199 / 100 = 1,
        // and an empty holder gives none.
        const uint32_t longest = std::max(
            holder.mobList.size(), std::max(holder.parentsList.size(), holder.dataList.size()));
        const uint32_t parts = (longest + 99) / 100;
        for (uint32_t i = 0; i < parts; ++i) {
            detail::InventoryHolder part;
            if (i == 0)
                part.rootId = holder.rootId;
            // Every list is cut at the same indexes, whichever nodes the entries speak of. Links
            // begin at n00001, so with 250 nodes link 99 has child n00100 and lies in part 0,
            // while the id n00100 lies in part 1. A loader can thus check references only after it
            // has gathered all parts. The bounds tests let a shorter list run out early: part 2
            // holds 50 ids but 49 links.
            for (uint32_t k = i * 100; k < i * 100 + 100; ++k) {
                if (k < holder.mobList.size())
                    part.mobList.push_back(holder.mobList[k]);
                if (k < holder.parentsList.size())
                    part.parentsList.push_back(holder.parentsList[k]);
                if (k < holder.dataList.size())
                    part.dataList.push_back(holder.dataList[k]);
            }
            const std::string name = i ? "data" + std::to_string(i) : "data";
            ASSERT_EQ(data->SetData(Wide(name), pyx::anydescrptr_t<void>(&part, descriptor)),
                      pyx::sOK);
        }
        // The count goes in after the parts it covers. Leaving it out gives the still older
        // layout, in which nothing states how many parts to expect.
        if (counted) {
            const variant_t count(parts);
            ASSERT_EQ(node->SetValue("partsCount", &count, 0), pyx::sOK);
        }
    }
    // What Build(nodes, links, properties) holds, as the earlier parts held it.
    static detail::InventoryHolder HolderOf(uint32_t nodes, uint32_t links, uint32_t properties)
    {
        detail::InventoryHolder holder;
        char id[32];
        // The rules for root, links and values must stay the same as in Build, because tests
        // compare the text of a loaded holder with that of a built inventory.
        holder.rootId = nodes ? "n00000" : "";
        for (uint32_t i = 0; i < nodes; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            holder.mobList.push_back(string8_t(id));
        }
        for (uint32_t i = 1; i <= links; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            detail::InventoryHolderParents link;
            link.child = id;
            link.parent = "n00000";
            holder.parentsList.push_back(link);
        }
        for (uint32_t i = 0; i < properties; ++i) {
            std::snprintf(id, sizeof(id), "n%05u", i);
            detail::InventoryHolderData data;
            data.mobId = id;
            data.propId = 5;
            data.data = variant_t(int32_t(i));
            holder.dataList.push_back(data);
        }
        return holder;
    }
    // In the record form this child node holds one value per node, named by the node's id. The
    // result is null when the tree node is missing or still has the form in parts.
    testsupport::MemoryStorage* Records() const
    {
        return Node() ? Node()->Child("records") : nullptr;
    }
    // The inventory as text: each id with its parent and property 5.
    static std::string Text(IInventory* inventory)
    {
        vector_t<string8_t> ids;
        EXPECT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
        std::string text;
        string8_t root;
        // A missing root, parent or property is left out of the text and is not a failure. Node
        // n00005 below n00000 with value 5 reads "n00005<n00000=5;". Only property 5 as an int32_t
        // is shown, so two inventories that differ in other properties give the same text;
        // ExpectRecords checks those.
        if (PYX_SUCCEEDED(inventory->GetRootMobId(root)))
            text = std::string("root=") + root.c_str() + ";";
        for (const string8_t& id : ids) {
            text += id.c_str();
            string8_t parent;
            if (PYX_SUCCEEDED(inventory->GetParentId(id, parent)))
                text += std::string("<") + parent.c_str();
            variant_t value;
            if (PYX_SUCCEEDED(inventory->GetData(id, 5, value)) && value.Is<int32_t>())
                text += "=" + std::to_string(value.Get<int32_t>());
            text += ";";
        }
        return text;
    }
    // Seal is reached through the concrete class, hence the cast from the interface. The cast
    // gives null if the inventory has another implementation.
    static Inventory* Tree(const objptr_t<IInventory>& inventory)
    {
        return dynamic_cast<Inventory*>(inventory.get());
    }

    Services services;
};

TEST_F(Persistence, EarlierPartsLoadAndTheNextSaveWritesRecords)
{
    struct Case
    {
        uint32_t nodes, links, properties;
        bool counted;
    };
    // The first case spreads over three parts, the second fills a single part exactly and has no
    // links, and the third repeats the first without the count.
    const Case cases[] = {{250, 249, 250, true}, {100, 0, 100, true}, {250, 249, 250, false}};
    for (const Case& c : cases) {
        services.root->DeleteNode("vzm_inventory_tree");
        StoreParts(HolderOf(c.nodes, c.links, c.properties), c.counted);
        objptr_t<IInventory> loaded = services.NewInventory();
        // Cleared right before the load, so that the trace line looked for below can only come
        // from this load.
        services.tracer.Clear();
        ASSERT_EQ(Load(loaded), pyx::sOK) << c.nodes;
        const std::string expected = Text(Build(c.nodes, c.links, c.properties).get());
        EXPECT_EQ(Text(loaded.get()), expected) << c.nodes;
        // The trace text holds the totals of the 250-node cases, so it is not looked for in the
        // 100-node case. Totals of 250, 249 and 250 show that all three parts were joined.
        if (c.nodes == 250) {
            EXPECT_TRUE(services.Traced("LoadFromXmlFileImpl.LoadFromXmlFile: 2 mobList.size=250, "
                                        "parentsList.size=249, dataList.size=250"));
        }

        // Its next save replaces the parts by the record form.
        ASSERT_EQ(Save(loaded), pyx::sOK);
        // Comparing the whole list of child nodes also proves that "data", "data1" and "data2" are
        // gone, not merely that "records" was added.
        EXPECT_EQ(Node()->NodeNames(), std::vector<std::string>{"records"}) << c.nodes;
        EXPECT_EQ(Records()->ValueNames().size(), c.nodes);
        // In the record form the count keeps the save-in-progress value even after a finished
        // save. The load below still succeeds, so the count alone must not be taken as the sign of
        // a torn save; with parts the same value is refused.
        EXPECT_EQ(Count(), vzm::inventory::kSaveInProgress) << "earlier builds refuse it";
        objptr_t<IInventory> again = services.NewInventory();
        ASSERT_EQ(Load(again), pyx::sOK);
        EXPECT_EQ(Text(again.get()), expected) << c.nodes;
    }
}

TEST_F(Persistence, RecordLayout)
{
    ASSERT_EQ(Save(Build(250, 249, 250)), pyx::sOK);
    ASSERT_NE(Records(), nullptr);
    const std::vector<std::string> names = Records()->ValueNames();
    ASSERT_EQ(names.size(), 250u);
    EXPECT_EQ(names.front(), "n00000");
    EXPECT_EQ(names.back(), "n00249");
    const variant_t* root = Node()->Value("rootId");
    ASSERT_TRUE(root && root->Is<string8_t>());
    EXPECT_TRUE(root->Get<string8_t>() == string8_t("n00000"));

    // An empty inventory: no record, and an empty inventory comes back.
    ASSERT_EQ(Save(Build(0, 0, 0)), pyx::sOK);
    // An empty inventory still leaves a "records" node. That keeps it apart from a form whose
    // "records" node is missing, which a load refuses as corrupted.
    EXPECT_EQ(Node()->NodeNames(), std::vector<std::string>{"records"});
    EXPECT_TRUE(Records()->ValueNames().empty());
    // Starts with two nodes, so the empty result shows that a load replaces the content and does
    // not merge into it.
    objptr_t<IInventory> loaded = Build(2, 1, 0);
    ASSERT_EQ(Load(loaded), pyx::sOK);
    EXPECT_TRUE(All(loaded).empty());
}

TEST_F(Persistence, ASaveWritesWhatChangedSinceTheStoredInventory)
{
    objptr_t<IInventory> stored = Build(300, 299, 300);
    Tree(stored)->Seal();
    ASSERT_EQ(Save(stored), pyx::sOK);

    // A copy with one value changed, one node deleted and one added.
    objptr_t<IInventory> changed = CopyOf(stored);
    objptr_t<vzm::inventory::IInventoryUpdater> updater;
    ASSERT_EQ(pyx::QueryInterface(changed, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->SetData(string8_t("n00005"), 5, variant_t(int32_t(-5))), pyx::sOK);
    ASSERT_EQ(updater->DelMobId(string8_t("n00007")), pyx::sOK);
    ASSERT_EQ(updater->AddMobId(string8_t("added")), pyx::sOK);
    ASSERT_EQ(updater->SetParent(string8_t("added"), string8_t("n00003")), pyx::sOK);
    Tree(changed)->Seal();
    // SetValueCalls only grows, so the difference counts the writes of one save. The three records
    // are n00005, n00007 and "added". Neither the new parent n00003 nor the root is rewritten,
    // which means a link is stored with the child. A whole write would need about 300 records.
    const uint32_t before = services.root->SetValueCalls();
    ASSERT_EQ(Save(changed), pyx::sOK);
    // Three records, and the node's part count, form (twice), root, token
    // and deleted count.
    EXPECT_EQ(services.root->SetValueCalls() - before, 3u + 6u);
    // Deletion blanks the value under the old id and leaves the name in place, so anything that
    // lists record names must skip empty values. The load below does so, since its text equals
    // that of the changed inventory.
    const variant_t* gone = Records()->Value("n00007");
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetKind(), uint32_t(pyx::types::vtEmpty)) << "a deleted node's value is empty";
    objptr_t<IInventory> loaded = services.NewInventory();
    ASSERT_EQ(Load(loaded), pyx::sOK);
    EXPECT_EQ(Text(loaded.get()), Text(changed.get()));
    // Saved again unchanged: nothing is written.
    const uint32_t unchanged = services.root->SetValueCalls();
    // After a successful save this inventory counts as the stored one. A repeated save then has no
    // difference to write, and even the six values of the node itself stay untouched.
    ASSERT_EQ(Save(changed), pyx::sOK);
    EXPECT_EQ(services.root->SetValueCalls(), unchanged);

    // Once another inventory has been saved, a copy of the first one is
    // written whole, never as a difference against what is no longer
    // stored.
    ASSERT_EQ(Save(Build(3, 2, 0)), pyx::sOK);
    // `later` differs from `stored` by one value, but the storage now holds the three-node
    // inventory. Writing only that difference would leave n00000 to n00002 and n00009, four ids in
    // place of the 300 checked below.
    objptr_t<IInventory> later = CopyOf(stored);
    ASSERT_EQ(pyx::QueryInterface(later, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->SetData(string8_t("n00009"), 5, variant_t(int32_t(-9))), pyx::sOK);
    ASSERT_EQ(Save(later), pyx::sOK);
    ASSERT_EQ(Load(loaded), pyx::sOK);
    EXPECT_EQ(Text(loaded.get()), Text(later.get()));
    EXPECT_EQ(All(loaded).size(), 300u);

    // A load is the stored inventory too: a copy of what was loaded writes
    // its difference only.
    Tree(loaded)->Seal();
    objptr_t<IInventory> fromLoaded = CopyOf(loaded);
    ASSERT_EQ(pyx::QueryInterface(fromLoaded, updater.Ref()), pyx::sOK);
    ASSERT_EQ(updater->SetData(string8_t("n00001"), 5, variant_t(int32_t(-1))), pyx::sOK);
    const uint32_t beforeLoaded = services.root->SetValueCalls();
    ASSERT_EQ(Save(fromLoaded), pyx::sOK);
    // One changed record, plus the same six node values as before. The deleted count is written
    // even though nothing was deleted.
    EXPECT_EQ(services.root->SetValueCalls() - beforeLoaded, 1u + 6u);
}

TEST_F(Persistence, TornSaveIsNeverTakenForAWholeOne)
{
    // A record form whose save stopped half-way, on a store that keeps no
    // transactions: the form still says "writing".
    ASSERT_EQ(Save(Build(500, 0, 0)), pyx::sOK);
    // Makes the write of record n00300 fail. The 450-node save includes that id, so it stops with
    // some of its records written over those of the 500-node save, and it returns the storage's
    // own code.
    services.root->FailSetValue("n00300", 1, pyx::eOutOfSpace);
    EXPECT_EQ(Save(Build(450, 0, 0)), pyx::eOutOfSpace);
    objptr_t<IInventory> loaded = Build(1, 0, 0);
    // The node now mixes records of two saves, each readable by itself. Only the unfinished form
    // value shows this, so a load must check it before it accepts any record.
    EXPECT_EQ(Load(loaded), pyx::eBasesCorrupted);
    EXPECT_EQ(All(loaded), std::vector<std::string>{"n00000"});

    // Parts of an earlier build: a save in progress, or a count with a part
    // missing, is refused; a node without a count is read part by part.
    services.root->DeleteNode("vzm_inventory_tree");
    // 250 ids make three parts with a count of 3. Removing the middle one leaves a gap that the
    // count reveals.
    StoreParts(HolderOf(250, 0, 0));
    services.root->Child("vzm_inventory_tree")->DeleteNode("data1");
    EXPECT_EQ(Load(loaded), pyx::eBasesCorrupted);
    const variant_t inProgress(vzm::inventory::kSaveInProgress);
    ASSERT_EQ(Node()->SetValue("partsCount", &inProgress, 0), pyx::sOK);
    EXPECT_EQ(Load(loaded), pyx::eBasesCorrupted);
    services.root->DeleteNode("vzm_inventory_tree");
    detail::InventoryHolder older;
    older.rootId = "a";
    older.mobList.push_back(string8_t("a"));
    // The same layout without a count: there is nothing to compare the parts with, so the single
    // part is accepted as the whole inventory.
    StoreHolder(older);
    ASSERT_EQ(Load(loaded), pyx::sOK);
    EXPECT_EQ(All(loaded), std::vector<std::string>{"a"});
}

TEST_F(Persistence, DamagedRecordsAreRefusedWithTheirCode)
{
    struct Case
    {
        const char* name;
        std::function<void(testsupport::MemoryStorage& node)> damage;
        result_t expected;
    };
    const auto setRecord = [](testsupport::MemoryStorage& node, const char* name,
                              const variant_t& value) {
        ASSERT_EQ(node.Child("records")->SetValue(name, &value, 0), pyx::sOK);
    };
    // The lambda's deduced return type is a value, so callers change a copy and the stored record
    // stays as it was until setRecord replaces it. The record must exist; the ten-node save in the
    // loop below provides n00003 and n00004.
    const auto bytesOf = [](testsupport::MemoryStorage& node, const char* name) {
        return node.Child("records")->Value(name)->Get<pyx::types::byte_vector_t>();
    };
    const Case cases[] = {
        {"truncated record",
         [&](testsupport::MemoryStorage& node) {
             pyx::types::byte_vector_t bytes = bytesOf(node, "n00004");
             pyx::types::byte_vector_t cut;
             // Drops the last three bytes, so the reader runs out of data inside the record.
             cut.append(bytes.data(), bytes.size() - 3);
             setRecord(node, "n00004", variant_t(std::move(cut)));
         },
         pyx::eBasesCorrupted},
        {"trailing bytes",
         [&](testsupport::MemoryStorage& node) {
             pyx::types::byte_vector_t bytes = bytesOf(node, "n00004");
             // Everything before the extra byte is a valid record. The load must therefore also
             // check that it has used up all the bytes.
             bytes.push_back(0);
             setRecord(node, "n00004", variant_t(std::move(bytes)));
         },
         pyx::eBasesCorrupted},
        {"another node's record",
         [&](testsupport::MemoryStorage& node) {
             // These bytes are a well-formed record, only stored under the wrong name. The refusal
             // shows that a record is tied to the id it is stored under.
             setRecord(node, "n00004", variant_t(bytesOf(node, "n00003")));
         },
         pyx::eBasesCorrupted},
        {"not bytes",
         [&](testsupport::MemoryStorage& node) {
             setRecord(node, "n00004", variant_t(int32_t(4)));
         },
         pyx::eBasesCorrupted},
        {"no records", [](testsupport::MemoryStorage& node) { node.DeleteNode("records"); },
         pyx::eBasesCorrupted},
        {"a later form",
         [](testsupport::MemoryStorage& node) {
             // A form number this build does not know gets its own code, which tells a caller that
             // the data is not damaged but written in another form.
             const variant_t form(uint32_t(7));
             ASSERT_EQ(node.SetValue("form", &form, 0), pyx::sOK);
         },
         pyx::eInvalidVersion},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh and complete save, so the code it gets comes from its own
        // damage and not from that of the case before.
        services.root->DeleteNode("vzm_inventory_tree");
        ASSERT_EQ(Save(Build(10, 9, 10)), pyx::sOK);
        c.damage(*Node());
        objptr_t<IInventory> loaded = Build(1, 0, 0);
        services.tracer.Clear();
        EXPECT_EQ(Load(loaded), c.expected) << c.name;
        // The one node built beforehand must survive. A load therefore has to finish all its
        // checks before it replaces what the inventory holds.
        EXPECT_EQ(All(loaded), std::vector<std::string>{"n00000"}) << c.name;
        EXPECT_TRUE(services.Traced("source\\")) << c.name;
    }
}

TEST_F(Persistence, MissingNodeLoadsEmpty)
{
    objptr_t<IInventory> inventory = Build(3, 2, 0);
    // A storage without the node counts as one never saved to and loads as empty, dropping the
    // three nodes held before. The load also creates the node, so it is not a read-only operation
    // on the storage.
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
    // Each row breaks one rule, and its last field is a piece of the trace from the check that
    // should refuse it. The code alone would not do, since four rows share eInvalidArgument. In
    // the cycle row, b and c point at each other and neither hangs below the root a, so a walk
    // down from the root would not find them.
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
        // Stored directly as a part, because the test needs holders with duplicate or dangling
        // entries exactly as written.
        StoreHolder(holder);
        // The ids differ from those in the stored holders, so any entry taken over by a refused
        // load would show in the list below.
        objptr_t<IInventory> inventory = Build(2, 1, 0);
        services.tracer.Clear();
        EXPECT_EQ(Load(inventory), c.expected) << c.name;
        EXPECT_EQ(All(inventory), (std::vector<std::string>{"n00000", "n00001"})) << c.name;
        EXPECT_TRUE(services.Traced(c.trace)) << c.name << ": " << services.tracer.LastText();
        EXPECT_TRUE(services.Traced("source\\inventory:")) << c.name;
    }
}

// Every record type, the vCenter-side machine included, with the fields
// that come back.
objptr_t<IInventory> BuildRecords(Services& services)
{
    objptr_t<IInventory> inventory = services.NewInventory();
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    // Adds the id, its record under kMobInfo and the link to its parent. The calls below run from
    // the top of the tree down, so a parent is already there when a child names it. Only the root
    // passes a null parent.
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
    // The name contains a character outside ASCII, so an encoding mistake in either the storage or
    // the XML path changes it.
    auto host = MakeRecord<mob_info::Host>("h", mob_type::Host, u"esx-ü");
    host.memoryMB = 4096;
    add("h", services.Record(host), "cr");
    add("rp", services.Record(MakeRecord<mob_info::ResourcePool>("rp", mob_type::ResourcePool)),
        "cr");
    add("va", services.Record(MakeRecord<mob_info::VApp>("va", mob_type::VApp)), "rp");
    auto vm = MakeRecord<mob_info::VirtualMachine>("vm", mob_type::VirtualMachine, u"vm");
    vm.uuid = Guid(1);
    // The two ids differ, so a round trip that mixes up the fields is noticed.
    vm.instanceUuid = Guid(2);
    add("vm", services.Record(vm), "h");
    // Has the same mob_type as "vm" but another record type. Only the stored type id keeps the two
    // apart after a load.
    auto vc = MakeRecord<vzm::vcenter::mob_info::VirtualMachine>("vcvm", mob_type::VirtualMachine);
    vc.uuid = Guid(3);
    vc.configPath = u"[ds1] vm/vm.vmx";
    add("vcvm", services.Record(vc), "h");
    // A second property on a node that already has a record, and a plain string, so values that
    // are not records take part in the round trip too.
    EXPECT_EQ(builder->SetData(string8_t("vm"), 9, variant_t(pyx::string16_t(u"extra"))), pyx::sOK);
    return inventory;
}

void ExpectRecords(IInventory* inventory)
{
    vector_t<string8_t> children;
    EXPECT_EQ(inventory->GetChildrenList(string8_t("h"), children), pyx::sOK);
    // "vm" was added first but is expected second, so callers must not rely on children coming
    // back in the order they were added.
    EXPECT_EQ(Ids(children), (std::vector<std::string>{"vcvm", "vm"}));
    string8_t root;
    EXPECT_EQ(inventory->GetRootMobId(root), pyx::sOK);
    EXPECT_TRUE(root == string8_t("vi"));
    // The ids are written out here and not asked from the registry. Stored data names its types by
    // these numbers, so a changed id has to fail this test.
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
    // Released before loading, so the loaded inventories cannot lean on objects that the source
    // still holds.
    source.reset();
    // The empty path reads the storage and the other one the XML file; both must give the same
    // records.
    for (const pyx::string16_t& path : {pyx::string16_t(), Wide(folder / "inventory.xml")}) {
        objptr_t<IInventory> loaded = services.NewInventory();
        ASSERT_EQ(Load(loaded, path), pyx::sOK);
        ExpectRecords(loaded.get());
    }
    struct stat info;
    ASSERT_EQ(::stat((folder / "inventory.xml").c_str(), &info), 0);
    // The mask leaves only the permission bits: the file can be read and written by its owner and
    // by nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(Persistence, XmlPathRules)
{
    testsupport::TempFolder folder;
    objptr_t<IInventory> inventory = Build(3, 2, 1);
    // A path has to be absolute and free of ".." parts, for saves and loads alike. The load is
    // refused with eInvalidArgument, not as a missing file, so the path is judged before the file
    // is looked for.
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
    // lstat looks at the entry itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(::lstat((folder / "link.xml").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));

    // A write that fails leaves the good file intact, and no temporary.
    const std::string good = testsupport::ReadFile(folder / "link.xml");
    // The serializer is missing once the temporary file exists.
    services.locator.FailWith(0x16FB48D6u, pyx::eInterfaceNotSupported);
    // The target already holds a complete file at this point, so the comparison below shows that
    // new content does not touch it before the write has succeeded.
    EXPECT_EQ(Save(inventory, Wide(folder / "link.xml")), pyx::eInterfaceNotSupported);
    EXPECT_EQ(testsupport::ReadFile(folder / "link.xml"), good);
    size_t files = 0;
    // Names that start with a dot are skipped, which leaves out "." and "..". The two files
    // expected are elsewhere.xml and link.xml; a leftover temporary begins with the target's name
    // and would be counted as a third.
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
    // Waiting also reaps the child. Until then it would remain as a zombie, and its id would still
    // look like that of an existing process.
    ASSERT_EQ(::waitpid(dead, &status, 0), dead);
    const std::string stale = file + "." + std::to_string(dead) + ".0.2a.tmp";
    // Process 1 exists as long as the system runs, so this name stands for a save still under way,
    // whose temporary must be left alone.
    const std::string live = file + ".1.0.2a.tmp"; // its writer still runs
    testsupport::WriteFile(live, "<partial");

    objptr_t<IInventory> inventory = Build(3, 2, 1);
    testsupport::WriteFile(stale, "<partial");
    ASSERT_EQ(Save(inventory, Wide(file)), pyx::sOK);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "removed at the save";
    EXPECT_EQ(testsupport::ReadFile(live), "<partial");

    // The save above removed the stale file, so it is written again to test the load by itself.
    // The load reads the complete inventory.xml and must take nothing from either temporary.
    testsupport::WriteFile(stale, "<partial");
    objptr_t<IInventory> loaded = services.NewInventory();
    ASSERT_EQ(Load(loaded, Wide(file)), pyx::sOK);
    EXPECT_EQ(All(loaded).size(), 3u);
    EXPECT_NE(::access(stale.c_str(), F_OK), 0) << "removed at the load";
    EXPECT_EQ(testsupport::ReadFile(live), "<partial");
}

} // namespace
} // namespace inventory_test
