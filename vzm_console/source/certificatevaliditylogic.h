// The decision about a server certificate that is neither ignored nor
// installed for its server: accept it, remember it for the logon session or
// for good, or refuse it.
#pragma once

#include "certificatevalidationtypes.h"

#include <framework/idisposable.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace services {

struct CertificateValidityLogicResult
{
    enum Type : int32_t
    {
        Ok = 0,               // accept, remember nothing
        Ignore = 1,           // accept and put on the list of ignored certificates
        IgnoreAndInstall = 2, // as Ignore, then install for the server
        Cancel = 3,           // refuse
        Failed = 4,           // refuse
    };
};

class ICertificateValidityLogic : public framework::IDisposable
{
public:
    // May be called on any thread; returns only once it has an answer.
    // `installedThumbprint` is empty when nothing is installed for the
    // server.
    virtual CertificateValidityLogicResult::Type
    CheckValidity(const CertificateValidateResults& results, const pyx::types::string16_t& host,
                  const pyx::types::string16_t& commonName, const CertificateHolder& certificate,
                  const pyx::types::vector_t<uint8_t>& installedThumbprint) = 0;
    // Gives up a decision in progress; later CheckValidity calls answer
    // Cancel without asking anyone.
    virtual void Cancel() = 0;
};

namespace detail {

// Accepts every certificate.
class CertificateValidityNotProtectLogic : public ICertificateValidityLogic
{
public:
    CertificateValidityLogicResult::Type
    CheckValidity(const CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return CertificateValidityLogicResult::Ok;
    }
    void Cancel() override {}
};

// Refuses every certificate.
class CertificateValidityFailLogic : public ICertificateValidityLogic
{
public:
    CertificateValidityLogicResult::Type
    CheckValidity(const CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return CertificateValidityLogicResult::Failed;
    }
    void Cancel() override {}
};

} // namespace detail

boost::shared_ptr<ICertificateValidityLogic> CreateNotProtectValidityLogic();
boost::shared_ptr<ICertificateValidityLogic> CreateFailValidityLogic();

} // namespace services
