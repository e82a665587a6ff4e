// The scan task's VM tree over 20,000 machines (the infrastructure's root,
// one data centre, 10 hosts of 2,000 machines each) with its view model
// connected: the tree filled by the node tree base from an inventory, the
// check column as the page script sets it up, every change answered by the
// view model's decisions. Against a QTreeWidget of the same shape whose
// items are user-checkable and Qt::ItemIsAutoTristate; a ratio above 1
// means the page is slower.
//   ratio_check_root   checking the root, after which the view model keeps
//                      the root's one decision, against setCheckState on
//                      the widget's top item.
//   ratio_exclude_one  unchecking one machine under the checked tree (a
//                      different machine each time), against the same on
//                      the widget's item.
//   ratio_read_states  the check-state role of every node, with one machine
//                      excluded, against the same reads of the widget.
#include <qt/viewmodels/ods/iods_nodes_tree_model.h>
#include <qt/viewmodels/ods/ods_nodes_vm_tree_view_model.h>
#include <qt/viewmodels/serverconnectionviewmodel.h>

#include "support/node_map_inventory.h"
#include "support/scope_tree.h"

#include <environment/ienvironmentservice.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <qt/common/viewmodel/connection_prompts.h>
#include <qt/common/viewmodel/view_model_registrations.h>

#include <inventory/iinventory.h>
#include <inventory_schema/mob_info.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/tree_models.h>

#include <base_services.h>

#include <pyx/anydescrptr.h>
#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <pyx/refcount.h>
#include <pyx/variant.h>

#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// The tree's shape, its baseline and the clock.
using namespace benchsupport::scope_tree;
using pyx::types::string8_t;
namespace fs = framework::services;
namespace mob = vzm::inventory::mob_info;

// Ends the process through std::exit, so main's QApplication is never destroyed, and a Services
// object still in its constructor gets no destructor call. Being noreturn, it can stand as the
// last word of any check without a return after it.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "ods_scope_bench: %s\n", what);
    std::exit(1);
}

string8_t S8(const std::string& text)
{
    return string8_t(text.data(), static_cast<string8_t::size_type>(text.size()));
}

// Widens char by char into UTF-16 units, which is right for ASCII only, and goes through c_str(),
// so the text ends at its first null. The module paths passed here have to keep to that.
pyx::string16_t Text(const std::string& text)
{
    return pyx::string16_t(std::u16string(text.begin(), text.end()).c_str());
}

// The connection model asks for no certificate or proxy answer here.
class NoPrompts final : public ui::IConnectionPrompts
{
public:
    // An empty pointer is the whole answer; with the two empty methods below, no dialog can stop
    // an unattended run.
    boost::shared_ptr<services::ICertificateValidityLogic>
    CreateCertificatePrompt(const boost::shared_ptr<framework::ui::IView>&) override
    {
        return {};
    }
    void InstallProxyPrompt(const boost::shared_ptr<framework::ui::IView>&) override {}
    void ResetProxyPrompt() override {}
};

