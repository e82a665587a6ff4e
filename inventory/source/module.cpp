// The entry of inventory: the class factory export over the module's class
// table, the unload check and the module's GetTracer, which answers null so
// that every object takes its tracer from the service locator.
#include "inventory_events_dispatcher.h"
#include "inventory_manager.h"
#include "inventory_tools.h"

#include <pyx/modruntime.h>
#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::inventory::InventoryEventsDispatcher>(0x21719D6Au),
    pyx::ClassEntryFor<vzm::inventory::InventoryManager>(0x3A562DA0u),
    pyx::ClassEntryFor<vzm::inventory::InventoryTools>(0x591F2145u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
PYX_MODULE_GET_TRACER()
