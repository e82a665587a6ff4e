// The classes and interfaces of the test-only component module, shared by
// the module and the tests that load it.
#pragma once

#include <pyx/events.h>
#include <pyx/iobject.h>
#include <pyx/string.h>

#include <cstdint>

namespace pyx_test_module {

// Class ids served by the module, in table order.
constexpr pyx::clsid_t kMultiClassId = 0x7E570001u;        // three interfaces
constexpr pyx::clsid_t kFailingFinalClassId = 0x7E570002u; // FinalConstruct fails
constexpr pyx::clsid_t kDispatcherClassId = 0x7E570003u;   // events dispatcher
constexpr pyx::result_t kFinalConstructFailure = static_cast<pyx::result_t>(0x80000046u);

class IAlpha : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7E57A001u;
    virtual int32_t Alpha() = 0;

protected:
    ~IAlpha() = default;
};

class IBeta : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7E57A002u;
    virtual int32_t Beta() = 0;

protected:
    ~IBeta() = default;
};

class IGamma : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7E57A003u;
    virtual int32_t Gamma() = 0;

protected:
    ~IGamma() = default;
};

class ITestEvents : public pyx::IEvents
{
public:
    static constexpr pyx::iid_t IID = 0x7E57E001u;
    virtual pyx::result_t OnText(const pyx::types::string8_t& text) = 0;
    virtual pyx::result_t OnNumber(int32_t value) = 0;

protected:
    ~ITestEvents() = default;
};

class ITestEventsSubscription : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x7E57E002u;
    virtual pyx::result_t Subscribe(ITestEvents* sink) = 0;
    virtual pyx::result_t Unsubscribe(ITestEvents* sink) = 0;

protected:
    ~ITestEventsSubscription() = default;
};

} // namespace pyx_test_module
