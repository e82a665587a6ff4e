// inventory.so as the service manager loads it: its class table, its object
// count, its GetTracer, and the events dispatcher; and the tools service.
#include "inventory_manager.h"
#include "inventory_tools.h"
#include <testsupport/inventory_fixture.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_events_subscription.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_tools.h>
#include <inventory/imob_id_finder.h>

#include <pyx/ienvironment.h>

#include <testsupport/schema_remoting.h>
#include <testsupport/temp_env.h>

#include <dlfcn.h>
#include <thread>

namespace inventory_test {
namespace {

using namespace vzm::inventory;
using Manager = pyx::Object<InventoryManager, pyx::LocatorObjectFactory>;

// The tests that go through here use the classes of the loaded library, while Manager is the same
// manager class built into the test program.
const testsupport::SchemaModule& Module()
{
    return testsupport::SchemaModule::Get(INVENTORY_MODULE_PATH);
}

// Counts calls and may unsubscribe itself from inside its handler.
class CountingSink final : public IInventoryEvents
{
public:
    // Counts without deleting, as the sinks are locals of the tests. The count lets a test see
    // whether the dispatcher has given back its references.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<IInventoryEvents*>(this);
        AddRef();
        return pyx::sOK;
    }
    result_t OnInventoryChanged(IInventory*) override
    {
        ++changed;
        return pyx::sOK;
    }
    result_t OnInventoryUpdated(IInventory*, const vector_t<string8_t>&, const vector_t<string8_t>&,
                                const vector_t<string8_t>&) override
    {
        ++updated;
        // Leaves the dispatcher while it is still delivering this very event, which must neither
        // hang nor disturb the delivery.
        if (unsubscribeFrom)
            unsubscribeResult = unsubscribeFrom->Unsubscribe(this);
        return pyx::sOK;
    }
    result_t OnValidityChanged(IInventory*, validity_t, validity_t) override
    {
        ++validity;
        return pyx::sOK;
    }
    std::atomic<uint32_t> refs{1};
    int changed = 0, updated = 0, validity = 0;
    IInventoryEventsSubscription* unsubscribeFrom = nullptr;
    // Holds 1 until the handler has called Unsubscribe, and that call's result afterwards.
    result_t unsubscribeResult = 1;
};

TEST(Module, FactoryTableAndExports)
{
    ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
    Services services;
    for (pyx::clsid_t clsid : {0x21719D6Au, 0x3A562DA0u, 0x591F2145u}) {
        objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(Module().GetObjectFactory(&services.locator, clsid, factory.Ref()), pyx::sOK)
            << std::hex << clsid;
        EXPECT_TRUE(factory);
    }
    // The reserved id ends the process in a debug build; a release build
    // answers it as an unknown class.
#ifdef NDEBUG
    const pyx::clsid_t unknown[] = {0x12345678u, 0xBAD1BAD1u};
#else
    const pyx::clsid_t unknown[] = {0x12345678u};
#endif
    for (pyx::clsid_t clsid : unknown) {
        // Starts as a non-null value, so the null found afterwards must have been written by the
        // failing call. It is a raw pointer because a smart one would try to release that value.
        pyx::IObjectFactory* factory = reinterpret_cast<pyx::IObjectFactory*>(1);
        EXPECT_EQ(Module().GetObjectFactory(&services.locator, clsid, &factory),
                  pyx::eNotImplemented);
        EXPECT_EQ(factory, nullptr);
    }
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so this checks
    // the copy the tests use. It still adds a reference, which dlclose gives back.
    void* handle = ::dlopen(INVENTORY_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    // This is the C++ symbol name of GetTracer() without parameters. Such a name does not include
    // the return type, so a changed one would not be noticed here and the cast must be kept in
    // step.
    auto getTracer = reinterpret_cast<pyx::ITracer* (*)()>(::dlsym(handle, "_Z9GetTracerv"));
    ASSERT_NE(getTracer, nullptr);
    EXPECT_EQ(getTracer(), nullptr);
    ::dlclose(handle);
    // 0 means that no object of the module is alive and 1 that some still are. The factories
    // fetched above are released by now and must not count.
    EXPECT_EQ(Module().CanUnload(), 0);
}

TEST(Module, ObjectCountFollowsTheLastView)
{
    Services services;
    // The module's own dispatcher, as the service manager registers it.
    objptr_t<IInventoryEvents> events =
        Module().Create<IInventoryEvents>(&services.locator, 0x21719D6Au);
    ASSERT_TRUE(events);
    // The dispatcher that Services provides is replaced by the module's own, so the manager
    // created below works with objects of the module.
    services.locator.Withdraw(IInventoryEvents::IID);
    services.locator.Serve(IInventoryEvents::IID, events.get());
    {
        objptr_t<IInventoryManager> manager =
            Module().Create<IInventoryManager>(&services.locator, 0x3A562DA0u);
        ASSERT_TRUE(manager);
        objptr_t<IInventory> view;
        ASSERT_EQ(manager->GetInventoryView(view.Ref()), pyx::sOK);
        // The view must keep its inventory usable without the manager, and the module must stay
        // loaded for as long as the view is held.
        manager.reset();
        EXPECT_EQ(Module().CanUnload(), 1) << "the view and its inventory are alive";
        view.reset();
    }
    // The locator's entry goes before the last reference of the test, so the locator is not left
    // with a dispatcher that no longer exists. Only then can the count reach 0.
    services.locator.Withdraw(IInventoryEvents::IID);
    events.reset();
    EXPECT_EQ(Module().CanUnload(), 0);

    // Without IInventoryEvents the manager is not created and leaves nothing.
    void* out = nullptr;
    EXPECT_EQ(Module().CreateObject(&services.locator, 0x3A562DA0u, IInventoryManager::IID, &out),
              pyx::eInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Module().CanUnload(), 0);
}

TEST(Module, DispatcherSubscriptions)
{
    Services services;
    objptr_t<IInventoryEvents> events =
        Module().Create<IInventoryEvents>(&services.locator, 0x21719D6Au);
    objptr_t<IInventoryEventsSubscription> subscription;
    ASSERT_EQ(pyx::QueryInterface(events, subscription.Ref()), pyx::sOK);
    CountingSink sink;
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    // Subscribing the same sink again adds a second entry instead of being ignored. One event then
    // arrives twice, and each Unsubscribe removes one entry, so the third finds none.
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    events->OnInventoryChanged(nullptr);
    EXPECT_EQ(sink.changed, 2);
    EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    events->OnValidityChanged(nullptr, validity_t(), validity_t());
    EXPECT_EQ(sink.validity, 1);
    EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    EXPECT_EQ(subscription->Unsubscribe(&sink), pyx::eNotFound);

    // A sink that leaves inside its handler gets no further event.
    sink.unsubscribeFrom = subscription.get();
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    vector_t<string8_t> none;
    // The sink removes itself during this first event. The second one finds no subscriber, which
    // leaves the count at 1.
    events->OnInventoryUpdated(nullptr, none, none, none);
    EXPECT_EQ(sink.unsubscribeResult, pyx::sOK);
    events->OnInventoryUpdated(nullptr, none, none, none);
    EXPECT_EQ(sink.updated, 1);
    // Back at the initial 1: the dispatcher released what it held for each subscription, including
    // the one ended inside the handler.
    EXPECT_EQ(sink.refs.load(), 1u);
}

TEST(Module, ServicesThroughTheLoopback)
{
    // Declared first: the dispatcher, which keeps the remote sink, goes
    // before the connection.
    testsupport::SchemaLoopback loopback;
    ASSERT_EQ(loopback.Open(InventorySchema(), 0x74B9AEA8u, 0), pyx::sOK);
    Services services;
    objptr_t<IInventoryManager> manager;
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        ASSERT_EQ(builder->AddMobId(string8_t("vm")), pyx::sOK);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    objptr_t<IMobIdFinder> finder;
    ASSERT_EQ(pyx::QueryInterface(manager, finder.Ref()), pyx::sOK);
    objptr_t<IInventoryEventsSubscription> subscription;
    ASSERT_EQ(pyx::GetInterface(&services.locator, subscription.Ref()), pyx::sOK);

    CountingSink sink;
    {
        // From here the manager is called through the connection, while the updater below is made
        // on the local object. A local commit must therefore reach a remote subscriber.
        objptr_t<IInventoryManager> remote = loopback.Connect<IInventoryManager>(manager.get());
        ASSERT_TRUE(remote);
        objptr_t<IInventory> inventory;
        ASSERT_EQ(remote->GetFullInventory(inventory.Ref()), pyx::sOK);
        vector_t<string8_t> ids;
        ASSERT_EQ(inventory->GetAllMobIds(ids), pyx::sOK);
        EXPECT_EQ(Ids(ids), std::vector<std::string>{"vm"});
        objptr_t<IMobIdFinder> remoteFinder = loopback.Connect<IMobIdFinder>(finder.get());
        string8_t out;
        // No node has this identifier, and the error code has to come back through the connection
        // unchanged.
        EXPECT_EQ(remoteFinder->FindMobIdByInstanceUuid(Guid(1), out), pyx::eNotFound);
        objptr_t<IInventoryEventsSubscription> remoteSubscription =
            loopback.Connect<IInventoryEventsSubscription>(subscription.get());
        EXPECT_EQ(remoteSubscription->Subscribe(&sink), pyx::sOK);
        objptr_t<IInventoryUpdater> updater;
        ASSERT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::sOK);
        ASSERT_EQ(updater->Commit(), pyx::sOK);
        // Checked straight after Commit without a wait, so the event must have passed through the
        // connection before Commit returned. The updater changed nothing, but an empty commit
        // raises the event too.
        EXPECT_EQ(sink.updated, 1);
    }
    manager.reset();
}

// The environment with one variable, BIOS-UUID, when it is set.
class FakeEnvironment final : public pyx::IEnvironment
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        return pyx::sOK;
    }
    // Text other than the one variable, or the variable while it is unset, is returned as it came
    // in. The calls are counted to show how often a search was really made.
    result_t ExpandEnvironmentVars(const char16_t* text, pyx::string16_t* out) override
    {
        ++calls;
        pyx::string16_t value(text);
        if (!biosUuid.empty() && value == u"%BIOS-UUID%")
            value = pyx::string16_t(biosUuid.c_str());
        *out = value;
        return pyx::sOK;
    }
    std::u16string biosUuid;
    std::atomic<int> calls{0};
};

