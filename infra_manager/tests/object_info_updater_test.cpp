// The object-information updater as its outside client meets it: created by
// class id through infra_manager.so's factory, over the real inventory store.

#include <infra_manager/ivc_object_info_updater.h>
#include <testsupport/inventory_fixture.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace mob = vzm::vcenter::mob_info;
using pyx::objptr_t;
using pyx::types::string8_t;
using vzm::vcenter::IVcObjectInfoUpdater;
using vzm::vcenter::IVcObjectInfoUpdaterTransaction;
using Record = IVcObjectInfoUpdaterTransaction::Record;
using Records = IVcObjectInfoUpdaterTransaction::Records;

constexpr pyx::result_t kWrongState = static_cast<pyx::result_t>(0x80010101u);

std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(inventory_test::CreateInventoryManager(&services.locator, manager), pyx::sOK);
        services.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        const auto& module = testsupport::SchemaModule::Get(INFRA_MANAGER_MODULE_PATH);
        ASSERT_TRUE(module.IsLoaded());
        updater = module.Create<IVcObjectInfoUpdater>(&services.locator, 0x98DE742Au);
        ASSERT_TRUE(updater);
    }
    void TearDown() override
    {
        updater.reset();
        services.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
        manager.reset();
    }

    objptr_t<IVcObjectInfoUpdaterTransaction> Transaction()
    {
        objptr_t<IVcObjectInfoUpdaterTransaction> transaction;
        EXPECT_EQ(updater->CreateTransaction(transaction.Ref()), pyx::sOK);
        return transaction;
    }

    template <class T> Record Make(const char* id, uint32_t kind, const char* parent = "")
    {
        T object;
        object.mobId = id;
        object.mobType = static_cast<vzm::inventory::mob_type::Enum>(kind);
        object.parent = parent;
        return services.Record(object).template Get<Record>();
    }
    Record Vm(const char* id, const char* pool, const char* folder = "")
    {
        mob::VirtualMachine vm;
        vm.mobId = id;
        vm.mobType = vzm::inventory::mob_type::VirtualMachine;
        vm.parentResourcePool = pool;
        vm.parent = folder;
        return services.Record(vm).Get<Record>();
    }
    Record Pool(const char* id, const char* parent, bool isRoot)
    {
        mob::ResourcePool pool;
        pool.mobId = id;
        pool.mobType = vzm::inventory::mob_type::ResourcePool;
        pool.parent = parent;
        pool.isRoot = isRoot;
        return services.Record(pool).Get<Record>();
    }
    Record Dc(const char* id, const char* parent, const char* hostFolder)
    {
        mob::DataCenter dc;
        dc.mobId = id;
        dc.mobType = vzm::inventory::mob_type::DataCenter;
        dc.parent = parent;
        dc.hostFolder = hostFolder;
        return services.Record(dc).Get<Record>();
    }

    // A vCenter whose compute resource is named `cr`.
    Records Tree(const char* cr)
    {
        Records records;
        auto add = [&](Record r) { records.push_back({string8_t(), r}); };
        add(Make<mob::VCenter>("vc", 1));
        add(Make<mob::Folder>("group-d1", 2, "vc"));
        add(Dc("dc-1", "group-d1", "group-h1"));
        add(Make<mob::Folder>("group-h1", 2, "dc-1"));
        add(Make<mob::Folder>("group-v1", 2, "dc-1"));
        add(Make<mob::ComputeResource>(cr, 6, "group-h1"));
        add(Make<mob::Host>("host-1", 3, cr));
        add(Pool("resgroup-1", cr, true));
        add(Pool("resgroup-2", "resgroup-1", false));
        add(Vm("vm-1", "resgroup-1"));
        add(Vm("vm-2", "resgroup-2"));
        add(Vm("vm-3", "", "group-v1"));
        add(Vm("vm-4", "missing-pool"));
        return records;
    }

    objptr_t<vzm::inventory::IInventory> Full()
    {
        objptr_t<vzm::inventory::IInventory> inventory;
        EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::sOK);
        return inventory;
    }
    // "child->parent" for every node, sorted; "-" for no parent.
    std::vector<std::string> Links()
    {
        const auto inventory = Full();
        pyx::types::vector_t<string8_t> ids;
        inventory->GetAllMobIds(ids);
        std::vector<std::string> links;
        for (const string8_t& id : ids) {
            string8_t parent;
            const bool has = PYX_SUCCEEDED(inventory->GetParentId(id, parent));
            links.push_back(S(id) + "->" + (has ? S(parent) : "-"));
        }
        std::sort(links.begin(), links.end());
        return links;
    }

    inventory_test::Services services;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    objptr_t<IVcObjectInfoUpdater> updater;
};