// The base services over the host's fake modules, the settings schemas'
// descriptors (the task's profile copies its settings through them), the
// inventory schema's descriptors and the list models.
class Services
{
public:
    // The order matters: GetServiceLocator() is asked for the registry right after
    // InitBaseServices. The two scoped members are built before this body starts, so they are
    // already in place when the base services come up.
    Services()
    {
        fs::BaseServicesSettings settings;
        settings.tracerModulePath = Text(VZM_FAKE_PROBE_MODULE);
        settings.serviceManagerModulePath = Text(VZM_FAKE_SERVICE_MANAGER_MODULE);
        settings.keyValueModulePath = Text("/nonexistent/pair_vault.so");
        fs::InitBaseServices(settings);
        if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, m_registry).empty())
            Fail("a schema module cannot be loaded");
        // RegisterService takes the interface ids as a half-open range, so &iid to &iid + 1 names
        // exactly one. The service handed over is the member m_registry itself, which must be
        // unregistered before this object goes.
        const pyx::iid_t iid = pyx::IMetaInfoProvider::IID;
        if (pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
                ->RegisterService(kKey, &iid, &iid + 1,
                                  static_cast<pyx::IMetaInfoProvider*>(&m_registry)) != 0)
            Fail("the descriptors cannot be served");
        // The inventory's descriptors go into a registry of their own, m_records, which is not
        // served through the locator; Make is its one reader.
        if (!testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so")
                 .RegisterDescriptors(0xFED7BB5Eu, m_records))
            Fail("inventory_schema.so not loaded");
        ui::SetConnectionPrompts(boost::make_shared<NoPrompts>());
    }
    // Undoes the constructor while the members still live: the prompts are taken back, then the
    // registration that points at m_registry is withdrawn, and the base services go last because
    // the registry is reached through their locator.
    ~Services()
    {
        ui::SetConnectionPrompts({});
        pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())->UnregisterService(kKey);
        fs::FreeBaseServices();
    }
    // Wraps a record of any schema type in an untyped holder. The type's eIID picks the descriptor
    // out of m_records, so T must belong to inventory_schema.so, loaded by the constructor. The
    // holder is given m_allocator, which lives as long as the static Services.
    template <class T> pyx::anydescrptr_holder_t<void> Make(const T& record)
    {
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        m_records.LookupStructMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &descriptor);
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&record, descriptor, &m_allocator);
        return holder;
    }

private:
    // One key for both registering and unregistering; the two calls must agree on it.
    static constexpr uint32_t kKey = 0x7E590B0Du;
    testsupport::MetaInfoRegistry m_registry;
    testsupport::MetaInfoRegistry m_records;
    testsupport::CountingAllocator m_allocator;
    const hosttest::ScopedEnvironmentService m_environment;
    const testsupport::ScopedPageModels m_pageModels;
};

// Built at the first call, which comes from a running benchmark and so after main has made its
// QApplication. All benchmarks share the one object, and it is destroyed at exit, after main's
// locals.
Services& TheServices()
{
    static Services services;
    return services;
}

// root > dc > host-h > vm-h-m, each record made once.
pyx::objptr_t<vzm::inventory::IInventory> MakeInventory()
{
    // A borrowed pointer for calling Add; the object's owner is held, which is what the caller
    // gets.
    benchsupport::NodeMapInventory* raw = nullptr;
    pyx::objptr_t<vzm::inventory::IInventory> held = benchsupport::NodeMapInventory::Make(raw);
    // The record comes in by value with its own static type, because Make needs that type to find
    // the descriptor. The id also serves as the name, so host 2's machine 321 is "vm-2-321" in
    // both fields, with "host-2" as its parent.
    const auto add = [raw](auto record, const std::string& id, const std::string& parent,
                           vzm::inventory::mob_type::Enum type) {
        record.mobId = S8(id);
        record.mobType = type;
        const std::u16string name(id.begin(), id.end());
        record.name = pyx::string16_t(name.data(), name.size());
        raw->Add(id, parent, TheServices().Make(record));
    };
    add(mob::VirtualInfrastructure(), "root", "", vzm::inventory::mob_type::VirtualInfrastructure);
    // A data centre is stored as a Folder record; its mobType is what marks it as one. Parents are
    // added before their children all the way down.
    add(mob::Folder(), "dc", "root", vzm::inventory::mob_type::DataCenter);
    for (int h = 0; h < kHosts; ++h) {
        const std::string host = "host-" + std::to_string(h);
        add(mob::Host(), host, "dc", vzm::inventory::mob_type::Host);
        for (int m = 0; m < kMachinesPerHost; ++m)
            add(mob::VirtualMachine(), "vm-" + std::to_string(h) + "-" + std::to_string(m), host,
                vzm::inventory::mob_type::VirtualMachine);
    }
    return held;
}

