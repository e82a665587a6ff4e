// The manager with its transactions: the persistence timer and its
// interval, saves at release and from many threads, the gate, events in
// commit order, explicit load and save, the diff builder and the updater
// with their lists.
#include "inventory_manager.h"
#include <testsupport/inventory_fixture.h>
#include <testsupport/wait_until.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_diff_builder.h>
#include <inventory/iinventory_events_subscription.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_updater.h>

#include <pyx/textconv.h>

#include <testsupport/temp_env.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace inventory_test {
namespace {

using namespace vzm::inventory;
using Manager = pyx::Object<InventoryManager, pyx::LocatorObjectFactory>;

// Time that the tests move by hand, so intervals of minutes pass without waiting. It is a global
// because SetSkipTimerClock takes a plain function, and atomic because the saver thread may read
// it while a test adds to it.
std::atomic<uint64_t> g_now{0};
uint64_t TestClock()
{
    return g_now.load();
}
// Ten million clock units make a second, so a unit is 100 ns. The 600 second interval is
// 6,000,000,000 units.
constexpr uint64_t kSecond = 10000000u;

// Records every event with the lists and the counter value the event's
// inventory carries under property 77 of node "counter".
class Sink final : public IInventoryEvents
{
public:
    // The counting never deletes the sink: it is a member of the fixture and lives as long as the
    // fixture does. The count starts at 1 for that owner.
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
    // A "changed" event stands for a replaced inventory and brings no lists, so the three lists
    // are recorded empty.
    result_t OnInventoryChanged(IInventory* inventory) override
    {
        Record("changed", inventory, {}, {}, {});
        return pyx::sOK;
    }
    result_t OnInventoryUpdated(IInventory* inventory, const vector_t<string8_t>& added,
                                const vector_t<string8_t>& deleted,
                                const vector_t<string8_t>& updated) override
    {
        Record("updated", inventory, Ids(added), Ids(deleted), Ids(updated));
        return pyx::sOK;
    }
    // Validity events are not recorded, so the event totals the tests compare hold "changed" and
    // "updated" entries only.
    result_t OnValidityChanged(IInventory*, validity_t, validity_t) override { return pyx::sOK; }

    // Strings and numbers are copied out of the event, so an entry can be checked long after the
    // call that delivered it.
    struct Event
    {
        std::string kind;
        std::vector<std::string> added, deleted, updated;
        int64_t counter;
    };
    // Returns a copy made under the lock, so a test can walk the list while commits on other
    // threads still append to it.
    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::function<void()> onEvent;
    std::atomic<uint32_t> refs{1};

private:
    // The counter is read from the inventory passed with the event, not from the manager. A later
    // commit therefore cannot change what is recorded for an earlier one.
    void Record(const char* kind, IInventory* inventory, std::vector<std::string> added,
                std::vector<std::string> deleted, std::vector<std::string> updated)
    {
        variant_t value;
        // Stays -1 when there is no inventory or no such value, as for the empty inventory of a
        // first start. The tests commit counters from 0 up, so -1 cannot be taken for one of them.
        int64_t counter = -1;
        if (inventory && PYX_SUCCEEDED(inventory->GetData(string8_t("counter"), 77, value)))
            counter = value.Get<int64_t>();
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(
                {kind, std::move(added), std::move(deleted), std::move(updated), counter});
        }
        // Runs after the lock is released. A handler that commits causes another event for this
        // same sink, and std::mutex is not recursive, so calling it under the lock would hang.
        if (onEvent)
            onEvent();
    }
    std::mutex mutex;
    std::vector<Event> events;
};

