// The entry of infra_manager_schema: its type-descriptor registry and its
// proxy/stub factory by class id.
#include "proxy_stub.h"
#include "registry.h"

#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vcenter::SDMapNamespace::TypeDescriptorStaticRegistry>(0x3C765326u),
    pyx::ClassEntryFor<pyx::remoting::detail::ProxyStubStaticFactoryImpl<
        vzm::vcenter::proxy_factory_PSMap::Parameters>>(0xB61846D0u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
