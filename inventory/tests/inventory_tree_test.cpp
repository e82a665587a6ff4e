// The inventory tree and its values: node operations with their traces and
// order, deletion, the refused links and ids, sealing, value kinds and
// copies under allocation failure.
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_tools.h>
#include <inventory/iinventory_updater.h>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::IInventoryUpdater;
using vzm::inventory::Inventory;
namespace mob_type = vzm::inventory::mob_type;
namespace mob_info = vzm::inventory::mob_info;

// The tests drive one inventory object through three of its interfaces: writes go in through the
// builder or the updater and are read back through the query interface. Besides the status codes
// they check the trace lines and, where records are involved, the live block count of the counting
// allocator. Each test gets an empty inventory from SetUp, and a test that needs the shared tree
// must call Fill first. The small read helpers turn query results into standard strings and
// vectors, so that a whole listing can be compared in one expectation.
class Tree : public ::testing::Test
{
protected:
    // Both write interfaces are queried from the same object, so a change made through either is
    // visible through `inventory`. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        inventory = services.NewInventory();
        ASSERT_EQ(pyx::QueryInterface(inventory, updater.Ref()), pyx::sOK);
        ASSERT_EQ(pyx::QueryInterface(inventory, builder.Ref()), pyx::sOK);
    }
    // root -> dc -> {host-1, vm-10, vm-9}; "\x80x" under root.
    void Fill()
    {
        // Ids are added before they are linked, because SetParent answers eNotFound for an unknown
        // child. They are added out of order on purpose of the listing checks: a sorted result
        // cannot be mistaken for insertion order. In "\x80x" the hex escape ends at `x`, which is
        // no hex digit; a letter from a to f there would become part of the escape.
        for (const char* id : {"root", "dc", "vm-10", "vm-9", "host-1", "\x80x"})
            ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK) << id;
        ASSERT_EQ(builder->SetRoot(string8_t("root")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("dc"), string8_t("root")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("\x80x"), string8_t("root")), pyx::sOK);
        for (const char* id : {"vm-10", "vm-9", "host-1"})
            ASSERT_EQ(builder->SetParent(string8_t(id), string8_t("dc")), pyx::sOK);
    }
    // The list starts empty, so when a failure is expected the returned value also shows whether
    // the failed call added anything.
    std::vector<std::string> Children(const char* id, result_t expected = pyx::sOK)
    {
        vector_t<string8_t> out;
        EXPECT_EQ(inventory->GetChildrenList(string8_t(id), out), expected) << id;
        return Ids(out);
    }
    std::vector<std::string> All()
    {
        vector_t<string8_t> out;
        EXPECT_EQ(inventory->GetAllMobIds(out), pyx::sOK);
        return Ids(out);
    }
    // The output is seeded with "unchanged", so a failed lookup that wrote to it would show in the
    // returned string.
    std::string Parent(const char* id, result_t expected = pyx::sOK)
    {
        string8_t out("unchanged");
        EXPECT_EQ(inventory->GetParentId(string8_t(id), out), expected) << id;
        return std::string(out.data(), out.size());
    }

    // Declared first and so destroyed last: the interface pointers below are gone before the
    // tracer and the allocator that the inventory was created with.
    Services services;
    objptr_t<IInventory> inventory;
    objptr_t<IInventoryUpdater> updater;
    objptr_t<IInventoryBuilder> builder;
};

