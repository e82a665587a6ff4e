// The entry of vzm_policy: the default policy provider, the policy
// converter and the reputation-network settings converter.
//
// Its manifest lines (vzm.pyxsm):
//     service 0xE61FAEBA 0xE61FAEBA 0x2171E171
//     lazy 0x0738A6B6 0x0738A6B6 0x58027B33     (it opens a dictionary)
#include "default_vzm_policy_provider_impl.h"
#include "vzm_policy_converter_impl.h"

#include <pyx/module.h>

namespace {
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::DefaultVzmPolicyProviderImpl>(vzm::kDefaultVzmPolicyProviderClassId),
    pyx::ClassEntryFor<vzm::VzmPolicyConverterImpl>(vzm::kVzmPolicyConverterClassId),
};
} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
