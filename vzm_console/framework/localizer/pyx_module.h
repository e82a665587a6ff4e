// An outside pyx module that the plug-in loads itself, and the base of the
// wrappers of the objects it makes: each wrapper shares the module, so that
// the library stays loaded while any object made from it lives.
#pragma once

#include <framework/idisposable.h>

#include <pyx/iobject.h>
#include <pyx/iservicelocator.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <win32/module.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace framework {

class PyxModule : public IDisposable
{
public:
    // Loads the library at `path` and finds its "pyxGetObjectFactory". The
    // locator is required ("serviceLocator"); the module keeps a reference.
    // Throws pyx::CheckResultFailedException "Failed to open library: " or
    // "Failed to get object factory function: " (the library is unloaded
    // again before the second).
    PyxModule(const std::u16string& path, pyx::IServiceLocator* locator);
    ~PyxModule() override;
    PyxModule(const PyxModule&) = delete;
    PyxModule& operator=(const PyxModule&) = delete;

    // A new object of `clsid` queried for `iid`, with one reference in the
    // result. Throws "Failed to create object factory: " + the class id or
    // "Failed to create instance of object: " + the interface id.
    pyx::objptr_t<pyx::IObject> CreateObject(pyx::clsid_t clsid, pyx::iid_t iid) const;
    template <class I> pyx::objptr_t<I> Create(pyx::clsid_t clsid) const
    {
        pyx::objptr_t<pyx::IObject> object = CreateObject(clsid, I::IID);
        // CreateObject answered the interface I was asked for.
        pyx::objptr_t<I> typed(static_cast<I*>(static_cast<void*>(object.get())));
        return typed;
    }

    // The locator (not counted for the caller).
    pyx::IServiceLocator* GetServiceLocator() const noexcept { return m_locator.get(); }

private:
    using GetObjectFactoryFunction = pyx::result_t (*)(pyx::IServiceLocator*, uint32_t,
                                                       pyx::IObjectFactory**);

    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    win32::ModuleHandle m_library = nullptr;
    GetObjectFactoryFunction m_getObjectFactory = nullptr;
};

class PyxObject
{
public:
    // Requires the module ("implementationModule").
    explicit PyxObject(const boost::shared_ptr<PyxModule>& module);

    // The module's locator with a new reference.
    pyx::objptr_t<pyx::IServiceLocator> GetServiceLocator() const;

protected:
    const boost::shared_ptr<PyxModule>& Module() const noexcept { return m_module; }

private:
    boost::shared_ptr<PyxModule> m_module;
};

} // namespace framework
