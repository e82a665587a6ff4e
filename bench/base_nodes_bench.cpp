// The node tree of the policy and scan-task pages over the generator's one
// vCenter of 45,000 VMs (about 51,750 nodes), with a QTreeView attached
// offscreen; every ratio against an anchor measured in the same run (above
// 1: the tree is slower).
//   ratio_first_fill      the update from a first list until the view has
//                         laid out, against a QStandardItemModel of the same
//                         shape with the same two properties as roles.
//   ratio_refresh         a refresh of the same data against the first fill;
//                         row_announcements counts the rows it inserted or
//                         removed (0 expected).
//   ratio_delta           a 1% delta (400 VMs changed, 50 added, 25 deleted)
//                         against the refresh without change.
//   ratio_intaro          Intaro mode with three infrastructures of 15,000
//                         VMs against a QStandardItemModel of that shape.
//   ratio_remove_scaling  time per removed row of the update in which a host
//                         loses 2,000 VMs against one in which it loses 200,
//                         200 staying in both (the fastest of five rounds;
//                         about 1 or below: linear, 10: quadratic).
// The inventory is an in-memory one over the generator's nodes whose
// records are made through the inventory schema's descriptors; the delta is
// applied to it directly.
#include <environment/ienvironmentservice.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <qt/pagemodels/page_models.h>
#include <qt/viewmodels/basenodesviewmodel.h>
#include <qt/viewmodels/serverconnectionviewmodel.h>

#include "support/node_map_inventory.h"

#include <inventory/iinventory.h>
#include <inventory_schema/mob_info.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_intaro_service.h>
#include <testsupport/host_fakes.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>
#include <testsupport/synthetic_inventory.h>

#include <pyx/anydescrptr.h>
#include <pyx/refcount.h>
#include <pyx/variant.h>

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using pyx::types::string8_t;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;
namespace mob = vzm::inventory::mob_info;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

string8_t S8(const std::string& text)
{
    return string8_t(text.data(), static_cast<string8_t::size_type>(text.size()));
}

class Records
{
public:
    Records()
    {
        if (!testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so")
                 .RegisterDescriptors(0xFED7BB5Eu, m_registry)) {
            std::fprintf(stderr, "inventory_schema.so not loaded\n");
            std::exit(1);
        }
    }
    template <class T> pyx::anydescrptr_holder_t<void> Make(const T& record)
    {
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        m_registry.LookupStructMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &descriptor);
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&record, descriptor, &m_allocator);
        return holder;
    }

private:
    testsupport::MetaInfoRegistry m_registry;
    testsupport::CountingAllocator m_allocator;
};

Records& TheRecords()
{
    static Records records;
    return records;
}

using benchsupport::NodeMapInventory;

// One of the generator's nodes, with a record of its kind: the root an
// infrastructure, machines machines, every other node a folder.
void AddNode(NodeMapInventory& inventory, const std::string& id, const std::string& parent,
             uint32_t type)
{
    if (parent.empty()) {
        mob::VirtualInfrastructure record;
        record.mobId = S8(id);
        record.mobType = vzm::inventory::mob_type::VirtualInfrastructure;
        inventory.Add(id, parent, TheRecords().Make(record));
    } else if (type == vzm::inventory::mob_type::VirtualMachine) {
        mob::VirtualMachine record;
        record.mobId = S8(id);
        record.mobType = static_cast<vzm::inventory::mob_type::Enum>(type);
        inventory.Add(id, parent, TheRecords().Make(record));
    } else {
        mob::Folder record;
        record.mobId = S8(id);
        record.mobType = static_cast<vzm::inventory::mob_type::Enum>(type);
        inventory.Add(id, parent, TheRecords().Make(record));
    }
}

struct Built
{
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    NodeMapInventory* raw = nullptr;
    inventory_synthetic::Inventory nodes;
};

Built Build(uint32_t vms, uint32_t seed)
{
    Built built;
    built.inventory = NodeMapInventory::Make(built.raw);
    built.nodes = inventory_synthetic::Generate(vms, seed);
    for (const inventory_synthetic::Node& node : built.nodes.nodes)
        AddNode(*built.raw, node.id, node.parent, node.type);
    return built;
}

InfrastructureData Entry(const std::string& id,
                         const pyx::objptr_t<vzm::inventory::IInventory>& inventory)
{
    InfrastructureData entry;
    entry.id = S8(id);
    entry.name = S8(id);
    entry.connectionState = services::intaro::InfrastructureConnectionState::Connected;
    entry.inventory = inventory;
    return entry;
}

