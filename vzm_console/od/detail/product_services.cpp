#include "product_services.h"

#include <pyx/exceptions.h>

namespace services {

namespace {

boost::shared_ptr<IDefaultSettingsService> g_defaultSettings;
boost::shared_ptr<IEventsHelper> g_eventsHelper;
boost::shared_ptr<INetworkListHelper> g_networkListHelper;
boost::shared_ptr<INmrInfoProviderService> g_nmrInfoProvider;
NmrInfoProviderFactory g_nmrInfoProviderFactory;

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
    return g_eventsHelper;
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
    g_nmrInfoProviderFactory = factory;
}
boost::shared_ptr<INmrInfoProviderService>
CreateNmrInfoProviderService(VDPlugin::IEnumInterfaces* interfaces)
{
    if (!g_nmrInfoProvider) {
        if (!g_nmrInfoProviderFactory)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "CreateNmrInfoProviderService: no reputation-network information provider";
        g_nmrInfoProvider = g_nmrInfoProviderFactory(interfaces);
        if (!g_nmrInfoProvider)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "CreateNmrInfoProviderService: the provider cannot be created";
    }
    return g_nmrInfoProvider;
}
void FreeNmrInfoProviderService()
{
    // The slot is empty before the provider goes, so that its destructor
    // never meets itself installed.
    boost::shared_ptr<INmrInfoProviderService> released;
    released.swap(g_nmrInfoProvider);
}

} // namespace services

namespace product_detail {
namespace initialization {

namespace {
pyx::string16_t g_code;
pyx::string16_t g_version;
} // namespace

void SetProductConfiguration(const pyx::string16_t& code, const pyx::string16_t& version)
{
    g_code = code;
    g_version = version;
}
const pyx::string16_t& GetProductCode()
{
    return g_code;
}
const pyx::string16_t& GetProductVersion()
{
    return g_version;
}

} // namespace initialization
} // namespace product_detail
