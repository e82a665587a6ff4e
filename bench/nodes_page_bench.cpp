// The policy's protected-nodes tree over the generator's vCenter at its
// maxima (45,000 VMs and one security VM per host), served by the
// integration server's stand-in and loaded through the console's Intaro
// service, the GUI facade and the inventory store; a ratio above 1 means
// the page is slower than its anchor, measured in the same run.
//   ratio_tree_build  the tree of a fresh policy filled node by node until a
//                     QTreeView has laid it out, against a
//                     QStandardItemModel of the same items with four roles
//                     each (name, type, own and used profile name), built
//                     from the same inventory under the same view.
//   ratio_force_root  the profile choice at the root with force (the whole
//                     tree shown again), against the same four roles set
//                     on every item of the anchor.
//   ratio_commit      a commit of 5,000 own assignments of machines, each
//                     verified against the connected inventory, against
//                     looking the same ids up in a std::set of every node.
//
// The road's headers come first: Qt's keyword macros would take names of
// the inventory headers it brings in.
#include <testsupport/intaro_road.h>

#include <testsupport/accepting_prompts.h>

#include <qt/viewmodels/nodessettings/policynodes_vm_tree/policynodesvmtreeviewmodel.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/iview_manager.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <inventory_schema/mob_info.h>
#include <od/detail/policy_field_ids.h>
#include <od/detail/product_services.h>
#include <qt/common/viewmodel/connection_prompts.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/viewmodels/serverconnectionviewmodel.h>
#include <testsupport/default_settings_stub.h>
#include <testsupport/meta_info.h>
#include <testsupport/null_view.h>
#include <testsupport/schema_module.h>
#include <testsupport/tree_models.h>

#include <pyx/iserviceregistry.h>
#include <pyx/storage_serializer.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QThread>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using pyx::types::string8_t;
namespace ps = vzm::profile_store;
namespace mob_type = vzm::inventory::mob_type;

constexpr uint32_t kMobInfo = 0xcc263b4cu;
constexpr size_t kCommitted = 5000;
constexpr int kNameRole = Qt::DisplayRole;
constexpr int kTypeRole = Qt::UserRole + 1;
constexpr int kOwnRole = Qt::UserRole + 2;
constexpr int kUsedRole = Qt::UserRole + 3;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "nodes_page_bench: %s\n", what);
    std::exit(1);
}

std::string Std(const string8_t& text)
{
    return std::string(text.data(), text.size());
}

// The profile choice accepted with `choice` and force; every other
// window is a plain accepted one.
class ChoosingViews final : public framework::ui::IViewManager
{
public:
    void AddWindow(const std::string&, const QVariantMap&) override {}
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId, const boost::shared_ptr<framework::ui::CreationParameters>&,
           const boost::shared_ptr<framework::ui::IView>&) override
    {
        auto dialog = boost::make_shared<QObject>();
        if (windowId == "SelectProfile") {
            dialog->setProperty("SelectedProfileId", choice);
            dialog->setProperty("ForceApplyOnChildNodes", true);
        }
        return boost::make_shared<testsupport::NullView>(dialog);
    }
    boost::shared_ptr<framework::ui::IView>
    Create(const std::string& windowId,
           const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        return Create(windowId, parameters, {});
    }
    void RemoveWindow(const boost::shared_ptr<framework::ui::IView>&) override {}

    QString choice = QStringLiteral("p0");
};

