/*
 * Makes the two fixed validity logics, one accepting and one refusing every certificate; each call
 * returns a new object.
 */
#include "certificatevaliditylogic.h"

#include <boost/make_shared.hpp>

namespace services {

boost::shared_ptr<ICertificateValidityLogic> CreateNotProtectValidityLogic()
{
    return boost::make_shared<detail::CertificateValidityNotProtectLogic>();
}

boost::shared_ptr<ICertificateValidityLogic> CreateFailValidityLogic()
{
    return boost::make_shared<detail::CertificateValidityFailLogic>();
}

} // namespace services
