#include "services/intaro/url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using pyx::network::ComposeUrl;
using pyx::network::ParseUrl;
using pyx::network::Url;
using pyx::network::UrlSyntaxError;

// Every part of a record in one text, so a table row shows the whole split.
std::string Describe(const Url& u)
{
    std::string flags;
    flags += u.emptyLogin ? 'L' : '-';
    flags += u.emptyPassword ? 'P' : '-';
    flags += u.emptyQuery ? 'Q' : '-';
    flags += u.emptyFragment ? 'F' : '-';
    return "s=" + std::string(u.scheme) + " u=" + std::string(u.login) +
           " p=" + std::string(u.password) + " h=" + std::string(u.host) +
           " o=" + std::string(u.port) + " a=" + std::string(u.path) +
           " q=" + std::string(u.query) + " f=" + std::string(u.fragment) + " " + flags;
}

struct ParseCase
{
    const char* text;
    const char* parts;
    const char* composed; // written back unchanged
};

TEST(UrlTest, ParsesAndWritesBack)
{
    const ParseCase cases[] = {
        {"srv", "s= u= p= h=srv o= a= q= f= ----", "srv"},
        {"srv:7271", "s= u= p= h=srv o=7271 a= q= f= ----", "srv:7271"},
        // Letters after the colon make a scheme with a path.
        {"srv:abc", "s=srv u= p= h= o= a=abc q= f= ----", "srv:abc"},
        {"https://srv", "s=https u= p= h=srv o= a= q= f= ----", "https://srv"},
        {"https://u:pw@srv:8443/a/b?x=1#top",
         "s=https u=u p=pw h=srv o=8443 a=a/b q=x=1 f=top ----",
         "https://u:pw@srv:8443/a/b?x=1#top"},
        {"u@srv", "s= u=u p= h=srv o= a= q= f= ----", "u@srv"},
        {"u:@srv", "s= u=u p= h=srv o= a= q= f= -P--", "u:@srv"},
        {"[::1]", "s= u= p= h=[::1] o= a= q= f= ----", "[::1]"},
        {"[fe80::1]:7271", "s= u= p= h=[fe80::1] o=7271 a= q= f= ----", "[fe80::1]:7271"},
        {"[::1]junk", "s= u= p= h=[::1] o= a= q= f= ----", "[::1]"},
        {"URL:srv", "s= u= p= h=srv o= a= q= f= ----", "srv"},
        {"uRl:srv", "s= u= p= h=srv o= a= q= f= ----", "srv"},
        {"mailto:admin@example.org", "s=mailto u= p= h= o= a=admin@example.org q= f= ----",
         "mailto:admin@example.org"},
        {"srv/path?", "s= u= p= h=srv o= a=path q= f= --Q-", "srv/path?"},
        {"srv/path#", "s= u= p= h=srv o= a=path q= f= ---F", "srv/path#"},
        {"srv?#f?x", "s= u= p= h=srv o= a= q= f=f?x --Q-", "srv/?#f?x"},
        // With a scheme an empty port is allowed.
        {"https://srv:", "s=https u= p= h=srv o= a= q= f= ----", "https://srv"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Url url;
        ParseUrl(c.text, url);
        EXPECT_EQ(Describe(url), c.parts);
        EXPECT_EQ(ComposeUrl(url), c.composed);
    }
}

// Whatever the parser takes, the writer gives back as a text that the parser
// reads as the same record; the forms the writer once broke, each shown by
// the text it gave.
TEST(UrlTest, WhatIsParsedIsWrittenSoThatItReadsBackEqual)
{
    const ParseCase cases[] = {
        // A scheme with a path and no authority ("r:/u" was refused).
        {"r:u", "s=r u= p= h= o= a=u q= f= ----", "r:u"},
        {"r:?q", "s=r u= p= h= o= a= q=q f= ----", "r:?q"},
        // ... or with an authority that is empty: the path may start like
        // a port, user information or another path ("p://" was refused).
        {"p://://", "s=p u= p= h= o= a=/ q= f= ----", "p:////"},
        {"p:///1@x", "s=p u= p= h= o= a=1@x q= f= ----", "p:///1@x"},
        {"p:///12", "s=p u= p= h= o= a=12 q= f= ----", "p:///12"},
        {"file:etc", "s=file u= p= h= o= a=etc q= f= ----", "file:///etc"},
        // An empty login keeps its empty password ("@ur" lost it).
        {":@ur", "s= u= p= h=ur o= a= q= f= LP--", ":@ur"},
        {"@ur", "s= u= p= h=ur o= a= q= f= L---", "@ur"},
        // A text that begins with "URL:" once the prefix is gone.
        {"URL:url:x", "s=url u= p= h= o= a=x q= f= ----", "URL:url:x"},
        {"URL:url:80", "s= u= p= h=url o=80 a= q= f= ----", "URL:url:80"},
        {"URL:url:pw@h", "s= u=url p=pw h=h o= a= q= f= ----", "URL:url:pw@h"},
        {"URL:url://h", "s=url u= p= h=h o= a= q= f= ----", "URL:url://h"},
        {"mailto:?q", "s=mailto u= p= h= o= a= q=q f= ----", "mailto:?q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Url url;
        ParseUrl(c.text, url);
        EXPECT_EQ(Describe(url), c.parts);
        const std::string composed = ComposeUrl(url);
        EXPECT_EQ(composed, c.composed);
        Url again;
        ParseUrl(composed, again);
        EXPECT_EQ(Describe(again), Describe(url));
    }
}

TEST(UrlTest, ParseRefusals)
{
    const std::pair<const char*, const char*> cases[] = {
        {"srv:",
         "If URL without scheme contains a colon after host it must contain a port after colon"},
        {"https://", "No authority information or path present after URL scheme"},
        {"[::1", "Host name is specified the IPv6 address, which is not closed by ']'"},
        {":7271", "URL string can not contain port without a host name or address"},
        {"u@", "URL string con not contain user information without a host name or address"},
        {":pw@srv", "URL string can not contain password without a user name"},
        // Forms no text can give back: the prefix or "mailto:" alone, an
        // empty scheme ("://x+:x*" came back as scheme "x+" with a path),
        // and a second user information, which replaced the first.
        {"URL:", "No authority information or path present after URL scheme"},
        {"url:", "No authority information or path present after URL scheme"},
        {"mailto:", "No authority information or path present after URL scheme"},
        {"URL:mailto:", "No authority information or path present after URL scheme"},
        {"://x+:x*", "URL string can not contain an empty scheme"},
        {"URL:://srv", "URL string can not contain an empty scheme"},
        {"a:x@b@srv", "URL string can not contain more than one user information"},
        {"https://a@@srv", "URL string can not contain more than one user information"},
        {"p:///", "No authority information or path present after URL scheme"},
        {"p://:", "No authority information or path present after URL scheme"},
        {"/", "No authority information or path present after URL scheme"},
    };
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        Url url;
        try {
            ParseUrl(text, url);
            ADD_FAILURE() << "accepted";
        } catch (const UrlSyntaxError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(UrlTest, ComposeRefusals)
{
    auto expectRefusal = [](const Url& url, const char* message) {
        try {
            ComposeUrl(url);
            ADD_FAILURE() << "composed";
        } catch (const UrlSyntaxError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    };
    expectRefusal(Url{}, "URL scheme must be followed by authority or path, witch are both absent");
    Url portOnly;
    portOnly.port = "7271";
    expectRefusal(portOnly, "URL string can not contain port without a host name or address");
    Url loginOnly;
    loginOnly.login = "u";
    expectRefusal(loginOnly,
                  "URL string can not contain user information without host information");
    Url query;
    query.host = "srv";
    query.query = "x";
    query.emptyQuery = true;
    expectRefusal(
        query,
        "URL query information is not consistent, empty query flag is set with non-empty query");
    Url fragment;
    fragment.host = "srv";
    fragment.fragment = "x";
    fragment.emptyFragment = true;
    expectRefusal(fragment, "URL fragment information is not consistent, empty fragment flag is "
                            "set with non-empty fragment");
    Url login;
    login.host = "srv";
    login.login = "u";
    login.emptyLogin = true;
    expectRefusal(
        login,
        "URL login information is not consistent, empty login flag is set with non-empty login");
    Url password;
    password.host = "srv";
    password.login = "u";
    password.password = "p";
    password.emptyPassword = true;
    expectRefusal(password, "URL password information is not consistent, empty password flag is "
                            "set with non-empty password");
}

TEST(UrlTest, ComposeBracketsABareIpv6HostAndWritesFileAuthority)
{
    Url v6;
    v6.host = "::1";
    v6.port = "7271";
    EXPECT_EQ(ComposeUrl(v6), "[::1]:7271");
    Url file;
    file.scheme = "FILE";
    file.path = "etc/x";
    EXPECT_EQ(ComposeUrl(file), "FILE:///etc/x");
    Url mail;
    mail.scheme = "MailTo";
    mail.path = "a@b";
    EXPECT_EQ(ComposeUrl(mail), "MailTo:a@b");
}

} // namespace
