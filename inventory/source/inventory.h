// The inventory tree: its nodes by mob id, their parent links and their
// property values, with the read, build, update, copy, persistence, finder
// and by-type faces.
//
// One caller at a time; the manager hands each writer its own inventory and
// publishes an inventory to readers only once it is sealed. A sealed
// inventory refuses every write with 0x8000006A, so that what readers hold
// never changes under them.
#pragma once

#include "detail_interfaces.h"
#include "mob_id.h"
#include "node_table.h"
#include "stored_records.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_tools.h>
#include <inventory/imob_id_finder.h>

#include <inventory_schema/structures.h>

#include <pyx/istorage.h>
#include <pyx/object.h>
#include <pyx/variant.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace vzm {
namespace inventory {

// The property under which every node keeps its object record.
constexpr uint32_t kMobInfoPropId = 0xCC263B4Cu;

// The object record held by a value: the MobInfoBase at the start of a
// structure whose type is, or derives from, one of the mob_info records.
// Null for every other value.
const MobInfoBase* MobInfoOf(const pyx::types::variant_t& value) noexcept;

// The machines of a sealed inventory by their identifiers: for each
// guid, a chain of the machines that carry it in the order a walk of the
// node set meets them.
struct FinderIndex
{
    struct Machine
    {
        const MobId* id;
        const mob_info::VirtualMachine* record;
        bool vcenterSide;
    };
    // Open addressing by the guid's bytes: each entry is the first
    // machine of one guid, `next` links the others.
    struct Chains
    {
        std::vector<uint32_t> heads;
        std::vector<uint32_t> next;
    };
    std::vector<Machine> machines; // in id order
    Chains byUuid, byInstanceUuid, byLocationId;
    // Nodes without a record, in id order: a search traces each.
    std::vector<const MobId*> withoutRecord;
};

class Inventory : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                  public IInventory,
                  public IInventoryLoader,
                  public IInventoryTools,
                  public IMobIdFinder,
                  public detail::IInventoryBuilderWraper,
                  public detail::IInventoryUpdaterWraper,
                  public detail::IInventoryCopier
{
public:
    using Interfaces =
        pyx::InterfaceList<IInventory, IInventoryLoader, IInventoryTools, IMobIdFinder,
                           detail::IInventoryBuilderWraper, detail::IInventoryUpdaterWraper,
                           detail::IInventoryCopier>;

    explicit Inventory(pyx::IServiceLocator* locator);
    ~Inventory();

    // Creates an empty inventory for `locator`.
    static pyx::result_t Create(pyx::IServiceLocator* locator, IInventory** out) noexcept;

    // After this every write answers 0x8000006A. Never undone. Builds the
    // finder's index of the machines first, so that the searches of readers
    // look up what the unsealed inventory walks.
    void Seal() noexcept;
    bool IsSealed() const noexcept { return m_sealed.load(std::memory_order_acquire); }

    // The record of a node, read in place (no copy, no trace); null without
    // one.
    const MobInfoBase* FindMobInfo(const MobId& mobId) const noexcept;

    // IInventory
    pyx::result_t GetValidity(validity_t& validity) override;
    pyx::result_t GetRootMobId(MobId& rootMobId) override;
    pyx::result_t GetParentId(const MobId& mobId, MobId& parentMobId) override;
    pyx::result_t GetChildrenList(const MobId& mobId,
                                  pyx::types::vector_t<MobId>& children) override;
    pyx::result_t GetData(const MobId& mobId, uint32_t propId,
                          pyx::types::variant_t& value) override;
    pyx::result_t GetAllMobIds(pyx::types::vector_t<MobId>& mobIds) override;

    // IInventoryLoader
    pyx::result_t LoadFromFile(const pyx::string16_t& path) override;
    pyx::result_t SaveToFile(const pyx::string16_t& path) override;

    // IInventoryTools
    pyx::result_t GetSelfMobId(MobId& mobId) override;
    pyx::result_t GetMobIdsByType(mob_type_t type, pyx::types::vector_t<MobId>& mobIds) override;

    // IMobIdFinder
    pyx::result_t FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                            MobId& mobId) override;
    pyx::result_t FindMobIdByUuid(pyx::guid_t uuid, MobId& mobId) override;
    pyx::result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid, MobId& mobId) override;
    pyx::result_t FindMobIdByLocationId(pyx::guid_t locationId, MobId& mobId) override;

    // IInventoryBuilderWraper
    pyx::result_t Builder_GetInventory(IInventory** inventory) override;
    pyx::result_t Builder_GetMobIdConverter(IMobIdConverter** converter) override;
    pyx::result_t Builder_Commit() override;
    pyx::result_t Builder_AddMobId(const MobId& mobId) override;
    pyx::result_t Builder_SetParent(const MobId& mobId, const MobId& parentMobId) override;
    pyx::result_t Builder_SetRoot(const MobId& mobId) override;
    pyx::result_t Builder_SetData(const MobId& mobId, uint32_t propId,
                                  const pyx::types::variant_t& value) override;

    // IInventoryUpdaterWraper
    pyx::result_t Updater_GetInventory(IInventory** inventory) override;
    pyx::result_t Updater_GetMobIdConverter(IMobIdConverter** converter) override;
    pyx::result_t Updater_Commit() override;
    pyx::result_t Updater_AddMobId(const MobId& mobId) override;
    pyx::result_t Updater_DelMobId(const MobId& mobId) override;
    pyx::result_t Updater_SetParent(const MobId& mobId, const MobId& parentMobId) override;
    pyx::result_t Updater_SetData(const MobId& mobId, uint32_t propId,
                                  const pyx::types::variant_t& value) override;

    // IInventoryCopier
    pyx::result_t CopyInventory(IInventory** copy) override;

    // The parent of a node without a trace; false when it has none.
    bool FindParentQuietly(const MobId& mobId, MobId& parent) const;

    // The children moved by the last successful DelMobId, in child order.
    const pyx::types::vector_t<MobId>& LastMovedChildren() const noexcept { return m_moved; }

