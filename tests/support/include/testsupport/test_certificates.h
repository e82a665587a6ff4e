// Certificates for TLS tests, made by the openssl command in a private
// temporary folder: a CA with an intermediate, and leaves for localhost,
// 127.0.0.1 and ::1 signed by the intermediate (valid, expired, not yet
// valid, for another host, for client authentication only), a self-signed
// leaf and a leaf of a second CA that nothing trusts.
//
// Made once per test program (TestCertificates::Shared) or per object.
#pragma once

#include <testsupport/temp_env.h>

#include <string>

namespace testsupport {

class TestCertificates
{
public:
    // The leaves. Each has "<name>.pem", "<name>.key" and
    // "<name>.chain.pem" (the leaf, then the intermediate when it has one).
    static constexpr const char* kLeaf = "leaf";
    static constexpr const char* kExpired = "expired";
    static constexpr const char* kNotYetValid = "notyet";
    static constexpr const char* kWrongHost = "wronghost";   // other.example only
    static constexpr const char* kUnknownCa = "unknownca";   // signed by "otherca"
    static constexpr const char* kClientOnly = "clientonly"; // clientAuth only
    static constexpr const char* kSelfSigned = "selfsigned";

    // Makes every certificate; a failure is reported with ADD_FAILURE and
    // leaves Ok() false.
    TestCertificates();

    // One set for the whole test program.
    static const TestCertificates& Shared();

    bool Ok() const { return m_ok; }
    const std::string& Folder() const { return m_folder.Path(); }
    // The root CA, "ca.pem" (the intermediate is "inter.pem").
    std::string CaFile() const { return m_folder / "ca.pem"; }
    std::string CertificateFile(const std::string& leaf) const
    {
        return m_folder / (leaf + ".pem");
    }
    std::string KeyFile(const std::string& leaf) const { return m_folder / (leaf + ".key"); }
    std::string ChainFile(const std::string& leaf) const
    {
        return m_folder / (leaf + ".chain.pem");
    }
    // The DER bytes of a certificate file of the folder ("leaf.pem", ...).
    std::string Der(const std::string& pemFile) const;

private:
    TempFolder m_folder;
    bool m_ok = false;
};

} // namespace testsupport
