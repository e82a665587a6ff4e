// The server that a certificate belongs to, taken from the address the
// caller connects to: its host (for the name check and the validity logic)
// and its host with the port (which names the server in the certificate
// storages).
#pragma once

#include <pyx/base.h>

#include <cstdint>
#include <string>

namespace services {
namespace detail {

struct ServerAddress
{
    ServerAddress() = default;
    ServerAddress(std::u16string host, int32_t port) : host(std::move(host)), port(port) {}

    // Empty when the host is empty; otherwise host ":" port in decimal. An
    // IPv6 host keeps its brackets, so "[::1]:8443" stays unambiguous.
    std::u16string ToString() const;

    std::u16string host; // a DNS name, an IPv4 literal or a bracketed IPv6 literal
    int32_t port = 0;    // 0 in the empty address
};

// Splits `url` into host, port and path: "https://" is put in front of a
// text without "://", and "/sdk" appended to one without "/sdk". Accepts the
// schemes http and https in any letter case, drops user information, and
// takes 443 or 80 when no port is given. Escapes are not decoded. The host
// must be a DNS name (letters, digits, "-", "." and "_"), an IPv4 literal or
// an IPv6 literal in brackets; the port 1 to 65535 in decimal. 0 on
// success, traced at level 700; 0x80000046 for anything else, traced at
// level 300 (without the user information), the outputs then untouched.
pyx::result_t CrackServerUrl(const char16_t* url, std::u16string& host, int32_t& port,
                             std::u16string& path);

// The host and port of `address`; the empty address, after a level-300
// trace, when CrackServerUrl refuses it.
ServerAddress ParseServerAddress(const char16_t* address);

} // namespace detail
} // namespace services
