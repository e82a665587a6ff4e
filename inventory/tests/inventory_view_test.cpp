// The view: which nodes it shows, passes through or hides, and how it
// reports a node without a record.
#include "inventory_view.h"
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>

namespace inventory_test {
namespace {

using vzm::inventory::IInventoryBuilder;
using vzm::inventory::InventoryView;
namespace mob_type = vzm::inventory::mob_type;
namespace mob_info = vzm::inventory::mob_info;
using View = pyx::Object<InventoryView, pyx::LocatorObjectFactory>;

// A full inventory is built through the builder and then read through a view that decides from
// each node's record what to show. The view keeps no snapshot: nodes added to the full inventory
// after Init still affect its answers, which the missing-record test relies on. Ids and folder
// names differ on purpose, since it is the name in the record that makes a folder transparent or
// hidden.
class ViewTest : public ::testing::Test
{
protected:
    // vi -> D -> {host folder "host", F, "Host"}; "host" -> C -> {H -> V,
    // RP -> {RP2, V2}}; F -> {F2 -> VF}; V3 under "Host".
    void SetUp() override
    {
        full = services.NewInventory();
        ASSERT_EQ(pyx::QueryInterface(full, builder.Ref()), pyx::sOK);
        Add<mob_info::VirtualInfrastructure>("vi", mob_type::VirtualInfrastructure, nullptr);
        ASSERT_EQ(builder->SetRoot(string8_t("vi")), pyx::sOK);
        Add<mob_info::DataCenter>("D", mob_type::DataCenter, "vi");
        // The id is "hostFolder" but the name is "host". HostCase differs from it only by the
        // capital letter and is hidden with its contents, so the name is compared with case.
        Add<mob_info::Folder>("hostFolder", mob_type::Folder, "D", u"host");
        Add<mob_info::Folder>("F", mob_type::Folder, "D", u"vm");
        Add<mob_info::Folder>("HostCase", mob_type::Folder, "D", u"Host");
        Add<mob_info::ComputeResource>("C", mob_type::ComputeResource, "hostFolder");
        Add<mob_info::Host>("H", mob_type::Host, "C");
        Add<mob_info::VirtualMachine>("V", mob_type::VirtualMachine, "H");
        Add<mob_info::ResourcePool>("RP", mob_type::ResourcePool, "C");
        Add<mob_info::ResourcePool>("RP2", mob_type::ResourcePool, "RP");
        Add<mob_info::VirtualMachine>("V2", mob_type::VirtualMachine, "RP");
        Add<mob_info::Folder>("F2", mob_type::Folder, "F", u"any");
        Add<mob_info::VirtualMachine>("VF", mob_type::VirtualMachine, "F2");
        Add<mob_info::VirtualMachine>("V3", mob_type::VirtualMachine, "HostCase");
        View* created = nullptr;
        ASSERT_EQ(View::CreateObject(&services.locator, &created), pyx::sOK);
        // `view` holds the object from here on; `created` is kept just to reach Init, which is
        // called on the concrete class.
        view.Attach(static_cast<IInventory*>(created));
        created->Init(full.get());
    }
    // T and `type` describe the same record and must be given as a matching pair. A null parent
    // leaves the node unlinked, as the root needs.
    template <class T>
    void Add(const char* id, mob_type::Enum type, const char* parent, const char16_t* name = u"")
    {
        ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(builder->SetData(string8_t(id), kMobInfo,
                                   services.Record(MakeRecord<T>(id, type, name))),
                  pyx::sOK);
        if (parent) {
            ASSERT_EQ(builder->SetParent(string8_t(id), string8_t(parent)), pyx::sOK);
        }
    }
    std::vector<std::string> Children(const char* id, result_t expected = pyx::sOK)
    {
        vector_t<string8_t> out;
        // The stale entry tells replacing from appending: on success the view drops it, on failure
        // it stays. The inventory's own GetChildrenList appends instead.
        out.push_back(string8_t("stale"));
        EXPECT_EQ(view->GetChildrenList(string8_t(id), out), expected) << id;
        return Ids(out);
    }
    std::string Parent(const char* id, result_t expected = pyx::sOK)
    {
        string8_t out("unchanged");
        EXPECT_EQ(view->GetParentId(string8_t(id), out), expected) << id;
        return std::string(out.data(), out.size());
    }

    Services services;
    objptr_t<IInventory> full;
    objptr_t<IInventoryBuilder> builder;
    objptr_t<IInventory> view;
};

TEST_F(ViewTest, ShownTransparentAndHidden)
{
    struct Case
    {
        const char* id;
        std::vector<std::string> children;
    };
    // For C the walk meets H and RP, then their children V, RP2 and V2. The result keeps that walk
    // order; sorted by id, RP2 would come first.
    const Case cases[] = {
        {"D", {"C"}},              // "host" is transparent, F and "Host" hidden
        {"C", {"V", "RP2", "V2"}}, // H and the top pool are transparent, level by level
        {"F", {"F2"}},             // a folder under a folder is shown
        {"RP", {"RP2", "V2"}},     // a pool under a pool is shown
        {"V", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Children(c.id), c.children) << c.id;
    // The parent lookup skips the same nodes as the child lists: V climbs past H to C, and C past
    // the host folder to D.
    EXPECT_EQ(Parent("V"), "C");
    EXPECT_EQ(Parent("RP2"), "C");
    EXPECT_EQ(Parent("C"), "D");
    EXPECT_EQ(Parent("vi", pyx::eNotFound), "unchanged");

    vector_t<string8_t> all;
    all.push_back(string8_t("stale"));
    // Of the fourteen nodes nine are listed; the three folders under D, the host H and the top
    // pool RP are left out.
    ASSERT_EQ(view->GetAllMobIds(all), pyx::sOK);
    // Machines inside hidden folders are listed: their own class is shown.
    EXPECT_EQ(Ids(all),
              (std::vector<std::string>{"C", "D", "F2", "RP2", "V", "V2", "V3", "VF", "vi"}));
    // Data of hidden nodes is still answered.
    variant_t value;
    EXPECT_EQ(view->GetData(string8_t("F"), kMobInfo, value), pyx::sOK);
    string8_t root;
    EXPECT_EQ(view->GetRootMobId(root), pyx::sOK);
    EXPECT_TRUE(root == string8_t("vi"));
}

TEST_F(ViewTest, MissingRecordFailsTheWalk)
{
    // Linked under H but given no record. H is transparent, so a walk from C goes through it and
    // reaches this node.
    ASSERT_EQ(builder->AddMobId(string8_t("bare")), pyx::sOK);
    ASSERT_EQ(builder->SetParent(string8_t("bare"), string8_t("H")), pyx::sOK);
    // V, RP2 and V2 could have been found, but the walk fails as a whole and the caller's list is
    // left as it was.
    EXPECT_EQ(Children("C", pyx::eNotFound), std::vector<std::string>{"stale"});
    vector_t<string8_t> all;
    EXPECT_EQ(view->GetAllMobIds(all), pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Unable to get object with id 'bare' from inventory."));
    // An unknown start id gives the same code as a missing record further down; the traces differ.
    EXPECT_EQ(Children("nope", pyx::eNotFound), std::vector<std::string>{"stale"});
    EXPECT_TRUE(services.Traced("(EnqueueChildren( mobId, queue )),(PYX_SUCCEEDED(_result))"));
}

} // namespace
} // namespace inventory_test