private:
    using Slot = NodeTable::Slot;
    using Value = NodeTable::Value;

    struct Tree
    {
        MobId root;
        NodeTable nodes;
    };

    enum Criteria : uint32_t
    {
        kByUuid = 1,
        kByConfigPath = 2,
        kByInstanceUuid = 4,
        kByLocationId = 8,
    };

    pyx::result_t AddNode(const MobId& mobId);
    pyx::result_t SetNodeParent(const MobId& child, const MobId& parent);
    pyx::result_t SetTreeRoot(const MobId& mobId);
    pyx::result_t SetNodeData(const MobId& mobId, uint32_t propId,
                              const pyx::types::variant_t& value);
    pyx::result_t DeleteNode(const MobId& mobId);
    pyx::result_t ReturnThis(IInventory** inventory);
    // True when `node` is `ancestor` or lies below it.
    bool IsAtOrBelow(Slot node, Slot ancestor) const;

    pyx::result_t Search(uint32_t criteria, const pyx::guid_t& uuid,
                         const pyx::string16_t& configFile, const pyx::guid_t& instanceUuid,
                         const pyx::guid_t& locationId, MobId& mobId);
    // The search's answer from the index: the machine, or null (none, or
    // several without a deciding configuration path). False when the
    // criteria are not ones the index serves.
    bool SearchIndex(uint32_t criteria, const pyx::guid_t& uuid, const pyx::string16_t& configFile,
                     const pyx::guid_t& instanceUuid, const pyx::guid_t& locationId,
                     const MobId*& found) const;
    void TraceNoRecord(const MobId& id);
    std::unique_ptr<const FinderIndex> BuildFinderIndex() const;

    // The storage's save: the stored form writes what changed since the
    // save this inventory descends from, or all of it (stored_records.h).
    pyx::result_t SaveToStorage();
    stored::Context StoredContext();
    // Every change makes this inventory one the storage does not hold.
    void ForgetStored() noexcept;
    pyx::result_t SaveToXml(const pyx::string16_t& path, const detail::InventoryHolder& holder);
    pyx::result_t LoadFromXml(const pyx::string16_t& path, detail::InventoryHolder& holder);
    pyx::result_t BuildTree(detail::InventoryHolder& holder, Tree& tree);
    // The tree as the persisted holder. Structure records are references to
    // the stored values, not copies: the holder must not outlive them.
    void BuildHolder(detail::InventoryHolder& holder) const;

    validity_t m_validity;
    Tree m_tree;
    std::atomic<bool> m_sealed{false};
    // Set before the inventory is sealed, read only after: readers see it
    // through the acquire of m_sealed.
    std::unique_ptr<const FinderIndex> m_finderIndex;
    pyx::types::vector_t<MobId> m_moved;

    // What the storage holds of this inventory: the token of the save that
    // wrote it or that it was read from (0: not known to be stored), else
    // the nearest sealed inventory it was copied from that is stored, which
    // a save of this one writes the difference against. A save of a sealed
    // inventory sets them while readers may copy it, hence the lock.
    mutable std::mutex m_storedMutex;
    uint64_t m_storedToken = 0;
    pyx::objptr_t<IInventory> m_storedBase;
};

} // namespace inventory
} // namespace vzm
