// Test certificates made by the openssl command into a private temporary
// folder: a trusted root with an intermediate, leaves for every fault a
// chain check can find, and untrusted or constrained roots. Every key is an
// EC P-256 key (quick to make); certificates are signed with SHA-256.
//
//   testsupport::TestCertificates certs;      // makes them all, once
//   std::string der = certs.Der("leaf");      // the DER bytes
//   certs.TrustFile();                        // PEM file of the trusted roots
//
// Names (all leaves name CN=localhost unless said otherwise):
//   root, intermediate, leaf         trusted chain; leaf for DNS:localhost and
//                                    IP:127.0.0.1, serverAuth
//   selfsigned                       a self-signed leaf for localhost
//   expired, notyetvalid             leaves under intermediate outside their dates
//   expiredselfsigned                both faults at once
//   wronghost                        a leaf for other.example only
//   unknownroot, unknownleaf         a chain under a root nobody trusts
//   clientauth                       clientAuth only
//   sgc                              1.3.6.1.4.1.311.10.3.1 only
//   noeku                            no extended key usage
//   critical                         an unknown critical extension
//   pathroot, pathintermediate, pathleaf
//                                    a trusted root with pathlen:0 that signed a CA
//   ncroot, ncleaf                   a trusted root permitting DNS:example.com only
//   iponly                           IP:127.0.0.1 only
//   wildcard                         DNS:*.example.com only
#pragma once

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

class TestCertificates
{
public:
    TestCertificates()
    {
        WriteFile(m_folder / "ca.cnf", CaConfig());
        WriteFile(m_folder / "index.txt", "");
        WriteFile(m_folder / "serial", "1000\n");
        Root("root", "Test Root", "");
        Issue("intermediate", "root", "/CN=Test Intermediate", kCaExtensions, kValid);
        Issue("leaf", "intermediate", "/CN=localhost",
              kServer + "subjectAltName=DNS:localhost,IP:127.0.0.1\n", kValid);
        SelfSigned("selfsigned", kValid);
        SelfSigned("expiredselfsigned", kExpired);
        Issue("expired", "intermediate", "/CN=localhost", kServer + kLocalhost, kExpired);
        Issue("notyetvalid", "intermediate", "/CN=localhost", kServer + kLocalhost, kNotYetValid);
        Issue("wronghost", "intermediate", "/CN=other.example",
              kServer + "subjectAltName=DNS:other.example\n", kValid);
        Root("unknownroot", "Unknown Root", "");
        Issue("unknownleaf", "unknownroot", "/CN=localhost", kServer + kLocalhost, kValid);
        Issue("clientauth", "intermediate", "/CN=localhost",
              "extendedKeyUsage=clientAuth\n" + kLocalhost, kValid);
        Issue("sgc", "intermediate", "/CN=localhost",
              "extendedKeyUsage=1.3.6.1.4.1.311.10.3.1\n" + kLocalhost, kValid);
        Issue("noeku", "intermediate", "/CN=localhost", kLocalhost, kValid);
        Issue("critical", "intermediate", "/CN=localhost",
              kServer + kLocalhost + "1.2.3.4=critical,ASN1:NULL\n", kValid);
        Root("pathroot", "Path Root", "basicConstraints=critical,CA:TRUE,pathlen:0\n");
        Issue("pathintermediate", "pathroot", "/CN=Path Intermediate", kCaExtensions, kValid);
        Issue("pathleaf", "pathintermediate", "/CN=localhost", kServer + kLocalhost, kValid);
        Root("ncroot", "Constrained Root", "nameConstraints=critical,permitted;DNS:example.com\n");
        Issue("ncleaf", "ncroot", "/CN=localhost", kServer + kLocalhost, kValid);
        Issue("iponly", "intermediate", "/CN=127.0.0.1", kServer + "subjectAltName=IP:127.0.0.1\n",
              kValid);
        Issue("wildcard", "intermediate", "/CN=*.example.com",
              kServer + "subjectAltName=DNS:*.example.com\n", kValid);
        WriteFile(TrustFile(),
                  ReadFile(Pem("root")) + ReadFile(Pem("pathroot")) + ReadFile(Pem("ncroot")));
    }
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    std::string Pem(const std::string& name) const { return m_folder / (name + ".pem"); }
    // The certificate's DER bytes (converted once, then kept). Not for
    // several threads at once.
    std::string Der(const std::string& name) const
    {
        auto found = m_der.find(name);
        if (found != m_der.end())
            return found->second;
        const std::string path = m_folder / (name + ".der");
        Openssl("x509 -in " + Pem(name) + " -outform DER -out " + path);
        return m_der[name] = ReadFile(path);
    }
    // A PEM file holding the trusted roots: root, pathroot and ncroot.
    std::string TrustFile() const { return m_folder / "trusted.pem"; }
    const TempFolder& Folder() const { return m_folder; }

