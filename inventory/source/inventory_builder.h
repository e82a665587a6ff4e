// The transaction that builds a complete new inventory from nothing. Its
// commit replaces the current inventory and announces a full change.
#pragma once

#include "detail_interfaces.h"

#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_events.h>
#include <inventory/imob_id_converter.h>

#include <pyx/object.h>

namespace vzm {
namespace inventory {

// Both directions copy the id unchanged.
template <class Root> class IdentityConverter : public Root, public IMobIdConverter
{
public:
    using Root::Root;

    pyx::result_t ConvertMobId(const pyx::types::string8_t& mobId,
                               pyx::types::string8_t& convertedMobId) override
    {
        return Copy(mobId, convertedMobId);
    }
    pyx::result_t ConvertMobIdBack(const pyx::types::string8_t& mobId,
                                   pyx::types::string8_t& convertedMobId) override
    {
        return Copy(mobId, convertedMobId);
    }

private:
    static pyx::result_t Copy(const pyx::types::string8_t& from, pyx::types::string8_t& to) noexcept
    {
        try {
            to = from;
            return pyx::sOK;
        } catch (...) {
            return pyx::detail::ResultFromCurrentException();
        }
    }
};

class InventoryBuilderBase : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                             public IInventoryBuilder
{
public:
    explicit InventoryBuilderBase(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}
};

class InventoryBuilder : public IdentityConverter<InventoryBuilderBase>
{
public:
    // The converter is reached through GetMobIdConverter only.
    using Interfaces = pyx::InterfaceList<IInventoryBuilder>;

    explicit InventoryBuilder(pyx::IServiceLocator* locator);
    ~InventoryBuilder();
    // Takes the events sink; creation fails without one.
    pyx::result_t FinalConstruct();
    // Rolls back a transaction that was never committed.
    void FinalRelease();

    // Creates the new inventory and keeps the commiter.
    pyx::result_t Init(detail::IInventoryCommiter* commiter);

    pyx::result_t GetInventory(IInventory** inventory) override;
    pyx::result_t GetMobIdConverter(IMobIdConverter** converter) override;
    pyx::result_t Commit() override;
    pyx::result_t AddMobId(const pyx::types::string8_t& mobId) override;
    pyx::result_t SetParent(const pyx::types::string8_t& mobId,
                            const pyx::types::string8_t& parentMobId) override;
    pyx::result_t SetRoot(const pyx::types::string8_t& mobId) override;
    pyx::result_t SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                          const pyx::types::variant_t& value) override;

private:
    bool IsOpen() const noexcept { return m_build && m_commiter; }

    pyx::objptr_t<IInventoryBuilder> m_build;
    pyx::objptr_t<detail::IInventoryCommiter> m_commiter;
    pyx::objptr_t<IInventoryEvents> m_events;
};

} // namespace inventory
} // namespace vzm
