// network_services.so as the service manager loads it.
#include <network_services/http_client.h>
#include <network_services/proxy_settings_provider.h>

#include <pyx/descriptor.h>
#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/meta_info.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <string>

namespace {

class NetworkServicesModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = win32::LoadModule(NETWORK_SERVICES_MODULE_PATH);
        ASSERT_NE(module, nullptr);
        getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(module, "pyxGetObjectFactory"));
        ASSERT_NE(getFactory, nullptr);
    }
    void TearDown() override
    {
        if (module)
            win32::FreeModule(module);
    }

    template <class I> pyx::objptr_t<I> Create(uint32_t classId)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(getFactory(&services.locator, classId, factory.Ref()), 0);
        pyx::objptr_t<I> object;
        if (factory) {
            EXPECT_EQ(factory->CreateInstance(&services.locator, I::IID,
                                              reinterpret_cast<void**>(object.Ref().get())),
                      0);
        }
        return object;
    }

    testsupport::SerializationServices services;
    win32::ModuleHandle module = nullptr;
    pyx::GetObjectFactoryFunction getFactory = nullptr;
};

TEST_F(NetworkServicesModule, ServesTheFactoryTheProviderAndTheDomainCredentials)
{
    {
        auto factory = Create<network_services::IHttpClientFactory>(0x5E17A001u);
        ASSERT_TRUE(factory);
        pyx::objptr_t<network_services::IAsyncHttpClient> client;
        EXPECT_EQ(factory->CreateClient(client.Ref()), 0);
        EXPECT_TRUE(client);
    }
    {
        auto provider = Create<network_services::IProxySettingsProvider>(0x5E17A002u);
        ASSERT_TRUE(provider);
        pyx::objptr_t<network_services::IProxySettingsProviderSettings> settings;
        ASSERT_EQ(provider->QueryInterface(network_services::IProxySettingsProviderSettings::IID,
                                           settings.Ref()),
                  0);
        network_services::ProxyProviderSettings value;
        value.connectTimeoutMs = 1234;
        EXPECT_EQ(settings->SetSettings(value), 0);
        network_services::ProxyProviderSettings read;
        EXPECT_EQ(settings->GetSettings(read), 0);
        EXPECT_EQ(read.connectTimeoutMs, 1234u);
    }
    {
        auto registry = Create<pyx::IMetaInfoProvider>(0x5E17A003u);
        ASSERT_TRUE(registry);
        const pyx::SerObjDescriptorEntry* entry = nullptr;
        ASSERT_EQ(registry->GetMetaInfo(network_services::kDomainAuthorizationTypeId, &entry), 0);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->typeId, network_services::kDomainAuthorizationTypeId);
        EXPECT_STREQ(entry->name, "HttpDomainAuthorization");
        EXPECT_EQ(entry->size, sizeof(network_services::HttpDomainAuthorization));
        int fields = 0;
        bool passwordSecret = false;
        for (const pyx::SerObjFieldRecord* f = entry->fields; f->name; ++f) {
            ++fields;
            if (std::string(f->name) == "Password")
                passwordSecret = pyx::SerIsSecretField(*f);
        }
        EXPECT_EQ(fields, 3);
        EXPECT_TRUE(passwordSecret);
    }
}

} // namespace
