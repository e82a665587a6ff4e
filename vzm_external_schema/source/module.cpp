// The entry of vzm_external_schema: its type-descriptor registry only (the
// module carries no proxies or stubs).
#include "registry.h"

#include <pyx/module.h>

namespace {

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<vzm::vzm_od_plugin::SDMapNamespace::TypeDescriptorStaticRegistry>(
        0x3D0CAFE5u),
};

} // namespace

PYX_MODULE_ENTRY(pyx::MakeClassTable(kClasses))
