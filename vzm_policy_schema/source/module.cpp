// The entry of vzm_policy_schema: its type-descriptor registry and its
// proxy/stub factory by class id, and the shared policy identifiers.
#include "proxy_stub.h"
#include "registry.h"

#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/module.h>
#include <pyx/remoting.h>
#include <pyx/string.h>

namespace {

using ProxyStubFactory = pyx::remoting::detail::ProxyStubStaticFactoryImpl<
    vzm::vzm_policy::proxy_factory_PSMap::Parameters>;

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vzm_policy::SDMapNamespace::TypeDescriptorStaticRegistry>(0xD06F105Bu),
    pyx::ClassEntryFor<ProxyStubFactory>(0x5A0105ADu),
};

// Built when the module is loaded and destroyed when it is unloaded; the
// module itself does not use them.
const pyx::types::string8_t kMainProfileId(vzm::vzm_policy::kMainProfileId);
const pyx::types::string8_t kNotProtectedProfileId(vzm::vzm_policy::kNotProtectedProfileId);
const pyx::types::string16_t kPolicyIdentifier(vzm::vzm_policy::kPolicyIdentifier);

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