// A page's tree as the policy pages fill theirs: two properties per row.
class BenchNodes final : public ui::BaseNodesViewModel
{
public:
    BenchNodes(const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
               ui::ServerConnectionViewModel* connection)
        : BaseNodesViewModel(parameters, connection, nullptr)
    {
    }
    framework::ui::ITreeModel* tree = nullptr;
    void Apply(bool isNew) { OnIntaroInfrastructureDataLoaded(isNew); }

protected:
    void OnInitDataImpl() override
    {
        tree = framework::ui::CreateTreeModel(this);
        InstallNodesTreeModel(tree->GetTreeModel());
        BaseNodesViewModel::OnInitDataImpl();
    }
    void FillNode(QObject* item, const pyx::anydescrptr_holder_t<void>& mobInfo,
                  const QModelIndex&) override
    {
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
        item->setProperty("name", QString::fromUtf8(record->mobId.data(),
                                                    static_cast<int>(record->mobId.size())));
        item->setProperty("kind", static_cast<int>(record->mobType));
    }
};

class NameColumn final : public framework::ui::IColumnInfo
{
public:
    bool GetHeaderData(int, Qt::Orientation, int, QVariant&) override { return false; }
    bool GetData(const QModelIndex& index, int role, QVariant& value) override
    {
        if (role != Qt::DisplayRole)
            return false;
        QObject* row =
            static_cast<const framework::ui::TreeModelBase*>(index.model())->GetData(index);
        if (!row)
            return false;
        value = row->property("name");
        return true;
    }
    bool SetData(const QModelIndex&, const QVariant&, int) override { return false; }
    QAbstractItemDelegate* GetItemDelegate() override { return nullptr; }
};

// One page: the connection model over the stand-in service, the tree with
// its view.
struct Page
{
    boost::shared_ptr<testsupport::FakeIntaroService> service =
        boost::make_shared<testsupport::FakeIntaroService>();
    boost::shared_ptr<QObject> heldConnection;
    boost::shared_ptr<QObject> heldNodes;
    ui::ServerConnectionViewModel* connection = nullptr;
    BenchNodes* nodes = nullptr;
    QTreeView view;
    int announcements = 0;

    Page()
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        connection = new ui::ServerConnectionViewModel(parameters, service, nullptr);
        heldConnection = ui::factory_kit::AdoptViewModel(connection);
        connection->Initialize();
        nodes = new BenchNodes(parameters, connection);
        heldNodes = ui::factory_kit::AdoptViewModel(nodes);
        nodes->Initialize();
        framework::ui::TreeModelBase* model = nodes->tree->GetTreeModel();
        model->AddColumnInfo(QSharedPointer<framework::ui::IColumnInfo>(new NameColumn()));
        QAbstractItemModel* items = nodes->tree->GetItemModel();
        QObject::connect(items, &QAbstractItemModel::rowsInserted, [this] { ++announcements; });
        QObject::connect(items, &QAbstractItemModel::rowsRemoved, [this] { ++announcements; });
        view.setModel(items);
        view.resize(800, 600);
        view.show();
        QApplication::processEvents();
    }
    // The service's list taken by the connection model, then the tree's
    // update and the view's layout.
    double Take(const InfrastructureDataList& list, const char* id, bool isNew)
    {
        connection->SetIsIntaroModeSupported(true);
        connection->SetIsIntaroMode(!*id);
        connection->SetInfrastructureId(QString::fromUtf8(id));
        service->list = list;
        connection->RefreshFromService();
        const auto start = Clock::now();
        nodes->Apply(isNew);
        view.expandToDepth(1);
        view.doItemsLayout();
        QApplication::processEvents();
        return Seconds(start);
    }
};

// The anchor: a QStandardItemModel of the same shape, built under a view.
int AddAnchorRows(QStandardItem* parent, vzm::inventory::IInventory& inventory,
                  const string8_t& mobId)
{
    pyx::types::vector_t<string8_t> children;
    inventory.GetChildrenList(mobId, children);
    std::sort(children.begin(), children.end());
    int count = 0;
    QList<QStandardItem*> row;
    for (const string8_t& child : children) {
        pyx::types::variant_t value;
        inventory.GetData(child, 0xcc263b4cu, value);
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(
            value.Get<pyx::anydescrptr_holder_t<void>>().get());
        auto* item = new QStandardItem(
            QString::fromUtf8(record->mobId.data(), static_cast<int>(record->mobId.size())));
        item->setData(static_cast<int>(record->mobType), Qt::UserRole + 1);
        parent->appendRow(item);
        count += 1 + AddAnchorRows(item, inventory, child);
    }
    return count;
}

double Anchor(const std::vector<const Built*>& infrastructures, bool intaro)
{
    QTreeView view;
    view.resize(800, 600);
    view.show();
    QApplication::processEvents();
    const auto start = Clock::now();
    QStandardItemModel model;
    QStandardItem* top = model.invisibleRootItem();
    if (intaro) {
        top = new QStandardItem(QStringLiteral("integration server"));
        model.invisibleRootItem()->appendRow(top);
    }
    for (const Built* built : infrastructures) {
        string8_t root;
        built->inventory->GetRootMobId(root);
        auto* item = new QStandardItem(QString::fromUtf8(root.data(), int(root.size())));
        item->setData(1, Qt::UserRole + 1);
        top->appendRow(item);
        AddAnchorRows(item, *built->inventory, root);
    }
    view.setModel(&model);
    view.expandToDepth(1);
    view.doItemsLayout();
    QApplication::processEvents();
    return Seconds(start);
}

