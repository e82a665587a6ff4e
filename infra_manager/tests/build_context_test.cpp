// The build context over an in-memory storage and a converter that holds the
// objects without descriptors: loading, the put rule, the parent walks and
// the three adjusting steps.
#include "build_context.h"

#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

namespace mob = vzm::vcenter::mob_info;
using namespace vzm::vcenter_facade_detail;
using pyx::types::string8_t;

// The length is taken from size(), so the conversion does not stop at an embedded zero character;
// the tests compare ids and links as std::string.
std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Holds each object as the real converter would, minus the descriptor: the
// tests read the objects back through FromNodeData of this same converter.
class PlainConverter final : public INodeConverter
{
public:
    // A descriptor with the class's type id and nothing else: the holder
    // neither clones nor frees through it.
    template <class T> static const pyx::SerObjDescriptorEntry& Entry()
    {
        // A function-local static in a template gives one entry per class T that lives until the
        // program ends, so a holder may keep the pointer for as long as it likes. Only the type id
        // carries a value.
        static const pyx::SerObjDescriptorEntry entry{pyx::SerObjId_Unqualified<T>::eIID, nullptr,
                                                      0, nullptr, nullptr};
        return entry;
    }

// ToNodeData copies the object, stamps the kind on the copy and keeps the copy in m_held under its
// address; the holder carries just that address and the class's entry. FromNodeData finds the copy
// by address and throws when the address is unknown, when the copy is of another class, or when
// its kind does not match. Its unnamed second parameter serves only to select the overload. The
// result is a fresh copy, so changes made by a context do not reach the held object.
#define PLAIN_KIND(_class, _kind)                                                                  \
    InfoHolder ToNodeData(const mob::_class& object) const override                                \
    {                                                                                              \
        auto copy = std::make_shared<mob::_class>(object);                                         \
        copy->mobType = vzm::inventory::mob_type::_kind;                                           \
        m_held[copy.get()] = copy;                                                                 \
        InfoHolder holder;                                                                         \
        holder.Take(copy.get(), &Entry<mob::_class>(), nullptr);                                   \
        return holder;                                                                             \
    }                                                                                              \
    std::shared_ptr<mob::_class> FromNodeData(const InfoHolder& data, const mob::_class*)          \
        const override                                                                             \
    {                                                                                              \
        auto found = m_held.find(data.get());                                                      \
        auto typed = found == m_held.end()                                                         \
                         ? nullptr                                                                 \
                         : std::dynamic_pointer_cast<mob::_class>(found->second);                  \
        if (!typed || typed->mobType.value() != vzm::inventory::mob_type::_kind)                   \
            throw pyx::InvalidArgumentException(__FILE__, __LINE__, u"Unexpected mobType");        \
        return std::make_shared<mob::_class>(*typed);                                              \
    }
    // Each line adds one pair of overloads. The kind constant has the name of the class except for
    // VCenter, whose kind is VirtualInfrastructure.
    PLAIN_KIND(VCenter, VirtualInfrastructure)
    PLAIN_KIND(DataCenter, DataCenter)
    PLAIN_KIND(ResourcePool, ResourcePool)
    PLAIN_KIND(VirtualMachine, VirtualMachine)
    PLAIN_KIND(Host, Host)
    PLAIN_KIND(ComputeResource, ComputeResource)
    PLAIN_KIND(Folder, Folder)
    PLAIN_KIND(VApp, VApp)
#undef PLAIN_KIND

private:
    // Mutable because the interface makes ToNodeData const. Entries are never erased, so the
    // address in a holder stays valid as long as the converter lives, and no later copy can get
    // the same address and be mistaken for an earlier one.
    mutable std::map<const void*, std::shared_ptr<vzm::inventory::MobInfoBase>> m_held;
};

// A tree in memory; GetInfo answers the holder the test gave.
class MemoryTree final : public IStorage
{
public:
    // One stored object with its link. `kind` selects the cast in GetInfo, so it must agree with
    // the class of `object`; a node made by nodes[id] alone has a null object and may only be
    // given a kind that GetInfo has no case for, or be marked unreadable.
    struct Node
    {
        std::shared_ptr<vzm::inventory::MobInfoBase> object;
        uint32_t kind = 0;
        std::string parent;
        // Makes GetInfo throw for this node, while GetAllIds still lists it and GetParent still
        // answers its link.
        bool unreadable = false;
    };

