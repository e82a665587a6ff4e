// Descriptors of the host HTTP client's three credentials records, for the
// descriptor registries of tests that run the client: it looks them up when
// it copies credentials, and their fields are the client's own.
#pragma once

#include <network_services/http_client.h>

#include <pyx/descriptor.h>

#include <cstdint>

namespace testsupport {

inline const pyx::SerObjDescriptorEntry* CredentialsDescriptor(uint32_t typeId)
{
    static const pyx::SerObjDescriptorEntry basic{network_services::kBasicAuthorizationTypeId,
                                                  "HttpProxyBasicAuthorization", 0, nullptr,
                                                  nullptr};
    static const pyx::SerObjDescriptorEntry ntlm{network_services::kNtlmAuthorizationTypeId,
                                                 "HttpProxyNtlmAuthorization", 0, nullptr, nullptr};
    static const pyx::SerObjDescriptorEntry domain{network_services::kDomainAuthorizationTypeId,
                                                   "HttpDomainAuthorization", 0, nullptr, nullptr};
    switch (typeId) {
    case network_services::kBasicAuthorizationTypeId:
        return &basic;
    case network_services::kNtlmAuthorizationTypeId:
        return &ntlm;
    default:
        return &domain;
    }
}

} // namespace testsupport
