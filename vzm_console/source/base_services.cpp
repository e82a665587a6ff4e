#include "base_services.h"

#include "base_services_wraper.h"
#include "pyxsm.h"

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <exception>
#include <memory>

namespace framework {
namespace services {

namespace {

// Read from any thread through std::atomic_load; replaced only by start-up
// and shutdown.
std::shared_ptr<BaseServicesWraper> g_baseServices;

std::shared_ptr<BaseServicesWraper> CurrentBaseServices() noexcept
{
    return std::atomic_load(&g_baseServices);
}

void CompletePath(pyx::string16_t& path, const pyx::string16_t& baseFolder, const char16_t* name)
{
    if (!path.empty())
        return;
    if (baseFolder.empty())
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "Base folder is empty: cannot complete the path of module " << name;
    pyx::string16_t completed(baseFolder);
    completed.push_back(u'/');
    completed.append(name);
    completed.append(u".so");
    path.swap(completed);
}

} // namespace

BaseServicesWraper::BaseServicesWraper(const BaseServicesSettings& settings) : m_settings(settings)
{
}

BaseServicesWraper::~BaseServicesWraper()
{
    Shutdown();
    m_locator.reset();
    m_retiredLocator.reset();
}

pyx::IServiceLocator* BaseServicesWraper::GetServiceLocator()
{
    RootServiceLocator* locator = m_publishedLocator.load(std::memory_order_acquire);
    return locator ? locator->GetServiceLocator() : nullptr;
}

pyx::ITracer* BaseServicesWraper::GetTracer()
{
    RootServiceLocator* locator = m_publishedLocator.load(std::memory_order_acquire);
    return locator ? locator->GetTracer() : nullptr;
}

void BaseServicesWraper::CompleteModulePaths()
{
    CompletePath(m_settings.serviceManagerModulePath, m_settings.baseFolder, u"brixel");
    CompletePath(m_settings.tracerModulePath, m_settings.baseFolder, u"probe_services");
    CompletePath(m_settings.keyValueModulePath, m_settings.baseFolder, u"pair_vault");
}

void BaseServicesWraper::CreateRootServiceLocator()
{
    if (m_locator)
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "RootServiceLocator already initialized";
    pyx::objptr_t<RootServiceLocator> locator(new RootServiceLocator(m_settings));
    m_locator = std::move(locator);
    m_publishedLocator.store(m_locator.get(), std::memory_order_release);
}

void BaseServicesWraper::StartRootServiceLocator() noexcept
{
    try {
        if (!m_locator)
            throw pyx::CheckFailedException(__FILE__, __LINE__)
                << "RootServiceLocator not initialized";
        const pyx::result_t started = m_locator->Start();
        if (PYX_FAILED(started))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, started);
    } catch (...) {
        // Without a trace set-up the plug-in still runs; without a tracer
        // nothing is traced.
        pyx::detail::TraceError(GetTracer(), nullptr);
    }
}

void BaseServicesWraper::Shutdown() noexcept
{
    if (m_shutDown)
        return;
    // The service manager takes its own services down first, newest first,
    // while everything they rely on is still registered: the inventory
    // store, one of the first to go, writes its last commit on its way out
    // through the storage, the serializers and the metadata provider, which
    // are among the last. What a module left registered after that lives in
    // that module, which stays mapped while it has live objects (the
    // service manager's own module until DestroyPyxsm): it is released
    // before it goes.
    StopPyxsmServices();
    if (m_locator)
        m_locator->ReleaseRegisteredServices();
    DestroyPyxsm();
    if (m_locator)
        m_locator->ReleaseMembers();
    m_publishedLocator.store(nullptr, std::memory_order_release);
    m_retiredLocator = std::move(m_locator);
    m_shutDown = true;
}

void InitBaseServices(const BaseServicesSettings& settings)
{
    {
        std::shared_ptr<BaseServicesWraper> previous =
            std::atomic_exchange(&g_baseServices, std::make_shared<BaseServicesWraper>(settings));
        // The last reference of an earlier wrapper shuts it down here.
    }
    std::shared_ptr<BaseServicesWraper> wrapper = CurrentBaseServices();
    wrapper->CompleteModulePaths();
    wrapper->CreateRootServiceLocator();
    wrapper->StartRootServiceLocator();
    CreatePyxsm(wrapper->GetSettings());
}

void FreeBaseServices() noexcept
{
    if (std::shared_ptr<BaseServicesWraper> wrapper = CurrentBaseServices())
        wrapper->Shutdown();
    std::atomic_store(&g_baseServices, std::shared_ptr<BaseServicesWraper>());
}

} // namespace services
} // namespace framework

pyx::ITracer* GetTracer()
{
    try {
        const auto wrapper = framework::services::CurrentBaseServices();
        return wrapper ? wrapper->GetTracer() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

pyx::IServiceLocator* GetServiceLocator()
{
    try {
        const auto wrapper = framework::services::CurrentBaseServices();
        return wrapper ? wrapper->GetServiceLocator() : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}
