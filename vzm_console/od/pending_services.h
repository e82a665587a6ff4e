// The Intaro service and the creation of the reputation-network information
// provider over the console's interfaces, as the pages controllers call
// them. Their services have not landed yet: pending_services.cpp answers
// for them until they do, and is removed then together with this header's
// declarations of theirs.
#pragma once

#include <od/detail/product_services.h>

#include <console/console_objects.h>

#include <boost/shared_ptr.hpp>

namespace services {
namespace intaro {

class IIntaroService
{
public:
    virtual ~IIntaroService() = default;
    // True when the console's context names a virtual administration server.
    virtual bool IsVirtualServer() = 0;
};

// The process-wide Intaro service over `pIfaces`; empty when it cannot be
// made.
boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces);

} // namespace intaro

// The process-wide reputation-network information provider; empty when
// there is none.
boost::shared_ptr<INmrInfoProviderService>
CreateNmrInfoProviderService(VDPlugin::IEnumInterfaces* pIfaces);

} // namespace services
