/*
 * Checks that domain membership and logon details follow the VZM_ environment variables, and that
 * the user name comes from the password database. Each case sets its variables through scoped
 * objects, then calls the queries, so cases do not depend on the environment outside. Where no
 * domain or logon server is configured, the short host name is the expected answer.
 */
#include "win32/user.h"

#include "win32/last_error.h"

#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <climits>
#include <pwd.h>
#include <unistd.h>

namespace {

// Widens byte by byte, which gives correct UTF-16 for ASCII text only.
std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::u16string ShortHostName()
{
    // The last byte is kept out of the call and stays zero, so the name is terminated even if
    // gethostname cuts it.
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof host - 1);
    std::string name(host);
    // Cuts at the first dot: "pc7.lan" gives "pc7". Without a dot, find answers npos and substr
    // keeps the whole name.
    return Ascii(name.substr(0, name.find('.')));
}

struct JoinCase
{
    const char* join; // null: unset
    const char* name;
    uint32_t error;
    win32::DomainJoinStatus status;
    const char16_t* joinName;
};

TEST(UserTest, DomainMembershipFollowsTheSettings)
{
    using S = win32::DomainJoinStatus;
    // A name alone is enough for a domain, "unjoined" overrides a name, and "domain" without one
    // is an error. "Domain" fails too: the setting is case-sensitive.
    const JoinCase cases[] = {
        {nullptr, nullptr, 0, S::kUnjoined, u""},
        {"", "", 0, S::kUnjoined, u""},
        {nullptr, "CORP", 0, S::kDomain, u"CORP"},
        {"domain", "CORP", 0, S::kDomain, u"CORP"},
        {"workgroup", "WG", 0, S::kWorkgroup, u"WG"},
        {"unjoined", "CORP", 0, S::kUnjoined, u""},
        {"domain", nullptr, win32::kErrorInvalidParameter, S::kUnknown, u""},
        {"Domain", "CORP", win32::kErrorInvalidParameter, S::kUnknown, u""},
        {"yes", "CORP", win32::kErrorInvalidParameter, S::kUnknown, u""},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(std::string(c.join ? c.join : "(unset)") + " / " +
                     (c.name ? c.name : "(unset)"));
        testsupport::ScopedEnv join("VZM_DOMAIN_JOIN", c.join);
        testsupport::ScopedEnv name("VZM_DOMAIN_NAME", c.name);

        win32::DomainJoinInformation info;
        // A marker: a failing call must leave the caller's structure as it was.
        info.name = u"before";
        ASSERT_EQ(c.error, win32::GetDomainJoinInformation(info));
        win32::LoggedOnUserInformation user;
        user.userName = u"before";
        ASSERT_EQ(c.error, win32::GetLoggedOnUserInformation(user));
        if (c.error != 0) {
            EXPECT_EQ(u"before", info.name);
            EXPECT_EQ(u"before", user.userName);
            continue;
        }
        EXPECT_EQ(c.status, info.status);
        EXPECT_EQ(c.joinName, info.name);
        // Only a domain supplies the logon domain; a workgroup member, like an unjoined machine,
        // gets its host name.
        EXPECT_EQ(c.status == S::kDomain ? info.name : ShortHostName(), user.logonDomain);
    }
}

TEST(UserTest, UserComesFromThePasswordDatabase)
{
    testsupport::ScopedEnv join("VZM_DOMAIN_JOIN", nullptr);
    testsupport::ScopedEnv name("VZM_DOMAIN_NAME", nullptr);
    testsupport::ScopedEnv server("VZM_LOGON_SERVER", nullptr);
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(nullptr, entry);

    win32::LoggedOnUserInformation user;
    ASSERT_EQ(0u, win32::GetLoggedOnUserInformation(user));
    EXPECT_EQ(Ascii(entry->pw_name), user.userName);
    EXPECT_EQ(ShortHostName(), user.logonServer);
    EXPECT_EQ(u"", user.otherDomains);

    // Changed between two calls, so the second answer shows that the setting is read anew and not
    // kept from the first.
    server.Set("DC01");
    ASSERT_EQ(0u, win32::GetLoggedOnUserInformation(user));
    EXPECT_EQ(u"DC01", user.logonServer);
}

} // namespace
