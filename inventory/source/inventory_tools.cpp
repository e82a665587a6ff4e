#include "inventory_tools.h"

#include "trace_text.h"

#include <inventory/iinventory_manager.h>
#include <inventory/imob_id_finder.h>

#include <pyx/guarded.h>
#include <pyx/ienvironment.h>
#include <pyx/objclient.h>

namespace vzm {
namespace inventory {

using pyx::result_t;

namespace {
constexpr const char* kSourceFile = "source\\inventory_tools";
}

result_t InventoryTools::FindSelf(pyx::string16_t& uuid, MobId& found)
{
    pyx::objptr_t<pyx::IEnvironment> env;
    result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                 "pyx::GetInterface(GetServiceLocator(), env.Ref())",
                                 pyx::GetInterface(GetServiceLocator(), env.Ref()));
    if (PYX_FAILED(result))
        return result;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "env->ExpandEnvironmentVars(u\"%BIOS-UUID%\", uuid)",
                        env->ExpandEnvironmentVars(u"%BIOS-UUID%", &uuid));
    if (PYX_FAILED(result))
        return result;
    pyx::objptr_t<IMobIdFinder> mobIdFinder;
    result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                        "pyx::GetInterface(GetServiceLocator(), mobIdFinder.Ref())",
                        pyx::GetInterface(GetServiceLocator(), mobIdFinder.Ref()));
    if (PYX_FAILED(result))
        return result;
    return TraceCheck(GetTracer(), kSourceFile, __LINE__,
                      "mobIdFinder->FindMobId(uuid, pyx::string16_t(), selfManagedObjectId)",
                      mobIdFinder->FindMobId(uuid, pyx::string16_t(), found));
}

result_t InventoryTools::GetSelfMobId(MobId& mobId)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        if (m_cached.load(std::memory_order_acquire)) {
            mobId = m_cache;
            return pyx::sOK;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_cached.load(std::memory_order_relaxed)) {
            pyx::string16_t uuid;
            MobId found;
            const result_t result = FindSelf(uuid, found);
            if (PYX_FAILED(result))
                return result;
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Detail, "Got self MobId",
                                   Quoted{found}, " for BIOS-UUID", Quoted16{uuid}, ". Cached.");
            m_cache = std::move(found);
            m_cached.store(true, std::memory_order_release);
        }
        mobId = m_cache;
        return pyx::sOK;
    });
}

result_t InventoryTools::GetMobIdsByType(mob_type_t type, pyx::types::vector_t<MobId>& mobIds)
{
    return pyx::Guarded(GetTracer(), nullptr, [&]() -> result_t {
        pyx::objptr_t<IInventoryManager> invMan;
        result_t result = TraceCheck(GetTracer(), kSourceFile, __LINE__,
                                     "pyx::GetInterface( GetServiceLocator(), invMan.Ref() )",
                                     pyx::GetInterface(GetServiceLocator(), invMan.Ref()));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventory> inv;
        result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "invMan->GetFullInventory( inv.Ref() )",
                       invMan->GetFullInventory(inv.Ref()));
        if (PYX_FAILED(result))
            return result;
        pyx::objptr_t<IInventoryTools> invTools;
        result =
            TraceCheck(GetTracer(), kSourceFile, __LINE__, "inv.QueryInterface( invTools.Ref() )",
                       pyx::QueryInterface(inv, invTools.Ref()));
        if (PYX_FAILED(result))
            return result;
        return invTools->GetMobIdsByType(type, mobIds);
    });
}

} // namespace inventory
} // namespace vzm
