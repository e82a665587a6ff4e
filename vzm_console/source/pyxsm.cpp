#include "pyxsm.h"

#include "base_services.h"

#include <brixel/service_manager_loader.h>
#include <pyx/exceptions.h>

namespace framework {
namespace services {

namespace {
// Created and destroyed only on the start-up and shutdown paths.
Pyxsm* g_pyxsm = nullptr;
} // namespace

Pyxsm::Pyxsm(const BaseServicesSettings& settings) : m_settings(settings)
{
    if (m_settings.serviceManagerModulePath.empty())
        throw pyx::CheckFailedException(__FILE__, __LINE__) << "Service modile path is empty: ...";

    brixel::ServiceManagerLoaderOptions options;
    options.brennFolder = m_settings.baseFolder;
    options.remoting = false;

    auto loader = std::make_unique<brixel::ServiceManagerLoader>();
    const pyx::result_t result = loader->Init(GetServiceLocator(), options, m_settings);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "Failed to init ApplicationInfrastructure";
    m_loader = std::move(loader);
}

Pyxsm::~Pyxsm()
{
    if (m_loader) {
        m_loader->Unload();
        m_loader.reset();
    }
    if (g_pyxsm == this)
        g_pyxsm = nullptr;
}

void Pyxsm::StopServices() noexcept
{
    if (m_loader)
        m_loader->ReleaseServiceManager();
}

void CreatePyxsm(const BaseServicesSettings& settings)
{
    if (g_pyxsm)
        throw pyx::CheckFailedException(__FILE__, __LINE__) << "Multiple instances is not allowed";
    g_pyxsm = new Pyxsm(settings);
}

void StopPyxsmServices() noexcept
{
    if (g_pyxsm)
        g_pyxsm->StopServices();
}

void DestroyPyxsm() noexcept
{
    delete g_pyxsm;
    g_pyxsm = nullptr;
}

bool PyxsmExists() noexcept
{
    return g_pyxsm != nullptr;
}

} // namespace services
} // namespace framework
