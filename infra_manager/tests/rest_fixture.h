// What the transport and the client need around them in a test: a locator
// with the host's HTTP client and XML storage, descriptors for the three
// credentials records, a recording tracer, and the local HTTPS server with a
// certificate the client trusts.
#pragma once

#include "rest_client.h"

#include <intaro_server/https_server.h>
#include <network_services/http_client.h>
#include <pyx_host/xml_services.h>

#include <pyx/objptr.h>
#include <pyx/xml_storage.h>
#include <testsupport/http_credentials.h>
#include <testsupport/meta_info.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace vzm_test {

using testsupport::CredentialsDescriptor;

class RestEnvironment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.Ok());
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            services.registry.Register(CredentialsDescriptor(id));
        ASSERT_EQ(network_services::CreateHttpClientFactory(nullptr, httpFactory), 0);
        services.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
        ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&services.locator, xmlFactory.Ref()), 0);
        ASSERT_EQ(xmlFactory->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref()),
                  0);
        services.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());
    }
    // A handler left waiting is released before the server goes: its
    // threads must not outlive the gates they wait on.
    void TearDown() override
    {
        release.Open();
        arrived.Open();
        server.reset();
    }

    void Serve(intaro_server::Handler handler,
               const char* leaf = testsupport::TestCertificates::kLeaf)
    {
        intaro_server::ServerOptions options;
        options.certificateChainFile = certificates.ChainFile(leaf);
        options.keyFile = certificates.KeyFile(leaf);
        server = std::make_unique<intaro_server::HttpsServer>(options, std::move(handler));
    }

    vzm::RestClientSettings Settings(int32_t authType = 0) const
    {
        vzm::RestClientSettings settings;
        settings.authType = authType;
        settings.address = server ? server->Address().c_str() : "127.0.0.1:1";
        settings.userName = "admin";
        settings.password = "s3cret";
        return settings;
    }

    pyx::objptr_t<vzm::RestClientBase> MakeTransport(const vzm::RestClientSettings& settings)
    {
        pyx::objptr_t<vzm::RestClientBase> transport;
        transport.Attach(new vzm::RestClientBase(&services.locator, settings, u"api/1.0/"));
        return transport;
    }

    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    testsupport::ScopedEnv trust{network_services::kExtraCaFileVariable,
                                 testsupport::TestCertificates::Shared().CaFile()};
    testsupport::SerializationServices services;
    pyx::objptr_t<network_services::IHttpClientFactory> httpFactory;
    pyx::objptr_t<pyx::IObject> xmlFactory;
    pyx::objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    std::unique_ptr<intaro_server::HttpsServer> server;
    // For handlers that hold an answer.
    intaro_server::Gate release, arrived;
};

inline std::string S(const pyx::types::string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

inline pyx::string16_t U(const std::string& text)
{
    pyx::string16_t out;
    for (char c : text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

} // namespace vzm_test
