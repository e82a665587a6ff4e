#include <brixel/service_manager_loader.h>

#include <brixel/brenn_bridge.h>
#include <brixel/environment_proxy.h>
#include <brixel/exceptions.h>

#include <framework/services/base_services_settings.h>

#include <framework/services/iservice_manager.h>
#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/module.h>
#include <pyx/objclient.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <win32/last_error.h>

namespace brixel {

namespace {

const char* const kTracePrefix = "aildr\t";

[[noreturn]] void ThrowHelpersException(const char16_t* message, pyx::result_t code,
                                        const char* file, int32_t line)
{
    throw helpers::Exception(message)
        << pyx::detail::ErrorResult(code) << pyx::detail::ErrorFile(file)
        << pyx::detail::ErrorLine(line);
}

// Hands a name to the Brenn root's name operation.
void RegisterBrennName(const pyx::string16_t& name)
{
    if (name.empty())
        return;
    const pyx::types::string8_t utf8 = pyx::text::ToString8(name);
    brenn::IBrennObject* root = brenn::GetCurrentRoot();
    uint32_t value = 0;
    const pyx::result_t result = brenn::BrennToPyxResult(
        root ? root->NameOperation(&value, utf8.c_str(), name.size(), brenn::kNameScopeModule)
             : brenn::kNullObject);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result);
}

} // namespace

ServiceManagerLoader::ServiceManagerLoader() noexcept
    : m_coreModule(nullptr), m_root(nullptr), m_lastBrennResult(0), m_serviceManagerModule(nullptr)
{
}

ServiceManagerLoader::~ServiceManagerLoader()
{
    m_environmentProxy.reset();
    m_serviceManager.reset();
    if (m_serviceManagerModule) {
        win32::FreeModule(m_serviceManagerModule);
        m_serviceManagerModule = nullptr;
    }
    if (m_coreModule) {
        if (PyxToBrennTracer::Instance().HoldsTracer())
            PyxToBrennTracer::Instance().Reset();
        brenn::UnloadCore(m_coreModule, m_root, m_lastBrennResult);
    }
}

bool ServiceManagerLoader::IsLoaded() const noexcept
{
    return m_coreModule || m_root || m_serviceManagerModule || m_serviceManager ||
           m_environmentProxy;
}

pyx::result_t
ServiceManagerLoader::Init(pyx::IServiceLocator* locator,
                           const ServiceManagerLoaderOptions& options,
                           const framework::services::BaseServicesSettings& settings) noexcept
{
    if (IsLoaded()) {
        // A second load would replace (and lose) what the first one holds;
        // the loaded state is left alone.
        try {
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eAlreadyDone)
                << "Service manager is already loaded";
        } catch (...) {
            return pyx::detail::TraceErrorThroughLocator(locator, kTracePrefix);
        }
    }
    try {
        Load(locator, options, settings);
        return pyx::sOK;
    } catch (...) {
        Unload();
        return pyx::detail::TraceErrorThroughLocator(locator, kTracePrefix);
    }
}

void ServiceManagerLoader::Load(pyx::IServiceLocator* locator,
                                const ServiceManagerLoaderOptions& options,
                                const framework::services::BaseServicesSettings& settings)
{
    if (IsLoaded())
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eAlreadyDone)
            << "Service manager is already loaded";

    // The root locator has a tracer once its start created one; when that
    // failed the start-up goes on untraced.
    pyx::objptr_t<pyx::ITracer> tracer;
    pyx::GetInterface(locator, 0, tracer.Ref());

    if (!options.brennFolder.empty()) {
        const pyx::result_t loaded = brenn::BrennToPyxResult(
            brenn::LoadCore(options.brennFolder, m_coreModule, m_root, m_lastBrennResult));
        if (PYX_FAILED(loaded))
            ThrowHelpersException(u"Failed to init Brenn", loaded, __FILE__, __LINE__);

        PyxToBrennTracer::Instance().Install(brenn::QueryPyxTraceLevel(tracer.get()), tracer.get());

        const pyx::result_t registered = brenn::BrennToPyxResult(m_root->SetPointerProperty(
            brenn::kPropertyServiceLocator, static_cast<void*>(locator)));
        if (PYX_FAILED(registered))
            ThrowHelpersException(u"Failed to register Brenn locator", registered, __FILE__,
                                  __LINE__);

        m_environmentProxy.reset();
        m_environmentProxy.reset(new EnvironmentProxy());

        RegisterBrennName(options.firstBrennModuleName);
        RegisterBrennName(options.secondBrennModuleName);

        if (options.remoting)
            pyx::detail::TraceLine(tracer.get(), pyx::trace_level::Warning,
                                   "Remoting is not implemented yet.");
    }

    const pyx::string16_t& modulePath = settings.serviceManagerModulePath;
    m_serviceManagerModule = win32::LoadModule(modulePath.c_str());
    if (!m_serviceManagerModule)
        throw helpers::NamedObjectError(u"Failed to open module", modulePath)
            << pyx::detail::ErrorResult(pyx::ResultFromWin32Error(win32::GetLastError()))
            << pyx::detail::ErrorFile(__FILE__) << pyx::detail::ErrorLine(__LINE__);

    pyx::objptr_t<pyx::IServiceManagerFactory> factory;
    {
        const auto getObjectFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(m_serviceManagerModule, "pyxGetObjectFactory"));
        if (!getObjectFactory)
            ThrowHelpersException(u"Failed to create ServiceManagerFactory",
                                  pyx::ResultFromWin32Error(win32::GetLastError()), __FILE__,
                                  __LINE__);
        pyx::objptr_t<pyx::IObjectFactory> objectFactory;
        pyx::result_t created =
            getObjectFactory(locator, pyx::kServiceManagerFactoryClassId, objectFactory.Ref());
        if (PYX_SUCCEEDED(created)) {
            created = objectFactory ? objectFactory->CreateInstance(
                                          locator, pyx::IServiceManagerFactory::IID, factory.Ref())
                                    : pyx::eUnexpected;
        } else {
            // Whatever a failing module left there is not ours.
            objectFactory.Detach();
        }
        if (PYX_SUCCEEDED(created) && !factory)
            created = pyx::eUnexpected;
        if (PYX_FAILED(created)) {
            factory.Detach();
            ThrowHelpersException(u"Failed to create ServiceManagerFactory", created, __FILE__,
                                  __LINE__);
        }
    }

    const pyx::result_t started =
        factory->CreateServiceManager(locator, &settings, m_serviceManager.Ref());
    if (PYX_FAILED(started)) {
        m_serviceManager.Detach();
        ThrowHelpersException(u"Failed to create ServiceManager", started, __FILE__, __LINE__);
    }
}

void ServiceManagerLoader::ReleaseServiceManager() noexcept
{
    m_environmentProxy.reset();
    m_serviceManager.reset();
}

void ServiceManagerLoader::Unload() noexcept
{
    ReleaseServiceManager();
    if (m_serviceManagerModule) {
        win32::FreeModule(m_serviceManagerModule);
        m_serviceManagerModule = nullptr;
    }
    if (brenn::IBrennObject* root = brenn::GetCurrentRoot())
        root->SetPointerProperty(brenn::kPropertyServiceLocator, nullptr);
    if (PyxToBrennTracer::Instance().HoldsTracer())
        PyxToBrennTracer::Instance().Reset();
    // A core whose BrennLoad failed or was missing is freed too: an unloaded
    // loader holds nothing.
    if (m_coreModule)
        brenn::UnloadCore(m_coreModule, m_root, m_lastBrennResult);
}

} // namespace brixel