// The road with "vc-1" loaded into the service, and what the page needs
// besides: the default settings, the list models, a view manager whose
// profile choice answers the run's choice, and the policy's descriptors
// and serializer (the choice gets a copy of the policy).
class World
{
public:
    World()
    {
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        road.intaro->AddInfrastructure(entry);
        road.intaro->SetInventoryBatches(
            "vc-1",
            {intaro_server::GenerateFirstBatch(intaro_server::InventoryShape(), "1", false)},
            {"1"});
        road.store.tracer.SetMaxLevel(300);
        m_previousPrompts =
            ui::SetConnectionPrompts(boost::make_shared<testsupport::AcceptingPrompts>());
        services::SetDefaultSettingsService(
            boost::make_shared<settingstest::FixedProfilesDefaults>());
        if (!testsupport::RegisterPolicySchemas(VZM_PLUGIN_DIR, m_registry).empty())
            Fail("a schema module cannot be loaded");
        Serve(kProviderKey, pyx::IMetaInfoProvider::IID,
              static_cast<pyx::IMetaInfoProvider*>(&m_registry));
        m_serializer =
            pyx::objptr_t<pyx::StorageSerializer>(new pyx::StorageSerializer(GetServiceLocator()));
        Serve(kSerializerKey, pyx::IStorageSerializer2::IID,
              static_cast<pyx::IStorageSerializer2*>(m_serializer.get()));
        framework::services::SetViewManager(views);

        service = road.CreateService();
        std::atomic<int> answered{0};
        std::atomic<int> result{0};
        boost::signals2::scoped_connection watch =
            service->GetInfrastructureRequestAnsweredSignal().connect(
                [&](uint64_t, int answer, const services::intaro::InfrastructureDataList&) {
                    result = answer;
                    ++answered;
                });
        if (service->LoadInventoryAsynk(road.Login(), "vc-1") != 0)
            Fail("the load cannot start");
        QElapsedTimer waited;
        waited.start();
        while (answered.load() == 0 && waited.elapsed() < 300000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        if (answered.load() != 1 || result.load() != 0)
            Fail("the inventory did not load");
    }
    ~World()
    {
        service.reset();
        pyx::objptr_t<pyx::IServiceRegistry> registry =
            pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator());
        for (uint32_t key : {kProviderKey, kSerializerKey})
            registry->UnregisterService(key);
        framework::services::FreeViewManager();
        services::SetDefaultSettingsService(nullptr);
        ui::SetConnectionPrompts(m_previousPrompts);
    }

    testsupport::IntaroRoad road;
    testsupport::ScopedPageModels pageModels;
    const boost::shared_ptr<ChoosingViews> views = boost::make_shared<ChoosingViews>();
    boost::shared_ptr<services::intaro::IIntaroService> service;

private:
    static constexpr uint32_t kProviderKey = 0x7E590411u;
    static constexpr uint32_t kSerializerKey = 0x7E590412u;
    static void Serve(uint32_t key, pyx::iid_t iid, pyx::IObject* object)
    {
        if (pyx::GetInterface<pyx::IServiceRegistry>(GetServiceLocator())
                ->RegisterService(key, &iid, &iid + 1, object) != 0)
            Fail("a service cannot be registered");
    }

    testsupport::MetaInfoRegistry m_registry;
    pyx::objptr_t<pyx::StorageSerializer> m_serializer;
    boost::shared_ptr<ui::IConnectionPrompts> m_previousPrompts;
};

// Made by the first run, undone before the application goes.
std::unique_ptr<World> g_world;

World& TheWorld()
{
    if (!g_world)
        g_world = std::make_unique<World>();
    return *g_world;
}

// The policy's own profiles "p0" Web and "p1" Mail; `machines` get p0 or
// p1 in turn on "vc-1".
boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>
MakePolicy(const std::vector<std::string>& machines = {})
{
    vzm::VzmPolicy policy;
    const char16_t* names[] = {u"Web", u"Mail"};
    for (int i = 0; i < 2; ++i) {
        ps::Profile profile;
        profile.id = string8_t(("p" + std::to_string(i)).c_str());
        profile.name = names[i];
        policy.protectionPolicy.profiles.profiles.push_back(profile);
    }
    if (!machines.empty()) {
        ps::InfrastructureProfileAssignment entry;
        entry.infrastructureId = "vc-1";
        for (size_t i = 0; i < machines.size(); ++i) {
            ps::ManagedObjectProfileAssignment assignment;
            assignment.objectId = string8_t(machines[i].c_str());
            assignment.profileId = i % 2 ? "p1" : "p0";
            entry.profileAssignments.push_back(assignment);
        }
        policy.protectionPolicy.profileAssignments.profilesAssignedToInfrastructures.push_back(
            entry);
    }
    return boost::make_shared<framework::CProfile<vzm::VzmPolicy>>(
        policy,
        boost::make_shared<framework::FieldsDescription>(PolicyFieldIds, kPolicyFieldIdsCount));
}