// Gives each test fresh services, a subscribed sink and no manager. The test calls Start itself,
// so it can prepare the storage, the environment or an injected failure beforehand.
class ManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_now = 1000 * kSecond;
        // The clock is replaced and the sink subscribed before a manager exists, so its timer runs
        // on g_now and its first event is already recorded.
        SetSkipTimerClock(&TestClock);
        objptr_t<IInventoryEventsSubscription> subscription;
        ASSERT_EQ(pyx::GetInterface(&services.locator, subscription.Ref()), pyx::sOK);
        ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    }
    void TearDown() override
    {
        // The manager goes first: its release may still save, and that has to happen with the test
        // clock and the services in place. The sink leaves the dispatcher before the fixture
        // destroys it.
        manager.reset();
        objptr_t<IInventoryEventsSubscription> subscription;
        pyx::GetInterface(&services.locator, subscription.Ref());
        subscription->Unsubscribe(&sink);
        SetSkipTimerClock(nullptr);
    }
    // Can be called again after manager.reset() to play a restart, because the storage belongs to
    // services and outlives the manager. A failing ASSERT leaves only this helper, not the test
    // that called it.
    void Start()
    {
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&services.locator, &created), pyx::sOK);
        manager.Attach(static_cast<IInventoryManager*>(created));
    }
    // Commits a builder with `ids` under "root".
    void BuildWith(std::vector<const char*> ids, int64_t counter = 0)
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        ASSERT_EQ(builder->AddMobId(string8_t("root")), pyx::sOK);
        ASSERT_EQ(builder->SetRoot(string8_t("root")), pyx::sOK);
        for (const char* id : ids) {
            ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
            ASSERT_EQ(builder->SetParent(string8_t(id), string8_t("root")), pyx::sOK);
        }
        ASSERT_EQ(builder->AddMobId(string8_t("counter")), pyx::sOK);
        ASSERT_EQ(builder->SetData(string8_t("counter"), 77, variant_t(counter)), pyx::sOK);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    // The first call after Start also triggers the restore and its event, so tests call it for
    // that effect too. Without a current inventory the expectation fails and the list is empty.
    std::vector<std::string> Current()
    {
        objptr_t<IInventory> inventory;
        EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::sOK);
        vector_t<string8_t> ids;
        if (inventory)
            inventory->GetAllMobIds(ids);
        return Ids(ids);
    }
    // Counts the values under "records", one for each stored node. It gives 0 while the tree or
    // its records do not exist yet, so it can be asked before any save.
    size_t StoredNodes()
    {
        auto* node = services.root->Child("vzm_inventory_tree");
        auto* records = node ? node->Child("records") : nullptr;
        return records ? records->ValueNames().size() : 0;
    }
    // Waits for `text` in the trace: a commit's save runs on the manager's
    // saver thread.
    bool WaitTraced(const char* text)
    {
        return testsupport::WaitUntil([&] { return services.Traced(text); });
    }
    // The result tells a save that was written (sOK) from one the interval held back (sFalse). The
    // timer tests rely on that difference.
    result_t SaveStorage()
    {
        objptr_t<IInventoryLoader> loader;
        EXPECT_EQ(pyx::QueryInterface(manager, loader.Ref()), pyx::sOK);
        return loader->SaveToFile(pyx::string16_t());
    }

    Services services;
    Sink sink;
    objptr_t<IInventoryManager> manager;
};

TEST_F(ManagerTest, FirstStartRestoresAnEmptyInventory)
{
    Start();
    // Has to come before the look at the events: the restore, and with it the one "changed" event,
    // happens only when the inventory is asked for. A storage without a tree counts as a
    // successful restore of an empty inventory.
    EXPECT_TRUE(Current().empty());
    ASSERT_EQ(sink.Events().size(), 1u);
    EXPECT_EQ(sink.Events()[0].kind, "changed");
    EXPECT_TRUE(services.Traced("Persistent inventory loaded successfully."));
    EXPECT_TRUE(
        services.Traced("SkipTimer[ `InventoryPersist' ]: inited by 600 seconds interval."));
}

// The stored inventory is read by the first caller that needs it, not when
// the manager is made: a damaged one fails that caller, never the creation;
// concurrent first readers wait for one read; a commit that comes first
// makes the stored one moot.
TEST_F(ManagerTest, TheStoredInventoryIsReadWhenFirstNeeded)
{
    Start();
    BuildWith({"stored"}, 1);
    manager.reset();
    // The later totals are compared with this one, so the test does not depend on how many events
    // the preparation raised.
    const size_t before = sink.Events().size();

    // Armed before Start and for one read only. A creation that touched the storage would use it
    // up, and the later managers read without a failure.
    services.root->FailGetValue("form", 1, pyx::eBasesCorrupted);
    services.tracer.Clear();
    Start();
    EXPECT_FALSE(services.Traced("restore") || services.Traced("Persistent inventory"))
        << "the creation read nothing";
    EXPECT_EQ(sink.Events().size(), before);
    objptr_t<IInventory> inventory;
    EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Can't restore inventory from persistent storage. Error: "));
    // This manager never had a current inventory, so its release must leave the stored one alone.
    // The readers below still find "stored".
    manager.reset();

    services.tracer.Clear();
    Start();
    std::vector<std::future<std::vector<std::string>>> readers;
    // std::launch::async forces real threads. With the default policy the calls could be deferred
    // and run one after another inside get(), and nothing would compete.
    for (int i = 0; i < 4; ++i)
        readers.push_back(std::async(std::launch::async, [&] { return Current(); }));
    for (auto& reader : readers)
        EXPECT_EQ(reader.get(), (std::vector<std::string>{"counter", "root", "stored"}));
    // Four readers, but one read of the storage and one event: whoever comes first restores, and
    // the others share its result.
    EXPECT_EQ(services.Count("Persistent inventory loaded successfully."), 1u);
    ASSERT_EQ(sink.Events().size(), before + 1);
    EXPECT_EQ(sink.Events().back().kind, "changed");
    EXPECT_EQ(sink.Events().back().counter, 1);
    manager.reset();

    services.tracer.Clear();
    Start();
    BuildWith({"built"}, 2);
    EXPECT_TRUE(services.Traced("Persistent inventory not restored: a newer one was committed."));
    EXPECT_EQ(Current(), (std::vector<std::string>{"built", "counter", "root"}));
    EXPECT_FALSE(services.Traced("Persistent inventory loaded successfully."));
    // One event came from the restore the readers caused and one from this commit. The stored
    // inventory that was passed over raised none.
    ASSERT_EQ(sink.Events().size(), before + 2);
    EXPECT_EQ(sink.Events().back().counter, 2);
}