// The page's VM tree connected to its connection model, which has taken
// the inventory of "vc-1".
struct Ours
{
    // Builds the models first and brings the data in afterwards, so the tree is filled through the
    // same signal path as on the page. The first Ours of the run also builds the services; later
    // ones find them ready.
    Ours()
    {
        TheServices();
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        profile = boost::make_shared<ui::OdsNodesVmTreeViewModel::Profile>(
            settings(), framework::FieldsDescriptionPtr());
        connection = new ui::ServerConnectionViewModel(parameters, service, nullptr);
        // The shared pointer takes over the lifetime, and the raw connection pointer stays beside
        // it for typed access. The tree model below is handled the same way.
        heldConnection = ui::factory_kit::AdoptViewModel(connection);
        connection->Initialize();
        tree = new ui::OdsNodesVmTreeViewModel(parameters, profile, connection, nullptr);
        heldTree = ui::factory_kit::AdoptViewModel(tree);
        tree->Initialize();
        // The check column is added while the tree is still empty, before any inventory arrives.
        testsupport::AddSelectionColumn(tree->GetOdsNodesTree()->Tree().GetTreeModel());
        model = tree->GetOdsNodesTree()->Tree().GetItemModel();

        // The id has to equal the infrastructureId in settings(), "vc-1", since the profile names
        // its infrastructure by it.
        services::intaro::InfrastructureData entry;
        entry.id = S8("vc-1");
        entry.name = S8("vc-1");
        entry.connectionState = services::intaro::InfrastructureConnectionState::Connected;
        entry.inventory = MakeInventory();
        service->list.push_back(entry);
        // The entry must be in the service's list before the refresh reads it, and the connection
        // is set to Connected before the signal announces the data.
        connection->RefreshFromService();
        connection->SetConnectionState(ConnectionStatusType::Connected);
        emit connection->RaiseIntaroInfrastructureDataLoaded(false);
        // The first index is the root, and row 0 under it is the data centre, which must show
        // kHosts rows. No events are run in between, so the fill has to happen within the calls
        // above. A tree left empty would make the timings meaningless.
        top = model->index(0, 0);
        if (model->rowCount(model->index(0, 0, top)) != kHosts)
            Fail("the tree was not filled");
    }
    static vzm::vm_list_scanner_task::VmListScannerTaskSettings settings()
    {
        vzm::vm_list_scanner_task::VmListScannerTaskSettings stored;
        stored.infrastructureId = S8("vc-1");
        stored.scanScopeType = 1;
        return stored;
    }
    QModelIndex Machine(int n) const { return benchsupport::scope_tree::Machine(*model, top, n); }
    // Sums the decisions over all infrastructures in the node map. A checked root gives 1, and a
    // machine unchecked beneath it makes 2; the benchmarks test for these counts.
    size_t Decisions() const
    {
        size_t count = 0;
        for (const auto& infrastructure : tree->GetNodeMap())
            count += infrastructure.second.size();
        return count;
    }

    // Members are released in reverse order: heldTree before heldConnection, which the tree was
    // built on, and the fake service after both. Keep this order when adding members.
    boost::shared_ptr<testsupport::FakeIntaroService> service =
        boost::make_shared<testsupport::FakeIntaroService>();
    boost::shared_ptr<ui::OdsNodesVmTreeViewModel::Profile> profile;
    ui::ServerConnectionViewModel* connection = nullptr;
    ui::OdsNodesVmTreeViewModel* tree = nullptr;
    boost::shared_ptr<QObject> heldConnection;
    boost::shared_ptr<QObject> heldTree;
    QAbstractItemModel* model = nullptr;
    QModelIndex top;
};

struct Anchor : TreeAnchor
{
    Anchor() : TreeAnchor("root", "dc") {}
};