// The page's tree as its form shows it: the three columns and a view.
struct Page
{
    explicit Page(const boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>>& edited)
        : policy(edited)
    {
        World& world = TheWorld();
        auto parameters = boost::make_shared<framework::ui::CreationParameters>(policy);
        auto* connection = new ui::ServerConnectionViewModel(parameters, world.service, nullptr);
        connection->Initialize();
        connection->SetIsIntaroModeSupported(true);
        connection->SetIsIntaroMode(false);
        connection->SetInfrastructureId(QStringLiteral("vc-1"));
        tree = new ui::PolicyNodesVmTreeViewModel(parameters, policy, connection, nullptr);
        held = ui::factory_kit::AdoptViewModel(tree);
        // The page's view, the parent of its dialogs; the tree keeps it weakly.
        tree->SetDialog(pageView);
        tree->Initialize();
        for (const char* column : {"name", "usedProfileName", "profileName"})
            testsupport::AddPropertyColumn(tree->NodesTree().GetTreeModel(), column);
        model = tree->NodesTree().GetItemModel();
        selection = std::make_unique<QItemSelectionModel>(model);
        model->setProperty("SelectionModel", QVariant::fromValue<QObject*>(selection.get()));
        view.setModel(model);
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
        connection->RefreshFromService();
        connection->SetConnectionState(ConnectionStatusType::Connected);
    }
    // The page's first list taken, the tree filled and laid out.
    double Build()
    {
        const auto start = Clock::now();
        tree->OnIntaroInfrastructureDataLoaded(false);
        view.expandToDepth(1);
        view.doItemsLayout();
        QApplication::processEvents();
        return Seconds(start);
    }
    QObject* Item(const QModelIndex& index) const { return tree->NodesTree().GetData(index); }

    boost::shared_ptr<framework::CProfile<vzm::VzmPolicy>> policy;
    boost::shared_ptr<framework::ui::IView> pageView = boost::make_shared<testsupport::NullView>();
    ui::PolicyNodesVmTreeViewModel* tree = nullptr;
    boost::shared_ptr<QObject> held;
    QAbstractItemModel* model = nullptr;
    std::unique_ptr<QItemSelectionModel> selection;
    QTreeView view;
};

// Every row below `parent`, depth first, with `visit(index)`.
template <class Visit>
void EachRow(const QAbstractItemModel& model, const QModelIndex& parent, Visit&& visit)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        visit(index);
        EachRow(model, index, visit);
    }
}

// The anchor: the same nodes with the same four values each, read from the
// same inventory and sorted the same way.
class Anchor
{
public:
    explicit Anchor(vzm::inventory::IInventory& inventory) : m_inventory(inventory) {}

    double Build()
    {
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
        const auto start = Clock::now();
        string8_t root;
        m_inventory.GetRootMobId(root);
        QStandardItem* top = Item(root, QStringLiteral("Main profile"));
        model.invisibleRootItem()->appendRow(top);
        AddRows(top, root);
        view.setModel(&model);
        view.expandToDepth(1);
        view.doItemsLayout();
        QApplication::processEvents();
        return Seconds(start);
    }
    // The root's new profile shown on every item.
    double Assign(const QString& name)
    {
        const auto start = Clock::now();
        QStandardItem* top = model.item(0);
        Show(top, name, name);
        ShowBelow(top, name);
        QApplication::processEvents();
        return Seconds(start);
    }
    int Rows() const { return m_rows; }

    QStandardItemModel model;
    QTreeView view;

private:
    QStandardItem* Item(const string8_t& mobId, const QString& own)
    {
        pyx::types::variant_t value;
        m_inventory.GetData(mobId, kMobInfo, value);
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(
            value.Get<pyx::anydescrptr_holder_t<void>>().get());
        auto* item = new QStandardItem(
            QString::fromStdU16String(std::u16string(record->name.data(), record->name.size())));
        item->setData(static_cast<int>(record->mobType), kTypeRole);
        item->setData(own, kOwnRole);
        item->setData(QStringLiteral("Main profile"), kUsedRole);
        ++m_rows;
        return item;
    }
    bool Hidden(const string8_t& mobId)
    {
        pyx::types::variant_t value;
        m_inventory.GetData(mobId, kMobInfo, value);
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(
            value.Get<pyx::anydescrptr_holder_t<void>>().get());
        if (record->mobType.value() != mob_type::VirtualMachine)
            return false;
        const auto* vm = static_cast<const vzm::inventory::mob_info::VirtualMachine*>(record);
        return vm->isSVM || vm->isManaged || vm->isTemplate;
    }
    void AddRows(QStandardItem* parent, const string8_t& mobId)
    {
        pyx::types::vector_t<string8_t> children;
        m_inventory.GetChildrenList(mobId, children);
        std::sort(children.begin(), children.end());
        for (const string8_t& child : children) {
            if (Hidden(child))
                continue;
            QStandardItem* item = Item(child, QString());
            parent->appendRow(item);
            AddRows(item, child);
        }
    }
    static void Show(QStandardItem* item, const QString& own, const QString& used)
    {
        item->setData(item->data(kNameRole), kNameRole);
        item->setData(item->data(kTypeRole), kTypeRole);
        item->setData(own, kOwnRole);
        item->setData(used, kUsedRole);
    }
    static void ShowBelow(QStandardItem* parent, const QString& used)
    {
        for (int row = 0; row < parent->rowCount(); ++row) {
            QStandardItem* child = parent->child(row);
            Show(child, QString(), used);
            ShowBelow(child, used);
        }
    }

