// The inventory store against plain standard containers, timed in the same
// run over the seeded synthetic inventory (inventory/tests/
// synthetic_inventory.h). The anchor keeps the same records in an
// std::unordered_map<std::string, Record> (std::string and std::vector
// members, copied in) with a parent map and a children map of
// std::vector<std::string>; deltas change these maps in place, a snapshot
// is a copy of them. Each benchmark reports its ratio (ours over the
// anchor's) as the counter of its row: ratio_b1 full build, ratio_b2 copy,
// ratio_b3 1% delta (and ratio_b3_b1 against the full build), ratio_b4_*
// lookups, ratio_b5_* finder and ratio_b6_* view walk (each also in the
// copying form, *_copying, that reads every record through GetData),
// ratio_b7 event fan-out (ratio_b7_ordered: a commit with its fan-out
// through the ordered delivery against the commit with the fan-out beside
// it), ratio_b8 storage save and load through pair_vault against the
// memory storage (ratio_b8_sqlite against a hand-written SQLite store of the
// same records, ratio_b8_sqlite_rows against the same rows written by
// hand; b8_save_s the first save, b8_resave_s a whole save over a stored
// inventory, b8_delta_save_s the save after a commit of 1% of the machines
// changed, b8_load_s the load), ratio_b9 per-operation growth of updater
// adds, and
// peak_ratio* the peak memory of each case in a process of its own.
// 5,000 and 20,000 VMs run by default; 45,000 and 150,000 only when
// VZM_BENCH_LARGE is set.
#include "inventory_manager.h"
#include "skip_timer.h"
#include "support/inventory_sqlite_anchor.h"
#include <testsupport/inventory_fixture.h>
#include <testsupport/synthetic_inventory.h>
#include <testsupport/vault_storage.h>

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_updater.h>
#include <inventory/imob_id_finder.h>

#include <testsupport/temp_env.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <unistd.h>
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