TEST_F(Tree, NewInventoryIsEmpty)
{
    string8_t root;
    EXPECT_EQ(inventory->GetRootMobId(root), pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Can't return root node. Error: Not found."));
    EXPECT_TRUE(All().empty());
    vzm::inventory::validity_t validity;
    EXPECT_EQ(inventory->GetValidity(validity), pyx::sOK);
    // A fresh inventory starts at validity 0, and reading it succeeds even though there is no root
    // yet.
    EXPECT_EQ(validity.value(), 0u);
    EXPECT_TRUE(services.Traced("Inventory created."));
}

TEST_F(Tree, OperationsOnAFixtureTree)
{
    Fill();
    // Signed bytes, prefix first: 0x80 sorts before ASCII.
    EXPECT_EQ(All(), (std::vector<std::string>{"\x80x", "dc", "host-1", "root", "vm-10", "vm-9"}));
    // The order is by bytes, not by number: vm-10 comes before vm-9 because '1' is less than '9'.
    EXPECT_EQ(Children("dc"), (std::vector<std::string>{"host-1", "vm-10", "vm-9"}));
    EXPECT_TRUE(services.Traced("Found 3 children for node[ `dc' ]."));
    // A leaf is a success with an empty list, whereas an unknown id is eNotFound. Callers can tell
    // the two apart only by the status.
    EXPECT_TRUE(Children("vm-9").empty());
    EXPECT_TRUE(Children("nope", pyx::eNotFound).empty());
    EXPECT_TRUE(services.Traced("Can't return children list of node[ `nope' ]. Error: Not found."));
    EXPECT_EQ(Parent("vm-9"), "dc");
    EXPECT_TRUE(services.Traced("Found parent[ `dc' ] for node[ `vm-9' ]."));

    // Cleared so that the emptiness check two lines on sees just what the root query traced, not
    // the lines left by Fill and the reads above.
    services.tracer.Clear();
    EXPECT_EQ(Parent("root", pyx::eNotFound), "unchanged");
    EXPECT_TRUE(services.tracer.Lines().empty()) << "the root's missing parent is not traced";
    // The root and an unknown id both give eNotFound and leave the output alone; the trace line is
    // what tells them apart.
    EXPECT_EQ(Parent("nope", pyx::eNotFound), "unchanged");
    EXPECT_TRUE(services.Traced("Can't return parent of node[ `nope' ]. Error: Not found."));

    // Adding an id twice is refused with eFound rather than treated as a harmless repeat.
    EXPECT_EQ(builder->AddMobId(string8_t("dc")), pyx::eFound);
    EXPECT_TRUE(services.Traced("Can't add node[ `dc' ]. Error: Found."));
    EXPECT_EQ(builder->SetRoot(string8_t("nope")), pyx::eNotFound);
    EXPECT_EQ(builder->SetParent(string8_t("nope"), string8_t("dc")), pyx::eNotFound);

    // Appends to what the caller holds.
    vector_t<string8_t> out;
    out.push_back(string8_t("earlier"));
    EXPECT_EQ(inventory->GetChildrenList(string8_t("root"), out), pyx::sOK);
    EXPECT_EQ(Ids(out), (std::vector<std::string>{"earlier", "\x80x", "dc"}));

    // A second parent replaces the first.
    ASSERT_EQ(builder->SetParent(string8_t("vm-9"), string8_t("root")), pyx::sOK);
    // No unlinking is needed before a move: vm-9 has left the list of dc as soon as SetParent
    // returns, so a node is never listed under two parents.
    EXPECT_EQ(Children("dc"), (std::vector<std::string>{"host-1", "vm-10"}));
    EXPECT_TRUE(services.Traced("New parent set successfully for node[ `vm-9' ] is node[ `root' ], "
                                "old parent node[ `dc' ]."));

    variant_t value;
    EXPECT_EQ(builder->SetData(string8_t("nope"), 1, variant_t(int32_t(1))), pyx::eNotFound);
    // The node exists but has no such property, which gives the same code as a missing node. The
    // trace prints the property id in decimal.
    EXPECT_EQ(inventory->GetData(string8_t("dc"), kMobInfo, value), pyx::eNotFound);
    EXPECT_TRUE(
        services.Traced("Can't return data[ `3425057612' ] of node[ `dc' ]. Error: Not found."));
    ASSERT_EQ(builder->SetData(string8_t("dc"), 7, variant_t(int32_t(1))), pyx::sOK);
    // Writing a property that is already there replaces its value, so the read below gives 2 and
    // not eFound or the earlier 1.
    ASSERT_EQ(builder->SetData(string8_t("dc"), 7, variant_t(int32_t(2))), pyx::sOK);
    ASSERT_EQ(inventory->GetData(string8_t("dc"), 7, value), pyx::sOK);
    EXPECT_EQ(value.Get<int32_t>(), 2);
}

TEST_F(Tree, DeleteTable)
{
    Fill();
    ASSERT_EQ(builder->SetData(string8_t("dc"), 1, variant_t(int32_t(1))), pyx::sOK);
    // The largest 32-bit property id, so that removing the properties of a node is also tried at
    // the upper end of the id range.
    ASSERT_EQ(builder->SetData(string8_t("dc"), 0xFFFFFFFFu, variant_t(int32_t(1))), pyx::sOK);
    // Property 1 is set on both dc and vm-9, so the read after the deletion shows that only the
    // properties of the deleted node went.
    ASSERT_EQ(builder->SetData(string8_t("vm-9"), 1, variant_t(int32_t(9))), pyx::sOK);

    // An inner node: its children move to its parent, its properties go.
    ASSERT_EQ(updater->DelMobId(string8_t("dc")), pyx::sOK);
    // The three children of dc now stand beside "\x80x", merged in byte order rather than appended
    // after it.
    EXPECT_EQ(Children("root"), (std::vector<std::string>{"\x80x", "host-1", "vm-10", "vm-9"}));
    variant_t value;
    EXPECT_EQ(inventory->GetData(string8_t("dc"), 0xFFFFFFFFu, value), pyx::eNotFound);
    EXPECT_EQ(inventory->GetData(string8_t("vm-9"), 1, value), pyx::sOK);

    // A leaf.
    ASSERT_EQ(updater->DelMobId(string8_t("vm-9")), pyx::sOK);
    EXPECT_EQ(Children("root"), (std::vector<std::string>{"\x80x", "host-1", "vm-10"}));

    // A parentless node with children: nothing changes.
    const std::vector<std::string> before = All();
    // The root still has three children and no parent to hand them to, so the deletion is refused
    // before anything is changed.
    EXPECT_EQ(updater->DelMobId(string8_t("root")), pyx::eNotFound);
    EXPECT_EQ(All(), before);
    EXPECT_EQ(Children("root").size(), 3u);

    // The root without children: the root id is cleared with it.
    for (const char* id : {"\x80x", "host-1", "vm-10"})
        ASSERT_EQ(updater->DelMobId(string8_t(id)), pyx::sOK);
    // This succeeds only because the loop above has removed the last children; the same call was
    // refused earlier in the test.
    ASSERT_EQ(updater->DelMobId(string8_t("root")), pyx::sOK);
    string8_t root;
    EXPECT_EQ(inventory->GetRootMobId(root), pyx::eNotFound);
    EXPECT_TRUE(All().empty());
    EXPECT_EQ(updater->DelMobId(string8_t("root")), pyx::eNotFound);
}

TEST_F(Tree, RefusedLinksAndIds)
{
    Fill();
    // The listing is kept to show that the refused calls below add and remove nothing.
    const std::vector<std::string> before = All();
    // A cycle through the tree and a node as its own parent.
    EXPECT_EQ(builder->SetParent(string8_t("root"), string8_t("vm-9")), pyx::eInvalidArgument);
    EXPECT_EQ(builder->SetParent(string8_t("dc"), string8_t("dc")), pyx::eInvalidArgument);
    // After both refusals the old links still stand: dc is under root and root has no parent. A
    // link must be checked before the old one is dropped, or dc would be left loose here.
    EXPECT_EQ(Parent("dc"), "root");
    EXPECT_EQ(Parent("root", pyx::eNotFound), "unchanged");
    // The empty id names nothing.
    EXPECT_EQ(builder->AddMobId(string8_t("")), pyx::eInvalidArgument);
    EXPECT_EQ(All(), before);

    // The former range sentinels are ids like any other.
    for (const char* id : {"__MIN__", "__MAX__"}) {
        ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t(id), string8_t("dc")), pyx::sOK);
    }
    // "__MID__" sorts between "__MAX__" and "__MIN__", yet it hangs under "__MIN__". It must not
    // turn up in the children of dc, which would happen if children were picked by id order alone.
    ASSERT_EQ(builder->AddMobId(string8_t("__MID__")), pyx::sOK);
    ASSERT_EQ(builder->SetParent(string8_t("__MID__"), string8_t("__MIN__")), pyx::sOK);
    // Byte order again: '_' (95) sorts before 'h' (104), and "__MA" before "__MI".
    EXPECT_EQ(Children("dc"),
              (std::vector<std::string>{"__MAX__", "__MIN__", "host-1", "vm-10", "vm-9"}));
    EXPECT_EQ(Children("__MIN__"), std::vector<std::string>{"__MID__"});
    EXPECT_TRUE(Children("__MAX__").empty());
}