    // Runs `openssl <arguments>` and answers its standard output; a failure
    // is a test failure.
    std::string Openssl(const std::string& arguments) const
    {
        const std::string out = m_folder / "openssl.out";
        const std::string command =
            "openssl " + arguments + " > " + out + " 2> " + (m_folder / "openssl.err");
        if (std::system(command.c_str()) != 0)
            ADD_FAILURE() << command << ": " << ReadFile(m_folder / "openssl.err");
        return ReadFile(out);
    }

private:
    struct Dates
    {
        const char* start;
        const char* end;
    };
    static constexpr Dates kValid{"20200101000000Z", "20491231235959Z"};
    static constexpr Dates kExpired{"20100101000000Z", "20110101000000Z"};
    static constexpr Dates kNotYetValid{"20480101000000Z", "20491231235959Z"};
    inline static const std::string kCaExtensions =
        "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";
    inline static const std::string kServer = "extendedKeyUsage=serverAuth\n";
    inline static const std::string kLocalhost = "subjectAltName=DNS:localhost\n";

    std::string CaConfig() const
    {
        return "[ca]\ndefault_ca=test_ca\n[test_ca]\ndir=" + m_folder.Path() +
               "\ndatabase=$dir/index.txt\nnew_certs_dir=$dir\nserial=$dir/serial\n"
               "default_md=sha256\npolicy=any\nunique_subject=no\nemail_in_dn=no\n"
               "[any]\ncommonName=supplied\n[req]\ndistinguished_name=dn\n[dn]\n";
    }

    void Key(const std::string& name) const
    {
        Openssl("genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " +
                (m_folder / (name + ".key")));
    }
    void Request(const std::string& name, const std::string& subject) const
    {
        Key(name);
        Openssl("req -new -config " + (m_folder / "ca.cnf") + " -key " +
                (m_folder / (name + ".key")) + " -subj \"" + subject + "\" -out " +
                (m_folder / (name + ".csr")));
    }
    void Sign(const std::string& name, const std::string& issuer, const std::string& extensions,
              Dates dates, bool selfSign) const
    {
        const std::string ext = m_folder / (name + ".ext");
        WriteFile(ext, "[ext]\n" + extensions);
        std::string arguments = "ca -batch -notext -config " + (m_folder / "ca.cnf") + " -in " +
                                (m_folder / (name + ".csr")) + " -out " + Pem(name) + " -extfile " +
                                ext + " -extensions ext -startdate " + dates.start + " -enddate " +
                                dates.end + " -keyfile " + (m_folder / (issuer + ".key"));
        arguments += selfSign ? std::string(" -selfsign") : " -cert " + Pem(issuer);
        Openssl(arguments);
    }
    void Root(const std::string& name, const std::string& commonName, const std::string& extra)
    {
        Request(name, "/CN=" + commonName);
        Sign(name, name,
             extra.empty() ? kCaExtensions
                           : extra + "keyUsage=critical,keyCertSign,cRLSign\n" +
                                 (extra.find("basicConstraints") == std::string::npos
                                      ? "basicConstraints=critical,CA:TRUE\n"
                                      : ""),
             kValid, true);
    }
    void SelfSigned(const std::string& name, Dates dates)
    {
        Request(name, "/CN=localhost");
        Sign(name, name, kServer + kLocalhost, dates, true);
    }
    void Issue(const std::string& name, const std::string& issuer, const std::string& subject,
               const std::string& extensions, Dates dates)
    {
        Request(name, subject);
        Sign(name, issuer, extensions, dates, false);
    }

    TempFolder m_folder;
    mutable std::map<std::string, std::string> m_der;
};

} // namespace testsupport
