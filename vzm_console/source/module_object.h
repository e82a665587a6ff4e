// Loading a component module and creating objects through its exported
// factory function.
#pragma once

#include <pyx/module.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <win32/module.h>

#include <cstdint>

namespace framework {
namespace services {

// Owns one load reference of a module. The destructor frees a module still
// held, so a module cannot stay loaded by accident.
class ModuleHandle
{
public:
    ModuleHandle() noexcept = default;
    ModuleHandle(const ModuleHandle&) = delete;
    ModuleHandle& operator=(const ModuleHandle&) = delete;
    ModuleHandle(ModuleHandle&& other) noexcept : m_module(other.m_module)
    {
        other.m_module = nullptr;
    }
    ModuleHandle& operator=(ModuleHandle&& other) noexcept;
    ~ModuleHandle() { Free(); }

    // Loads the module (freeing one held before). Returns 0, or the Win32
    // error of the failed load; a failure that reports error 0 leaves the
    // handle empty and returns 0.
    uint32_t Load(const pyx::string16_t& path);
    // The module's pyxGetObjectFactory, or the Win32 error of the lookup
    // (127 when the export is missing, 6 when nothing is loaded).
    uint32_t GetObjectFactoryFunction(pyx::GetObjectFactoryFunction& function) const;
    // Frees a held module: 0, or the Win32 error of the failure. The handle
    // is empty afterwards either way.
    uint32_t Free() noexcept;

    bool IsLoaded() const noexcept { return m_module != nullptr; }
    win32::ModuleHandle Get() const noexcept { return m_module; }

private:
    win32::ModuleHandle m_module = nullptr;
};

// Creates one object of `classId` through a module's factory function and
// answers it for `iid` in *out. The factory is obtained anew for every
// creation and released at once. Returns the result of the last call made.
pyx::result_t CreateModuleObject(pyx::GetObjectFactoryFunction function,
                                 pyx::IServiceLocator* locator, pyx::iid_t iid,
                                 pyx::clsid_t classId, void** out) noexcept;
// The same, looking the factory function up in `module` first; a missing
// export gives 0x80010107.
pyx::result_t CreateModuleObject(const ModuleHandle& module, pyx::IServiceLocator* locator,
                                 pyx::iid_t iid, pyx::clsid_t classId, void** out) noexcept;

} // namespace services
} // namespace framework
