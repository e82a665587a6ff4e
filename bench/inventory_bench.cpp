// The inventory store against plain standard containers, timed in the same
// run over the seeded synthetic inventory (inventory/tests/
// synthetic_inventory.h). The anchor keeps the same records in an
// std::unordered_map<std::string, Record> (std::string and std::vector
// members, copied in) with a parent map and a children map of
// std::vector<std::string>; deltas change these maps in place, a snapshot
// is a copy of them. Each benchmark reports its ratio (ours over the
// anchor's) as the counter of its row: ratio_b1 full build, ratio_b2 copy,
// ratio_b3 1% delta (and ratio_b3_b1 against the full build), ratio_b4_*
// lookups, ratio_b5_* finder, ratio_b9 per-operation growth of updater
// adds. 5,000 and 20,000 VMs run by default; 45,000 and 150,000 only when
// VZM_BENCH_LARGE is set.
#include "inventory_manager.h"
#include "skip_timer.h"
#include <testsupport/inventory_fixture.h>
#include <testsupport/synthetic_inventory.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_updater.h>
#include <inventory/imob_id_finder.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>

namespace {

using namespace vzm::inventory;
using inventory_test::objptr_t;
using inventory_test::string8_t;
using inventory_test::variant_t;
using inventory_test::vector_t;
using Manager = pyx::Object<InventoryManager, pyx::LocatorObjectFactory>;
constexpr uint32_t kMobInfo = 0xCC263B4Cu;

uint64_t FrozenClock()
{
    return 1;
}

struct Record
{
    std::string id;
    uint32_t type = 0;
    std::u16string name;
    std::string host, osName;
    std::vector<std::string> addresses;
    std::vector<uint32_t> disks;
    pyx::guid_t uuid, instanceUuid, locationId;
    std::u16string configPath;
};

struct Anchor
{
    std::unordered_map<std::string, Record> records;
    std::unordered_map<std::string, std::string> parents;
    std::unordered_map<std::string, std::vector<std::string>> children;
};

Record RecordOf(const inventory_synthetic::Node& node)
{
    Record record;
    record.id = node.id;
    record.type = node.type;
    record.name = node.name;
    record.host = node.host;
    record.osName = node.osName;
    record.addresses = node.addresses;
    if (node.type == 4)
        record.disks = {40960, 40960};
    record.uuid = node.uuid;
    record.instanceUuid = node.instanceUuid;
    record.locationId = node.locationId;
    record.configPath = node.configPath;
    return record;
}

template <class F> double Seconds(F&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NullSink final : public IInventoryEvents
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnInventoryChanged(IInventory*) override { return pyx::sOK; }
    pyx::result_t OnInventoryUpdated(IInventory*, const vector_t<string8_t>&,
                                     const vector_t<string8_t>&,
                                     const vector_t<string8_t>&) override
    {
        return pyx::sOK;
    }
    pyx::result_t OnValidityChanged(IInventory*, validity_t, validity_t) override
    {
        return pyx::sOK;
    }
};

// One inventory of `vms` machines, built once per size.
struct Fixture
{
    explicit Fixture(uint32_t vms) : generated(inventory_synthetic::Generate(vms, 42))
    {
        services.tracer.SetMaxLevel(300);
        Manager* created = nullptr;
        Manager::CreateObject(&services.locator, &created);
        manager.Attach(static_cast<IInventoryManager*>(created));
        // The first save happens now; with the clock stopped no later one is
        // due.
        objptr_t<IInventoryBuilder> first;
        manager->BuildNewInventory(first.Ref());
        first->Commit();
        first.reset();
        SetSkipTimerClock(&FrozenClock);
        objptr_t<IInventoryEventsSubscription> subscription;
        pyx::GetInterface(&services.locator, subscription.Ref());
        subscription->Subscribe(&sink);
        for (const auto& node : generated.nodes) {
            values.push_back(
                inventory_synthetic::RecordValue(node, &services.registry, &services.allocator));
            records.push_back(RecordOf(node));
            if (node.type == 4)
                vmIndexes.push_back(values.size() - 1);
            if (node.type == 6)
                clusterIndexes.push_back(values.size() - 1);
        }
        BuildOurs();
        BuildAnchor(anchor);
    }
    ~Fixture()
    {
        objptr_t<IInventoryEventsSubscription> subscription;
        pyx::GetInterface(&services.locator, subscription.Ref());
        subscription->Unsubscribe(&sink);
        manager.reset();
    }
    void BuildOurs()
    {
        objptr_t<IInventoryBuilder> builder;
        manager->BuildNewInventory(builder.Ref());
        for (size_t i = 0; i < generated.nodes.size(); ++i) {
            const auto& node = generated.nodes[i];
            const string8_t id(node.id.c_str());
            builder->AddMobId(id);
            if (!node.parent.empty())
                builder->SetParent(id, string8_t(node.parent.c_str()));
            builder->SetData(id, kMobInfo, values[i]);
        }
        builder->SetRoot(string8_t("vc"));
        builder->Commit();
    }
    void BuildAnchor(Anchor& target) const
    {
        for (size_t i = 0; i < generated.nodes.size(); ++i) {
            const auto& node = generated.nodes[i];
            target.records.emplace(node.id, records[i]);
            if (!node.parent.empty()) {
                target.parents.emplace(node.id, node.parent);
                target.children[node.parent].push_back(node.id);
            }
        }
    }
    objptr_t<IInventory> Current()
    {
        objptr_t<IInventory> inventory;
        manager->GetFullInventory(inventory.Ref());
        return inventory;
    }

