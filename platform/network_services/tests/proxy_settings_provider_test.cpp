#include <network_services/proxy_settings_provider.h>

#include <pyx/objclient.h>
#include <pyx/results.h>

#include <gtest/gtest.h>

namespace {

using namespace network_services;

TEST(ProxySettingsProvider, StartsDirectAndKeepsEveryMemberItIsGiven)
{
    pyx::objptr_t<IProxySettingsProvider> provider;
    ASSERT_EQ(pyx::sOK, CreateProxySettingsProvider(provider));
    auto settingsFace = pyx::QueryInterface<IProxySettingsProviderSettings>(provider);

    ProxyProviderSettings read;
    read.mode = 7;
    ASSERT_EQ(pyx::sOK, settingsFace->GetSettings(read));
    EXPECT_EQ(kProxyModeDirect, read.mode);
    EXPECT_TRUE(read.autoConfigUrl.empty());
    EXPECT_FALSE(read.promptForCredentials || read.reportAuthenticationResult);
    EXPECT_EQ(0u, read.requestTimeoutMs + read.connectTimeoutMs + read.lowSpeedTimeoutMs);

    ProxyProviderSettings written;
    written.mode = kProxyModeManual;
    written.autoConfigUrl = u"http://wpad/proxy.pac";
    written.server.port = 3128;
    written.server.host = u"proxy.lab";
    written.server.scheme = u"https";
    written.server.bypassHosts.push_back(pyx::string16_t(u"localhost"));
    written.server.bypassSuffixes.push_back(pyx::string16_t(u".corp"));
    written.promptForCredentials = true;
    written.reportAuthenticationResult = true;
    written.requestTimeoutMs = 1;
    written.connectTimeoutMs = 2;
    written.lowSpeedTimeoutMs = 3;
    ASSERT_EQ(pyx::sOK, settingsFace->SetSettings(written));

    ASSERT_EQ(pyx::sOK, settingsFace->GetSettings(read));
    EXPECT_EQ(kProxyModeManual, read.mode);
    EXPECT_EQ(written.autoConfigUrl, read.autoConfigUrl);
    EXPECT_EQ(3128u, read.server.port);
    EXPECT_EQ(written.server.host, read.server.host);
    EXPECT_EQ(written.server.scheme, read.server.scheme);
    ASSERT_EQ(1u, read.server.bypassHosts.size());
    EXPECT_EQ(written.server.bypassHosts[0], read.server.bypassHosts[0]);
    ASSERT_EQ(1u, read.server.bypassSuffixes.size());
    EXPECT_EQ(written.server.bypassSuffixes[0], read.server.bypassSuffixes[0]);
    EXPECT_TRUE(read.promptForCredentials && read.reportAuthenticationResult);
    EXPECT_EQ(1u, read.requestTimeoutMs);
    EXPECT_EQ(2u, read.connectTimeoutMs);
    EXPECT_EQ(3u, read.lowSpeedTimeoutMs);
}

TEST(ProxySettingsProvider, AnswersItsTwoFacesOnly)
{
    pyx::objptr_t<IProxySettingsProvider> provider;
    ASSERT_EQ(pyx::sOK, CreateProxySettingsProvider(provider));

    void* out = nullptr;
    ASSERT_EQ(pyx::sOK, provider->QueryInterface(0, &out));
    EXPECT_EQ(static_cast<void*>(provider.get()), out);
    static_cast<pyx::IObject*>(out)->Release();
    ASSERT_EQ(pyx::sOK, provider->QueryInterface(IProxySettingsProvider::IID, &out));
    EXPECT_EQ(static_cast<void*>(provider.get()), out);
    static_cast<pyx::IObject*>(out)->Release();
    ASSERT_EQ(pyx::sOK, provider->QueryInterface(IProxySettingsProviderSettings::IID, &out));
    EXPECT_NE(nullptr, out);
    static_cast<pyx::IObject*>(out)->Release();
    EXPECT_EQ(pyx::eInterfaceNotSupported, provider->QueryInterface(0x12345678u, &out));
    EXPECT_EQ(nullptr, out);
}

} // namespace
