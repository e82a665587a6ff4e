#include "inventory_updater.h"

#include "inventory.h"
#include "trace_text.h"

#include <pyx/guarded.h>
#include <pyx/objclient.h>

namespace vzm {
namespace inventory {

using pyx::result_t;

namespace {
constexpr const char* kSourceFile = "source\\inventory_updater";
}

InventoryUpdater::InventoryUpdater(pyx::IServiceLocator* locator)
    : IdentityConverter<InventoryUpdaterBase>(locator)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryUpdater created.");
}

InventoryUpdater::~InventoryUpdater()
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "InventoryUpdater destroyed.");
}

result_t InventoryUpdater::FinalConstruct()
{
    return pyx::GetInterface(GetServiceLocator(), m_events.Ref());
}

void InventoryUpdater::FinalRelease()
{
    m_updater.reset();
    m_copy = nullptr;
    if (m_commiter) {
        m_commiter->Rollback();
        m_commiter.reset();
    }
}

result_t InventoryUpdater::Init(IInventory* inventory, detail::IInventoryCommiter* commiter)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (!inventory || !commiter)
            return pyx::eInvalidArgument;
        pyx::objptr_t<detail::IInventoryCopier> copier;
        result_t result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "inv.QueryInterface( copier.Ref() )",
                       pyx::QueryInterface(inventory, copier.Ref()));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventory> copy;
        result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "copier->CopyInventory( copy.Ref() )",
                       copier->CopyInventory(copy.Ref()));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventoryUpdater> updater;
        result = pyx::QueryInterface(copy, updater.Ref());
        if (PYX_FAILED(result))
            return result;
        m_copy = dynamic_cast<Inventory*>(copy.get());
        if (!m_copy)
            return pyx::eInvalidArgument;
        m_updater = std::move(updater);
        m_commiter = commiter;
        return pyx::sOK;
    });
}

void InventoryUpdater::Note(const MobId& mobId, Change change)
{
    const auto inserted = m_changes.emplace(mobId, change);
    if (inserted.second) {
        m_order.push_back(mobId);
        return;
    }
    Change& state = inserted.first->second;
    switch (change) {
    case Change::Added:
        // Present again: new stays new, an old node deleted and made anew
        // was there before and is there now.
        state = state == Change::Deleted ? Change::Updated : Change::Added;
        break;
    case Change::Deleted:
        state = state == Change::Added || state == Change::Transient ? Change::Transient
                                                                     : Change::Deleted;
        break;
    default:
        break;
    }
}

void InventoryUpdater::NoteUpdated(const MobId& mobId)
{
    // Only an id not seen yet becomes "updated": an added one stays added.
    if (m_changes.emplace(mobId, Change::Updated).second)
        m_order.push_back(mobId);
}

result_t InventoryUpdater::GetInventory(IInventory** inventory)
{
    if (!IsOpen())
        return pyx::eInvalidState;
    return m_updater->GetInventory(inventory);
}

result_t InventoryUpdater::GetMobIdConverter(IMobIdConverter** converter)
{
    if (!converter)
        return pyx::eInvalidArgument;
    *converter = static_cast<IMobIdConverter*>(this);
    (*converter)->AddRef();
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail,
                           "MobIdConverter created successfully.");
    return pyx::sOK;
}

result_t InventoryUpdater::Commit()
{
    const result_t result = pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (!IsOpen())
            return pyx::eInvalidState;
        pyx::objptr_t<IInventory> copy;
        result_t step = m_updater->GetInventory(copy.Ref());
        if (PYX_FAILED(step))
            return step;
        CommitEvent event;
        event.updated = true;
        for (const MobId& id : m_order) {
            switch (m_changes.find(id)->second) {
            case Change::Added:
                event.added.push_back(id);
                break;
            case Change::Deleted:
                event.deleted.push_back(id);
                break;
            case Change::Updated:
                event.changed.push_back(id);
                break;
            case Change::Transient:
                break;
            }
        }
        step = m_commiter->CommitInventoryWithEvent(copy.get(), event);
        if (PYX_FAILED(step))
            return step;
        m_updater.reset();
        m_copy = nullptr;
        m_commiter.reset();
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Notice,
                               "New inventory commited successfully on InventoryUpdater.");
        return pyx::sOK;
    });
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                               "Can't commit InventoryUpdater", ErrorName{result});
    return result;
}

result_t InventoryUpdater::AddMobId(const MobId& mobId)
{
    if (!IsOpen())
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = m_updater->AddMobId(mobId);
        if (PYX_SUCCEEDED(result))
            Note(mobId, Change::Added);
        return result;
    });
}

result_t InventoryUpdater::DelMobId(const MobId& mobId)
{
    if (!IsOpen())
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = m_updater->DelMobId(mobId);
        if (PYX_SUCCEEDED(result)) {
            for (const MobId& child : m_copy->LastMovedChildren())
                NoteUpdated(child);
            Note(mobId, Change::Deleted);
        }
        return result;
    });
}

result_t InventoryUpdater::SetParent(const MobId& mobId, const MobId& parentMobId)
{
    if (!IsOpen())
        return pyx::eInvalidState;
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = m_updater->SetParent(mobId, parentMobId);
        if (PYX_SUCCEEDED(result))
            NoteUpdated(mobId);
        return result;
    });
}

result_t InventoryUpdater::SetData(const MobId& mobId, uint32_t propId,
                                   const pyx::types::variant_t& value)
{
    if (!IsOpen()) {
        TraceCheckFalse(GetTracer(), kSourceFile, __LINE__, "m_updater != 0");
        return pyx::eInvalidState;
    }
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        const result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                           "m_updater->SetData( mobId, propId, data )",
                                           m_updater->SetData(mobId, propId, value));
        if (PYX_FAILED(result))
            return result;
        NoteUpdated(mobId);
        return pyx::sOK;
    });
}

} // namespace inventory
} // namespace vzm
