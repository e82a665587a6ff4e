#include <pyx/module.h>

#include <exception>

namespace pyx {
namespace detail {

result_t GetObjectFactory(const ClassTable& table, IServiceLocator* locator, clsid_t clsid,
                          IObjectFactory** out) noexcept
{
    if (!out)
        return eInvalidArgument;
    for (size_t i = 0; i < table.count; ++i) {
        if (table.entries[i].clsid == clsid)
            return table.entries[i].createFactory(locator, out);
    }
#ifndef NDEBUG
    // A caller that asks for the reserved id is broken; stop it where it
    // stands while debugging.
    if (clsid == kReservedClassId)
        std::terminate();
#endif
    *out = nullptr;
    return eNotImplemented;
}

int32_t CanUnloadModule() noexcept
{
    return ModuleLockCount() == 0 ? 0 : 1;
}

} // namespace detail
} // namespace pyx