std::vector<std::string> Expected(const char* cr)
{
    const std::string c = cr;
    std::vector<std::string> links = {
        "vc->-",      "group-d1->vc",     "dc-1->group-d1",
        c + "->dc-1", "group-h1->-",      "group-v1->-",
        "host-1->-",  "resgroup-1->-",    "resgroup-2->" + c,
        "vm-1->" + c, "vm-2->resgroup-2", "vm-3->-",
        "vm-4->-",
    };
    std::sort(links.begin(), links.end());
    return links;
}

TEST_F(UpdaterTest, BuildNewCollapsesTheHierarchyInAnyIdOrder)
{
    // "a-cr" sorts before the data centre's VM folder, "z-cr" after it.
    for (const char* cr : {"a-cr", "z-cr"}) {
        auto transaction = Transaction();
        Records records = Tree(cr);
        ASSERT_EQ(transaction->BuildNew(string8_t("vc"), records), pyx::sOK);
        EXPECT_FALSE(records[1].second) << "the records are taken";
        ASSERT_EQ(transaction->Commit(), pyx::sOK);
        EXPECT_EQ(Links(), Expected(cr)) << cr;
    }
    EXPECT_TRUE(services.Traced("[infra_manager] Commit result: "));
}

TEST_F(UpdaterTest, WrongStatesAndArguments)
{
    EXPECT_EQ(updater->CreateTransaction(nullptr), kWrongState);
    auto transaction = Transaction();
    Records empty;
    EXPECT_EQ(transaction->BuildNew(string8_t("vc"), empty), pyx::eInvalidArgument);
    Records records = Tree("cr");
    EXPECT_EQ(transaction->BuildNew(string8_t("other"), records), pyx::eInvalidArgument);
    EXPECT_TRUE(records[1].second) << "nothing taken";
    Records foreign;
    foreign.push_back({string8_t(), Make<mob::VCenter>("vc", 1)});
    foreign.push_back({string8_t(), services.Record(vzm::InfrastructureInfo()).Get<Record>()});
    EXPECT_EQ(transaction->BuildNew(string8_t("vc"), foreign), pyx::eInvalidArgument);

    ASSERT_EQ(transaction->BuildNew(string8_t("vc"), records), pyx::sOK);
    Record vm = Vm("vm-9", "resgroup-1");
    EXPECT_EQ(transaction->AddObject(string8_t(), vm), kWrongState);
    EXPECT_EQ(transaction->BeginUpdate(), kWrongState);
    ASSERT_EQ(transaction->Commit(), pyx::sOK);

    auto update = Transaction();
    EXPECT_EQ(update->RemoveObject(string8_t("vm-4")), pyx::sOK);
    Records again = Tree("cr");
    EXPECT_EQ(update->BuildNew(string8_t("vc"), again), kWrongState);
    EXPECT_TRUE(services.Traced("Can't reload inventory in update transaction."));
    // A commit with nothing begun answers 0.
    EXPECT_EQ(Transaction()->Commit(), pyx::sOK);
}

