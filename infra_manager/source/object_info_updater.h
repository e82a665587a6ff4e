// The object-information updater (class 0x98de742a) and its transactions:
// the direct-vCenter path writes vCenter object records into the inventory,
// and each transaction decides which parent every object hangs under,
// collapsing the levels of the vCenter hierarchy that the product's trees do
// not show.
#pragma once

#include "node_converter.h"

#include <infra_manager/ivc_object_info_updater.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <pyx/object.h>

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vzm {
namespace vcenter {

// Mob ids ordered byte by byte as signed 8-bit values, a prefix first.
struct MobIdLess
{
    bool operator()(const pyx::types::string8_t& a, const pyx::types::string8_t& b) const noexcept;
};

class ObjectInfoUpdaterTransaction : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                     public IVcObjectInfoUpdaterTransaction
{
public:
    using Interfaces = pyx::InterfaceList<IVcObjectInfoUpdaterTransaction>;

    explicit ObjectInfoUpdaterTransaction(pyx::IServiceLocator* locator);
    ~ObjectInfoUpdaterTransaction();

    // Takes the inventory manager from the locator.
    pyx::result_t Init();

    pyx::result_t BuildNew(const pyx::types::string8_t& rootId, Records& objects) override;
    pyx::result_t GetObjectInfo(const pyx::types::string8_t& mobId, Record& info) override;
    pyx::result_t BeginUpdate() override;
    pyx::result_t AddObject(const pyx::types::string8_t& parentId, Record& info) override;
    pyx::result_t ModifyObject(const pyx::types::string8_t& parentId, const Record& oldInfo,
                               Record& newInfo) override;
    pyx::result_t RemoveObject(const pyx::types::string8_t& mobId) override;
    pyx::result_t Commit() override;

private:
    struct PendingObject
    {
        pyx::types::string8_t parent;
        Record data;
    };
    using PendingMap = std::map<pyx::types::string8_t, PendingObject, MobIdLess>;
    enum class Mode
    {
        Idle,
        Build,
        Update,
    };

    template <class... Parts> void Trace(uint32_t level, const Parts&... parts) const;
    pyx::result_t StartBuilder();
    pyx::result_t CommitNewInventory();
    pyx::result_t CommitUpdates();
    template <class Target> pyx::result_t InsertAll(PendingMap& pending, Target* target, bool add);
    void ResolveParent(const pyx::types::string8_t& id, PendingObject& entry,
                       const PendingMap& pending);
    bool LookupObject(const pyx::types::string8_t& id, const PendingMap& pending, Record& found);
    pyx::objptr_t<inventory::IInventory> CurrentInventory();
    void ClearPending();

    pyx::objptr_t<inventory::IInventoryManager> m_manager;
    pyx::objptr_t<inventory::IInventoryBuilder> m_builder;
    pyx::objptr_t<inventory::IInventoryUpdater> m_updater;
    std::map<pyx::types::string8_t, pyx::types::string8_t, MobIdLess> m_resolvedParents;
    PendingMap m_added;
    PendingMap m_modified;
    std::set<pyx::types::string8_t, MobIdLess> m_moved;
    std::vector<pyx::types::string8_t> m_removed;
    std::chrono::steady_clock::time_point m_startTime;
    // What a build transaction needs to start its builder again after a
    // failed commit.
    Mode m_mode = Mode::Idle;
    pyx::types::string8_t m_rootId;
    Record m_root;
};

class ObjectInfoUpdater : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                          public IVcObjectInfoUpdater
{
public:
    using Interfaces = pyx::InterfaceList<IVcObjectInfoUpdater>;
    static constexpr pyx::clsid_t kClassId = 0x98DE742Au;

    explicit ObjectInfoUpdater(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t CreateTransaction(IVcObjectInfoUpdaterTransaction** transaction) override;
};

} // namespace vcenter
} // namespace vzm