TEST_F(ManagerTest, SkipTimerTable)
{
    Start();
    services.tracer.Clear();
    BuildWith({"a"}); // first save: written
    // The save must be finished before the clock moves, or the interval would start at a later
    // time than the rest of the test counts on.
    ASSERT_TRUE(WaitTraced("Inventory successfully saved to file"));
    EXPECT_EQ(StoredNodes(), 3u);
    g_now += 10 * kSecond;
    // Old lines are dropped before the commit, otherwise the wait could be satisfied by a message
    // from an earlier step.
    services.tracer.Clear();
    BuildWith({"a", "b"}); // within the interval: skipped, kept dirty
    EXPECT_TRUE(WaitTraced("Skip inventory persistent due to time not to come."));
    EXPECT_EQ(StoredNodes(), 3u);
    EXPECT_EQ(SaveStorage(), pyx::sFalse);
    // The written save was at 1000 s and the clock now stands at 1611 s. The skipped attempts at
    // 1010 s did not restart the interval, and 611 s is past the 600.
    g_now += 601 * kSecond;
    EXPECT_EQ(SaveStorage(), pyx::sOK) << "the skipped commit is written later";
    EXPECT_EQ(StoredNodes(), 4u);

    // A failed save starts the interval and keeps the inventory dirty.
    g_now += 601 * kSecond;
    // Fails one creation of "records". The attempt at 2212 s is due, being 601 s after the last
    // written save, and is the one that fails.
    services.root->FailCreateNode("records", 1, pyx::eOutOfSpace);
    BuildWith({"a", "b", "c"});
    EXPECT_TRUE(WaitTraced("Can't persist inventory to file [ `*** storage ***' ]"));
    g_now += 10 * kSecond;
    // At 2222 s only 10 s have passed since the failed attempt. An sFalse here shows that a
    // failure uses up the interval just as a success does.
    EXPECT_EQ(SaveStorage(), pyx::sFalse);
    // Releasing the manager writes what is dirty.
    manager.reset();
    // The release does not ask the timer: it writes the dirty inventory 10 s after the failed
    // attempt. The five nodes are "a", "b", "c", "counter" and "root".
    EXPECT_EQ(StoredNodes(), 5u);
}

