// Creation of the SVM properties service and its hand-over to the view
// models of the SVM pages through their creation parameters.
#pragma once

#include <brixel/omnideck/iparams_converter.h>
#include <console/console_objects.h>
#include <services/svm_prop/creation_parameters.h>
#include <services/svm_prop/isvmpropservice.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace pyx {
class IServiceLocator;
class ITracer;
} // namespace pyx

namespace services {

struct SvmPropServiceCreationParameters : framework::ui::CreationParameters
{
    boost::shared_ptr<ISvmPropService> m_svmPropService;
};

// The host services a service object works with (borrowed; both may be
// null, and then the service starts nothing and traces nothing).
struct SvmPropServiceHost
{
    pyx::IServiceLocator* locator = nullptr;
    pyx::ITracer* tracer = nullptr;
};

// New parameters (empty maps, no profile) holding the SVM properties service
// of the console interfaces `pIfaces` (one property sheet, one SVM). Pages of
// the same interfaces share one service object, created at the first call
// over `paramsConverter` and the plug-in's product code and version, and
// fetching for all of them; each parameters object holds its own share.
// A share's Stop, or its end, lets go of the service: the service stops its
// jobs when the last share has let go. `pIfaces` and `paramsConverter` must
// not be null (contract failure). The service works with the service host's
// root locator and tracer.
boost::shared_ptr<SvmPropServiceCreationParameters> CreateSvmPropServiceCreationParameters(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    const std::u16string& productCode, const std::u16string& productVersion);

// The same over explicit host services.
boost::shared_ptr<SvmPropServiceCreationParameters> CreateSvmPropServiceCreationParameters(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    const std::u16string& productCode, const std::u16string& productVersion,
    const SvmPropServiceHost& host);

// The service the parameters hold when they are
// SvmPropServiceCreationParameters, else empty.
boost::shared_ptr<ISvmPropService>
GetSvmPropService(const boost::shared_ptr<framework::ui::CreationParameters>& parameters);

// One service object of its own (not shared with other pages): the
// constructor's contract and Init as described for the shared one.
boost::shared_ptr<ISvmPropService>
CreateSvmPropService(VDPlugin::IEnumInterfaces* pIfaces,
                     brixel::omnideck::IParamsConverter* paramsConverter,
                     const std::u16string& productCode, const std::u16string& productVersion,
                     const SvmPropServiceHost& host);

} // namespace services
