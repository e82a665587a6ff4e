// Creation of the VM state list service and its hand-over to the VM state
// list page through the page's creation parameters.
#pragma once

#include <console/console_objects.h>
#include <framework/ui/base/creation_parameters.h>
#include <services/vmlist/ivmstatelistservice.h>
#include <services/vmlist/vmstatelist_clock.h>

#include <boost/shared_ptr.hpp>

namespace pyx {
class ITracer;
}

namespace services {

struct VmStateListCreationParameters : framework::ui::CreationParameters
{
    // The service of the page being created.
    boost::shared_ptr<IVmStateListService> vmStateListService;
};

// What a service works with: the tracer (borrowed, may be null; it must
// outlive the service) and the clock (null: the system's).
struct VmStateListServiceHost
{
    pyx::ITracer* tracer = nullptr;
    boost::shared_ptr<IVmStateListClock> clock;
};

// A new service over the console interfaces `pIfaces` (which must outlive
// it), whose first pass starts at once. The console must offer
// "GUICALLS_FAC", "SRV_VIEWS" and "NH_CONTEXT" (with the cluster id as its
// string "HOSTID"); "CLUSTER_NODES", when offered, must list the cluster's
// security VMs. Construction fails with an exception otherwise: a null
// pointer or a missing object is a contract violation, a list that cannot be
// read "VmStateListService: Failed in creating SVM list", a console error
// "VmStateListService: VDERR::Error has been catched: " and its message.
// A worker that cannot start leaves the service in RequestIsFailed.
//
// The pointer handed out stops the worker when its last copy goes; the
// worker keeps the service until it has ended.
boost::shared_ptr<IVmStateListService> CreateVmStateListService(VDPlugin::IEnumInterfaces* pIfaces,
                                                                const VmStateListServiceHost& host);

// New parameters (empty maps, no profile) holding a new service as above,
// working with the process tracer and the system clock.
boost::shared_ptr<framework::ui::CreationParameters>
CreateVmStateListCreationParameters(VDPlugin::IEnumInterfaces* pIfaces);
// The same over an explicit host.
boost::shared_ptr<framework::ui::CreationParameters>
CreateVmStateListCreationParameters(VDPlugin::IEnumInterfaces* pIfaces,
                                    const VmStateListServiceHost& host);

// The service the parameters hold when they are VmStateListCreationParameters,
// else empty.
boost::shared_ptr<IVmStateListService>
GetVmStateListService(const boost::shared_ptr<framework::ui::CreationParameters>& parameters);

} // namespace services
