// The entry of vzm_policy: the default policy provider, the policy
// converter and the reputation-network settings converter.
//
// Its manifest lines (vzm.pyxsm):
//     service 0xE61FAEBA 0x2171E171 0x2171E171
//     service 0xFA1D924D 0x448B0F10 0x448B0F10
//     lazy 0x0738A6B6 0x58027B33 0x58027B33     (it opens a dictionary)
#include "default_vzm_policy_provider_impl.h"
#include "nmr_settings_converter_impl.h"
#include "vzm_policy_converter_impl.h"

#include <pyx/module.h>

namespace {
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::DefaultVzmPolicyProviderImpl>(vzm::kDefaultVzmPolicyProviderClassId),
    pyx::ClassEntryFor<vzm::VzmPolicyConverterImpl>(vzm::kVzmPolicyConverterClassId),
    pyx::ClassEntryFor<vzm::NmrSettingsConverterImpl>(vzm::kNmrSettingsConverterClassId),
};
} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
