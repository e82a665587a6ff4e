// The manager's concurrency under ThreadSanitizer: committing writers,
// readers of full inventories, views and the finder, explicit saves and a
// subscriber, all at once; and two first calls of the tools at once.
#include "inventory_manager.h"
#include "inventory_tools.h"
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_events_subscription.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_updater.h>
#include <inventory/imob_id_finder.h>

#include <pyx/ienvironment.h>

#include <testsupport/temp_env.h>

#include <atomic>
#include <thread>

namespace inventory_test {
namespace {

using namespace vzm::inventory;
using Manager = pyx::Object<InventoryManager, pyx::LocatorObjectFactory>;
using Tools = pyx::Object<InventoryTools, pyx::LocatorObjectFactory>;

// A subscriber that checks the order of delivery: it reads the committed number out of the
// inventory in each change event and compares it with the number of the event before.
class OrderSink final : public IInventoryEvents
{
public:
    // The counts are fixed because the sink lives on the test's stack and must not delete itself.
    // The test therefore has to unsubscribe it before the scope ends.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    // Any interface id is answered with the object itself, without counting a reference.
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        return pyx::sOK;
    }
    result_t OnInventoryChanged(IInventory* inventory) override { return Check(inventory); }
    // The three id lists are ignored. Commits of builders and of updaters feed the same check, so
    // both kinds of event must form one rising sequence.
    result_t OnInventoryUpdated(IInventory* inventory, const vector_t<string8_t>&,
                                const vector_t<string8_t>&, const vector_t<string8_t>&) override
    {
        return Check(inventory);
    }
    result_t OnValidityChanged(IInventory*, validity_t, validity_t) override { return pyx::sOK; }

    // Starts below the first committed number, which is 1, so the first event passes.
    std::atomic<int64_t> last{-1};
    std::atomic<int> outOfOrder{0};

private:
    // Compares and stores in two steps, so it relies on events arriving one at a time. With last
    // at 5, a 7 passes; a 6 after that adds one to outOfOrder and still becomes the new last.
    result_t Check(IInventory* inventory)
    {
        variant_t value;
        // An event without an inventory, or with one that lacks the number, passes unchecked.
        if (inventory && PYX_SUCCEEDED(inventory->GetData(string8_t("counter"), 77, value))) {
            const int64_t counter = value.Get<int64_t>();
            // Equality counts as an error too: the numbers are unique, so a repeat means that one
            // state was delivered twice.
            if (counter <= last.load())
                ++outOfOrder;
            last = counter;
        }
        return pyx::sOK;
    }
};

// Answers any expansion with the same text, whichever variable is asked for.
class Environment final : public pyx::IEnvironment
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        return pyx::sOK;
    }
    result_t ExpandEnvironmentVars(const char16_t*, pyx::string16_t* out) override
    {
        *out = pyx::string16_t(u"000102030405060708090A0B0C0D0E0F");
        return pyx::sOK;
    }
};

