// The entry of infra_manager: the class factory export over the module's
// class table, the unload check and the module's GetTracer.
#include "object_info_updater.h"

#include <pyx/modruntime.h>
#include <pyx/module.h>

namespace {

// The facade classes and their dispatchers join the table as they are built.
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vcenter::ObjectInfoUpdater>(vzm::vcenter::ObjectInfoUpdater::kClassId),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
PYX_MODULE_GET_TRACER()
