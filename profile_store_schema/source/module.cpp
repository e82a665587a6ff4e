// The entry of profile_store_schema: its type-descriptor registry and its
// proxy/stub factory by class id.
#include "proxy_stub.h"
#include "registry.h"

#include <pyx/module.h>
#include <pyx/remoting.h>

namespace {

using ProxyStubFactory = pyx::remoting::detail::ProxyStubStaticFactoryImpl<
    vzm::profile_store::proxy_factory_PSMap::Parameters>;

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::profile_store::SDMapNamespace::TypeDescriptorStaticRegistry>(
        0xD30FE579u),
    pyx::ClassEntryFor<ProxyStubFactory>(0x5961F08Fu),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