    inventory_test::Services services;
    NullSink sink;
    inventory_synthetic::Inventory generated;
    objptr_t<IInventoryManager> manager;
    std::vector<variant_t> values;
    std::vector<Record> records;
    std::vector<size_t> vmIndexes, clusterIndexes;
    Anchor anchor;
};

Fixture& FixtureFor(uint32_t vms)
{
    static std::map<uint32_t, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[vms];
    if (!fixture) {
        fixtures.clear(); // one size in memory at a time
        fixtures[vms] = std::make_unique<Fixture>(vms);
        return *fixtures[vms];
    }
    return *fixture;
}

void Report(benchmark::State& state, const char* name, double ours, double anchor)
{
    state.counters[std::string(name) + "_ours_ms"] = ours / state.iterations() * 1e3;
    state.counters[std::string(name) + "_anchor_ms"] = anchor / state.iterations() * 1e3;
    state.counters[std::string("ratio_") + name] = ours / anchor;
}

void B1_FullBuild(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        ours += Seconds([&] { f.BuildOurs(); });
        anchor += Seconds([&] {
            Anchor built;
            f.BuildAnchor(built);
            benchmark::DoNotOptimize(built.records.size());
        });
    }
    Report(state, "b1", ours, anchor);
}

void B2_Copy(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    objptr_t<detail::IInventoryCopier> copier;
    pyx::QueryInterface(f.Current(), copier.Ref());
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        ours += Seconds([&] {
            objptr_t<IInventory> copy;
            copier->CopyInventory(copy.Ref());
        });
        anchor += Seconds([&] {
            Anchor copy = f.anchor;
            benchmark::DoNotOptimize(copy.records.size());
        });
    }
    Report(state, "b2", ours, anchor);
}

