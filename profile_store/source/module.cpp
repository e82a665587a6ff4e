// The entry of profile_store: the built-in anti-malware defaults.
//
// Its manifest line (vzm.pyxsm):
//     service 0x135D2D50 0x00A101F1 0x00A101F1
#include "default_av_settings_provider_impl.h"

#include <pyx/module.h>

namespace {
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::profile_store::DefaultAvSettingsProviderImpl>(
        vzm::profile_store::kDefaultAvSettingsProviderClassId),
};
} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