TEST_F(UpdaterTest, UpdatesAddModifyMoveAndRemove)
{
    {
        auto build = Transaction();
        Records records = Tree("cr");
        ASSERT_EQ(build->BuildNew(string8_t("vc"), records), pyx::sOK);
        ASSERT_EQ(build->Commit(), pyx::sOK);
    }
    auto transaction = Transaction();
    Record added = Vm("vm-5", "resgroup-2");
    ASSERT_EQ(transaction->AddObject(string8_t(), added), pyx::sOK);
    // vm-1 moves from the root pool to the child pool; vm-2 stays.
    Record oldVm1 = Vm("vm-1", "resgroup-1");
    Record newVm1 = Vm("vm-1", "resgroup-2");
    ASSERT_EQ(transaction->ModifyObject(string8_t(), oldVm1, newVm1), pyx::sOK);
    mob::VirtualMachine svm;
    svm.mobId = "vm-2";
    svm.mobType = vzm::inventory::mob_type::VirtualMachine;
    svm.parentResourcePool = "resgroup-2";
    svm.productInfo.resize(1);
    svm.productInfo[0].name = u"Fendrel";
    svm.productInfo[0].vendor = u"AO Valdrin Works";
    Record oldVm2 = Vm("vm-2", "resgroup-2");
    Record newVm2 = services.Record(svm).Get<Record>();
    ASSERT_EQ(transaction->ModifyObject(string8_t(), oldVm2, newVm2), pyx::sOK);
    ASSERT_EQ(transaction->RemoveObject(string8_t("vm-4")), pyx::sOK);
    ASSERT_EQ(transaction->Commit(), pyx::sOK);

    const auto links = Links();
    EXPECT_NE(std::find(links.begin(), links.end(), "vm-5->resgroup-2"), links.end());
    EXPECT_NE(std::find(links.begin(), links.end(), "vm-1->resgroup-2"), links.end());
    EXPECT_NE(std::find(links.begin(), links.end(), "vm-2->resgroup-2"), links.end());
    EXPECT_EQ(std::find(links.begin(), links.end(), "vm-4->-"), links.end());
    EXPECT_TRUE(inventory_test::ReadRecord<mob::VirtualMachine>(Full().get(), "vm-2").isSVM)
        << "a modified record gets its SVM flag computed as an added one";

    // Reused after its commit, the transaction does not repeat the removal.
    Record more = Vm("vm-6", "resgroup-1");
    ASSERT_EQ(transaction->AddObject(string8_t(), more), pyx::sOK);
    EXPECT_EQ(transaction->Commit(), pyx::sOK);
    Record info;
    EXPECT_EQ(Transaction()->GetObjectInfo(string8_t("vm-6"), info), pyx::sOK);
    EXPECT_EQ(S(static_cast<const mob::VirtualMachine*>(info.get())->mobId), "vm-6");
}

TEST_F(UpdaterTest, AFailedCommitKeepsEverythingForARetry)
{
    {
        auto build = Transaction();
        Records records = Tree("cr");
        ASSERT_EQ(build->BuildNew(string8_t("vc"), records), pyx::sOK);
        ASSERT_EQ(build->Commit(), pyx::sOK);
    }
    // vm-3 is still in the tree: adding it again fails at commit.
    auto transaction = Transaction();
    Record again = Vm("vm-3", "resgroup-2");
    ASSERT_EQ(transaction->AddObject(string8_t(), again), pyx::sOK);
    ASSERT_EQ(transaction->RemoveObject(string8_t("vm-4")), pyx::sOK);
    EXPECT_LT(transaction->Commit(), 0);
    {
        auto remove = Transaction();
        ASSERT_EQ(remove->RemoveObject(string8_t("vm-3")), pyx::sOK);
        ASSERT_EQ(remove->Commit(), pyx::sOK);
    }
    ASSERT_EQ(transaction->Commit(), pyx::sOK);
    const auto links = Links();
    EXPECT_NE(std::find(links.begin(), links.end(), "vm-3->resgroup-2"), links.end());
    EXPECT_EQ(std::find(links.begin(), links.end(), "vm-4->-"), links.end());
}

TEST_F(UpdaterTest, ASecondBuildNewStartsAfresh)
{
    auto transaction = Transaction();
    Records first = Tree("cr");
    ASSERT_EQ(transaction->BuildNew(string8_t("vc"), first), pyx::sOK);
    Records second;
    second.push_back({string8_t(), Make<mob::VCenter>("vc", 1)});
    second.push_back({string8_t(), Make<mob::Folder>("only", 2, "vc")});
    ASSERT_EQ(transaction->BuildNew(string8_t("vc"), second), pyx::sOK);
    ASSERT_EQ(transaction->Commit(), pyx::sOK);
    EXPECT_EQ(Links(), (std::vector<std::string>{"only->vc", "vc->-"}));
}

TEST_F(UpdaterTest, CyclesEndWithoutAParent)
{
    auto transaction = Transaction();
    Records records;
    records.push_back({string8_t(), Make<mob::VCenter>("vc", 1)});
    records.push_back({string8_t(), Make<mob::Folder>("a", 2, "b")});
    records.push_back({string8_t(), Make<mob::Folder>("b", 2, "a")});
    records.push_back({string8_t(), Make<mob::Folder>("self", 2, "self")});
    ASSERT_EQ(transaction->BuildNew(string8_t("vc"), records), pyx::sOK);
    ASSERT_EQ(transaction->Commit(), pyx::sOK);
    EXPECT_EQ(Links(), (std::vector<std::string>{"a->-", "b->-", "self->-", "vc->-"}));
}

} // namespace