// Only the two check calls lie between clock readings. The decision count, the unchecking and the
// posted events are left out of both totals, though the library's own time for the benchmark
// includes them.
void BM_CheckRoot(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    double oursTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        ours.model->setData(ours.top, Qt::Checked, kRole);
        oursTotal += Seconds(start);
        start = Clock::now();
        anchor.top->setCheckState(0, Qt::Checked);
        anchorTotal += Seconds(start);
        if (ours.Decisions() != 1)
            state.SkipWithError("the root is not the one decision");
        // Both trees go back to unchecked, so that the next round again times a real change and
        // not a check of an already checked root.
        ours.model->setData(ours.top, Qt::Unchecked, kRole);
        anchor.top->setCheckState(0, Qt::Unchecked);
        // What the changes posted runs between two clicks, as in a window.
        QApplication::sendPostedEvents();
    }
    // Both totals cover the same iterations, so the count cancels out here; the millisecond figure
    // below has to divide by it.
    state.counters["ratio_check_root"] = oursTotal / anchorTotal;
    state.counters["check_root_ms"] = oursTotal * 1000 / state.iterations();
}
BENCHMARK(BM_CheckRoot)->Unit(benchmark::kMillisecond);

void BM_ExcludeOne(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    ours.model->setData(ours.top, Qt::Checked, kRole);
    anchor.top->setCheckState(0, Qt::Checked);
    // One full read of each tree before the loop, so whatever a first read costs is not charged to
    // the first exclusion. DoNotOptimize keeps the unused sums from being dropped.
    benchmark::DoNotOptimize(ReadStates(*ours.model, {}));
    benchmark::DoNotOptimize(ReadStates(*anchor.widget.model(), {}));
    double oursTotal = 0, anchorTotal = 0;
    int machine = 0;
    for (auto _ : state) {
        // Index and item are looked up before the clock starts, so the search for the machine
        // counts for neither side.
        const QModelIndex index = ours.Machine(machine);
        QTreeWidgetItem* item = anchor.Machine(machine);
        ++machine;
        auto start = Clock::now();
        ours.model->setData(index, Qt::Unchecked, kRole);
        oursTotal += Seconds(start);
        start = Clock::now();
        item->setCheckState(0, Qt::Unchecked);
        anchorTotal += Seconds(start);
        // Two decisions are expected: the root's check and this machine's exclusion.
        if (ours.Decisions() != 2)
            state.SkipWithError("the machine's exclusion is not kept");
        // Checking the machine again takes its exclusion back. Were it left in place, the next
        // round would count three decisions and fail the test above.
        ours.model->setData(index, Qt::Checked, kRole);
        item->setCheckState(0, Qt::Checked);
        QApplication::sendPostedEvents();
    }
    state.counters["ratio_exclude_one"] = oursTotal / anchorTotal;
    state.counters["exclude_one_us"] = oursTotal * 1e6 / state.iterations();
}
BENCHMARK(BM_ExcludeOne)->Unit(benchmark::kMicrosecond);

void BM_ReadStates(benchmark::State& state)
{
    Ours ours;
    Anchor anchor;
    ours.model->setData(ours.top, Qt::Checked, kRole);
    anchor.top->setCheckState(0, Qt::Checked);
    // The same machine is excluded on both sides, which makes the two sums comparable and leaves
    // its host, the data centre and the root with mixed content.
    ours.model->setData(ours.Machine(4321), Qt::Unchecked, kRole);
    anchor.Machine(4321)->setCheckState(0, Qt::Unchecked);
    long oursSum = ReadStates(*ours.model, {});
    long anchorSum = ReadStates(*anchor.widget.model(), {});
    double oursTotal = 0, anchorTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        oursSum = ReadStates(*ours.model, {});
        oursTotal += Seconds(start);
        start = Clock::now();
        anchorSum = ReadStates(*anchor.widget.model(), {});
        anchorTotal += Seconds(start);
    }
    // Compared once after the loop, outside the timing. A ratio between trees that show different
    // states would say nothing.
    if (oursSum != anchorSum)
        state.SkipWithError("the page and the anchor show different states");
    state.counters["ratio_read_states"] = oursTotal / anchorTotal;
    state.counters["read_states_ms"] = oursTotal * 1000 / state.iterations();
}
BENCHMARK(BM_ReadStates)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that line. It replaces any value from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // QApplication has already removed the Qt options it knows from argc and argv, and this call
    // removes the benchmark library's. Whatever is left after both is unknown and ends the run
    // with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
