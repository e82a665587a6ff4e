// The entry of infra_manager_schema: its type-descriptor registry and its
// proxy/stub factory by class id.
#include "proxy_stub.h"
#include "registry.h"

#include <pyx/module.h>
#include <pyx/remoting.h>

namespace {

using ProxyStubFactory = pyx::remoting::detail::ProxyStubStaticFactoryImpl<
    vzm::vcenter::proxy_factory_PSMap::Parameters>;

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vcenter::SDMapNamespace::TypeDescriptorStaticRegistry>(0x3C765326u),
    pyx::ClassEntryFor<ProxyStubFactory>(0xB61846D0u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
