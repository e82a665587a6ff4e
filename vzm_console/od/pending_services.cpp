// Stand-ins until the Intaro service and the provider's creation land: no
// Intaro service, and the provider that the product services installed.
#include "pending_services.h"

namespace services {
namespace intaro {

boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces*)
{
    return {};
}

} // namespace intaro

boost::shared_ptr<INmrInfoProviderService> CreateNmrInfoProviderService(VDPlugin::IEnumInterfaces*)
{
    return GetNmrInfoProviderService();
}

} // namespace services
