// Run-time registration of services and of further service locators.
#pragma once

#include <pyx/iservicelocator.h>

namespace pyx {

// Services registered under a 32-bit service key with the interface ids they
// answer. The registry is also a pyx::IServiceLocator: GetInterface with a
// service id finds the service registered under that key, with service id 0
// the one with the smallest key.
class IServiceRegistry : public IObject
{
public:
    static constexpr iid_t IID = 0x8E3F07A2u;

    // Registers `object` under `serviceKey` for every interface id of
    // [first, last), each entry holding its own reference. Returns 0, or
    // 0x80000067 when the key is already registered (nothing changes then).
    // An empty range records nothing.
    virtual result_t RegisterService(uint32_t serviceKey, const iid_t* first, const iid_t* last,
                                     IObject* object) = 0;
    // Removes every entry of `serviceKey` and releases its references.
    // Returns 0 when something was removed, 1 when the key was not registered.
    virtual result_t UnregisterService(uint32_t serviceKey) = 0;

protected:
    ~IServiceRegistry() = default;
};

// Further locators, asked in the order they were added when nothing else
// answers a request.
class IServiceLocatorRegistry : public IObject
{
public:
    static constexpr iid_t IID = 0xD7AFC705u;

    // Adds a reference of its own to `locator` (not null). Returns 0.
    virtual result_t AddLocator(IServiceLocator* locator) = 0;
    // Removes the first entry equal to `locator`. Returns 0, or 0x8000004C
    // when the locator is not in the list.
    virtual result_t RemoveLocator(IServiceLocator* locator) = 0;

protected:
    ~IServiceLocatorRegistry() = default;
};

} // namespace pyx