TEST_F(Tree, SealedInventoryRefusesEveryWrite)
{
    Fill();
    // Seal is called on the concrete class, hence the cast. The tree has to be filled before this,
    // since every write is refused afterwards.
    dynamic_cast<Inventory*>(inventory.get())->Seal();
    const string8_t id("vm-9");
    // The arguments are ones an unsealed inventory accepts, a new id and an existing node with a
    // valid new parent, so the seal is the sole reason for the refusal.
    EXPECT_EQ(builder->AddMobId(string8_t("new")), pyx::eInvalidState);
    EXPECT_EQ(builder->SetParent(id, string8_t("root")), pyx::eInvalidState);
    EXPECT_EQ(builder->SetRoot(id), pyx::eInvalidState);
    EXPECT_EQ(builder->SetData(id, 1, variant_t(int32_t(1))), pyx::eInvalidState);
    // The same writes again through the updater, which must be stopped by the same seal; a check
    // in the builder path alone would not be enough.
    EXPECT_EQ(updater->AddMobId(string8_t("new")), pyx::eInvalidState);
    EXPECT_EQ(updater->DelMobId(id), pyx::eInvalidState);
    EXPECT_EQ(updater->SetParent(id, string8_t("root")), pyx::eInvalidState);
    EXPECT_EQ(updater->SetData(id, 1, variant_t(int32_t(1))), pyx::eInvalidState);
    objptr_t<vzm::inventory::IInventoryLoader> loader;
    ASSERT_EQ(pyx::QueryInterface(inventory, loader.Ref()), pyx::sOK);
    // Loading would replace the content, so it counts as a write.
    EXPECT_EQ(loader->LoadFromFile(pyx::string16_t()), pyx::eInvalidState);
    EXPECT_EQ(Parent("vm-9"), "dc");
    // Queries answer as before.
    objptr_t<vzm::inventory::detail::IInventoryCopier> copier;
    EXPECT_EQ(pyx::QueryInterface(inventory, copier.Ref()), pyx::sOK);
    // Commit answers eNotSupported and not eInvalidState, so its refusal is told apart from that
    // of a sealed write.
    EXPECT_EQ(builder->Commit(), pyx::eNotSupported);
    EXPECT_EQ(updater->Commit(), pyx::eNotSupported);
}

