// The entry of infra_manager: the class factory export over the module's
// class table, the unload check and the module's GetTracer.
#include <pyx/modruntime.h>
#include <pyx/module.h>

// The facade classes, their dispatchers and updaters join the table as they
// are built; until then the module serves no class.
PYX_MODULE_ENTRY(pyx::kEmptyClassTable)
PYX_MODULE_GET_TRACER()