// The release stores a commit that no save has stored yet, writes nothing
// when the storage holds the current inventory already (also after a commit
// that changed nothing), and says once, at warning level, when it cannot.
TEST_F(ManagerTest, TheReleaseStoresWhatIsNewOnly)
{
    struct Case
    {
        const char* name;
        bool skipped;    // the last commit came within the interval
        bool changes;    // and changed the inventory
        bool failing;    // the storage refuses the release's save
        uint32_t writes; // values the release writes
        size_t records;  // stored afterwards
    };
    // In the third case the first save stores three records, the clock stands still, and the
    // updater's "b" is skipped, so the release has to write and leaves four. In the last case the
    // same release is refused at its first write, and the three earlier records remain.
    const Case cases[] = {
        {"the last commit stored by its own save", false, true, false, 0, 4},
        {"an updater that changed nothing", true, false, false, 0, 3},
        {"a commit within the interval", true, true, false, 1 + 6, 4},
        // One write tried, and refused.
        {"a commit within the interval, the storage failing", true, true, true, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a stored inventory, so the record counts do not depend on the
        // case before. The previous manager is already released at this point.
        services.root->DeleteNode("vzm_inventory_tree");
        g_now += 1000 * kSecond;
        services.tracer.Clear();
        Start();
        BuildWith({"a"});
        ASSERT_TRUE(WaitTraced("Inventory successfully saved to file"));
        ASSERT_EQ(StoredNodes(), 3u);
        if (!c.skipped)
            g_now += 601 * kSecond;
        objptr_t<IInventoryUpdater> updater;
        // The updater changes the current inventory in place of building a new one. Committing it
        // without any call gives the case of a commit that changed nothing.
        ASSERT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::sOK);
        if (c.changes) {
            ASSERT_EQ(updater->AddMobId(string8_t("b")), pyx::sOK);
        }
        services.tracer.Clear();
        ASSERT_EQ(updater->Commit(), pyx::sOK);
        updater.reset();
        ASSERT_TRUE(WaitTraced(c.skipped ? "Skip inventory persistent due to time not to come."
                                         : "Inventory successfully saved to file"));
        if (c.failing)
            services.root->FailSetValue("partsCount", 1, pyx::eOutOfSpace);
        services.tracer.Clear();
        // Taken after the commit's own save or skip has shown up in the trace, so the difference
        // holds the writes of the release and not those of the saver thread.
        const uint32_t before = services.root->SetValueCalls();
        manager.reset();
        EXPECT_EQ(services.root->SetValueCalls() - before, c.writes);
        EXPECT_EQ(StoredNodes(), c.records);
        size_t warnings = 0;
        for (const auto& line : services.tracer.Lines())
            warnings += line.text.find("Can't persist inventory to file") != std::string::npos &&
                        line.level == pyx::trace_level::Warning;
        EXPECT_EQ(warnings, c.failing ? 1u : 0u);
        // Compares the lines of any level with the warnings counted above. A second report at
        // another level, or in a longer or shorter wording, would make the two numbers differ.
        EXPECT_EQ(services.Count("Can't persist inventory"), warnings);
    }
}

TEST_F(ManagerTest, IntervalFromTheEnvironment)
{
    struct Case
    {
        const char* value;
        const char* trace;
        int64_t seconds;
    };
    // Text that is not a number keeps the 600 seconds given to the constructor. Zero and negative
    // numbers are accepted as they are and switch the waiting off.
    const Case cases[] = {
        {"30",
         "SkipTimer[ `InventoryPersist' ]: interval updated to 30 seconds by environment "
         "variable `INVENTORY_PERSIST_INTERVAL'.",
         30},
        {"abc",
         "SkipTimer[ `InventoryPersist' ] error: can't update interval from environment "
         "variable `INVENTORY_PERSIST_INTERVAL'.",
         600},
        {"", "error: can't update interval", 600},
        {"-5", "interval updated to -5 seconds", -5},
        {"0", "interval updated to 0 seconds", 0},
    };
    for (const Case& c : cases) {
        testsupport::ScopedEnv env("INVENTORY_PERSIST_INTERVAL", c.value);
        services.tracer.Clear();
        SkipTimer timer(&services.locator, "InventoryPersist", 600);
        timer.UpdateFromEnvironment("INVENTORY_PERSIST_INTERVAL");
        EXPECT_TRUE(services.Traced(c.trace)) << c.value;
        // Interval() is in clock units: "30" gives 300,000,000 and "-5" gives -50,000,000.
        EXPECT_EQ(timer.Interval(), c.seconds * int64_t(kSecond)) << c.value;
        // IsDue() changes the timer: a new one is due at once, and the answer starts the interval.
        // The clock does not move before the second call, so that one is true only for an interval
        // of zero or less.
        EXPECT_TRUE(timer.IsDue());
        EXPECT_EQ(timer.IsDue(), c.seconds <= 0) << c.value;
    }
}

TEST_F(ManagerTest, ConcurrentSavesLeaveOneConsistentInventory)
{
    // With no waiting time every save that is asked for is really written, which makes the threads
    // collide in the storage and lets the final save return sOK. It is set before the manager is
    // made.
    testsupport::ScopedEnv env("INVENTORY_PERSIST_INTERVAL", "0");
    Start();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([this, t] {
            // Odd threads build and even threads save. The counters are t * 10 + i, so thread 3
            // commits 30 to 34 and no two builds share a value; a stored inventory can thus be
            // matched to one commit.
            for (int i = 0; i < 5; ++i) {
                if (t % 2)
                    BuildWith({"a", "b"}, t * 10 + i);
                else
                    SaveStorage();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The last commit's save may still wait for the saver thread; a save
    // asked for now follows it and stores the current inventory.
    ASSERT_EQ(SaveStorage(), pyx::sOK);
    // A separate inventory reads the storage directly. Asking the manager would show only what it
    // holds in memory.
    objptr_t<IInventory> loaded = services.NewInventory();
    objptr_t<IInventoryLoader> loader;
    ASSERT_EQ(pyx::QueryInterface(loaded, loader.Ref()), pyx::sOK);
    ASSERT_EQ(loader->LoadFromFile(pyx::string16_t()), pyx::sOK) << services.tracer.LastText();
    vector_t<string8_t> ids;
    loaded->GetAllMobIds(ids);
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"a", "b", "counter", "root"}));
    // The stored inventory is the current one.
    variant_t stored, current;
    ASSERT_EQ(loaded->GetData(string8_t("counter"), 77, stored), pyx::sOK);
    objptr_t<IInventory> full;
    ASSERT_EQ(manager->GetFullInventory(full.Ref()), pyx::sOK);
    ASSERT_EQ(full->GetData(string8_t("counter"), 77, current), pyx::sOK);
    EXPECT_EQ(stored.Get<int64_t>(), current.Get<int64_t>());
}

