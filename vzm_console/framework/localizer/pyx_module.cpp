/*
 * Loads a pyx library, looks up its exported factory function and makes objects through it in two
 * steps, the class factory first and then the instance. The constructor either ends with both
 * library and function in place or throws, so CreateObject uses the function pointer unchecked.
 * Wrappers hold the module by shared pointer, which keeps the library loaded while they live.
 */
#include "framework/localizer/pyx_module.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <win32/last_error.h>
#include <win32/module.h>

#include <cstdio>

namespace framework {

namespace {

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

} // namespace

PyxModule::PyxModule(const std::u16string& path, pyx::IServiceLocator* locator)
    : m_locator(CONTRACT_REQUIRE_NOT_NULL(locator))
{
    // Converted before the load, so that nothing stands between a failed load and the reading of
    // its last error.
    const pyx::string16_t name = pyx::text::ToPyxString(path);
    m_library = win32::LoadModule(path.c_str());
    if (!m_library)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__,
                                              pyx::ResultFromWin32Error(win32::GetLastError()))
            << "Failed to open library: " << name;
    m_getObjectFactory = reinterpret_cast<GetObjectFactoryFunction>(
        win32::GetProcAddress(m_library, "pyxGetObjectFactory"));
    if (!m_getObjectFactory) {
        // Read before FreeModule, which may overwrite the last error. The unload is done by hand
        // because the destructor does not run for a constructor that throws.
        const uint32_t error = win32::GetLastError();
        win32::FreeModule(m_library);
        m_library = nullptr;
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::ResultFromWin32Error(error))
            << "Failed to get object factory function: " << name;
    }
}

PyxModule::~PyxModule()
{
    if (m_library)
        win32::FreeModule(m_library);
    // Dropped after the unload, so the module's reference to the locator holds while the library
    // goes.
    m_locator.reset();
}

pyx::objptr_t<pyx::IObject> PyxModule::CreateObject(pyx::clsid_t clsid, pyx::iid_t iid) const
{
    pyx::objptr_t<pyx::IObjectFactory> factory;
    const pyx::result_t found = m_getObjectFactory(m_locator.get(), clsid, factory.Ref());
    // A success code with a null factory is a failure too, reported as eUnexpected; the instance
    // below is checked the same way.
    if (PYX_FAILED(found) || !factory)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__,
                                              PYX_FAILED(found) ? found : pyx::eUnexpected)
            << "Failed to create object factory: " << Hex(clsid).c_str();
    pyx::objptr_t<pyx::IObject> object;
    const pyx::result_t created = factory->CreateInstance(m_locator.get(), iid, object.Ref());
    factory.reset();
    if (PYX_FAILED(created) || !object)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__,
                                              PYX_FAILED(created) ? created : pyx::eUnexpected)
            << "Failed to create instance of object: " << Hex(iid).c_str();
    return object;
}

PyxObject::PyxObject(const boost::shared_ptr<PyxModule>& module)
    : m_module(CONTRACT_REQUIRE_NOT_NULL(module))
{
}

pyx::objptr_t<pyx::IServiceLocator> PyxObject::GetServiceLocator() const
{
    return pyx::objptr_t<pyx::IServiceLocator>(m_module->GetServiceLocator());
}

} // namespace framework