    vzm::inventory::IInventory& m_inventory;
    int m_rows = 0;
};

void BM_NodesPage(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state) {
        // The tree of a fresh policy against the anchor.
        Page page(MakePolicy());
        const double build = page.Build();
        const auto& list = page.tree->GetConnectionModel()->GetInfrastructureDataList();
        if (list.size() != 1 || !list[0].inventory)
            Fail("vc-1 is not in the list");
        Anchor anchor(*list[0].inventory);
        const double anchorBuild = anchor.Build();
        int rows = 0;
        std::vector<std::string> machines;
        std::set<std::string> ids;
        EachRow(*page.model, QModelIndex(), [&](const QModelIndex& index) {
            ++rows;
            QObject* item = page.Item(index);
            const std::string mobId = item->property("mobId").toString().toStdString();
            ids.insert(mobId);
            if (item->property("nodeType").toInt() == mob_type::VirtualMachine &&
                machines.size() < kCommitted)
                machines.push_back(mobId);
        });
        if (rows != anchor.Rows() || machines.size() != kCommitted)
            Fail("the page and the anchor show different trees");

        // The root's profile chosen with force, Web and Mail in turn.
        const QModelIndex root = page.model->index(0, 0);
        page.selection->select(root, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        double force = 0, anchorForce = 0;
        constexpr int kRounds = 4;
        for (int round = 0; round < kRounds; ++round) {
            world.views->choice = round % 2 ? QStringLiteral("p1") : QStringLiteral("p0");
            const QString name = round % 2 ? QStringLiteral("Mail") : QStringLiteral("Web");
            auto start = Clock::now();
            page.tree->OnEditNodeInfo();
            QApplication::processEvents();
            force += Seconds(start);
            anchorForce += anchor.Assign(name);
            const QModelIndex deep = page.model->index(0, 0, page.model->index(0, 0, root));
            if (page.Item(deep)->property("usedProfileName").toString() != name)
                Fail("the forced profile did not reach the tree");
        }

        // A commit of 5,000 own assignments against the set's look-ups.
        Page committing(MakePolicy(machines));
        committing.Build();
        auto start = Clock::now();
        committing.tree->OnSyncData();
        const double commit = Seconds(start);
        const auto& stored =
            committing.policy->Get()
                ->protectionPolicy.profileAssignments.profilesAssignedToInfrastructures;
        if (stored.size() != 1 || stored[0].profileAssignments.size() != kCommitted)
            Fail("the commit did not keep the 5,000 assignments");
        start = Clock::now();
        size_t found = 0;
        for (const ps::ManagedObjectProfileAssignment& assignment : stored[0].profileAssignments)
            found += ids.count(Std(assignment.objectId));
        const double lookups = Seconds(start);
        if (found != kCommitted)
            Fail("an assigned machine is not in the tree");

        state.counters["rows"] = rows;
        state.counters["tree_build_ms"] = build * 1e3;
        state.counters["anchor_build_ms"] = anchorBuild * 1e3;
        state.counters["force_root_ms"] = force * 1e3 / kRounds;
        state.counters["anchor_force_ms"] = anchorForce * 1e3 / kRounds;
        state.counters["commit_ms"] = commit * 1e3;
        state.counters["set_lookups_ms"] = lookups * 1e3;
        state.counters["ratio_tree_build"] = build / anchorBuild;
        state.counters["ratio_force_root"] = force / anchorForce;
        state.counters["ratio_commit"] = commit / lookups;
    }
}
BENCHMARK(BM_NodesPage)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_world.reset();
    return 0;
}