TEST_F(ManagerTest, GateSerialisesWritersAndRefusesReentry)
{
    Start();
    objptr_t<IInventoryBuilder> first;
    // The gate is taken when the builder is made, not when it commits, and this thread holds it
    // from here until first is released.
    ASSERT_EQ(manager->BuildNewInventory(first.Ref()), pyx::sOK);
    // The holding thread asking again would wait for itself.
    objptr_t<IInventoryUpdater> again;
    // A request from the holding thread is refused at once instead of blocking. Loading a file
    // replaces the inventory too, so it needs the same gate and gets the same answer.
    EXPECT_EQ(manager->CreateInventoryUpdater(again.Ref()), pyx::eInvalidState);
    objptr_t<IInventoryLoader> loader;
    ASSERT_EQ(pyx::QueryInterface(manager, loader.Ref()), pyx::sOK);
    EXPECT_EQ(loader->LoadFromFile(pyx::string16_t()), pyx::eInvalidState);

    std::atomic<bool> got{false};
    auto second = std::async(std::launch::async, [&] {
        objptr_t<IInventoryBuilder> builder;
        const result_t result = manager->BuildNewInventory(builder.Ref());
        got = true;
        return result;
    });
    // The pause gives the second thread time to reach the gate. If the machine is slow the flag is
    // still false, so the check cannot fail by timing alone.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got.load()) << "the second builder waits";
    ASSERT_EQ(first->AddMobId(string8_t("x")), pyx::sOK);
    first.reset(); // release rolls back
    EXPECT_EQ(second.get(), pyx::sOK);
    EXPECT_TRUE(services.Traced("Inventory rollbacked."));
    // The "x" added to the first builder was never committed, so its release discards it.
    EXPECT_TRUE(Current().empty());
}

TEST_F(ManagerTest, EventsArriveInCommitOrder)
{
    Start();
    // Forces the restore now. If the first commit came before it, the stored inventory would be
    // passed over without an event and the total would be 100.
    Current(); // the restore's event first
    std::atomic<int64_t> counter{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                objptr_t<IInventoryBuilder> builder;
                ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
                // Under the gate: the counter grows in commit order.
                const int64_t value = ++counter;
                ASSERT_EQ(builder->AddMobId(string8_t("counter")), pyx::sOK);
                ASSERT_EQ(builder->SetData(string8_t("counter"), 77, variant_t(value)), pyx::sOK);
                ASSERT_EQ(builder->Commit(), pyx::sOK);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    const auto events = sink.Events();
    // 4 threads with 25 commits each, and one event from the restore.
    ASSERT_EQ(events.size(), 101u);
    // Starts at 2 because the first entry is the restore, which carries no counter. The first pair
    // compared is the first two commits.
    for (size_t i = 2; i < events.size(); ++i)
        EXPECT_LT(events[i - 1].counter, events[i].counter) << i;
}

TEST_F(ManagerTest, HandlerThatCommitsDoesNotDeadlock)
{
    Start();
    Current(); // the restore's event first
    bool inner = false;
    sink.onEvent = [&] {
        if (inner)
            return;
        // Set before the commit, because that commit raises an event which calls this handler
        // again. Set afterwards, the handler would go on committing without end.
        inner = true;
        BuildWith({"from-handler"}, 2);
    };
    // The outer commit has to give the gate back before it delivers the event. Were this thread
    // still holding it, the handler's BuildNewInventory would answer eInvalidState.
    BuildWith({"a"}, 1);
    const auto events = sink.Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].counter, 1);
    EXPECT_EQ(events[2].counter, 2);
    EXPECT_EQ(Current(), (std::vector<std::string>{"counter", "from-handler", "root"}));
}

