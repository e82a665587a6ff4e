#include "inventory_builder.h"

#include "inventory.h"
#include "trace_text.h"

#include <pyx/guarded.h>
#include <pyx/objclient.h>

namespace vzm {
namespace inventory {

using pyx::result_t;

InventoryBuilder::InventoryBuilder(pyx::IServiceLocator* locator)
    : IdentityConverter<InventoryBuilderBase>(locator)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryBuilder created.");
}

InventoryBuilder::~InventoryBuilder()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryBuilder destroyed.");
}

result_t InventoryBuilder::FinalConstruct()
{
    return pyx::GetInterface(GetServiceLocator(), m_events.Ref());
}

void InventoryBuilder::FinalRelease()
{
    m_build.reset();
    if (m_commiter) {
        m_commiter->Rollback();
        m_commiter.reset();
    }
}

result_t InventoryBuilder::Init(detail::IInventoryCommiter* commiter)
{
    pyx::objptr_t<IInventory> inventory;
    result_t result = Inventory::Create(GetServiceLocator(), inventory.Ref());
    if (PYX_SUCCEEDED(result))
        result = pyx::QueryInterface(inventory, m_build.Ref());
    if (PYX_FAILED(result) || !commiter) {
        if (PYX_SUCCEEDED(result))
            result = pyx::eInvalidArgument;
        m_build.reset();
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "Can't init InventoryBuilder",
                               ErrorName{result});
        return result;
    }
    m_commiter = commiter;
    return pyx::sOK;
}

result_t InventoryBuilder::GetInventory(IInventory** inventory)
{
    if (!IsOpen())
        return pyx::eInvalidState;
    return m_build->GetInventory(inventory);
}

result_t InventoryBuilder::GetMobIdConverter(IMobIdConverter** converter)
{
    if (!converter)
        return pyx::eInvalidArgument;
    *converter = static_cast<IMobIdConverter*>(this);
    (*converter)->AddRef();
    return pyx::sOK;
}

result_t InventoryBuilder::Commit()
{
    const result_t result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (!IsOpen())
            return pyx::eInvalidState;
        pyx::objptr_t<IInventory> inventory;
        result_t step = m_build->GetInventory(inventory.Ref());
        if (PYX_FAILED(step))
            return step;
        CommitEvent event;
        step = m_commiter->CommitInventoryWithEvent(inventory.get(), event);
        if (PYX_FAILED(step))
            return step;
        m_build.reset();
        m_commiter.reset();
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Notice,
                               "New inventory commited successfully on InventoryBuilder.");
        return pyx::sOK;
    });
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't commit InventoryBuilder", ErrorName{result});
    return result;
}

result_t InventoryBuilder::AddMobId(const pyx::types::string8_t& mobId)
{
    return IsOpen() ? m_build->AddMobId(mobId) : pyx::eInvalidState;
}

result_t InventoryBuilder::SetParent(const pyx::types::string8_t& mobId,
                                     const pyx::types::string8_t& parentMobId)
{
    return IsOpen() ? m_build->SetParent(mobId, parentMobId) : pyx::eInvalidState;
}

result_t InventoryBuilder::SetRoot(const pyx::types::string8_t& mobId)
{
    return IsOpen() ? m_build->SetRoot(mobId) : pyx::eInvalidState;
}

result_t InventoryBuilder::SetData(const pyx::types::string8_t& mobId, uint32_t propId,
                                   const pyx::types::variant_t& value)
{
    return IsOpen() ? m_build->SetData(mobId, propId, value) : pyx::eInvalidState;
}

} // namespace inventory
} // namespace vzm
