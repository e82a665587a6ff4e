// How the facades turn their settings into the REST client's record and
// the controller's flag, one rule for all of them.
#pragma once

#include "rest_client.h"

#include <infra_manager_schema/structures.h>

namespace vzm {
namespace vcenter {
namespace facade {

// Certificate errors are ignored only where the administrator asked for it
// explicitly (check mode 1); mode 0 leaves the verdict to the host's own
// verification and mode 2 pins the stored certificate strictly.
inline bool IgnoresCertificateErrors(int32_t checkMode) noexcept
{
    return checkMode == 1;
}

// The REST client's record: the credentials and authentication type as
// given, the stored certificate only for modes 1 and 2, and the "ignore"
// mark only for mode 1.
inline RestClientSettings MakeRestClientSettings(const VcFacadeSettings& settings)
{
    RestClientSettings rest;
    rest.authType = settings.authType;
    rest.address = settings.address;
    rest.userName = settings.userName;
    rest.password = settings.password;
    if (settings.checkMode != 0)
        rest.certificate = settings.certificate;
    rest.checkMode = IgnoresCertificateErrors(settings.checkMode) ? 1 : 0;
    return rest;
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
