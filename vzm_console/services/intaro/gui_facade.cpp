#include "services/intaro/gui_facade.h"

#include "services/intaro/intaroservice.h"
#include "services/intaro/url.h"

#include <infra_manager/ishutdown.h>
#include <infra_manager/ivc_facade.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/results.h>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/gui_facade.cpp";
constexpr uint32_t kGuiFacadeClassId = 0x1F1581F9u;
constexpr const char* kDefaultPortOfProvider1 = "7271";

using vzm::vcenter::facade::IVcGuiFacade;
using vzm::vcenter::facade::VcFacadeSettings;

pyx::types::string8_t ToPyx(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

GuiFacade::GuiFacade(pyx::IServiceLocator* locator, Create create, IntaroTrace trace)
    : m_locator(locator), m_create(std::move(create)), m_trace(trace)
{
}

pyx::objptr_t<IVcGuiFacade> GuiFacade::Get() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_facade;
}

pyx::objptr_t<IVcGuiFacade> GuiFacade::Require() const
{
    pyx::objptr_t<IVcGuiFacade> facade = Get();
    if (!facade)
        throw pyx::CheckFailedException(kSource, __LINE__) << "GuiFacade not initialized";
    return facade;
}

void GuiFacade::Prepare(const ConnectionSettings& settings)
{
    m_trace.Entry("CreateVcGuiFacadeNoLock");
    const VcFacadeSettings wanted = MakeVcFacadeSettings(settings);
    const pyx::objptr_t<IVcGuiFacade> facade = Get();
    if (facade) {
        const auto configurable =
            pyx::QueryInterface<vzm::vcenter::facade::IVcFacadeSettings>(facade);
        if (!configurable)
            throw pyx::CheckFailedException(kSource, __LINE__) << "No facade settings interface...";
        VcFacadeSettings current;
        pyx::result_t result = configurable->GetSettings(&current);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to get current settings";
        if (!(current == wanted)) {
            result = configurable->SetSettings(&wanted);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to set new settings";
        }
        return;
    }
    pyx::objptr_t<IVcGuiFacade> created;
    pyx::result_t result = pyx::eNotInitialized;
    if (m_create)
        result = m_create(created.Ref());
    else if (m_locator)
        result = m_locator->GetInterface(IVcGuiFacade::IID, kGuiFacadeClassId, created.Ref());
    if (PYX_SUCCEEDED(result) && !created)
        result = pyx::eInvalidResult;
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to create VcGuiFacade";
    const auto construct = pyx::QueryInterface<vzm::vcenter::facade::IVcFacadeConstruct>(created);
    if (!construct)
        throw pyx::CheckFailedException(kSource, __LINE__) << "No facade construct interface...";
    result = construct->Construct(&wanted);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to construct VcGuiFacade";
    std::lock_guard<std::mutex> lock(m_mutex);
    m_facade = created;
}

pyx::result_t GuiFacade::Cancel()
{
    m_trace.Entry("CancelVcGuiFacade");
    const pyx::objptr_t<IVcGuiFacade> facade = Get();
    if (!facade)
        return pyx::eInvalidState;
    pyx::objptr_t<pyx::IShutdown> shutdown;
    if (PYX_SUCCEEDED(pyx::QueryInterface(facade.get(), shutdown.Ref())) && shutdown)
        shutdown->Shutdown();
    return pyx::sOK;
}

// --- facade settings ------------------------------------------------------------------------

bool operator==(const VcFacadeSettings& a, const VcFacadeSettings& b)
{
    return a.address == b.address && a.userName == b.userName && a.password == b.password &&
           a.uuid == b.uuid && a.locale == b.locale && a.certificate == b.certificate &&
           a.checkMode == b.checkMode && a.infoProvider == b.infoProvider &&
           a.authType == b.authType;
}

std::string AddDefaultPort(const std::string& address, const std::string& defaultPort)
{
    if (defaultPort.empty())
        return address;
    pyx::network::Url url;
    if (!address.empty())
        pyx::network::ParseUrl(address, url);
    if (url.port.empty())
        url.port = defaultPort;
    return pyx::network::ComposeUrl(url);
}

VcFacadeSettings MakeVcFacadeSettings(const ConnectionSettings& settings)
{
    VcFacadeSettings result;
    result.address = ToPyx(AddDefaultPort(settings.address, kDefaultPortOfProvider1));
    result.userName = ToPyx(settings.login);
    result.password = ToPyx(settings.password);
    result.locale = pyx::types::string8_t("en");
    result.checkMode = 0;
    result.infoProvider = 1;
    result.authType = settings.useDomainAuth ? 2 : 0;
    return result;
}

} // namespace intaro
} // namespace services