void BM_BaseNodes(benchmark::State& state)
{
    Built vcenter = Build(45000, 42);
    std::vector<Built> three;
    for (uint32_t seed : {7u, 8u, 9u})
        three.push_back(Build(15000, seed));
    // A host of its own whose VMs go away in runs, for the scaling.
    for (auto _ : state) {
        const InfrastructureDataList one = [&] {
            InfrastructureDataList list;
            list.push_back(Entry("vc-1", vcenter.inventory));
            return list;
        }();
        Page page;
        const double first = page.Take(one, "vc-1", false);
        const double anchor = Anchor({&vcenter}, false);
        page.announcements = 0;
        const double refresh = page.Take(one, "vc-1", false);
        const int announcements = page.announcements;

        // The 1% delta: 400 VMs changed, 50 added, 25 deleted.
        for (int i = 0; i < 400; ++i)
            vcenter.raw->Touch("vm-" + std::to_string(i * 100));
        std::vector<std::pair<std::string, std::string>> vms;
        for (const inventory_synthetic::Node& node : vcenter.nodes.nodes)
            if (node.type == vzm::inventory::mob_type::VirtualMachine)
                vms.emplace_back(node.parent, node.id);
        for (int i = 0; i < 50; ++i)
            AddNode(*vcenter.raw, "vm-new-" + std::to_string(i), vms[size_t(i) * 17].first,
                    vzm::inventory::mob_type::VirtualMachine);
        for (int i = 0; i < 25; ++i)
            vcenter.raw->Remove(vms[size_t(i) * 1000 + 3].first, vms[size_t(i) * 1000 + 3].second);
        const double delta = page.Take(one, "vc-1", false);

        // Intaro mode, three infrastructures.
        InfrastructureDataList intaroList;
        for (size_t i = 0; i < three.size(); ++i)
            intaroList.push_back(Entry("vc-" + std::to_string(i + 1), three[i].inventory));
        Page intaroPage;
        const double intaro = intaroPage.Take(intaroList, "", false);
        const double intaroAnchor = Anchor({&three[0], &three[1], &three[2]}, true);

        // A host loses its VMs: 200 against 2,000, 200 staying each time.
        auto removal = [&](int lost) {
            // The fastest of five rounds, against the noise of the machine's
            // other work.
            double best = 1e9;
            for (int trial = 0; trial < 5; ++trial) {
                NodeMapInventory* raw = nullptr;
                auto inventory = NodeMapInventory::Make(raw);
                AddNode(*raw, "vc", "", 1);
                AddNode(*raw, "host-1", "vc", vzm::inventory::mob_type::Host);
                for (int v = 0; v < lost + 200; ++v)
                    AddNode(*raw, "vm-" + std::to_string(100000 + v), "host-1",
                            vzm::inventory::mob_type::VirtualMachine);
                InfrastructureDataList list;
                list.push_back(Entry("vc-h", inventory));
                Page hostPage;
                hostPage.Take(list, "vc-h", false);
                for (int v = 0; v < lost; ++v)
                    raw->Remove("host-1", "vm-" + std::to_string(100000 + v));
                best = std::min(best, hostPage.Take(list, "vc-h", false));
            }
            return best / lost;
        };
        const double per200 = removal(200);
        const double per2000 = removal(2000);
        state.counters["remove_200_us_per_row"] = per200 * 1e6;
        state.counters["remove_2000_us_per_row"] = per2000 * 1e6;

        state.counters["nodes"] = double(vcenter.raw->Size());
        state.counters["first_fill_ms"] = first * 1e3;
        state.counters["anchor_ms"] = anchor * 1e3;
        state.counters["refresh_ms"] = refresh * 1e3;
        state.counters["delta_ms"] = delta * 1e3;
        state.counters["intaro_ms"] = intaro * 1e3;
        state.counters["intaro_anchor_ms"] = intaroAnchor * 1e3;
        state.counters["row_announcements"] = announcements;
        state.counters["ratio_first_fill"] = first / anchor;
        state.counters["ratio_refresh"] = refresh / first;
        state.counters["ratio_delta"] = delta / refresh;
        state.counters["ratio_intaro"] = intaro / intaroAnchor;
        state.counters["ratio_remove_scaling"] = per2000 / per200;
    }
}
BENCHMARK(BM_BaseNodes)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const ui::PageModels pageModels;
    // The login data's model asks the user's domain.
    framework::services::g_EnvironmentRef = boost::make_shared<hosttest::FakeEnvironmentService>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    framework::services::ReleaseEnvironmentService();
    return 0;
}
