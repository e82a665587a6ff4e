// The entry of text_catalog_schema: its type-descriptor registry and its
// proxy/stub factory by class id.
#include "proxy_stub.h"
#include "registry.h"

#include <pyx/module.h>
#include <pyx/remoting.h>

namespace {

using ProxyStubFactory = pyx::remoting::detail::ProxyStubStaticFactoryImpl<
    vzm::text_catalog::proxy_factory_PSMap::Parameters>;

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::text_catalog::SDMapNamespace::TypeDescriptorStaticRegistry>(
        0x9FB24AD7u),
    pyx::ClassEntryFor<ProxyStubFactory>(0x15DC5F21u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