    // The ids come in the sorted order of the map, not in the order in which a test stored them.
    pyx::types::vector_t<string8_t> GetAllIds() override
    {
        pyx::types::vector_t<string8_t> ids;
        for (const auto& node : nodes)
            ids.push_back(string8_t(node.first.c_str()));
        return ids;
    }
    // The writing calls are all empty, so a context can never change the tree beneath it. That
    // lets one test run two contexts over the same storage and compare them.
    void Add(const string8_t&) override {}
    void Delete(const string8_t&) override {}
    InfoHolder GetInfo(const string8_t& id) override;
    void SetInfo(const string8_t&, InfoHolder) override {}
    // An unknown id and a node with an empty link both answer "no parent"; for the chain below,
    // "vm1" gives "pool" and "vc" gives nothing.
    std::optional<string8_t> GetParent(const string8_t& id) override
    {
        const auto found = nodes.find(S(id));
        if (found == nodes.end() || found->second.parent.empty())
            return std::nullopt;
        return string8_t(found->second.parent.c_str());
    }
    void SetParent(const string8_t&, const string8_t&) override {}
    // An empty `root` means that no tree is stored yet, which is how a test asks for a new tree.
    std::optional<string8_t> GetRoot() override
    {
        return root.empty() ? std::nullopt : std::optional<string8_t>(string8_t(root.c_str()));
    }
    void SetRoot(const string8_t&) override {}
    void Commit() override {}
    void GetInventory(vzm::inventory::IInventory** inventory) override { *inventory = nullptr; }

    std::map<std::string, Node> nodes;
    std::string root;
    // Not owned. It must be set before the first GetInfo; the fixture does so in its constructor
    // and holds the converter itself.
    PlainConverter* converter = nullptr;
    // Counted on entry to GetInfo, so a read that ends in an exception or an empty holder counts
    // as well.
    uint32_t reads = 0; // GetInfo calls
};

// Sets the id and the parent link and leaves every other field at its default; an empty `parent`
// stands for an object without a parent.
template <class T> std::shared_ptr<T> Make(const char* id, const char* parent = "")
{
    auto object = std::make_shared<T>();
    object->mobId = id;
    object->parent = parent;
    return object;
}

// The tests are given a tracer, a locator, a converter and a storage, fill the storage and then
// call Load. The contexts are locals of the tests and so are destroyed before these members, and
// the tracer, declared first, outlives the locator that serves it.
class ContextTest : public ::testing::Test
{
protected:
    ContextTest()
    {
        locator.Serve(pyx::ITracer::IID, &tracer);
        storage->converter = converter.get();
    }

