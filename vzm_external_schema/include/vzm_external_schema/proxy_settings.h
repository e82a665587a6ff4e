// The HTTP proxy settings of the network services, with the two kinds of
// proxy credentials. The member names begin with a capital letter and are
// stored that way.
//
// Plain aggregates of framework values; generic code reaches them through
// the descriptors that vzm_external_schema serves under the type ids declared
// at the end of this header. The passwords are marked secret in their
// descriptors: stored and copied as usual, masked wherever described values
// are written to a trace or a dump.
#pragma once

#include <vzm_external_schema/shared_holder.h>

#include <pyx/descriptor.h>
#include <pyx/string.h>

#include <cstdint>

namespace network_services {

// The common base of proxy credentials; it has no members.
struct HttpAuthorizationSettings
{
};

// Credentials for basic proxy authentication.
struct HttpProxyBasicAuthorization : HttpAuthorizationSettings
{
    pyx::types::string8_t UserName;
    pyx::types::string8_t Password;
};

// Credentials for NTLM proxy authentication.
struct HttpProxyNtlmAuthorization : HttpAuthorizationSettings
{
    pyx::types::string16_t UserName;
    pyx::types::string16_t DomainName;
    pyx::types::string16_t Password;
};

struct HttpProxySettings
{
    pyx::types::string8_t Host;
    uint32_t Port = 0;
    // Empty, or one HttpProxyBasicAuthorization or HttpProxyNtlmAuthorization
    // with its descriptor. Copies of the settings share the credentials
    // object (one more counted reference per copy).
    vzm::SharedStructHolder AuthorizationSettings;
};

} // namespace network_services

// The type ids of the structures.
namespace pyx {
template <> struct SerObjId_Unqualified<network_services::HttpAuthorizationSettings>
{
    static constexpr types::serid_t eIID = 0x7ed0b3d0u;
};
template <> struct SerObjId_Unqualified<network_services::HttpProxyBasicAuthorization>
{
    static constexpr types::serid_t eIID = 0x0849e04eu;
};
template <> struct SerObjId_Unqualified<network_services::HttpProxyNtlmAuthorization>
{
    static constexpr types::serid_t eIID = 0x35965149u;
};
template <> struct SerObjId_Unqualified<network_services::HttpProxySettings>
{
    static constexpr types::serid_t eIID = 0x851dac0bu;
};
} // namespace pyx