void B3_Delta(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    std::mt19937 random(7);
    double ours = 0, anchor = 0, full = 0;
    int round = 0;
    for (auto _ : state) {
        std::vector<size_t> updated, deleted;
        for (int i = 0; i < 400; ++i)
            updated.push_back(f.vmIndexes[random() % f.vmIndexes.size()]);
        for (int i = 0; i < 25; ++i)
            deleted.push_back(f.vmIndexes[(round * 25 + i) % f.vmIndexes.size()]);
        const std::string prefix = "new-" + std::to_string(round++) + "-";
        ours += Seconds([&] {
            objptr_t<IInventoryUpdater> updater;
            f.manager->CreateInventoryUpdater(updater.Ref());
            for (size_t index : updated)
                updater->SetData(string8_t(f.generated.nodes[index].id.c_str()), kMobInfo,
                                 f.values[index]);
            for (int i = 0; i < 50; ++i) {
                const string8_t id((prefix + std::to_string(i)).c_str());
                const size_t model = f.vmIndexes[i];
                updater->AddMobId(id);
                updater->SetParent(id, string8_t(f.generated.nodes[model].parent.c_str()));
                updater->SetData(id, kMobInfo, f.values[model]);
            }
            for (size_t index : deleted)
                updater->DelMobId(string8_t(f.generated.nodes[index].id.c_str()));
            updater->Commit();
        });
        anchor += Seconds([&] {
            Anchor& a = f.anchor;
            for (size_t index : updated)
                a.records[f.generated.nodes[index].id] = f.records[index];
            for (int i = 0; i < 50; ++i) {
                const std::string id = prefix + std::to_string(i);
                const auto& model = f.generated.nodes[f.vmIndexes[i]];
                a.records.emplace(id, f.records[f.vmIndexes[i]]);
                a.parents[id] = model.parent;
                a.children[model.parent].push_back(id);
            }
            for (size_t index : deleted) {
                const std::string& id = f.generated.nodes[index].id;
                auto parent = a.parents.find(id);
                if (parent != a.parents.end()) {
                    auto& siblings = a.children[parent->second];
                    siblings.erase(std::find(siblings.begin(), siblings.end(), id));
                    a.parents.erase(parent);
                }
                a.records.erase(id);
            }
        });
        state.PauseTiming();
        full += Seconds([&] { f.BuildOurs(); }); // back to the generated inventory
        f.anchor = Anchor();
        f.BuildAnchor(f.anchor);
        state.ResumeTiming();
    }
    Report(state, "b3", ours, anchor);
    state.counters["ratio_b3_b1"] = ours / full;
}

void B4_Lookups(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    objptr_t<IInventory> inventory = f.Current();
    std::mt19937 random(11);
    std::vector<size_t> picks(1000000);
    for (size_t& pick : picks)
        pick = random() % f.generated.nodes.size();
    std::vector<string8_t> ids;
    for (const auto& node : f.generated.nodes)
        ids.emplace_back(node.id.c_str());
    double data = 0, dataAnchor = 0, parent = 0, parentAnchor = 0, children = 0, childrenAnchor = 0;
    for (auto _ : state) {
        data += Seconds([&] {
            for (size_t pick : picks) {
                variant_t value;
                inventory->GetData(ids[pick], kMobInfo, value);
            }
        });
        dataAnchor += Seconds([&] {
            for (size_t pick : picks) {
                Record copy = f.anchor.records.find(f.generated.nodes[pick].id)->second;
                benchmark::DoNotOptimize(copy.type);
            }
        });
        parent += Seconds([&] {
            string8_t out;
            for (size_t pick : picks)
                inventory->GetParentId(ids[pick], out);
        });
        parentAnchor += Seconds([&] {
            for (size_t pick : picks)
                benchmark::DoNotOptimize(f.anchor.parents.find(f.generated.nodes[pick].id));
        });
        children += Seconds([&] {
            for (size_t i = 0; i < picks.size(); ++i) {
                vector_t<string8_t> out;
                inventory->GetChildrenList(ids[f.clusterIndexes[i % f.clusterIndexes.size()]], out);
            }
        });
        childrenAnchor += Seconds([&] {
            for (size_t i = 0; i < picks.size(); ++i) {
                std::vector<std::string> out =
                    f.anchor.children
                        .find(f.generated.nodes[f.clusterIndexes[i % f.clusterIndexes.size()]].id)
                        ->second;
                benchmark::DoNotOptimize(out.size());
            }
        });
    }
    Report(state, "b4_data", data, dataAnchor);
    Report(state, "b4_parent", parent, parentAnchor);
    Report(state, "b4_children", children, childrenAnchor);
}

