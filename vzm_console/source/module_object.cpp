#include "module_object.h"

#include <pyx/objptr.h>
#include <pyx/results_text.h>
#include <win32/last_error.h>

namespace framework {
namespace services {

ModuleHandle& ModuleHandle::operator=(ModuleHandle&& other) noexcept
{
    if (this != &other) {
        Free();
        m_module = other.m_module;
        other.m_module = nullptr;
    }
    return *this;
}

uint32_t ModuleHandle::Load(const pyx::string16_t& path)
{
    Free();
    win32::SetLastError(0);
    m_module = win32::LoadModule(path.c_str());
    if (m_module)
        return 0;
    return win32::GetLastError();
}

uint32_t ModuleHandle::GetObjectFactoryFunction(pyx::GetObjectFactoryFunction& function) const
{
    function = nullptr;
    void* address = win32::GetProcAddress(m_module, "pyxGetObjectFactory");
    if (!address)
        return win32::GetLastError();
    function = reinterpret_cast<pyx::GetObjectFactoryFunction>(address);
    return 0;
}

uint32_t ModuleHandle::Free() noexcept
{
    if (!m_module)
        return 0;
    win32::ModuleHandle module = m_module;
    m_module = nullptr;
    return win32::FreeModule(module) ? 0 : win32::GetLastError();
}

pyx::result_t CreateModuleObject(pyx::GetObjectFactoryFunction function,
                                 pyx::IServiceLocator* locator, pyx::iid_t iid,
                                 pyx::clsid_t classId, void** out) noexcept
{
    if (!function || !out)
        return pyx::eInvalidArgument;
    pyx::objptr_t<pyx::IObjectFactory> factory;
    pyx::result_t result = function(locator, classId, factory.Ref());
    if (PYX_SUCCEEDED(result)) {
        if (factory)
            result = factory->CreateInstance(locator, iid, out);
        else
            result = pyx::eUnexpected;
    }
    return result;
}

pyx::result_t CreateModuleObject(const ModuleHandle& module, pyx::IServiceLocator* locator,
                                 pyx::iid_t iid, pyx::clsid_t classId, void** out) noexcept
{
    pyx::GetObjectFactoryFunction function = nullptr;
    const uint32_t error = module.GetObjectFactoryFunction(function);
    if (error != 0)
        return pyx::ResultFromWin32Error(error);
    return CreateModuleObject(function, locator, iid, classId, out);
}

} // namespace services
} // namespace framework
