#include "detail/serveraddress.h"

#include "framework/tests/service_host_fixture.h"
#include <testsupport/host_fakes.h>

#include <gtest/gtest.h>

namespace {

using services::detail::CrackServerUrl;
using services::detail::ParseServerAddress;
using services::detail::ServerAddress;

struct AddressCase
{
    const char16_t* text;
    const char16_t* host; // null: refused
    int32_t port;
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase>
{
protected:
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
};

TEST_P(ServerAddressTest, ParsesOrRefuses)
{
    const AddressCase& c = GetParam();
    const ServerAddress parsed = ParseServerAddress(c.text);
    if (c.host) {
        EXPECT_EQ(parsed.host, c.host);
        EXPECT_EQ(parsed.port, c.port);
        EXPECT_EQ(base.Find("vCenter: url=").size(), 1u);
    } else {
        EXPECT_EQ(parsed.host, u"");
        EXPECT_EQ(parsed.port, 0);
        EXPECT_EQ(parsed.ToString(), u"");
        const auto cracked = base.Find("vCenter: WinHttpCrackUrl failed: ");
        const auto parse = base.Find("Failed to parse URL: ");
        ASSERT_EQ(cracked.size(), 1u);
        ASSERT_EQ(parse.size(), 1u);
        EXPECT_EQ(cracked[0].level, 300u);
        EXPECT_EQ(parse[0].level, 300u);
        EXPECT_NE(parse[0].text.find(". LastError="), std::string::npos);
    }
    // User information never reaches a trace.
    EXPECT_FALSE(base.Traced("pw@")) << base.Traces().back().text;
    EXPECT_FALSE(base.Traced(":pw"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServerAddressTest,
    ::testing::Values(
        AddressCase{u"srv", u"srv", 443}, AddressCase{u"srv:8443", u"srv", 8443},
        AddressCase{u"http://srv", u"srv", 80},
        AddressCase{u"HTTPS://Srv.Example.com", u"Srv.Example.com", 443},
        AddressCase{u"https://srv/sdk/x", u"srv", 443},
        AddressCase{u"https://srv/a/sdk/b", u"srv", 443},
        AddressCase{u"https://srv/other/path", u"srv", 443},
        AddressCase{u"https://user:pw@srv", u"srv", 443},
        AddressCase{u"https://user:pw@srv:99/", u"srv", 99},
        AddressCase{u"10.0.0.1:444", u"10.0.0.1", 444}, AddressCase{u"[::1]:8443", u"[::1]", 8443},
        AddressCase{u"https://[fe80::1]", u"[fe80::1]", 443},
        AddressCase{u"my_host-1.local", u"my_host-1.local", 443}, AddressCase{u"srv:1", u"srv", 1},
        AddressCase{u"srv:65535", u"srv", 65535}, AddressCase{u"srv:0", nullptr, 0},
        AddressCase{u"srv:65536", nullptr, 0}, AddressCase{u"srv:", nullptr, 0},
        AddressCase{u"srv:8x", nullptr, 0}, AddressCase{u"ftp://srv", nullptr, 0},
        AddressCase{u"srv%5Cx", nullptr, 0}, AddressCase{u"a\\b", nullptr, 0},
        AddressCase{u"a\x01"
                    u"b",
                    nullptr, 0},
        AddressCase{u"https://user:pw@bad%host", nullptr, 0}, AddressCase{u"", nullptr, 0},
        AddressCase{u"[::1", nullptr, 0}, AddressCase{u"[zz]:1", nullptr, 0},
        AddressCase{u"[::1]x", nullptr, 0}, AddressCase{u"https://", nullptr, 0}));

TEST_F(ServerAddressTest, CrackGivesPathAndTracesIt)
{
    std::u16string host = u"keep";
    int32_t port = 7;
    std::u16string path;
    EXPECT_EQ(CrackServerUrl(u"srv/api", host, port, path), 0);
    EXPECT_EQ(path, u"/api/sdk");
    EXPECT_TRUE(base.Traced("vCenter: url=/api/sdk, server address=srv:443"));
    host = u"keep";
    EXPECT_EQ(CrackServerUrl(u"ftp://srv", host, port, path), static_cast<int32_t>(0x80000046u));
    EXPECT_EQ(host, u"keep");
    EXPECT_TRUE(base.Traced("vCenter: WinHttpCrackUrl failed: ftp://srv/sdk"));
}

TEST(ServerAddressText, HostColonPort)
{
    EXPECT_EQ(ServerAddress(u"srv", 443).ToString(), u"srv:443");
    EXPECT_EQ(ServerAddress(u"[::1]", 8443).ToString(), u"[::1]:8443");
    EXPECT_EQ(ServerAddress().ToString(), u"");
    EXPECT_EQ(ServerAddress(u"", 443).ToString(), u"");
}

} // namespace