TEST_F(ManagerTest, ExplicitFileLoadAndSave)
{
    testsupport::TempFolder folder;
    pyx::string16_t path;
    const std::string file = folder / "inv.xml";
    pyx::text::Utf8ToUtf16(file.data(), file.data() + file.size(), path, 0);
    Start();
    BuildWith({"a"});
    objptr_t<IInventoryLoader> loader;
    ASSERT_EQ(pyx::QueryInterface(manager, loader.Ref()), pyx::sOK);
    // A file is written whenever asked, within the interval too.
    EXPECT_EQ(loader->SaveToFile(path), pyx::sOK);
    // Replaces the inventory so that it differs from the file, and the load below has something
    // visible to bring back.
    BuildWith({"b"});
    // A path that cannot be opened reports its error to the caller and leaves the current
    // inventory as it was.
    EXPECT_EQ(loader->SaveToFile(pyx::string16_t(u"/nonexistent-folder/x.xml")),
              pyx::eFileNotFound);
    EXPECT_EQ(Current(), (std::vector<std::string>{"b", "counter", "root"}));

    const size_t before = sink.Events().size();
    EXPECT_EQ(loader->LoadFromFile(path), pyx::sOK);
    EXPECT_EQ(Current(), (std::vector<std::string>{"a", "counter", "root"}));
    // A load publishes its result like a full build: one "changed" event without lists.
    ASSERT_EQ(sink.Events().size(), before + 1);
    EXPECT_EQ(sink.Events().back().kind, "changed");

    // An unreadable file leaves the current inventory.
    testsupport::WriteFile(file, "<not xml");
    // The failed load must change nothing, raise no event and give back the gate it took. The
    // builder requested at the end would otherwise get eInvalidState on this thread.
    EXPECT_TRUE(PYX_FAILED(loader->LoadFromFile(path)));
    EXPECT_EQ(Current(), (std::vector<std::string>{"a", "counter", "root"}));
    EXPECT_EQ(sink.Events().size(), before + 1);
    objptr_t<IInventoryBuilder> builder;
    EXPECT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK) << "the gate is free";
}

TEST_F(ManagerTest, NoCurrentInventoryAfterAFailedRestore)
{
    // One failure only, yet the later calls still find nothing: the read is not tried again after
    // it has failed.
    services.root->FailCreateNode("vzm_inventory_tree", 1, pyx::eAccessDenied);
    Start();
    objptr_t<IInventory> inventory;
    EXPECT_EQ(manager->GetFullInventory(inventory.Ref()), pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Can't restore inventory from persistent storage. Error: "));
    EXPECT_EQ(manager->GetInventoryView(inventory.Ref()), pyx::eNotFound);
    objptr_t<IInventoryUpdater> updater;
    // An updater starts from the current inventory, so without one it cannot be made. The diff
    // builder can, since it is given the whole new set of nodes.
    EXPECT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::eNotFound);
    objptr_t<IInventoryDiffBuilder> diff;
    ASSERT_EQ(manager->CreateInventoryDiffBuilder(diff.Ref()), pyx::sOK) << "the gate is free";
    ASSERT_EQ(diff->AddMobId(string8_t("x")), pyx::sOK);
    ASSERT_EQ(diff->Commit(), pyx::sOK);
    ASSERT_FALSE(sink.Events().empty());
    // With no older inventory to compare with, the diff builder's commit is announced as "changed"
    // and not as "updated".
    EXPECT_EQ(sink.Events().back().kind, "changed");
    EXPECT_EQ(Current(), std::vector<std::string>{"x"});
}

TEST_F(ManagerTest, ARefusedStoredInventoryIsReplacedByTheNextFullBuild)
{
    // A record form whose save stopped half-way.
    Start();
    BuildWith({"a", "b"});
    manager.reset();
    const variant_t writing(vzm::inventory::kFormWriting);
    // Written after the release, so no save of the manager can overwrite it. The records
    // themselves are intact; the form value alone makes the restore refuse them.
    ASSERT_EQ(services.root->Child("vzm_inventory_tree")->SetValue("form", &writing, 0), pyx::sOK);
    services.tracer.Clear();
    Start();
    objptr_t<IInventory> none;
    EXPECT_EQ(manager->GetFullInventory(none.Ref()), pyx::eNotFound);
    EXPECT_TRUE(services.Traced("Can't restore inventory from persistent storage. Error: "));

    // The first batch of a connection builds anew; its save replaces what
    // was refused, and the next start restores it.
    g_now += 601 * kSecond;
    BuildWith({"c"});
    // No wait for the saver thread is needed, because the release itself stores a commit that is
    // not stored yet.
    manager.reset();
    services.tracer.Clear();
    Start();
    EXPECT_EQ(Current(), (std::vector<std::string>{"c", "counter", "root"}));
    EXPECT_TRUE(services.Traced("Persistent inventory loaded successfully."));
}