void B5_Finder(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    objptr_t<IMobIdFinder> finder;
    pyx::QueryInterface(f.Current(), finder.Ref());
    const auto& target = f.generated.nodes[f.vmIndexes[f.vmIndexes.size() / 2 & ~size_t(1)]];
    char text[40];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&target.uuid);
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02X", bytes[i]);
    pyx::string16_t uuidText;
    for (int i = 0; i < 32; ++i)
        uuidText.push_back(static_cast<char16_t>(text[i]));
    const pyx::string16_t config(target.configPath.c_str());
    std::vector<Record> scan;
    for (size_t index : f.vmIndexes)
        scan.push_back(f.records[index]);
    double byUuid = 0, byUuidAnchor = 0, byInstance = 0, byInstanceAnchor = 0;
    for (auto _ : state) {
        byUuid += Seconds([&] {
            string8_t out;
            finder->FindMobId(uuidText, config, out);
        });
        byUuidAnchor += Seconds([&] {
            const Record* found = nullptr;
            for (const Record& record : scan)
                if (record.uuid == target.uuid && record.configPath == target.configPath) {
                    found = &record;
                    break;
                }
            benchmark::DoNotOptimize(found);
        });
        byInstance += Seconds([&] {
            string8_t out;
            finder->FindMobIdByInstanceUuid(target.instanceUuid, out);
        });
        byInstanceAnchor += Seconds([&] {
            const Record* found = nullptr;
            for (const Record& record : scan)
                if (record.instanceUuid == target.instanceUuid)
                    found = found ? nullptr : &record;
            benchmark::DoNotOptimize(found);
        });
    }
    Report(state, "b5_uuid", byUuid, byUuidAnchor);
    Report(state, "b5_instance", byInstance, byInstanceAnchor);
}

// The view's node class on the anchor: 0 shown, 1 transparent, 2 hidden.
int AnchorClass(const Anchor& anchor, const std::string& id)
{
    const Record record = anchor.records.find(id)->second;
    if (record.type == 3)
        return 1;
    if (record.type == 2 || record.type == 7) {
        const auto parent = anchor.parents.find(id);
        if (parent != anchor.parents.end()) {
            const uint32_t parentType = anchor.records.find(parent->second)->second.type;
            if (record.type == 2 && parentType == 5)
                return record.name == u"host" ? 1 : 2;
            if (record.type == 7 && parentType == 6)
                return 1;
        }
    }
    return 0;
}

