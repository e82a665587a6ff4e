// The integration server's address as an administrator types it: a host (a
// name, an IPv4 address or an IPv6 address in brackets), an optional port
// and an optional path, optionally after "https://" (the only scheme the
// server speaks). One check for the login dialog, which tells the
// administrator which part is wrong, and for the client, which builds its
// request URLs from the normalised form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vzm_common {

// What is wrong with an address, in the order the check finds it.
enum class ServerAddressFault
{
    kNone,      // usable
    kEmpty,     // nothing but blanks and slashes
    kScheme,    // a scheme other than "https://" (or a second one)
    kCharacter, // a blank, a control character, "@", "?", "#" or "\" inside
    kHost,      // no host before the port or path, or an unclosed "[" of IPv6
    kPort,      // ":" not followed by a number from 1 to 65535
};

namespace detail {

constexpr bool IsAddressBlank(char16_t c) noexcept
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

inline bool StartsWithHttps(std::u16string_view text) noexcept
{
    constexpr std::u16string_view kHttps = u"https://";
    if (text.size() < kHttps.size())
        return false;
    for (std::size_t i = 0; i < kHttps.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kHttps[i])
            return false;
    }
    return true;
}

} // namespace detail

// Checks `address`: blanks at both ends and slashes before it do not count,
// nor does a leading "https://" in any case. When it is usable and
// `normalised` is not null, *normalised receives the host with its port and
// path, ending in "/" ("srv:8443/" for " https://srv:8443 ").
inline ServerAddressFault CheckServerAddress(std::u16string_view address,
                                             std::u16string* normalised = nullptr)
{
    std::size_t first = 0;
    while (first < address.size() &&
           (address[first] == u'/' || detail::IsAddressBlank(address[first])))
        ++first;
    std::size_t last = address.size();
    while (last > first && detail::IsAddressBlank(address[last - 1]))
        --last;
    std::u16string_view text = address.substr(first, last - first);
    if (detail::StartsWithHttps(text))
        text.remove_prefix(8);
    if (text.empty())
        return ServerAddressFault::kEmpty;
    if (text.find(u"://") != std::u16string_view::npos)
        return ServerAddressFault::kScheme;
    for (const char16_t c : text)
        if (c <= 0x20 || c == 0x7F || c == u'@' || c == u'?' || c == u'#' || c == u'\\')
            return ServerAddressFault::kCharacter;

    // Host and port are the text up to the first "/".
    const std::u16string_view authority = text.substr(0, text.find(u'/'));
    std::u16string_view host, port;
    bool hasPort = false;
    if (!authority.empty() && authority[0] == u'[') {
        const std::size_t close = authority.find(u']');
        if (close == std::u16string_view::npos || close == 1)
            return ServerAddressFault::kHost;
        host = authority.substr(0, close + 1);
        const std::u16string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != u':')
                return ServerAddressFault::kHost;
            port = rest.substr(1);
            hasPort = true;
        }
    } else {
        const std::size_t colon = authority.find(u':');
        host = authority.substr(0, colon);
        if (colon != std::u16string_view::npos) {
            port = authority.substr(colon + 1);
            hasPort = true;
        }
    }
    if (host.empty())
        return ServerAddressFault::kHost;
    if (hasPort) {
        if (port.empty() || port.size() > 5)
            return ServerAddressFault::kPort;
        unsigned value = 0;
        for (const char16_t c : port) {
            if (c < u'0' || c > u'9')
                return ServerAddressFault::kPort;
            value = value * 10 + static_cast<unsigned>(c - u'0');
        }
        if (value < 1 || value > 65535)
            return ServerAddressFault::kPort;
    }
    if (normalised) {
        normalised->assign(text.begin(), text.end());
        if (normalised->back() != u'/')
            normalised->push_back(u'/');
    }
    return ServerAddressFault::kNone;
}

} // namespace vzm_common