TEST_F(ManagerTest, DiffBuilderExample)
{
    Start();
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        for (const char* id : {"a", "b", "c"})
            ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("c"), string8_t("a")), pyx::sOK);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    objptr_t<IInventoryDiffBuilder> diff;
    ASSERT_EQ(manager->CreateInventoryDiffBuilder(diff.Ref()), pyx::sOK);
    // The diff builder receives the complete wanted set, not the changes. "d" is new and so added,
    // and "a" is not named and so deleted.
    for (const char* id : {"b", "c", "d"})
        ASSERT_EQ(diff->AddMobId(string8_t(id)), pyx::sOK);
    ASSERT_EQ(diff->SetParent(string8_t("c"), string8_t("d")), pyx::sOK);
    ASSERT_EQ(diff->SetData(string8_t("b"), 1, variant_t(int32_t(1))), pyx::sOK);
    ASSERT_EQ(diff->Commit(), pyx::sOK);
    const auto event = sink.Events().back();
    EXPECT_EQ(event.kind, "updated");
    EXPECT_EQ(event.added, std::vector<std::string>{"d"});
    EXPECT_EQ(event.deleted, std::vector<std::string>{"a"});
    // "b" is listed for its new data and "c" for its move from "a" to "d". "d" gained a child as
    // well, but a node that was added is not also listed as updated.
    EXPECT_EQ(event.updated, (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(Current(), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_TRUE(services.Traced("InventoryDiffBuilder added nodes: d"));
    EXPECT_TRUE(services.Traced("InventoryDiffBuilder commited successfully."));
    // A committed builder is used up. The second commit is refused by the check whose text is
    // looked for in the trace.
    EXPECT_EQ(diff->Commit(), pyx::eInvalidState);
    EXPECT_TRUE(services.Traced("(m_updater && m_commiter && m_inventory && m_builder),(bool) "
                                "failed: result = false"));
}

TEST_F(ManagerTest, DiffBuilderDeletesAnOldSubtreeBottomUp)
{
    Start();
    {
        objptr_t<IInventoryBuilder> builder;
        ASSERT_EQ(manager->BuildNewInventory(builder.Ref()), pyx::sOK);
        for (const char* id : {"old", "old-1", "old-2", "old-2-1"})
            ASSERT_EQ(builder->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(builder->SetRoot(string8_t("old")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("old-1"), string8_t("old")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("old-2"), string8_t("old")), pyx::sOK);
        ASSERT_EQ(builder->SetParent(string8_t("old-2-1"), string8_t("old-2")), pyx::sOK);
        ASSERT_EQ(builder->Commit(), pyx::sOK);
    }
    objptr_t<IInventoryDiffBuilder> diff;
    ASSERT_EQ(manager->CreateInventoryDiffBuilder(diff.Ref()), pyx::sOK);
    // None of the four old nodes is named, so all of them have to go, three levels deep, and the
    // root passes to "new".
    ASSERT_EQ(diff->AddMobId(string8_t("new")), pyx::sOK);
    ASSERT_EQ(diff->SetRoot(string8_t("new")), pyx::sOK);
    ASSERT_EQ(diff->Commit(), pyx::sOK);
    const auto event = sink.Events().back();
    // The children lose their parents and the parents their children on the way, but each node
    // ends up in the deleted list only.
    EXPECT_EQ(event.deleted, (std::vector<std::string>{"old", "old-1", "old-2", "old-2-1"}));
    EXPECT_TRUE(event.updated.empty()) << "deleted nodes are not also updated";
    EXPECT_EQ(Current(), std::vector<std::string>{"new"});
}

TEST_F(ManagerTest, UpdaterListsTable)
{
    Start();
    BuildWith({"a", "b"});
    struct Case
    {
        const char* name;
        std::function<void(IInventoryUpdater*)> apply;
        std::vector<std::string> added, deleted, updated;
    };
    // The cases run one after another on the same inventory, and each commit stays in force for
    // the next. "a" is deleted by the third case, so a case added after it cannot use that node.
    const Case cases[] = {
        {"added and deleted",
         [](IInventoryUpdater* u) {
             ASSERT_EQ(u->AddMobId(string8_t("n")), pyx::sOK);
             ASSERT_EQ(u->SetParent(string8_t("n"), string8_t("root")), pyx::sOK);
             ASSERT_EQ(u->SetData(string8_t("n"), 1, variant_t(int32_t(1))), pyx::sOK);
             ASSERT_EQ(u->DelMobId(string8_t("n")), pyx::sOK);
         },
         {},
         {},
         {}},
        {"three SetData",
         [](IInventoryUpdater* u) {
             for (int32_t i = 0; i < 3; ++i)
                 ASSERT_EQ(u->SetData(string8_t("a"), 1, variant_t(i)), pyx::sOK);
         },
         {},
         {},
         {"a"}},
        {"moved children and deleted node",
         [](IInventoryUpdater* u) {
             ASSERT_EQ(u->AddMobId(string8_t("n")), pyx::sOK);
             ASSERT_EQ(u->SetParent(string8_t("n"), string8_t("a")), pyx::sOK);
             ASSERT_EQ(u->SetParent(string8_t("b"), string8_t("a")), pyx::sOK);
             ASSERT_EQ(u->DelMobId(string8_t("a")), pyx::sOK);
         },
         {"n"},
         {"a"},
         {"b"}},
        {"nothing", [](IInventoryUpdater*) {}, {}, {}, {}},
        {"existing id",
         [](IInventoryUpdater* u) { EXPECT_EQ(u->AddMobId(string8_t("root")), pyx::eFound); },
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        objptr_t<IInventoryUpdater> updater;
        ASSERT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::sOK);
        c.apply(updater.get());
        ASSERT_EQ(updater->Commit(), pyx::sOK) << c.name;
        // A commit without changes still raises its event, so the last entry belongs to this case
        // even when its lists are empty.
        const auto event = sink.Events().back();
        EXPECT_EQ(event.kind, "updated") << c.name;
        EXPECT_EQ(event.added, c.added) << c.name;
        EXPECT_EQ(event.deleted, c.deleted) << c.name;
        EXPECT_EQ(event.updated, c.updated) << c.name;
        // After the commit the updater refuses changes and a second commit alike, so nothing can
        // reach an inventory that is already published.
        EXPECT_EQ(updater->AddMobId(string8_t("late")), pyx::eInvalidState);
        EXPECT_EQ(updater->Commit(), pyx::eInvalidState);
    }
    EXPECT_TRUE(services.Traced("Can't commit InventoryUpdater. Error: Invalid state."));
}

TEST_F(ManagerTest, TenThousandAddsInOneUpdater)
{
    Start();
    // Leaves just "counter" and "root", so the new nodes have a parent to go under.
    BuildWith({});
    objptr_t<IInventoryUpdater> updater;
    ASSERT_EQ(manager->CreateInventoryUpdater(updater.Ref()), pyx::sOK);
    services.tracer.SetMaxLevel(500);
    char id[32];
    for (int i = 0; i < 10000; ++i) {
        std::snprintf(id, sizeof(id), "vm-%05d", i);
        ASSERT_EQ(updater->AddMobId(string8_t(id)), pyx::sOK);
        ASSERT_EQ(updater->SetParent(string8_t(id), string8_t("root")), pyx::sOK);
    }
    ASSERT_EQ(updater->Commit(), pyx::sOK);
    const auto event = sink.Events().back();
    EXPECT_EQ(event.added.size(), 10000u);
    // "root" gets 10,000 children, yet a new child alone does not put its parent in the updated
    // list.
    EXPECT_TRUE(event.updated.empty());
}

TEST_F(ManagerTest, ViewsAndFullInventoriesAreSnapshots)
{
    Start();
    BuildWith({"a"});
    objptr_t<IInventory> first, again, view;
    ASSERT_EQ(manager->GetFullInventory(first.Ref()), pyx::sOK);
    ASSERT_EQ(manager->GetFullInventory(again.Ref()), pyx::sOK);
    // With no commit in between, both calls return the same object and not a copy.
    EXPECT_EQ(first.get(), again.get());
    ASSERT_EQ(manager->GetInventoryView(view.Ref()), pyx::sOK);
    BuildWith({"b"});
    vector_t<string8_t> ids;
    first->GetAllMobIds(ids);
    // The later build made a new inventory, so one fetched earlier keeps its nodes for as long as
    // it is held.
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"a", "counter", "root"}));
    // The published inventory cannot be changed through its other faces.
    objptr_t<IInventoryUpdater> face;
    ASSERT_EQ(pyx::QueryInterface(first, face.Ref()), pyx::sOK);
    EXPECT_EQ(face->AddMobId(string8_t("sneaky")), pyx::eInvalidState);
}

} // namespace
} // namespace inventory_test
