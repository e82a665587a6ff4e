// The tree access of the server handler's build: IStorage and its two
// implementations over the inventory store, one over a builder (a new
// tree) and one over an updater (a delta on the current tree).
#pragma once

#include "node_converter.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_updater.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/objptr.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <optional>

namespace vzm {
namespace vcenter_facade_detail {

// Failing writes throw pyx::CheckResultFailedException with the failing
// code; reads of the parent and the root never fail (a failing call reads
// as none).
class IStorage
{
public:
    virtual ~IStorage() = default;
    virtual pyx::types::vector_t<pyx::types::string8_t> GetAllIds() = 0;
    virtual void Add(const pyx::types::string8_t& id) = 0;
    virtual void Delete(const pyx::types::string8_t& id) = 0;
    virtual InfoHolder GetInfo(const pyx::types::string8_t& id) = 0;
    // Takes `info` over: the value goes into the inventory without a copy.
    virtual void SetInfo(const pyx::types::string8_t& id, InfoHolder info) = 0;
    virtual std::optional<pyx::types::string8_t> GetParent(const pyx::types::string8_t& id) = 0;
    virtual void SetParent(const pyx::types::string8_t& id,
                           const pyx::types::string8_t& parent) = 0;
    virtual std::optional<pyx::types::string8_t> GetRoot() = 0;
    virtual void SetRoot(const pyx::types::string8_t& id) = 0;
    virtual void Commit() = 0;
    // Hands the inventory reference to the caller and forgets it; a null
    // `inventory` throws pyx::InvalidArgumentException "Null". A second call
    // hands out null.
    virtual void GetInventory(inventory::IInventory** inventory) = 0;
};

// T is inventory::IInventoryBuilder or inventory::IInventoryUpdater.
template <class T> class Storage final : public IStorage
{
public:
    // Holds `target` and its inventory; "Unable to get IInventory object."
    // when the target gives none.
    Storage(pyx::IServiceLocator* locator, T* target);

    pyx::types::vector_t<pyx::types::string8_t> GetAllIds() override;
    void Add(const pyx::types::string8_t& id) override;
    void Delete(const pyx::types::string8_t& id) override;
    InfoHolder GetInfo(const pyx::types::string8_t& id) override;
    void SetInfo(const pyx::types::string8_t& id, InfoHolder info) override;
    std::optional<pyx::types::string8_t> GetParent(const pyx::types::string8_t& id) override;
    void SetParent(const pyx::types::string8_t& id, const pyx::types::string8_t& parent) override;
    std::optional<pyx::types::string8_t> GetRoot() override;
    void SetRoot(const pyx::types::string8_t& id) override;
    void Commit() override;
    void GetInventory(inventory::IInventory** inventory) override;

private:
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<T> m_target;
    pyx::objptr_t<inventory::IInventory> m_inventory;
};

extern template class Storage<inventory::IInventoryBuilder>;
extern template class Storage<inventory::IInventoryUpdater>;

} // namespace vcenter_facade_detail
} // namespace vzm