// Each call later than the last by more than any interval: every save is
// due.
uint64_t LaterClock()
{
    static uint64_t now = uint64_t(1) << 62; // far beyond the system clock
    return now += uint64_t(1) << 40;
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
        commiter = static_cast<detail::IInventoryCommiter*>(created);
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
    detail::IInventoryCommiter* commiter = nullptr; // a face of `manager`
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
    // The copying form: every node's record read through GetData, a copy,
    // before its fields are compared.
    objptr_t<IInventory> inventory = f.Current();
    vector_t<string8_t> allIds;
    inventory->GetAllMobIds(allIds);
    auto copyingSearch = [&](auto&& matches) {
        const string8_t* candidate = nullptr;
        bool ambiguous = false;
        for (const string8_t& id : allIds) {
            variant_t value;
            if (PYX_FAILED(inventory->GetData(id, kMobInfo, value)))
                continue;
            const MobInfoBase* record = MobInfoOf(value);
            if (!record || record->mobType != mob_type::VirtualMachine)
                continue;
            const int match = matches(value, *static_cast<const mob_info::VirtualMachine*>(record));
            if (match == 2)
                return &id; // decided at once
            if (match == 0)
                continue;
            if (candidate) {
                candidate = nullptr;
                ambiguous = true;
            } else if (!ambiguous) {
                candidate = &id;
            }
        }
        return candidate;
    };
    double byUuid = 0, byUuidAnchor = 0, byInstance = 0, byInstanceAnchor = 0;
    double byUuidCopying = 0, byInstanceCopying = 0;
    for (auto _ : state) {
        byUuidCopying += Seconds([&] {
            benchmark::DoNotOptimize(copyingSearch([&](const variant_t& value,
                                                       const mob_info::VirtualMachine& vm) -> int {
                if (vm.uuid != target.uuid)
                    return 0;
                const auto* descriptor = value.Get<pyx::anydescrptr_holder_t<void>>().descriptor();
                if (!config.empty() && descriptor &&
                    descriptor->typeId ==
                        pyx::SerObjId_Unqualified<vzm::vcenter::mob_info::VirtualMachine>::eIID &&
                    static_cast<const vzm::vcenter::mob_info::VirtualMachine&>(vm).configPath ==
                        config)
                    return 2;
                return 1;
            }));
        });
        byInstanceCopying += Seconds([&] {
            benchmark::DoNotOptimize(
                copyingSearch([&](const variant_t&, const mob_info::VirtualMachine& vm) -> int {
                    return vm.instanceUuid == target.instanceUuid ? 1 : 0;
                }));
        });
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
    Report(state, "b5_uuid_copying", byUuidCopying, byUuidAnchor);
    Report(state, "b5_instance_copying", byInstanceCopying, byInstanceAnchor);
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

// The view's node class with every record read through GetData, a copy:
// the copying form of the view.
int CopyingClass(IInventory* inventory, const string8_t& id)
{
    variant_t value;
    if (PYX_FAILED(inventory->GetData(id, kMobInfo, value)))
        return 2;
    const MobInfoBase* record = MobInfoOf(value);
    if (record->mobType == mob_type::Host)
        return 1;
    if (record->mobType == mob_type::Folder || record->mobType == mob_type::ResourcePool) {
        string8_t parent;
        if (PYX_SUCCEEDED(inventory->GetParentId(id, parent))) {
            variant_t parentValue;
            inventory->GetData(parent, kMobInfo, parentValue);
            const uint32_t parentType = MobInfoOf(parentValue)->mobType;
            if (record->mobType == mob_type::Folder && parentType == mob_type::DataCenter)
                return record->name == pyx::string16_t(u"host") ? 1 : 2;
            if (record->mobType == mob_type::ResourcePool &&
                parentType == mob_type::ComputeResource)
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
    objptr_t<IInventory> inventory = f.Current();
    double walk = 0, walkAnchor = 0, all = 0, allAnchor = 0, walkCopying = 0, allCopying = 0;
    for (auto _ : state) {
        walkCopying += Seconds([&] {
            std::vector<string8_t> queue{string8_t("vc")};
            for (size_t next = 0; next < queue.size(); ++next) {
                variant_t value;
                inventory->GetData(queue[next], kMobInfo, value);
                vector_t<string8_t> pending;
                inventory->GetChildrenList(queue[next], pending);
                for (uint32_t at = 0; at < pending.size(); ++at) {
                    const string8_t id = pending[at];
                    switch (CopyingClass(inventory.get(), id)) {
                    case 0:
                        queue.push_back(id);
                        break;
                    case 1: {
                        vector_t<string8_t> more;
                        inventory->GetChildrenList(id, more);
                        for (const string8_t& child : more)
                            pending.push_back(child);
                        break;
                    }
                    default:
                        break;
                    }
                }
            }
            benchmark::DoNotOptimize(queue.size());
        });
        allCopying += Seconds([&] {
            vector_t<string8_t> ids, shown;
            inventory->GetAllMobIds(ids);
            for (const string8_t& id : ids)
                if (CopyingClass(inventory.get(), id) == 0)
                    shown.push_back(id);
            benchmark::DoNotOptimize(shown.size());
        });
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
    Report(state, "b6_walk_copying", walkCopying, walkAnchor);
    Report(state, "b6_all_copying", allCopying, allAnchor);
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
    double ours = 0, anchor = 0, ordered = 0, unordered = 0;
    {
        // The large inventory goes before the timing.
        objptr_t<IInventoryBuilder> empty;
        f.manager->BuildNewInventory(empty.Ref());
        empty->Commit();
    }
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
        // The same events raised by commits: through the manager's queue in
        // commit order, and with the commit and the fan-out side by side.
        // Both sides open a transaction, copy the lists into an event and
        // commit; they differ only in the ordered delivery. The difference
        // is small beside a commit, so each side takes the fastest of ten
        // alternated rounds of 1,000 events.
        auto commits = [&](bool queued) {
            return Seconds([&] {
                for (int e = 0; e < 1000; ++e) {
                    objptr_t<IInventoryBuilder> builder;
                    f.manager->BuildNewInventory(builder.Ref());
                    objptr_t<IInventory> built;
                    builder->GetInventory(built.Ref());
                    CommitEvent event{true, added, deleted, updated};
                    if (queued) {
                        f.commiter->CommitInventoryWithEvent(built.get(), event);
                    } else {
                        f.commiter->CommitInventory(built.get());
                        events->OnInventoryUpdated(built.get(), event.added, event.deleted,
                                                   event.changed);
                    }
                    // Released, the builder rolls back a transaction that has
                    // already ended: harmless here, and alike on both sides.
                }
            });
        };
        double fastestOrdered = 1e9, fastestUnordered = 1e9;
        for (int round = 0; round < 10; ++round) {
            fastestOrdered = std::min(fastestOrdered, commits(true));
            fastestUnordered = std::min(fastestUnordered, commits(false));
        }
        ordered += fastestOrdered * 10;
        unordered += fastestUnordered * 10;
    }
    f.BuildOurs(); // the generated inventory again for the benchmarks after this one
    for (auto& sink : sinks)
        subscription->Unsubscribe(sink.get());
    Report(state, "b7", ours, anchor);
    // What the ordered delivery adds to a commit with its fan-out, as the
    // ratio of the two sides' times. Their difference is within the
    // commits' spread, so that a ratio of it to the fan-out alone could
    // come out negative.
    state.counters["ratio_b7_ordered"] = ordered / unordered;
}

// The records of the fixture as the hand-written stores take them.
bench::InventoryRecords RecordsOf(const Fixture& f)
{
    bench::InventoryRecords records;
    records.root = "vc";
    for (size_t i = 0; i < f.generated.nodes.size(); ++i)
        records.nodes.push_back(
            {f.generated.nodes[i].id, f.generated.nodes[i].parent, f.values[i]});
    return records;
}

// The storage save and load of the whole inventory into pair_vault (a file
// in a temporary folder) against three anchors of the same records: the
// same save into the memory storage
// (ratio_b8), a hand-written SQLite store of the records in a schema of its
// own (ratio_b8_sqlite), and the memory storage's node and value rows
// written into and read from pair_vault's tables by hand
// (ratio_b8_sqlite_rows: what the stored format itself costs).
void B8_Persistence(benchmark::State& state)
{
    Fixture& f = FixtureFor(static_cast<uint32_t>(state.range(0)));
    objptr_t<IInventoryLoader> loader;
    pyx::QueryInterface(f.Current(), loader.Ref());
    testsupport::TempFolder folder;
    inventory_test::VaultStorage vault(f.services, folder / "vzm_console_persistent_storage.kvdb");
    bench::CompactStore compact(folder / "compact.db", &f.services.registry, &f.services.allocator);
    bench::RowStore rows(folder / "rows.db");
    const bench::InventoryRecords records = RecordsOf(f);
    double save = 0, saveAnchor = 0, load = 0, loadAnchor = 0;
    double compactSave = 0, compactLoad = 0, rowsSave = 0, rowsLoad = 0, resave = 0;
    double deltaSave = 0;
    auto loadInto = [&] {
        objptr_t<IInventory> target = f.services.NewInventory();
        objptr_t<IInventoryLoader> into;
        pyx::QueryInterface(target, into.Ref());
        return Seconds([&] {
            const pyx::result_t loaded = into->LoadFromFile(pyx::string16_t());
            if (PYX_FAILED(loaded)) {
                char text[96];
                std::snprintf(text, sizeof text, "load failed: 0x%08X %s", loaded,
                              f.services.tracer.LastText().c_str());
                state.SkipWithError(text);
            }
        });
    };
    auto fail = [&](const std::string& what) { state.SkipWithError(what.c_str()); };
    for (auto _ : state) {
        vault.UseVault();
        pyx::result_t saved = pyx::sOK;
        save += Seconds([&] { saved = loader->SaveToFile(pyx::string16_t()); });
        if (PYX_FAILED(saved)) {
            char text[64];
            std::snprintf(text, sizeof text, "save into pair_vault failed: 0x%08X", saved);
            fail(text);
            break;
        }
        load += loadInto();
        // The manager's save after a commit of 1% of the machines changed (the
        // changes of a B3 round): it writes what differs from the stored
        // inventory.
        {
            std::mt19937 random(7);
            objptr_t<IInventoryUpdater> updater;
            f.manager->CreateInventoryUpdater(updater.Ref());
            for (int i = 0; i < 400; ++i) {
                const size_t index = f.vmIndexes[random() % f.vmIndexes.size()];
                updater->SetData(string8_t(f.generated.nodes[index].id.c_str()), kMobInfo,
                                 f.values[index]);
            }
            for (int i = 0; i < 50; ++i) {
                const string8_t id(("delta-" + std::to_string(i)).c_str());
                const size_t model = f.vmIndexes[i];
                updater->AddMobId(id);
                updater->SetParent(id, string8_t(f.generated.nodes[model].parent.c_str()));
                updater->SetData(id, kMobInfo, f.values[model]);
            }
            for (int i = 0; i < 25; ++i)
                updater->DelMobId(string8_t(f.generated.nodes[f.vmIndexes[100 + i]].id.c_str()));
            updater->Commit(); // its save is not due: the clock stands
            objptr_t<IInventoryLoader> managerLoader;
            pyx::QueryInterface(f.manager, managerLoader.Ref());
            SetSkipTimerClock(&LaterClock);
            pyx::result_t saved = pyx::sOK;
            deltaSave += Seconds([&] { saved = managerLoader->SaveToFile(pyx::string16_t()); });
            SetSkipTimerClock(&FrozenClock);
            if (saved != pyx::sOK)
                fail("the save of the delta was not written");
        }
        // A save over a stored inventory of one that shares nothing with it
        // (a new build): every node is written again.
        f.BuildOurs();
        pyx::QueryInterface(f.Current(), loader.Ref());
        resave += Seconds([&] { loader->SaveToFile(pyx::string16_t()); });

        vault.UseMemory();
        const double memorySave = Seconds([&] { loader->SaveToFile(pyx::string16_t()); });
        saveAnchor += memorySave;
        const double memoryLoad = loadInto();
        loadAnchor += memoryLoad;

        std::string error;
        rowsSave += memorySave + Seconds([&] {
                        if (!rows.Save(f.services.root->Child("vzm_inventory_tree"), error))
                            fail("row store: " + error);
                    });
        f.services.root->DeleteNode("vzm_inventory_tree");
        objptr_t<pyx::IStorage> empty;
        f.services.root->CreateNode("vzm_inventory_tree", empty.Ref());
        rowsLoad += Seconds([&] {
            if (!rows.Load(empty.get(), error))
                fail("row store: " + error);
        });
        rowsLoad += loadInto();

        bench::InventoryRecords loaded;
        compactSave += Seconds([&] {
            if (!compact.Save(records, error))
                fail("compact store: " + error);
        });
        compactLoad += Seconds([&] {
            if (!compact.Load(loaded, error))
                fail("compact store: " + error);
        });
        if (loaded.nodes.size() != records.nodes.size())
            fail("compact store: not every record came back");
    }
    Report(state, "b8_save", save, saveAnchor);
    Report(state, "b8_load", load, loadAnchor);
    state.counters["ratio_b8"] = (save + load) / (saveAnchor + loadAnchor);
    state.counters["ratio_b8_sqlite"] = (save + load) / (compactSave + compactLoad);
    state.counters["ratio_b8_sqlite_rows"] = (save + load) / (rowsSave + rowsLoad);
    state.counters["b8_save_s"] = save / state.iterations();
    state.counters["b8_load_s"] = load / state.iterations();
    state.counters["b8_resave_s"] = resave / state.iterations();
    state.counters["b8_delta_save_s"] = deltaSave / state.iterations();
    state.counters["b8_sqlite_save_s"] = compactSave / state.iterations();
    state.counters["b8_sqlite_load_s"] = compactLoad / state.iterations();
    state.counters["b8_rows_save_s"] = rowsSave / state.iterations();
    state.counters["b8_rows_load_s"] = rowsLoad / state.iterations();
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

// --- peak memory ------------------------------------------------------------------------
//
// Each case runs in a process of its own (this program again, with
// "--peak-case <case> <vms>"), so that the RSS high-water mark is that of
// the case alone. The generated records are made first; what the case
// reports is above the resident size at that point:
//   anchor   the anchor maps built from the records;
//   ours     the committed inventory built through the builder, each value
//            made just before its SetData and dropped after it;
//   delta    the committed inventory, then one 1% delta commit as in B3
//            (peak during the commit against the steady state before it);
//   rebuild  the committed inventory, then a full build that replaces it.
// The child prints "steady=<bytes> peak=<bytes> raw=<bytes>".

size_t StatusBytes(const char* field)
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    size_t kilobytes = 0;
    const size_t length = std::strlen(field);
    while (status && std::fgets(line, sizeof line, status))
        if (std::strncmp(line, field, length) == 0)
            kilobytes = std::strtoull(line + length, nullptr, 10);
    if (status)
        std::fclose(status);
    return kilobytes * 1024;
}

size_t ResidentNow()
{
    malloc_trim(0); // what is freed is not counted as held
    return StatusBytes("VmRSS:");
}

// Resets the high-water mark to the resident size now.
void ResetPeak()
{
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear) {
        std::fputs("5", clear);
        std::fclose(clear);
    }
}

size_t PeakNow()
{
    return StatusBytes("VmHWM:");
}

struct PeakInventory
{
    explicit PeakInventory(const inventory_synthetic::Inventory& generated) : generated(generated)
    {
        services.tracer.SetMaxLevel(300);
        Manager* created = nullptr;
        Manager::CreateObject(&services.locator, &created);
        manager.Attach(static_cast<IInventoryManager*>(created));
        objptr_t<IInventoryBuilder> first;
        manager->BuildNewInventory(first.Ref());
        first->Commit(); // the first save, of an empty inventory; no later one is due
        SetSkipTimerClock(&FrozenClock);
        for (size_t i = 0; i < generated.nodes.size(); ++i)
            if (generated.nodes[i].type == 4)
                vmIndexes.push_back(i);
    }
    ~PeakInventory() { manager.reset(); }

    variant_t ValueOf(size_t index)
    {
        return inventory_synthetic::RecordValue(generated.nodes[index], &services.registry,
                                                &services.allocator);
    }
    void Build()
    {
        objptr_t<IInventoryBuilder> builder;
        manager->BuildNewInventory(builder.Ref());
        for (size_t i = 0; i < generated.nodes.size(); ++i) {
            const auto& node = generated.nodes[i];
            const string8_t id(node.id.c_str());
            builder->AddMobId(id);
            if (!node.parent.empty())
                builder->SetParent(id, string8_t(node.parent.c_str()));
            builder->SetData(id, kMobInfo, ValueOf(i));
        }
        builder->SetRoot(string8_t("vc"));
        builder->Commit();
    }
    // The changes of one B3 round.
    void Delta()
    {
        std::mt19937 random(7);
        objptr_t<IInventoryUpdater> updater;
        manager->CreateInventoryUpdater(updater.Ref());
        for (int i = 0; i < 400; ++i) {
            const size_t index = vmIndexes[random() % vmIndexes.size()];
            updater->SetData(string8_t(generated.nodes[index].id.c_str()), kMobInfo,
                             ValueOf(index));
        }
        for (int i = 0; i < 50; ++i) {
            const string8_t id(("new-" + std::to_string(i)).c_str());
            updater->AddMobId(id);
            updater->SetParent(id, string8_t(generated.nodes[vmIndexes[i]].parent.c_str()));
            updater->SetData(id, kMobInfo, ValueOf(vmIndexes[i]));
        }
        for (int i = 0; i < 25; ++i)
            updater->DelMobId(string8_t(generated.nodes[vmIndexes[i]].id.c_str()));
        updater->Commit();
    }

    const inventory_synthetic::Inventory& generated;
    inventory_test::Services services;
    objptr_t<IInventoryManager> manager;
    std::vector<size_t> vmIndexes;
};

int RunPeakCase(const std::string& name, uint32_t vms)
{
    const inventory_synthetic::Inventory generated = inventory_synthetic::Generate(vms, 42);
    size_t steady = 0, peak = 0;
    if (name == "anchor") {
        const size_t base = ResidentNow();
        ResetPeak();
        Anchor anchor;
        for (const auto& node : generated.nodes) {
            anchor.records.emplace(node.id, RecordOf(node));
            if (!node.parent.empty()) {
                anchor.parents.emplace(node.id, node.parent);
                anchor.children[node.parent].push_back(node.id);
            }
        }
        peak = PeakNow() - base;
        steady = ResidentNow() - base;
    } else if (name == "ours" || name == "delta" || name == "rebuild") {
        PeakInventory inventory(generated);
        const size_t base = ResidentNow();
        ResetPeak();
        inventory.Build();
        peak = PeakNow() - base;
        steady = ResidentNow() - base;
        if (name != "ours") {
            ResetPeak();
            if (name == "delta")
                inventory.Delta();
            else
                inventory.Build();
            peak = PeakNow() - base;
        }
    } else {
        std::fprintf(stderr, "unknown peak case %s\n", name.c_str());
        return 2;
    }
    std::printf("steady=%zu peak=%zu raw=%zu\n", steady, peak, generated.rawBytes);
    return 0;
}

struct PeakFigures
{
    double steady = 0, peak = 0, raw = 0;
};

// Runs one case in its own process.
PeakFigures MeasurePeak(const char* name, uint32_t vms)
{
    // This program through its process entry, which stays valid when the
    // file has been rebuilt meanwhile.
    const std::string command = "/proc/" + std::to_string(getpid()) + "/exe --peak-case " + name +
                                " " + std::to_string(vms);
    PeakFigures figures;
    std::FILE* child = popen(command.c_str(), "r");
    if (!child)
        return figures;
    unsigned long long steady = 0, peak = 0, raw = 0;
    if (std::fscanf(child, "steady=%llu peak=%llu raw=%llu", &steady, &peak, &raw) == 3) {
        figures.steady = static_cast<double>(steady);
        figures.peak = static_cast<double>(peak);
        figures.raw = static_cast<double>(raw);
    }
    pclose(child);
    return figures;
}

// The ratios of one size; 0 where a case failed.
std::map<std::string, double> PeakRatios(uint32_t vms)
{
    static std::map<uint32_t, std::map<std::string, double>> measured;
    auto& ratios = measured[vms];
    if (!ratios.empty())
        return ratios;
    const PeakFigures anchor = MeasurePeak("anchor", vms), ours = MeasurePeak("ours", vms);
    const PeakFigures delta = MeasurePeak("delta", vms), rebuild = MeasurePeak("rebuild", vms);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    ratios["peak_ratio"] = ratio(ours.peak, anchor.peak);
    ratios["peak_ratio_raw"] = ratio(ours.peak, ours.raw);
    ratios["peak_ratio_delta"] = ratio(delta.peak, delta.steady);
    ratios["peak_ratio_rebuild"] = ratio(rebuild.peak, rebuild.steady);
    ratios["ours_mb"] = ours.peak / 1048576;
    ratios["anchor_mb"] = anchor.peak / 1048576;
    ratios["raw_mb"] = ours.raw / 1048576;
    return ratios;
}

void P_PeakMemory(benchmark::State& state)
{
    const uint32_t vms = static_cast<uint32_t>(state.range(0));
    std::map<std::string, double> ratios;
    for (auto _ : state)
        ratios = PeakRatios(vms);
    for (const auto& figure : ratios)
        state.counters[figure.first] = figure.second;
    if (vms != 5000) {
        // Growth of each ratio against the smallest size: the target is
        // within 1.3x.
        const auto small = PeakRatios(5000);
        for (const char* name :
             {"peak_ratio", "peak_ratio_raw", "peak_ratio_delta", "peak_ratio_rebuild"})
            if (small.at(name) > 0)
                state.counters[std::string(name) + "_vs_5000"] = ratios[name] / small.at(name);
    }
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
BENCHMARK(B8_Persistence)->Apply(Sizes);
BENCHMARK(B9_UpdaterGrowth)->Unit(benchmark::kMillisecond)->Iterations(1);

void PeakSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(5000);
    if (std::getenv("VZM_BENCH_LARGE"))
        b->Arg(45000)->Arg(150000);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(P_PeakMemory)->Apply(PeakSizes);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak-case") == 0)
        return RunPeakCase(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