TEST_F(Tree, QueryInterfaceTable)
{
    // The ids are spelled as numbers and not taken from the interfaces, so a changed interface id
    // fails here even when the code that uses it still agrees with itself.
    const pyx::iid_t answered[] = {0,           0x7BD7A217u, 0x4FEC0F04u, 0x5A94E8E7u,
                                   0xB65E081Cu, 0x68DC00A4u, 0x8CB48C4Bu, 0x96538AF7u};
    for (pyx::iid_t iid : answered) {
        objptr_t<pyx::IObject> face;
        EXPECT_EQ(inventory->QueryInterface(iid, reinterpret_cast<void**>(face.Ref().get())),
                  pyx::sOK)
            << std::hex << iid;
    }
    // Starts as a non-null pointer, so that the null seen afterwards proves the failed call
    // cleared it.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(inventory->QueryInterface(0x12345678u, &out), pyx::eInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);
    objptr_t<vzm::inventory::IInventoryTools> tools;
    ASSERT_EQ(pyx::QueryInterface(inventory, tools.Ref()), pyx::sOK);
    string8_t self;
    EXPECT_EQ(tools->GetSelfMobId(self), pyx::eNotSupported);
}

TEST_F(Tree, ValueKindsAreCopiedByKind)
{
    ASSERT_EQ(builder->AddMobId(string8_t("n")), pyx::sOK);
    auto host = MakeRecord<mob_info::Host>("n", mob_type::Host, u"esx");
    const variant_t values[] = {variant_t(true),
                                variant_t(int8_t(-3)),
                                variant_t(uint16_t(7)),
                                variant_t(int32_t(-9)),
                                variant_t(uint64_t(1) << 40),
                                variant_t(2.5),
                                variant_t(string8_t("narrow")),
                                variant_t(pyx::string16_t(u"wide")),
                                services.Record(host)};
    // The property id counts up with the values, so each kind has its own slot, 0 to 8. After the
    // loop propId is 9 and propId - 1 is the record, which must therefore stay last in the array.
    uint32_t propId = 0;
    for (const variant_t& value : values) {
        ASSERT_EQ(builder->SetData(string8_t("n"), propId, value), pyx::sOK);
        variant_t read;
        ASSERT_EQ(inventory->GetData(string8_t("n"), propId, read), pyx::sOK);
        EXPECT_EQ(read.GetTag(), value.GetTag()) << propId;
        ++propId;
    }
    // Kind 17: every read is a copy of its own; the caller's record is not
    // shared with the store.
    variant_t first, second;
    ASSERT_EQ(inventory->GetData(string8_t("n"), propId - 1, first), pyx::sOK);
    ASSERT_EQ(inventory->GetData(string8_t("n"), propId - 1, second), pyx::sOK);
    // A reference into `first`, so the write through it below changes that copy in place. It must
    // not be used once `first` is reset.
    auto& held = first.Get<pyx::anydescrptr_holder_t<void>>();
    EXPECT_NE(held.get(), second.Get<pyx::anydescrptr_holder_t<void>>().get());
    static_cast<mob_info::Host*>(held.get())->name = u"changed";
    variant_t third;
    ASSERT_EQ(inventory->GetData(string8_t("n"), propId - 1, third), pyx::sOK);
    EXPECT_TRUE(static_cast<const mob_info::Host*>(vzm::inventory::MobInfoOf(third))->name ==
                pyx::string16_t(u"esx"));
    third.Reset();

    // A string over a record frees the record.
    first.Reset();
    second.Reset();
    ASSERT_EQ(builder->SetData(string8_t("n"), kMobInfo, services.Record(host)), pyx::sOK);
    // Counted while the node holds the record, so the drop by exactly one below is that record
    // being released.
    const size_t withRecord = services.allocator.LiveBlocks();
    ASSERT_EQ(builder->SetData(string8_t("n"), kMobInfo, variant_t(string8_t("text"))), pyx::sOK);
    EXPECT_EQ(services.allocator.LiveBlocks(), withRecord - 1);
    objptr_t<vzm::inventory::IInventoryTools> tools;
    ASSERT_EQ(pyx::QueryInterface(inventory, tools.Ref()), pyx::sOK);
    vector_t<string8_t> hosts;
    // Property 8 still holds a Host record at this point, so the miss also shows that the type
    // lookup does not take records from other properties than kMobInfo.
    EXPECT_EQ(tools->GetMobIdsByType(mob_type::Host, hosts), pyx::eNotFound)
        << "a value of another kind is no record";
    ASSERT_EQ(builder->SetData(string8_t("n"), kMobInfo, services.Record(host)), pyx::sOK);
    EXPECT_EQ(tools->GetMobIdsByType(mob_type::Host, hosts), pyx::sOK);
    EXPECT_EQ(Ids(hosts), std::vector<std::string>{"n"});
    vector_t<string8_t> vms;
    EXPECT_EQ(tools->GetMobIdsByType(mob_type::VirtualMachine, vms), pyx::eNotFound);
}

