// The entry of vzm_external_services: the default settings of VM scan tasks
// and their settings converter.
//
// Its manifest lines (vzm.pyxsm):
//     service 0x0712B4BE 0x5CD6389D 0x5CD6389D
//     lazy 0xB0377A10 0x6F90DB1D 0x6F90DB1D     (it opens a dictionary)
#include "default_settings_provider_impl.h"
#include "settings_converter_impl.h"

#include <pyx/module.h>

namespace {
namespace task = vzm::vm_list_scanner_task;
const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<task::DefaultSettingsProviderImpl>(task::kDefaultSettingsProviderClassId),
    pyx::ClassEntryFor<task::SettingsConverterImpl>(task::kSettingsConverterClassId),
};
} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