TEST(Concurrency, CommitsReadersSavesAndEvents)
{
    // Declared first, so the setting is in place before the services and the manager exist and
    // outlasts both.
    testsupport::ScopedEnv interval("INVENTORY_PERSIST_INTERVAL", "0");
    Services services;
    services.tracer.SetMaxLevel(300);
    objptr_t<IInventoryManager> manager;
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    OrderSink sink;
    objptr_t<IInventoryEventsSubscription> subscription;
    ASSERT_EQ(pyx::GetInterface(&services.locator, subscription.Ref()), pyx::sOK);
    // Subscribed before the writers start, so that the first commit is already checked.
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);

    std::atomic<int64_t> counter{0};
    std::atomic<bool> done{false};
    std::vector<std::thread> writers, others;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                // Alternates the two ways to commit: at i = 0 threads 1 and 3 build while 0 and 2
                // update, and at i = 1 they swap.
                if ((t + i) % 2) {
                    objptr_t<IInventoryBuilder> builder;
                    ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
                    // Taken after the builder is obtained. The order check holds only if no other
                    // writer commits between here and Commit: if 6 went in before 5, the sink
                    // would count an error.
                    const int64_t value = ++counter;
                    for (const char* id : {"root", "counter", "vm"})
                        builder->AddMobId(string8_t(id));
                    builder->SetRoot(string8_t("root"));
                    builder->SetParent(string8_t("vm"), string8_t("root"));
                    builder->SetData(string8_t("counter"), 77, variant_t(value));
                    ASSERT_EQ(builder->Commit(), pyx::sOK);
                } else {
                    objptr_t<IInventoryUpdater> updater;
                    // A turn without an updater is skipped before a number is taken. Otherwise
                    // counter would run ahead of the last committed number and the final
                    // comparison would fail.
                    if (PYX_FAILED(manager->CreateInventoryUpdater(updater.Ref())))
                        continue;
                    const int64_t value = ++counter;
                    updater->AddMobId(string8_t("counter"));
                    updater->SetData(string8_t("counter"), 77, variant_t(value));
                    ASSERT_EQ(updater->Commit(), pyx::sOK);
                }
            }
        });
    for (int t = 0; t < 3; ++t)
        others.emplace_back([&, t] {
            objptr_t<IMobIdFinder> finder;
            pyx::QueryInterface(manager, finder.Ref());
            objptr_t<IInventoryLoader> loader;
            pyx::QueryInterface(manager, loader.Ref());
            while (!done) {
                objptr_t<IInventory> inventory;
                // If thread 0 gets no view, it falls through to the last branch and saves, as
                // thread 2 does.
                if (t == 0 && PYX_SUCCEEDED(manager->GetInventoryView(inventory.Ref()))) {
                    vector_t<string8_t> children;
                    inventory->GetChildrenList(string8_t("root"), children);
                } else if (t == 1) {
                    string8_t out;
                    finder->FindMobIdByUuid(Guid(0), out);
                    if (PYX_SUCCEEDED(manager->GetFullInventory(inventory.Ref()))) {
                        vector_t<string8_t> ids;
                        inventory->GetAllMobIds(ids);
                    }
                } else {
                    loader->SaveToFile(pyx::string16_t());
                }
            }
        });
    for (std::thread& thread : writers)
        thread.join();
    // Set after the writers are joined, so the other threads keep running through all the commits.
    done = true;
    for (std::thread& thread : others)
        thread.join();
    EXPECT_EQ(sink.outOfOrder.load(), 0);
    // There is no wait here: the event of the last commit must have been delivered by the time the
    // threads are joined.
    EXPECT_EQ(sink.last.load(), counter.load());
    subscription->Unsubscribe(&sink);
    manager.reset();
}

TEST(Concurrency, FirstSelfMobIdCallsAtOnce)
{
    Services services;
    services.tracer.SetMaxLevel(800);
    objptr_t<IInventoryManager> manager;
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        auto vm = MakeRecord<mob_info::VirtualMachine>("self", mob_type::VirtualMachine);
        vm.uuid = Guid(0);
        builder->AddMobId(string8_t("self"));
        builder->SetData(string8_t("self"), kMobInfo, services.Record(vm));
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    objptr_t<IMobIdFinder> finder;
    ASSERT_EQ(pyx::QueryInterface(manager, finder.Ref()), pyx::sOK);
    services.locator.Serve(IMobIdFinder::IID, finder.get());
    Environment environment;
    services.locator.Serve(pyx::IEnvironment::IID, &environment);
    // Each round needs a new tools object, since only the first calls on an object can meet in its
    // initial lookup.
    for (int round = 0; round < 20; ++round) {
        objptr_t<IInventoryTools> tools;
        Tools* created = nullptr;
        ASSERT_EQ(Tools::CreateObject(&services.locator, &created), pyx::sOK);
        tools.Attach(static_cast<IInventoryTools*>(created));
        string8_t a, b;
        std::thread first([&] { tools->GetSelfMobId(a); });
        std::thread second([&] { tools->GetSelfMobId(b); });
        first.join();
        second.join();
        EXPECT_TRUE(a == string8_t("self") && b == string8_t("self"));
    }
    // 40 calls are made on 20 objects, so one message per object shows that the second caller took
    // over the result of the first.
    EXPECT_EQ(services.Count("Got self MobId"), 20u);
    finder.reset();
    // The locator must let go of the finder and of the environment, which is on the stack, before
    // the manager and this scope end.
    services.locator.Withdraw(IMobIdFinder::IID);
    services.locator.Withdraw(pyx::IEnvironment::IID);
    manager.reset();
}

} // namespace
} // namespace inventory_test
