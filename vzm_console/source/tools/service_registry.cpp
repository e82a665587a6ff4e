/*
 * Forwards registration and removal of services to the registry found through the root service
 * locator. Each call looks the registry up afresh and holds it only until it returns, so it
 * follows the base services as they come and go. A failure at either step is traced through the
 * process tracer and returned unchanged, and every success becomes plain sOK.
 */
#include "tools/service_registry.h"

#include "base_services.h"

#include <pyx/iserviceregistry.h>
#include <pyx/objclient.h>
#include <pyx/objptr.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <cstdio>

namespace framework {
namespace services {

namespace {

constexpr const char* kNoRegistryStatement =
    "pyx::GetInterface(GetServiceLocator(), seviceRegistry.Ref())";
constexpr const char* kNoRegistryMessage = "No IServiceRegistry in Service locator...";

// The message followed by the key in lower-case hexadecimal without leading
// zeros.
void TraceKeyFailure(const char* file, int32_t line, const char* statement, pyx::result_t result,
                     const char* message, uint32_t serviceKey) noexcept
{
    // Has room to spare: the longer message is 44 characters, and a key adds at most 8 digits. Key
    // 7 is written as "7", not "00000007".
    char text[96];
    std::snprintf(text, sizeof(text), "%s%x", message, serviceKey);
    pyx::detail::TraceFailedResult(::GetTracer(), file, line, statement, result, text, false);
}

pyx::result_t FindRegistry(pyx::objptr_t<pyx::IServiceRegistry>& seviceRegistry) noexcept
{
    pyx::IServiceLocator* locator = GetServiceLocator();
    // A null locator means that the base services are not running; it is turned into
    // eNotInitialized without being called.
    const pyx::result_t found =
        locator ? pyx::GetInterface(locator, seviceRegistry.Ref()) : pyx::eNotInitialized;
    if (PYX_FAILED(found))
        pyx::detail::TraceFailedResult(::GetTracer(), __FILE__, __LINE__, kNoRegistryStatement,
                                       found, kNoRegistryMessage, false);
    return found;
}

} // namespace

pyx::result_t RegisterService(uint32_t serviceKey, const pyx::iid_t* first, const pyx::iid_t* last,
                              pyx::IObject* object) noexcept
{
    pyx::objptr_t<pyx::IServiceRegistry> seviceRegistry;
    const pyx::result_t found = FindRegistry(seviceRegistry);
    if (PYX_FAILED(found))
        return found;
    const pyx::result_t registered =
        seviceRegistry->RegisterService(serviceKey, first, last, object);
    if (PYX_FAILED(registered)) {
        TraceKeyFailure(__FILE__, __LINE__,
                        "seviceRegistry->RegisterService(serviceKey, iids, object)", registered,
                        "Failed register services with service_key 0x", serviceKey);
        return registered;
    }
    return pyx::sOK;
}

pyx::result_t UnregisterService(uint32_t serviceKey) noexcept
{
    pyx::objptr_t<pyx::IServiceRegistry> seviceRegistry;
    const pyx::result_t found = FindRegistry(seviceRegistry);
    if (PYX_FAILED(found))
        return found;
    const pyx::result_t unregistered = seviceRegistry->UnregisterService(serviceKey);
    if (PYX_FAILED(unregistered)) {
        TraceKeyFailure(__FILE__, __LINE__, "seviceRegistry->UnregisterService(serviceKey)",
                        unregistered, "Failed unreregister service_key 0x", serviceKey);
        return unregistered;
    }
    // The registry's sFalse for an unknown key is a success code, so it passes the check above and
    // becomes sOK here.
    return pyx::sOK;
}

} // namespace services
} // namespace framework
