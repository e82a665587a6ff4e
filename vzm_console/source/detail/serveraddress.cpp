#include "detail/serveraddress.h"

#include "storage/ui_trace.h"

#include <pyx/results.h>
#include <win32/last_error.h>

#include <arpa/inet.h>

namespace services {
namespace detail {

namespace {

using framework::services::detail::TraceUi;

constexpr pyx::result_t kInvalidArgument = static_cast<pyx::result_t>(0x80000046u);

bool IsHostChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_';
}

std::u16string Lower(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// Where the authority of `text` begins and ends.
void FindAuthority(const std::u16string& text, size_t& first, size_t& last)
{
    const size_t scheme = text.find(u"://");
    first = scheme == std::u16string::npos ? 0 : scheme + 3;
    last = text.find_first_of(u"/?#", first);
    if (last == std::u16string::npos)
        last = text.size();
}

// `text` without its user information, for traces.
std::u16string WithoutUserInfo(std::u16string text)
{
    size_t first = 0;
    size_t last = 0;
    FindAuthority(text, first, last);
    const size_t at = text.rfind(u'@', last == 0 ? 0 : last - 1);
    if (at != std::u16string::npos && at >= first && at < last)
        text.erase(first, at + 1 - first);
    return text;
}

bool ParsePort(const std::u16string& digits, int32_t& port)
{
    if (digits.empty() || digits.size() > 5)
        return false;
    int32_t value = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

bool ValidIpv6(const std::u16string& inner)
{
    std::string narrow;
    for (char16_t c : inner) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') ||
              c == u':' || c == u'.'))
            return false;
        narrow.push_back(static_cast<char>(c));
    }
    unsigned char bytes[16];
    return inet_pton(AF_INET6, narrow.c_str(), bytes) == 1;
}

// The split of the working text; false for anything the rules refuse.
bool Split(const std::u16string& text, std::u16string& host, int32_t& port, std::u16string& path)
{
    const size_t scheme = text.find(u"://");
    if (scheme == std::u16string::npos)
        return false;
    const std::u16string name = Lower(text.substr(0, scheme));
    int32_t defaultPort = 0;
    if (name == u"https")
        defaultPort = 443;
    else if (name == u"http")
        defaultPort = 80;
    else
        return false;
    size_t first = 0;
    size_t last = 0;
    FindAuthority(text, first, last);
    std::u16string authority = text.substr(first, last - first);
    const size_t at = authority.rfind(u'@');
    if (at != std::u16string::npos)
        authority.erase(0, at + 1);

    std::u16string parsedHost;
    std::u16string portText;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == u'[') {
        const size_t close = authority.find(u']');
        if (close == std::u16string::npos || !ValidIpv6(authority.substr(1, close - 1)))
            return false;
        parsedHost = authority.substr(0, close + 1);
        const std::u16string rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != u':')
                return false;
            hasPort = true;
            portText = rest.substr(1);
        }
    } else {
        const size_t colon = authority.find(u':');
        parsedHost = authority.substr(0, colon);
        if (colon != std::u16string::npos) {
            hasPort = true;
            portText = authority.substr(colon + 1);
        }
        if (parsedHost.empty())
            return false;
        for (char16_t c : parsedHost)
            if (!IsHostChar(c))
                return false;
    }
    int32_t parsedPort = defaultPort;
    if (hasPort && !ParsePort(portText, parsedPort))
        return false;
    host = parsedHost;
    port = parsedPort;
    path = text.substr(last);
    return true;
}

} // namespace

std::u16string ServerAddress::ToString() const
{
    if (host.empty())
        return {};
    const std::string digits = std::to_string(port);
    return host + u":" + std::u16string(digits.begin(), digits.end());
}

pyx::result_t CrackServerUrl(const char16_t* url, std::u16string& host, int32_t& port,
                             std::u16string& path)
{
    std::u16string text = url ? url : u"";
    if (text.find(u"://") == std::u16string::npos)
        text = u"https://" + text;
    if (text.find(u"/sdk") == std::u16string::npos)
        text += u"/sdk";
    if (!Split(text, host, port, path)) {
        TraceUi(300, "vCenter: WinHttpCrackUrl failed: ", WithoutUserInfo(text));
        return kInvalidArgument;
    }
    TraceUi(700, "vCenter: url=", path, ", server address=", host, ":", port);
    return pyx::sOK;
}

ServerAddress ParseServerAddress(const char16_t* address)
{
    ServerAddress parsed;
    std::u16string path;
    if (PYX_FAILED(CrackServerUrl(address, parsed.host, parsed.port, path))) {
        TraceUi(300, "Failed to parse URL: ", WithoutUserInfo(address ? address : u""),
                ". LastError=", win32::GetLastError());
        return ServerAddress();
    }
    return parsed;
}

} // namespace detail
} // namespace services