    // `kind` must be the number that GetInfo casts to T for, for example 2 with Folder, because
    // nothing checks the pair here. The parent is written twice, into the object and into the
    // node, so that the object read by GetInfo and the link answered by GetParent agree.
    template <class T> void Store(const char* id, uint32_t kind, const char* parent = "")
    {
        MemoryTree::Node& node = storage->nodes[id];
        node.object = Make<T>(id, parent);
        node.kind = kind;
        node.parent = parent;
    }
    // Six nodes in two branches under one data centre: vc > dc > vmf > sub, and vc > dc > pool >
    // vm1. The expected parents in the tests below are read off these two paths.
    void StoreChain()
    {
        storage->root = "vc";
        Store<mob::VCenter>("vc", 1);
        Store<mob::DataCenter>("dc", 5, "vc");
        Store<mob::Folder>("vmf", 2, "dc");
        Store<mob::Folder>("sub", 2, "vmf");
        Store<mob::ResourcePool>("pool", 7, "dc");
        Store<mob::VirtualMachine>("vm1", 4, "pool");
    }
    // Each call makes a separate context over the same storage and converter, so two contexts
    // share stored objects but not states or links. Whole is the default mode; OnDemand has to be
    // asked for.
    std::unique_ptr<Context> Load(Context::Loading loading = Context::Loading::Whole)
    {
        return std::make_unique<Context>(&locator, converter, storage, loading);
    }
    // The level must match exactly and the text only in part. The lines are never cleared between
    // steps, so a match may come from any earlier point of the same test, loading included.
    bool Traced(uint32_t level, const std::string& part) const
    {
        for (const auto& line : tracer.Lines())
            if (line.level == level && line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Answers the link as the context holds it, without passing over deleted parents as GetParent
    // does; in the cycle test below the two differ for "child". The text "(none)" keeps a missing
    // link apart from an empty one.
    static std::string Parent(const Context& context, const char* id)
    {
        const auto parent = context.GetRawParent(string8_t(id));
        return parent ? S(*parent) : "(none)";
    }

    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    std::shared_ptr<PlainConverter> converter = std::make_shared<PlainConverter>();
    std::shared_ptr<MemoryTree> storage = std::make_shared<MemoryTree>();
};

InfoHolder MemoryTree::GetInfo(const string8_t& id)
{
    // Counted before the node is looked at, so that failing reads are included in the total that
    // the on-demand test compares.
    ++reads;
    // An id that is not in the map throws std::out_of_range, so a context that reads an id it was
    // never told of fails the test rather than getting an empty object.
    Node& node = nodes.at(S(id));
    if (node.unreadable)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eNotFound)
            << "Unable to get object";
    // ToNodeData is overloaded on the static type, so the base pointer has to be cast back to its
    // class first. The cast is unchecked and relies on Store having been given the right number.
    switch (node.kind) {
    case 1:
        return converter->ToNodeData(static_cast<const mob::VCenter&>(*node.object));
    case 2:
        return converter->ToNodeData(static_cast<const mob::Folder&>(*node.object));
    case 4:
        return converter->ToNodeData(static_cast<const mob::VirtualMachine&>(*node.object));
    case 5:
        return converter->ToNodeData(static_cast<const mob::DataCenter&>(*node.object));
    case 7:
        return converter->ToNodeData(static_cast<const mob::ResourcePool&>(*node.object));
    // A kind without a case, such as 9, ends here without touching node.object, which may be null.
    default:
        return InfoHolder();
    }
}

TEST_F(ContextTest, ANewTreeStartsEmpty)
{
    const auto context = Load();
    EXPECT_FALSE(context->GetRoot());
    Context::IdList ids;
    // An empty list is the whole expectation here: with neither a root nor nodes in storage,
    // loading must not invent an item.
    context->GetIdsByState(Context::Steady, ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(Traced(800, "Context has been initialized."));
}

TEST_F(ContextTest, LoadsTheStoredTreeAndTracesIt)
{
    StoreChain();
    const auto context = Load();
    ASSERT_TRUE(context->GetRoot());
    EXPECT_EQ(S(*context->GetRoot()), "vc");
    Context::IdList steady;
    context->GetIdsByState(Context::Steady, steady);
    // One for each node of StoreChain, the root included; everything just loaded is steady.
    EXPECT_EQ(steady.size(), 6u);
    EXPECT_EQ(Parent(*context, "vm1"), "pool");
    EXPECT_EQ(context->FindItem(string8_t("vm1"))->kind, 4u);
    EXPECT_TRUE(Traced(800, "Root object id: vc"));
    EXPECT_TRUE(Traced(800, "VirtualMachine vm1 -> pool"));
    EXPECT_TRUE(Traced(800, "VCenter vc -> "));
    EXPECT_TRUE(Traced(800, "Object 'vm1' marked as steady."));
}

TEST_F(ContextTest, AnUnreadableStoredNodeIsPassedOver)
{
    StoreChain();
    // "sub" is a leaf in the chain, so losing it breaks no other link. Loading must go on past the
    // exception, which the lookup of "vm1" on the other branch confirms.
    storage->nodes["sub"].unreadable = true;
    storage->nodes["odd"].kind = 9; // no record: refused by the converter
    const auto context = Load();
    EXPECT_EQ(context->FindItem(string8_t("sub")), nullptr);
    EXPECT_EQ(context->FindItem(string8_t("odd")), nullptr);
    EXPECT_NE(context->FindItem(string8_t("vm1")), nullptr);
    // The failed read leaves a trace that names the id in quotes, the only sign that a node was
    // passed over.
    EXPECT_TRUE(Traced(300, "'sub'"));
}

TEST_F(ContextTest, ThePutRule)
{
    StoreChain();
    const auto context = Load();
    struct Row
    {
        const char* id;
        Context::State before;
        Context::State after;
    };
    // Steady becomes Modified; Added stays Added; the others keep theirs.
    context->Put(Make<mob::VirtualMachine>("new", "pool"));
    // Fetched after the Put of "new". SetState takes both the id and the item, and the row for
    // "vm1" then starts from Deleted.
    Context::Item* item = context->FindItem(string8_t("vm1"));
    context->SetState(string8_t("vm1"), *item, Context::Deleted);
    const Row rows[] = {
        {"vmf", Context::Steady, Context::Modified},
        {"new", Context::Added, Context::Added},
        {"vm1", Context::Deleted, Context::Deleted},
    };
    // Each row first checks its starting state, so a put in an earlier row that disturbed a later
    // one would show up here.
    for (const Row& row : rows) {
        EXPECT_EQ(context->FindItem(string8_t(row.id))->state, row.before) << row.id;
        // The object put must be of the class already stored, or it would not be applied and the
        // state would stay for the wrong reason. The one steady row is "vmf", a folder; the other
        // two are machines.
        if (row.before == Context::Steady)
            context->Put(Make<mob::Folder>(row.id, "dc"));
        else
            context->Put(Make<mob::VirtualMachine>(row.id, "pool"));
        EXPECT_EQ(context->FindItem(string8_t(row.id))->state, row.after) << row.id;
    }
    // An object of another kind under the same id leaves the item as it is.
    context->Put(Make<mob::Folder>("vc", "elsewhere"));
    // The refused folder changes nothing: the item keeps its class, its Steady state, and its
    // missing parent, although the folder named "elsewhere".
    EXPECT_NE(context->Get<mob::VCenter>(string8_t("vc")), nullptr);
    EXPECT_EQ(context->FindItem(string8_t("vc"))->state, Context::Steady);
    EXPECT_EQ(Parent(*context, "vc"), "(none)");
    EXPECT_TRUE(Traced(500, "Object 'vc' is a VCenter, the Folder of the same id is not applied."));
    EXPECT_TRUE(Traced(800, "Object 'new' marked as added."));
    EXPECT_TRUE(Traced(800, "Object 'vmf' marked as modified."));
    // Get hands out the item's own object, and only as its class.
    EXPECT_EQ(context->Get<mob::VirtualMachine>(string8_t("new")).get(),
              context->FindItem(string8_t("new"))->object.get());
    // A wrong class and an unknown id both answer null rather than throwing.
    EXPECT_EQ(context->Get<mob::Folder>(string8_t("new")), nullptr);
    EXPECT_EQ(context->Get<mob::Folder>(string8_t("missing")), nullptr);
}

TEST_F(ContextTest, SkipsRemovedParentsAndKeepsUnknownOnes)
{
    StoreChain();
    const auto context = Load();
    // A (added) -> B (deleted) -> C (steady): A moves under C.
    context->Put(Make<mob::Folder>("A", "sub"));
    // "sub" still links to "vmf" after it is marked as deleted, and Adjust follows that link to
    // find the next parent that remains.
    context->SetState(string8_t("sub"), *context->FindItem(string8_t("sub")), Context::Deleted);
    // An added object under an id nobody knows keeps that link.
    context->Put(Make<mob::Folder>("orphan", "nowhere"));
    context->Adjust();
    EXPECT_EQ(Parent(*context, "A"), "vmf");
    // The link is kept both in the context and in the object itself, and a change of parent has to
    // reach both.
    EXPECT_EQ(S(context->Get<mob::Folder>(string8_t("A"))->parent), "vmf");
    EXPECT_TRUE(Traced(800, "Parent of object 'A' is changed to 'vmf'."));
    // There is no item "nowhere" to walk through and no stored link for a new object to fall back
    // on, so the given link stands.
    EXPECT_EQ(Parent(*context, "orphan"), "nowhere");
}

TEST_F(ContextTest, RepairsBackToTheStoredParent)
{
    StoreChain();
    const auto context = Load();
    // "gone-pool" is unknown to both the context and the storage. Unlike the added "orphan" above,
    // "vm1" has a stored link to return to, so Adjust restores "pool".
    context->Put(Make<mob::VirtualMachine>("vm1", "gone-pool"));
    context->Adjust();
    EXPECT_EQ(Parent(*context, "vm1"), "pool");
    // The repaired link equals the stored one, yet the item remains Modified: the state records
    // that the object was put, not that its link differs.
    EXPECT_EQ(context->FindItem(string8_t("vm1"))->state, Context::Modified);
}

// The walk from "tmpl" goes sub > vmf > dc and stops at the data centre, which becomes the new
// parent. "plain" starts from the same folder and stays, so the move depends on isTemplate alone.
// For "lonely" the walk ends at "lone", which has no parent.
TEST_F(ContextTest, PromotesTemplatesToTheirDataCenter)
{
    StoreChain();
    const auto context = Load();
    auto tmpl = Make<mob::VirtualMachine>("tmpl", "sub");
    tmpl->isTemplate = true;
    context->Put(tmpl);
    auto plain = Make<mob::VirtualMachine>("plain", "sub");
    context->Put(plain);
    // Without a data centre above it a template stays where it is.
    context->Put(Make<mob::Folder>("lone"));
    auto lonely = Make<mob::VirtualMachine>("lonely", "lone");
    lonely->isTemplate = true;
    context->Put(lonely);
    context->Adjust();
    EXPECT_EQ(Parent(*context, "tmpl"), "dc");
    EXPECT_EQ(Parent(*context, "plain"), "sub");
    EXPECT_EQ(Parent(*context, "lonely"), "lone");
}

TEST_F(ContextTest, SetParentToTheSameParentChangesNothing)
{
    StoreChain();
    const auto context = Load();
    // Taken after loading, which traces lines of its own; from here on an unchanged count shows
    // that none of the three calls changed a parent.
    const size_t before = tracer.Lines().size();
    context->SetParent(string8_t("vm1"), string8_t("pool"));
    // An empty new parent does not clear the link; it is ignored, as is an id without an item in
    // the next call.
    context->SetParent(string8_t("vm1"), string8_t());
    context->SetParent(string8_t("missing"), string8_t("pool"));
    EXPECT_EQ(tracer.Lines().size(), before);
}

TEST_F(ContextTest, ParentWalksEndOnCycles)
{
    storage->root = "vc";
    Store<mob::VCenter>("vc", 1);
    // Three cycles are stored: a node that is its own parent, and two pairs that point at each
    // other. None of them reaches "vc", so a walk that looked only for the root or for an empty
    // link would never end.
    Store<mob::Folder>("self", 2, "self");
    Store<mob::Folder>("a", 2, "b");
    Store<mob::Folder>("b", 2, "a");
    Store<mob::Folder>("x", 2, "y");
    Store<mob::Folder>("y", 2, "x");
    const auto context = Load();
    // Deleted items are walked through: x and y both gone makes a cycle of
    // dead links.
    context->SetState(string8_t("x"), *context->FindItem(string8_t("x")), Context::Deleted);
    context->SetState(string8_t("y"), *context->FindItem(string8_t("y")), Context::Deleted);
    context->Put(Make<mob::Folder>("child", "x"));

    // "b" is not deleted, so GetParent stops at the first step and never meets the cycle.
    EXPECT_EQ(S(*context->GetParent(string8_t("a"))), "b");
    // The walk passes the deleted x and y and comes back to x, where it gives up: no live parent,
    // and a trace of the path x -> y -> x.
    EXPECT_FALSE(context->GetParent(string8_t("child")));
    EXPECT_TRUE(Traced(500, "x -> y -> x"));
    // The second argument is the kind looked for, here the data centre's 5. No item on the cycle
    // has it, so the walk must end by noticing a repeated id.
    EXPECT_FALSE(context->FindAncestor(string8_t("self"), 5));
    EXPECT_TRUE(Traced(500, "self -> self"));
    EXPECT_FALSE(context->FindAncestor(string8_t("a"), 5));
    EXPECT_TRUE(Traced(500, "a -> b -> a"));
    context->Adjust(); // ends
    // With no live parent found and no stored link to return to, the added "child" keeps the raw
    // link it was given.
    EXPECT_EQ(Parent(*context, "child"), "x");
}

// What a delta writes: the ids of each state and the parent link of every
// added or modified item.
std::map<std::string, std::string> Outcome(Context& context)
{
    // Keyed by id, with the state's number and the link as text: an added item under "vmf" reads
    // "1 vmf", a modified one under "pool" "2 pool", a deleted one "3 ". Steady items are left
    // out.
    std::map<std::string, std::string> outcome;
    for (Context::State state : {Context::Added, Context::Modified, Context::Deleted}) {
        Context::IdList ids;
        context.GetIdsByState(state, ids);
        for (const string8_t& id : ids) {
            const auto parent = context.GetRawParent(id);
            outcome[S(id)] = std::to_string(state) + " " +
                             (state == Context::Deleted || !parent ? "" : S(*parent));
        }
    }
    return outcome;
}

TEST_F(ContextTest, LoadingOnDemandWritesWhatAWholeLoadWrites)
{
    StoreChain();
    Store<mob::Folder>("other", 2, "vc");
    // The temporary string lives until Store returns, and Store copies the id, so passing c_str()
    // is enough. The twenty machines make the two modes differ clearly in reads: with the chain,
    // "other", "odd" and "bad" the tree has 29 nodes.
    for (int i = 0; i < 20; ++i)
        Store<mob::VirtualMachine>(("idle-" + std::to_string(i)).c_str(), 4, "pool");
    storage->nodes["odd"].kind = 9;
    storage->nodes["bad"].unreadable = true;
    // One delta through the handler's steps: puts, removals, then Adjust.
    auto delta = [](Context& context) {
        context.Put(Make<mob::Folder>("A", "sub"));
        // "sub" has to be found through FindItem, which in the on-demand mode must produce an item
        // for a stored node that nobody has loaded yet.
        Context::Item* sub = context.FindItem(string8_t("sub"));
        context.SetState(string8_t("sub"), *sub, Context::Deleted);
        context.Put(Make<mob::VirtualMachine>("vm1", "gone-pool"));
        auto tmpl = Make<mob::VirtualMachine>("tmpl", "vmf");
        // Together with the parent "vmf" this exercises a walk upwards through nodes that the
        // delta itself does not name.
        tmpl->isTemplate = true;
        context.Put(tmpl);
        context.Put(Make<mob::VirtualMachine>("orphan", "nowhere"));
        context.Put(Make<mob::VirtualMachine>("vm2", "pool"));
        context.Put(Make<mob::ResourcePool>("pool", "dc"));
        context.Put(Make<mob::Folder>("vm2", "other")); // another kind: not applied
        // A node that cannot be converted must look missing in both modes, not throw when it is
        // first asked for.
        EXPECT_EQ(context.FindItem(string8_t("odd")), nullptr);
        context.Adjust();
    };

    const auto whole = Load(Context::Loading::Whole);
    delta(*whole);
    // Read after the delta, not right after loading, so the comparison with the node count below
    // also shows that a fully loaded context reads no object a second time.
    const uint32_t wholeReads = storage->reads;
    storage->reads = 0;
    const auto onDemand = Load(Context::Loading::OnDemand);
    delta(*onDemand);

    const auto expected = Outcome(*whole);
    EXPECT_EQ(Outcome(*onDemand), expected);
    EXPECT_EQ(expected.at("A"), "1 vmf");
    EXPECT_EQ(expected.at("vm1"), "2 pool");
    EXPECT_EQ(expected.at("tmpl"), "1 dc");
    EXPECT_EQ(expected.at("orphan"), "1 nowhere");
    EXPECT_EQ(expected.at("sub"), "3 ");
    ASSERT_TRUE(onDemand->GetRoot());
    EXPECT_EQ(S(*onDemand->GetRoot()), "vc");
    // The idle machines, "other" and the unreadable node are never read.
    EXPECT_EQ(wholeReads, storage->nodes.size());
    // The bound of 10 against 29 nodes leaves room for the objects that the delta names and their
    // ancestors, but not for the idle machines.
    EXPECT_LT(storage->reads, 10u);
    // Looked up after the count is checked, as this lookup may itself read the node. It also shows
    // that an object the delta did not touch can still be found, as steady.
    EXPECT_EQ(onDemand->FindItem(string8_t("idle-3"))->state, Context::Steady);
}

TEST_F(ContextTest, GetVirtualMachinesKeepsListOrder)
{
    StoreChain();
    const auto context = Load();
    context->Put(Make<mob::VirtualMachine>("vm2", "pool"));
    // "dc" and "vmf" are of other kinds and "nope" is unknown; all three are dropped without
    // leaving a gap. "vm2" is listed twice and comes back twice, so six ids give three machines.
    Context::IdList ids{string8_t("dc"),  string8_t("vm2"),  string8_t("vmf"),
                        string8_t("vm1"), string8_t("nope"), string8_t("vm2")};
    const auto vms = context->GetVirtualMachines(ids);
    ASSERT_EQ(vms.size(), 3u);
    EXPECT_EQ(S(vms[0]->mobId), "vm2");
    EXPECT_EQ(S(vms[1]->mobId), "vm1");
    EXPECT_EQ(S(vms[2]->mobId), "vm2");
}

} // namespace