void B6_ViewWalk(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    objptr_t<IInventory> view;
    f.manager->GetInventoryView(view.Ref());
    double walk = 0, walkAnchor = 0, all = 0, allAnchor = 0;
    for (auto _ : state) {
        walk += Seconds([&] {
            std::vector<string8_t> queue{string8_t("vc")};
            for (size_t next = 0; next < queue.size(); ++next) {
                variant_t value;
                view->GetData(queue[next], kMobInfo, value);
                vector_t<string8_t> children;
                view->GetChildrenList(queue[next], children);
                for (const string8_t& child : children)
                    queue.push_back(child);
            }
            benchmark::DoNotOptimize(queue.size());
        });
        walkAnchor += Seconds([&] {
            // The same walk with the view's rules on the anchor's records.
            std::vector<std::string> queue{"vc"};
            for (size_t next = 0; next < queue.size(); ++next) {
                Record copy = f.anchor.records.find(queue[next])->second;
                benchmark::DoNotOptimize(copy.type);
                std::vector<std::string> pending;
                const auto children = f.anchor.children.find(queue[next]);
                if (children != f.anchor.children.end())
                    pending = children->second;
                for (size_t at = 0; at < pending.size(); ++at) {
                    const std::string id = pending[at];
                    switch (AnchorClass(f.anchor, id)) {
                    case 0:
                        queue.push_back(id);
                        break;
                    case 1: {
                        const auto more = f.anchor.children.find(id);
                        if (more != f.anchor.children.end())
                            pending.insert(pending.end(), more->second.begin(), more->second.end());
                        break;
                    }
                    default:
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(queue.size());
        });
        all += Seconds([&] {
            vector_t<string8_t> ids;
            view->GetAllMobIds(ids);
        });
        allAnchor += Seconds([&] {
            std::vector<std::string> ids;
            for (const auto& record : f.anchor.records)
                if (AnchorClass(f.anchor, record.first) == 0)
                    ids.push_back(record.first);
            benchmark::DoNotOptimize(ids.size());
        });
    }
    Report(state, "b6_walk", walk, walkAnchor);
    Report(state, "b6_all", all, allAnchor);
}

// Fan-out of OnInventoryUpdated with 475-id lists through the dispatcher,
// and through the manager's ordered delivery (an updater commit), against
// a loop over std::function.
void B7_Events(benchmark::State& state)
{
    const int subscribers = static_cast<int>(state.range(0));
    Fixture& f = FixtureFor(5000);
    objptr_t<IInventoryEvents> events;
    pyx::GetInterface(&f.services.locator, events.Ref());
    objptr_t<IInventoryEventsSubscription> subscription;
    pyx::GetInterface(&f.services.locator, subscription.Ref());
    std::vector<std::unique_ptr<NullSink>> sinks;
    for (int i = 0; i < subscribers; ++i) {
        sinks.push_back(std::make_unique<NullSink>());
        subscription->Subscribe(sinks.back().get());
    }
    vector_t<string8_t> added, deleted, updated;
    for (int i = 0; i < 475; ++i)
        updated.push_back(string8_t(("vm-" + std::to_string(i)).c_str()));
    std::vector<std::function<void(const std::vector<std::string>&)>> functions(
        subscribers, [](const std::vector<std::string>& ids) { benchmark::DoNotOptimize(&ids); });
    std::vector<std::string> ids(475, "vm-0");
    objptr_t<IInventory> inventory = f.Current();
    double ours = 0, anchor = 0;
    for (auto _ : state) {
        ours += Seconds([&] {
            for (int e = 0; e < 10000; ++e)
                events->OnInventoryUpdated(inventory.get(), added, deleted, updated);
        });
        anchor += Seconds([&] {
            for (int e = 0; e < 10000; ++e)
                for (auto& function : functions)
                    function(ids);
        });
    }
    for (auto& sink : sinks)
        subscription->Unsubscribe(sink.get());
    Report(state, "b7", ours, anchor);
}

void B9_UpdaterGrowth(benchmark::State& state)
{
    Fixture& f = FixtureFor(5000);
    auto run = [&](int count) {
        return Seconds([&] {
            objptr_t<IInventoryUpdater> updater;
            f.manager->CreateInventoryUpdater(updater.Ref());
            const string8_t parent("vc");
            for (int i = 0; i < count; ++i) {
                const string8_t id(("grow-" + std::to_string(i)).c_str());
                updater->AddMobId(id);
                updater->SetParent(id, parent);
            }
            updater.reset(); // rolled back: the inventory stays as it was
        });
    };
    double small = 0, large = 0;
    for (auto _ : state) {
        small += run(1000) / 1000;
        large += run(10000) / 10000;
    }
    state.counters["ratio_b9"] = large / small;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(5000)->Arg(20000);
    if (std::getenv("VZM_BENCH_LARGE"))
        b->Arg(45000)->Arg(150000);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(B1_FullBuild)->Apply(Sizes);
BENCHMARK(B2_Copy)->Apply(Sizes);
BENCHMARK(B3_Delta)->Apply(Sizes);
BENCHMARK(B4_Lookups)->Apply(Sizes);
BENCHMARK(B5_Finder)->Apply(Sizes);
BENCHMARK(B6_ViewWalk)->Apply(Sizes);
BENCHMARK(B7_Events)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(B9_UpdaterGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
