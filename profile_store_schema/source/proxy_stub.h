// The proxy/stub map of profile_store_schema: the proxies and stubs of the
// three interfaces of the protection-profile service.
#pragma once

#include <pyx/remoting.h>

namespace vzm {
namespace profile_store {
namespace proxy_factory_PSMap {

// The map, in its fixed order: IProtectionPolicyManager, IProfileProvider,
// ITenantsProtectionPolicyManager.
struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};

} // namespace proxy_factory_PSMap
} // namespace profile_store
} // namespace vzm
