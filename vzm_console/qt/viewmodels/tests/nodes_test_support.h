// What the tests of the node trees share: a small inventory a test builds
// node by node (its records made through the inventory schema's own
// descriptors), infrastructure entries over it, and a view model derived
// from the base as the policy and scan-task trees derive theirs: it records
// every hook call, fills two properties per row, accepts nodes by a
// predicate and fails a chosen settings hook on demand.
#pragma once

#include <qt/viewmodels/basenodesviewmodel.h>
#include <qt/viewmodels/serverconnectionviewmodel.h>

#include "connection_test_support.h"

#include <framework/ui/base/itree_model.h>
#include <inventory/iinventory.h>
#include <inventory_schema/mob_info.h>

#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/objptr.h>
#include <pyx/variant.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/inventory_stub.h>
#include <testsupport/meta_info.h>
#include <testsupport/schema_module.h>

#include <QtCore/QAbstractItemModel>

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace nodestest {

using pyx::types::string8_t;
using services::intaro::InfrastructureData;
using services::intaro::InfrastructureDataList;
namespace mob = vzm::inventory::mob_info;

// The length is passed along instead of relying on a terminator, so a text with an embedded zero
// survives the trip. Std below is the inverse and works the same way.
inline string8_t S8(const std::string& text)
{
    return string8_t(text.data(), static_cast<string8_t::size_type>(text.size()));
}
inline std::string Std(const string8_t& text)
{
    return std::string(text.data(), text.size());
}

// The descriptors and the allocator of the records, once per process.
class Records
{
public:
    // The function-local static is built on the first call, which is when the schema module is
    // loaded and its descriptors registered. C++ guarantees that this runs once even if several
    // threads arrive together.
    static Records& Get()
    {
        static Records records;
        return records;
    }
    // Finds the descriptor by the record type's id and copies the record through it, so the
    // caller's local record may go out of scope afterwards. A failed lookup or a null descriptor
    // throws. TestInventory::GetData does not catch this, so there a missing descriptor surfaces
    // as an exception and not as a result code.
    template <class T> pyx::anydescrptr_holder_t<void> Make(const T& record)
    {
        const pyx::SerObjDescriptorEntry* descriptor = nullptr;
        if (PYX_FAILED(
                m_registry.LookupStructMetaInfo(pyx::SerObjId_Unqualified<T>::eIID, &descriptor)) ||
            !descriptor)
            throw std::runtime_error("no descriptor");
        pyx::anydescrptr_holder_t<void> holder;
        // The copy gets the address of the allocator member. Records is a static, so that address
        // stays valid until the statics are destroyed at process exit.
        holder.CopyFrom(&record, descriptor, &m_allocator);
        return holder;
    }
    // Tells whether registration succeeded. The constructor does not throw on a false result, so a
    // test that wants a clear failure checks this before it makes records.
    bool Ok() const { return m_ok; }

private:
    Records()
    {
        m_ok = testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so")
                   .RegisterDescriptors(0xFED7BB5Eu, m_registry);
    }
    testsupport::MetaInfoRegistry m_registry;
    testsupport::CountingAllocator m_allocator;
    bool m_ok = false;
};

// An inventory a test builds: a root of the infrastructure kind, then
// children in any order. A node named in `unreadable` has no record, and
// `rootFails` makes the root unreadable.
class TestInventory final : public testsupport::InventoryStub
{
public:
    // The constructor is private, so tests create inventories here. `raw` lets the test go on
    // editing the tree while the code under test holds the interface; it must not be used after
    // the last reference is gone.
    static pyx::objptr_t<vzm::inventory::IInventory> Make(TestInventory*& raw)
    {
        raw = new TestInventory();
        return Hold(raw);
    }

    // Creates the node if it is missing and otherwise keeps its children. The node's stored type
    // is left alone, since GetData recognises the root by its id. A second call moves the root but
    // leaves the former one in the map.
    TestInventory& Root(const std::string& id)
    {
        m_root = id;
        m_nodes[id];
        return *this;
    }
    // Indexing the map creates a parent that does not exist yet, which is why the order is free.
    // Add("h1", "vm1") followed by Add("root", "h1", Host) first makes h1 with the default type,
    // then sets its type to Host and keeps vm1 below it. Adding an id twice under one parent lists
    // it twice.
    TestInventory& Add(const std::string& parent, const std::string& id,
                       vzm::inventory::mob_type_t type = vzm::inventory::mob_type::VirtualMachine)
    {
        m_nodes[parent].children.push_back(id);
        m_nodes[id].type = type;
        return *this;
    }
    // Drops every listing of `id` under this one parent, then the node itself. Nodes below it are
    // not erased: they can no longer be reached from this parent, but GetAllMobIds still reports
    // them and GetData still answers for them.
    void Remove(const std::string& parent, const std::string& id)
    {
        auto& children = m_nodes[parent].children;
        children.erase(std::remove(children.begin(), children.end(), id), children.end());
        m_nodes.erase(id);
    }

    // Consulted by GetData alone. Such a node still appears in its parent's children and in
    // GetAllMobIds, so a test can present an id whose record cannot be read.
    std::vector<std::string> unreadable;
    // Affects GetRootMobId alone; the root's record and children can still be read by id.
    bool rootFails = false;
    // Machines whose records carry these flags.
    std::vector<std::string> svms, managed, templates;

    pyx::result_t GetRootMobId(string8_t& rootMobId) override
    {
        if (rootFails)
            return pyx::eNotFound;
        rootMobId = S8(m_root);
        return pyx::sOK;
    }
    // An unknown id gives eNotFound and leaves `children` untouched. A known node without children
    // gives sOK and an empty list, so the two cases can be told apart.
    pyx::result_t GetChildrenList(const string8_t& mobId,
                                  pyx::types::vector_t<string8_t>& children) override
    {
        const auto found = m_nodes.find(Std(mobId));
        if (found == m_nodes.end())
            return pyx::eNotFound;
        pyx::types::vector_t<string8_t> list;
        for (const std::string& child : found->second.children)
            list.push_back(S8(child));
        children = list;
        return pyx::sOK;
    }
    pyx::result_t GetData(const string8_t& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override
    {
        const std::string id = Std(mobId);
        // Each char becomes one UTF-16 unit, which gives the right name for ASCII ids; ids in a
        // test should stay within ASCII.
        const std::u16string wide(id.begin(), id.end());
        const pyx::string16_t name(wide.data(),
                                   static_cast<pyx::string16_t::size_type>(wide.size()));
        const auto found = m_nodes.find(id);
        // One property, the record, is served. Another property id, an unknown node and an
        // unreadable node all give the same eNotFound, with `value` unchanged.
        if (propId != 0xcc263b4cu || found == m_nodes.end() ||
            std::find(unreadable.begin(), unreadable.end(), id) != unreadable.end())
            return pyx::eNotFound;
        // The root has to be tested before the type: Root leaves the default VirtualMachine in the
        // map, so the last branch would otherwise build a machine record for it.
        if (id == m_root) {
            mob::VirtualInfrastructure root;
            root.mobId = mobId;
            root.mobType = vzm::inventory::mob_type::VirtualInfrastructure;
            root.name = name;
            value = pyx::types::variant_t(Records::Get().Make(root));
        } else if (found->second.type == vzm::inventory::mob_type::Host) {
            mob::Host host;
            host.mobId = mobId;
            host.mobType = found->second.type;
            host.name = name;
            value = pyx::types::variant_t(Records::Get().Make(host));
        } else {
            // Any type other than Host ends up here. The record is then a VirtualMachine structure
            // whose mobType still carries the type given to Add.
            mob::VirtualMachine vm;
            vm.mobId = mobId;
            vm.mobType = found->second.type;
            vm.name = name;
            const auto has = [&id](const std::vector<std::string>& ids) {
                return std::find(ids.begin(), ids.end(), id) != ids.end();
            };
            vm.isSVM = has(svms);
            vm.isManaged = has(managed);
            vm.isTemplate = has(templates);
            value = pyx::types::variant_t(Records::Get().Make(vm));
        }
        return pyx::sOK;
    }
    pyx::result_t GetAllMobIds(pyx::types::vector_t<string8_t>& mobIds) override
    {
        // The ids come out in the map's sorted order, not in the order they were added: "b" then
        // "a" is reported as a, b. Parents that Add created implicitly are included.
        pyx::types::vector_t<string8_t> list;
        for (const auto& node : m_nodes)
            list.push_back(S8(node.first));
        mobIds = list;
        return pyx::sOK;
    }

private:
    struct Node
    {
        vzm::inventory::mob_type_t type = vzm::inventory::mob_type::VirtualMachine;
        std::vector<std::string> children;
    };
    TestInventory() = default;
    ~TestInventory() override = default;

    std::string m_root;
    std::map<std::string, Node> m_nodes;
};

// The id doubles as the entry's name, while the server name is set separately. Entries may share
// one inventory, which lets a test put the same tree under two infrastructures.
inline InfrastructureData
Entry(const std::string& id, const std::u16string& serverName,
      const pyx::objptr_t<vzm::inventory::IInventory>& inventory,
      int32_t state = services::intaro::InfrastructureConnectionState::Connected)
{
    InfrastructureData entry;
    entry.id = S8(id);
    entry.name = S8(id);
    entry.serverName = pyx::string16_t(serverName.data(),
                                       static_cast<pyx::string16_t::size_type>(serverName.size()));
    entry.connectionState = state;
    entry.inventory = inventory;
    return entry;
}

inline InfrastructureDataList List(std::initializer_list<InfrastructureData> entries)
{
    InfrastructureDataList list;
    for (const InfrastructureData& entry : entries)
        list.push_back(entry);
    return list;
}

// A connection model with its protected steps open to the tests.
class TestServerConnection : public ui::ServerConnectionViewModel
{
    Q_OBJECT
public:
    using ServerConnectionViewModel::ApplyLoadedData;
    using ServerConnectionViewModel::CheckLoadedData;
    using ServerConnectionViewModel::ChooseInfrastructure;
    using ServerConnectionViewModel::HandleLoadResult;
    using ServerConnectionViewModel::HasSelectionChanged;
    using ServerConnectionViewModel::ServerConnectionViewModel;
    using ServerConnectionViewModel::ShowNoInfrastructureHasBeenFoundMessageBox;
};

// The tree of the tests: two properties per row ("name" and "kind", the
// mob id and its record's type), every hook call recorded in order.
class TestNodes : public ui::BaseNodesViewModel
{
    Q_OBJECT
public:
    TestNodes(const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
              ui::ServerConnectionViewModel* connection)
        : BaseNodesViewModel(parameters, connection, nullptr)
    {
    }

    using BaseNodesViewModel::GetAssignedInfrastructureData;
    using BaseNodesViewModel::GetNodesTree;
    using BaseNodesViewModel::InstallNodesTreeModel;
    using BaseNodesViewModel::IsMobIdInInventory;
    using BaseNodesViewModel::ReloadFromSettings;

    // Null until OnInitDataImpl has run, so Model() may be called only after the view model's data
    // is initialised.
    framework::ui::ITreeModel* tree = nullptr;
    std::vector<std::string> calls;
    // When left empty, every node is accepted. It is asked through AcceptsNode, which adds nothing
    // to `calls`.
    std::function<bool(const std::string& mobId)> accepts;
    // "LoadNodesFromSettings" or "LoadInfrastructureFromSettings": that hook
    // throws.
    std::string failingHook;

    QAbstractItemModel& Model() { return *tree->GetItemModel(); }

protected:
    void OnInitDataImpl() override
    {
        tree = framework::ui::CreateTreeModel(this);
        testsupport::AddPropertyColumn(tree->GetTreeModel(), "name");
        // The tree model is created, given its column and installed before the base initialisation
        // runs, so the base finds it in place for whatever it does with the nodes.
        InstallNodesTreeModel(tree->GetTreeModel());
        BaseNodesViewModel::OnInitDataImpl();
    }
    // The two settings hooks load nothing: they record their name and, if chosen by `failingHook`,
    // throw.
    void LoadNodesFromSettings() override { Hook("LoadNodesFromSettings"); }
    void LoadInfrastructureFromSettings() override { Hook("LoadInfrastructureFromSettings"); }
    void FillNode(QObject* item, const pyx::anydescrptr_holder_t<void>& mobInfo,
                  const QModelIndex&) override
    {
        // The holder gives an untyped pointer, so this cast relies on MobInfoBase lying at the
        // very start of each record. Fills are not added to `calls`; their effect shows in the
        // row's properties.
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
        item->setProperty("name", QString::fromStdString(Std(record->mobId)));
        item->setProperty("kind", static_cast<int>(record->mobType));
    }
    void FillIntegrationServerNode(QObject* item, const QModelIndex&) override
    {
        calls.push_back("FillIntegrationServerNode");
        Synthetic(item, "integration server", GetIntegrationServerRootMobId());
    }
    void FillTenantNode(QObject* item, const QModelIndex&) override
    {
        calls.push_back("FillTenantNode");
        Synthetic(item, "tenant", GetTenantRootMobId());
    }
    bool AcceptsNode(const pyx::anydescrptr_holder_t<void>& mobInfo) override
    {
        const auto* record = static_cast<const vzm::inventory::MobInfoBase*>(mobInfo.get());
        return !accepts || accepts(Std(record->mobId));
    }
    void OnInfrastructureAssignmentAboutToChange() override
    {
        calls.push_back("AssignmentAboutToChange");
    }
    void OnInfrastructureAssignmentChanged() override { calls.push_back("AssignmentChanged"); }
    void OnInfrastructureDataAboutToUpdate() override { calls.push_back("DataAboutToUpdate"); }
    void OnInfrastructureDataUpdated() override { calls.push_back("DataUpdated"); }

private:
    // A synthetic row as the derived trees fill it: its fixed mob id and
    // no infrastructure (a row reused from another shape drops its own).
    static void Synthetic(QObject* item, const char* name, const string8_t& mobId)
    {
        item->setProperty("name", QString::fromUtf8(name));
        item->setProperty("BaseNodes_CustomProperty_mobId", QString::fromStdString(Std(mobId)));
        // Setting an invalid QVariant removes a dynamic property, so Dump then finds no
        // infrastructure id and prints no " @" part. The property name is a lookup key and must be
        // spelled exactly as it is in Dump.
        item->setProperty("BaseNodes_CustomProperty_InfrasructureId", QVariant());
    }
    void Hook(const std::string& name)
    {
        // The name is recorded before the throw, so a failing hook still shows up in `calls`.
        calls.push_back(name);
        if (failingHook == name)
            throw pyx::CheckFailedException(__FILE__, __LINE__) << "settings unreadable";
    }
};

// The tree as text: one line per row, indented by depth, with the name
// the derived fill gave it and its infrastructure id.
inline std::vector<std::string> Dump(QAbstractItemModel& model, framework::ui::ITreeModel& tree,
                                     const QModelIndex& parent = QModelIndex(), int depth = 0)
{
    // Rows come out depth first, each parent directly before its children. A root "root" of
    // infrastructure "i1" with a child "vm1" of the same one gives "root @i1" and then "  vm1
    // @i1".
    std::vector<std::string> lines;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        QObject* item = tree.GetData(index);
        std::string line(static_cast<size_t>(depth) * 2, ' ');
        // A row without an item still gets its own line, and its children are still visited, so a
        // gap in the tree is visible in the expected text.
        if (!item) {
            line += "(none)";
        } else {
            line += item->property("name").toString().toStdString();
            const QString infra =
                item->property("BaseNodes_CustomProperty_InfrasructureId").toString();
            if (!infra.isEmpty())
                line += " @" + infra.toStdString();
        }
        lines.push_back(line);
        for (const std::string& child : Dump(model, tree, index, depth + 1))
            lines.push_back(child);
    }
    return lines;
}

} // namespace nodestest
