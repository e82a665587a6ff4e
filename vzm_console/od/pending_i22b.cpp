// Stand-ins for the configurators and the page grouping until they land.
#include "od/plugin_objects.h"

namespace od {

VDSTD::CAutoPtr<VDPlugin::IVDConfigurator>
CreateConfigurator(VDPlugin::IVDConfigurator::tagCONFIGURATOR_TYPES,
                   VDPlugin::IVDConfigurator::tagPAGE_TYPES, const char16_t*)
{
    return {};
}

VDPlugin::IPropGrouping2* CreatePropGrouping()
{
    return nullptr;
}

} // namespace od