TEST(Tools, SelfMobIdIsFoundOnceAndCached)
{
    Services services;
    objptr_t<IInventoryManager> manager;
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    services.locator.Serve(IInventoryManager::IID, manager.get());
    objptr_t<IMobIdFinder> finder;
    ASSERT_EQ(pyx::QueryInterface(manager, finder.Ref()), pyx::sOK);
    services.locator.Serve(IMobIdFinder::IID, finder.get());
    FakeEnvironment environment;
    // The manager, the finder and the environment are all in the locator before the tools object
    // is made, since it gets nothing but the locator.
    services.locator.Serve(pyx::IEnvironment::IID, &environment);
    objptr_t<IInventoryTools> tools =
        Module().Create<IInventoryTools>(&services.locator, 0x591F2145u);
    ASSERT_TRUE(tools);

    // Without the variable the text stays a reference and does not convert.
    string8_t self;
    EXPECT_TRUE(PYX_FAILED(tools->GetSelfMobId(self)));
    environment.biosUuid = u"000102030405060708090A0B0C0D0E0F";
    // Neither this failure nor the one before may be remembered: the same tools object has to find
    // the node once it is committed.
    EXPECT_EQ(tools->GetSelfMobId(self), pyx::eNotFound) << "not in the inventory yet";
    vector_t<string8_t> vms;
    // A type without nodes is reported as eNotFound and not as success with an empty list.
    EXPECT_EQ(tools->GetMobIdsByType(mob_type::VirtualMachine, vms), pyx::eNotFound);
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        auto vm = MakeRecord<mob_info::VirtualMachine>("vm-self", mob_type::VirtualMachine);
        // The identifier that the text in biosUuid converts to. The search matches on this field
        // of the record and not on the node's name.
        vm.uuid = Guid(0);
        ASSERT_EQ(builder->AddMobId(string8_t("vm-self")), pyx::sOK);
        ASSERT_EQ(builder->SetData(string8_t("vm-self"), kMobInfo, services.Record(vm)), pyx::sOK);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    // Read after the failed attempts, which also asked the environment, so the difference covers
    // the two threads only.
    const int before = environment.calls;
    string8_t first, second;
    // Both threads ask while nothing is cached. One search has to serve them both, so the
    // environment is asked once and the "Cached." line appears once.
    std::thread a([&] { EXPECT_EQ(tools->GetSelfMobId(first), pyx::sOK); });
    std::thread b([&] { EXPECT_EQ(tools->GetSelfMobId(second), pyx::sOK); });
    a.join();
    b.join();
    EXPECT_TRUE(first == string8_t("vm-self"));
    EXPECT_TRUE(second == string8_t("vm-self"));
    EXPECT_EQ(environment.calls - before, 1) << "one search";
    EXPECT_EQ(services.Count("Got self MobId[ `vm-self' ] for BIOS-UUID[ "
                             "`000102030405060708090A0B0C0D0E0F' ]. Cached."),
              1u);
    EXPECT_EQ(tools->GetMobIdsByType(mob_type::VirtualMachine, vms), pyx::sOK);
    EXPECT_EQ(Ids(vms), std::vector<std::string>{"vm-self"});

    // The tools and the finder are released first, then the locator's entries are withdrawn. The
    // environment is a local that is destroyed before services, so the locator must not keep it.
    tools.reset();
    finder.reset();
    services.locator.Withdraw(IMobIdFinder::IID);
    services.locator.Withdraw(IInventoryManager::IID);
    services.locator.Withdraw(pyx::IEnvironment::IID);
    manager.reset();
}

} // namespace
} // namespace inventory_test
