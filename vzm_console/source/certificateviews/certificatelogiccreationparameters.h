// The creation parameters of the certificate windows: the certificate prompt
// opens its windows with the holder of the server certificate in question,
// and the certificate view model takes the certificate back out of them.
#pragma once

#include <certificatevalidationtypes.h>
#include <framework/ui/base/creation_parameters.h>

#include <boost/shared_ptr.hpp>

namespace services {

struct CertificateLogicCreationParameters : framework::ui::CreationParameters
{
    // Default base part; a holder without a chain.
    CertificateLogicCreationParameters();
    // Default base part; a copy of `certificate`, sharing its chain.
    explicit CertificateLogicCreationParameters(const CertificateHolder& certificate);
    ~CertificateLogicCreationParameters() override;

    CertificateLogicCreationParameters(const CertificateLogicCreationParameters&) = default;
    CertificateLogicCreationParameters&
    operator=(const CertificateLogicCreationParameters&) = default;

    CertificateHolder m_certificateHolder;
};

// New parameters (empty maps, no profile, not an initial creation), made in
// one allocation, holding a copy of `certificate`.
boost::shared_ptr<CertificateLogicCreationParameters>
MakeCertificateLogicCreationParameters(const CertificateHolder& certificate);

// A copy of the holder that `parameters` carry when they are
// CertificateLogicCreationParameters; otherwise (other parameters, or none)
// a new holder without a chain.
CertificateHolder
GetCertificateHolder(const boost::shared_ptr<framework::ui::CreationParameters>& parameters);

} // namespace services
