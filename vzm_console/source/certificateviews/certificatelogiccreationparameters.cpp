/*
 * Carries a certificate holder inside the general window creation parameters: one function wraps a
 * copy of it, and the other gets it back by testing the dynamic type.
 */
#include "certificateviews/certificatelogiccreationparameters.h"

#include <boost/make_shared.hpp>

namespace services {

CertificateLogicCreationParameters::CertificateLogicCreationParameters() = default;

CertificateLogicCreationParameters::CertificateLogicCreationParameters(
    const CertificateHolder& certificate)
    : m_certificateHolder(certificate)
{
}

CertificateLogicCreationParameters::~CertificateLogicCreationParameters() = default;

boost::shared_ptr<CertificateLogicCreationParameters>
MakeCertificateLogicCreationParameters(const CertificateHolder& certificate)
{
    return boost::make_shared<CertificateLogicCreationParameters>(certificate);
}

CertificateHolder
GetCertificateHolder(const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    // dynamic_cast turns a null pointer into null, so missing parameters and parameters of another
    // type take the same path to the empty holder.
    const auto* certificate =
        dynamic_cast<const CertificateLogicCreationParameters*>(parameters.get());
    return certificate ? certificate->m_certificateHolder : CertificateHolder();
}

} // namespace services
