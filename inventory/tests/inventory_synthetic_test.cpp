// The synthetic inventory of the benchmarks, built through the manager at a
// small scale: its shape, and that the view and the finder walk it.
#include "inventory_manager.h"
#include <testsupport/inventory_fixture.h>
#include <testsupport/synthetic_inventory.h>

#include <inventory/iinventory_builder.h>
#include <inventory/imob_id_finder.h>

#include <unordered_set>

namespace inventory_test {
namespace {

using namespace vzm::inventory;
using Manager = pyx::Object<InventoryManager, pyx::LocatorObjectFactory>;

TEST(Synthetic, IdsAreUniqueAndParentsComeFirstAtEveryScale)
{
    // A repeated id would make one node of two, and the anchor of the
    // benchmarks would list it under both parents.
    for (uint32_t vms : {4500u, 5000u, 45000u, 150000u}) {
        SCOPED_TRACE(vms);
        const inventory_synthetic::Inventory generated = inventory_synthetic::Generate(vms, 42);
        std::unordered_set<std::string> seen;
        for (const auto& node : generated.nodes) {
            EXPECT_TRUE(node.parent.empty() || seen.count(node.parent)) << node.id;
            ASSERT_TRUE(seen.insert(node.id).second) << node.id;
        }
    }
}

TEST(Synthetic, BuildsThroughTheManagerAndIsWalked)
{
    Services services;
    services.tracer.SetMaxLevel(500);
    const inventory_synthetic::Inventory generated = inventory_synthetic::Generate(4500, 7);
    objptr_t<IInventoryManager> manager;
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    objptr_t<IInventoryBuilder> builder;
    ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
    size_t vms = 0;
    for (const auto& node : generated.nodes) {
        const string8_t id(node.id.c_str());
        ASSERT_EQ(builder->AddMobId(id), pyx::sOK) << node.id;
        if (!node.parent.empty()) {
            ASSERT_EQ(builder->SetParent(id, string8_t(node.parent.c_str())), pyx::sOK);
        }
        ASSERT_EQ(builder->SetData(id, kMobInfo,
                                   inventory_synthetic::RecordValue(node, &services.registry,
                                                                    &services.allocator)),
                  pyx::sOK);
        vms += node.type == mob_type::VirtualMachine;
    }
    ASSERT_EQ(builder->SetRoot(string8_t("vc")), pyx::sOK);
    ASSERT_EQ(builder->Commit(), pyx::sOK);
    EXPECT_EQ(vms, 4500u);
    EXPECT_GT(generated.nodes.size(), 5000u);
    EXPECT_LT(generated.nodes.size(), 5400u);

    objptr_t<IInventory> view;
    ASSERT_EQ(manager->GetInventoryView(view.Ref()), pyx::sOK);
    vector_t<string8_t> shown;
    ASSERT_EQ(view->GetChildrenList(string8_t("datacenter-0"), shown), pyx::sOK);
    // One data centre at this scale: its ten clusters, the host folder lifted.
    ASSERT_EQ(shown.size(), 10u);
    for (const std::string& id : Ids(shown))
        EXPECT_EQ(id.rfind("domain-c", 0), 0u) << id;

    const auto& vm = generated.nodes.back();
    objptr_t<IMobIdFinder> finder;
    ASSERT_EQ(pyx::QueryInterface(manager, finder.Ref()), pyx::sOK);
    string8_t found;
    ASSERT_EQ(finder->FindMobIdByInstanceUuid(vm.instanceUuid, found), pyx::sOK);
    EXPECT_EQ(std::string(found.data(), found.size()), vm.id);
}

} // namespace
} // namespace inventory_test
