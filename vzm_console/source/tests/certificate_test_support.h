// Helpers of the certificate tests: one set of generated certificates for
// the whole test process (the validator builds its trust store once per
// process, from the trust file named by VZM_EXTRA_CA_FILE), and decoded
// certificate lists that free themselves.
#pragma once

#include "certificatevalidationtypes.h"

#include <pyx/vector.h>

#include <testsupport/openssl_certs.h>

#include <cstdlib>
#include <initializer_list>
#include <string>

#include <openssl/x509.h>

namespace certtest {

inline const testsupport::TestCertificates& Certificates()
{
    static const testsupport::TestCertificates* certificates = [] {
        auto* made = new testsupport::TestCertificates();
        setenv("VZM_EXTRA_CA_FILE", made->TrustFile().c_str(), 1);
        return made;
    }();
    return *certificates;
}

inline X509* Decode(const std::string& der)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    return d2i_X509(nullptr, &p, static_cast<long>(der.size()));
}

// Decoded certificates by name, in order, released with the list.
class CertificateList
{
public:
    CertificateList(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_items.push_back(Decode(Certificates().Der(name)));
    }
    CertificateList(const CertificateList&) = delete;
    CertificateList& operator=(const CertificateList&) = delete;
    ~CertificateList()
    {
        for (X509* certificate : m_items)
            X509_free(certificate);
    }
    const pyx::types::vector_t<X509*>& Get() const { return m_items; }

private:
    pyx::types::vector_t<X509*> m_items;
};

// A chain record that holds `names`' certificates, with an error status.
inline services::detail::CertificateChainContext*
MakeChain(std::initializer_list<const char*> names, uint32_t errorStatus = 0)
{
    auto* chain = new services::detail::CertificateChainContext();
    chain->certificates = sk_X509_new_null();
    for (const char* name : names)
        sk_X509_push(chain->certificates, Decode(Certificates().Der(name)));
    chain->errorStatus = errorStatus;
    return chain;
}

} // namespace certtest
