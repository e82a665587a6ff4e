// The service manager module's entry.
#include "service_manager.h"

#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<brixel_host::ServiceManagerFactory>(pyx::kServiceManagerFactoryClassId),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
