// Stand-ins for the defaults provider and the first-time set-up until they
// land.
#include "od/plugin_objects.h"

namespace od {

VDPlugin::IDefaultsProvider2* CreateDefaultProvider()
{
    return nullptr;
}

VDPlugin::IFirstTimeProductSetup*
CreateFirstTimeProductSetup(boost::shared_ptr<framework::localization::ILocalizer>)
{
    return nullptr;
}

} // namespace od
