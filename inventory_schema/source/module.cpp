// The entry of inventory_schema: its type-descriptor registry and its
// proxy/stub factory by class id.
#include "proxy_stub.h"
#include "registry.h"

#include <pyx/module.h>
#include <pyx/remoting.h>

namespace {

using ProxyStubFactory = pyx::remoting::detail::ProxyStubStaticFactoryImpl<
    vzm::inventory::proxy_factory_PSMap::Parameters>;

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::inventory::SDMapNamespace::TypeDescriptorStaticRegistry>(0xFED7BB5Eu),
    pyx::ClassEntryFor<ProxyStubFactory>(0x74B9AEA8u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
