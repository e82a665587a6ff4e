/*
 * Keeps the product services and the product's code, version and edition in process-wide
 * variables, filled through setters and read through getters. Service getters return a shared
 * pointer, empty when nothing is installed, so a caller's copy stays valid after the service is
 * replaced. Only the events helper can be made on demand, by its creator.
 */
#include "product_services.h"

#include <pyx/exceptions.h>

namespace services {

namespace {

boost::shared_ptr<IDefaultSettingsService> g_defaultSettings;
boost::shared_ptr<IEventsHelper> g_eventsHelper;
boost::shared_ptr<INetworkListHelper> g_networkListHelper;
boost::shared_ptr<INmrInfoProviderService> g_nmrInfoProvider;
NmrInfoProviderFactory g_nmrInfoProviderFactory;
// A plain pointer, constant-initialised, so that a creator installed during
// another unit's static initialisation is never overwritten.
EventsHelperCreator g_eventsHelperCreator = nullptr;

} // namespace

boost::shared_ptr<IDefaultSettingsService> GetDefaultSettingsService()
{
    return g_defaultSettings;
}
void SetDefaultSettingsService(const boost::shared_ptr<IDefaultSettingsService>& service)
{
    g_defaultSettings = service;
}
boost::shared_ptr<IEventsHelper> GetEventsHelper()
{
    // The creator runs only while no helper is held, so one given to SetEventsHelper wins. A
    // creator that returns an empty pointer is called again at the next request.
    if (!g_eventsHelper && g_eventsHelperCreator)
        g_eventsHelper = g_eventsHelperCreator();
    return g_eventsHelper;
}
void SetEventsHelperCreator(EventsHelperCreator creator) noexcept
{
    // Leaves a helper already held in place; the new creator counts only once that slot is empty.
    g_eventsHelperCreator = creator;
}
void SetEventsHelper(const boost::shared_ptr<IEventsHelper>& helper)
{
    g_eventsHelper = helper;
}
boost::shared_ptr<INetworkListHelper> GetNetworkListHelper()
{
    return g_networkListHelper;
}
void SetNetworkListHelper(const boost::shared_ptr<INetworkListHelper>& helper)
{
    g_networkListHelper = helper;
}
boost::shared_ptr<INmrInfoProviderService> GetNmrInfoProviderService()
{
    return g_nmrInfoProvider;
}
void SetNmrInfoProviderService(const boost::shared_ptr<INmrInfoProviderService>& service)
{
    g_nmrInfoProvider = service;
}
void SetNmrInfoProviderFactory(const NmrInfoProviderFactory& factory)
{
    // Only stored for GetNmrInfoProviderFactory; setting a factory does not create or replace the
    // provider.
    g_nmrInfoProviderFactory = factory;
}
NmrInfoProviderFactory GetNmrInfoProviderFactory()
{
    return g_nmrInfoProviderFactory;
}

} // namespace services

namespace product_detail {
namespace initialization {

namespace {
pyx::string16_t g_code;
pyx::string16_t g_version;
bool g_tenant = false;
} // namespace

void SetProductConfiguration(const pyx::string16_t& code, const pyx::string16_t& version)
{
    g_code = code;
    g_version = version;
}
// The reference is to the variable itself, so a later SetProductConfiguration changes what its
// holder sees and can invalidate a pointer taken with c_str().
const pyx::string16_t& GetProductCode()
{
    return g_code;
}
const pyx::string16_t& GetProductVersion()
{
    return g_version;
}
void SetTenantEdition(bool tenant) noexcept
{
    g_tenant = tenant;
}
bool IsTenantEdition() noexcept
{
    return g_tenant;
}

} // namespace initialization
} // namespace product_detail
