// The entry of vcenter_connector.so: the connector as a class of its own.
#include "vcenter_connector_impl.h"

#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vcenter_connector::FixtureConnector>(vcenter_connector::kVcConnectorClassId),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