TEST_F(Tree, CopyIsIndependentAndFailsWholeUnderAllocationFailure)
{
    Fill();
    for (const char* id : {"vm-10", "vm-9"})
        ASSERT_EQ(builder->SetData(string8_t(id), kMobInfo,
                                   services.Record(MakeRecord<mob_info::VirtualMachine>(
                                       id, mob_type::VirtualMachine, u"vm"))),
                  pyx::sOK);
    objptr_t<vzm::inventory::detail::IInventoryCopier> copier;
    ASSERT_EQ(pyx::QueryInterface(inventory, copier.Ref()), pyx::sOK);
    const std::vector<std::string> ids = All();
    // The baseline for the failed copy: any block that it leaves behind would raise this number.
    const size_t live = services.allocator.LiveBlocks();

    // The copy's object comes from the counting allocator; the records are
    // shared, never changed in place, so a copy takes no record memory.
    services.allocator.FailAt(1);
    {
        objptr_t<IInventory> copy;
        EXPECT_EQ(copier->CopyInventory(copy.Ref()), pyx::eOutOfMemory);
        EXPECT_FALSE(copy);
    }
    EXPECT_EQ(services.allocator.LiveBlocks(), live);
    EXPECT_EQ(All(), ids);
    // Failing is switched off again, because building the next record needs the allocator to work.
    services.allocator.FailAt(0);

    // A record that cannot be copied in changes nothing.
    const variant_t record = services.Record(
        MakeRecord<mob_info::VirtualMachine>("vm-9", mob_type::VirtualMachine, u"other"));
    // The record is built and counted before the failure is armed, so what fails next is the copy
    // that SetData makes and not the test's own setup.
    const size_t withRecord = services.allocator.LiveBlocks();
    services.allocator.FailAt(1);
    EXPECT_EQ(builder->SetData(string8_t("vm-9"), kMobInfo, record), pyx::eOutOfMemory);
    services.allocator.FailAt(0);
    EXPECT_EQ(services.allocator.LiveBlocks(), withRecord);
    // The name is still "vm" and not "other": the new copy must be made before the old record is
    // let go.
    EXPECT_TRUE(ReadRecord<mob_info::VirtualMachine>(inventory.get(), "vm-9").name ==
                pyx::string16_t(u"vm"));

    objptr_t<IInventory> copy;
    ASSERT_EQ(copier->CopyInventory(copy.Ref()), pyx::sOK);
    objptr_t<IInventoryBuilder> copyBuilder;
    ASSERT_EQ(pyx::QueryInterface(copy, copyBuilder.Ref()), pyx::sOK);
    // Copies share records, so this write has to put a new record in the copy's slot; changing the
    // shared one would rename vm-9 in the original too.
    ASSERT_EQ(copyBuilder->SetData(string8_t("vm-9"), kMobInfo,
                                   services.Record(MakeRecord<mob_info::VirtualMachine>(
                                       "vm-9", mob_type::VirtualMachine, u"renamed"))),
              pyx::sOK);
    EXPECT_TRUE(ReadRecord<mob_info::VirtualMachine>(inventory.get(), "vm-9").name ==
                pyx::string16_t(u"vm"));
    EXPECT_TRUE(ReadRecord<mob_info::VirtualMachine>(copy.get(), "vm-9").name ==
                pyx::string16_t(u"renamed"));
    // Both pointers refer to the copy, so both must be dropped before its blocks and its renamed
    // record are freed. `record` is still alive, and withRecord already includes it.
    copy.reset();
    copyBuilder.reset();
    EXPECT_EQ(services.allocator.LiveBlocks(), withRecord);
}

} // namespace
} // namespace inventory_test
