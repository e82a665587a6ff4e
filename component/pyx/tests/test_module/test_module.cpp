// A component module for tests only: a few classes that exercise the entry,
// the factories and the module lock count through a real dynamic load.
#include "test_module_interfaces.h"

#include <pyx/events.h>
#include <pyx/modruntime.h>
#include <pyx/module.h>
#include <pyx/object.h>

namespace pyx_test_module {
namespace {

// Alpha, Beta and Gamma answer 1, 2 and 3, so a pointer handed out for the wrong one of the three
// bases shows up as a wrong number. A new interface has to join both the base list and Interfaces.
class Multi : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
              public IAlpha,
              public IBeta,
              public IGamma
{
public:
    using Interfaces = pyx::InterfaceList<IAlpha, IBeta, IGamma>;

    explicit Multi(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    int32_t Alpha() override { return 1; }
    int32_t Beta() override { return 2; }
    int32_t Gamma() override { return 3; }
};

// The constructor succeeds and the error comes only from FinalConstruct, when the object already
// exists. Alpha answers -1, which cannot be mistaken for the 1 of Multi.
class FailingFinal : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>, public IAlpha
{
public:
    using Interfaces = pyx::InterfaceList<IAlpha>;

    explicit FailingFinal(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t FinalConstruct() { return kFinalConstructFailure; }
    int32_t Alpha() override { return -1; }
};

// The object is an event sink itself: an event called on it goes through Notify, with the matching
// member pointer and the same argument.
class TestEventsDispatcher : public pyx::EventDispatcher<ITestEventsSubscription, ITestEvents>
{
public:
    using EventDispatcher::EventDispatcher;

    pyx::result_t OnText(const pyx::types::string8_t& text) override
    {
        return Notify(&ITestEvents::OnText, text);
    }
    pyx::result_t OnNumber(int32_t value) override { return Notify(&ITestEvents::OnNumber, value); }
};

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<Multi>(kMultiClassId),
    pyx::ClassEntryFor<FailingFinal>(kFailingFinalClassId),
    pyx::ClassEntryFor<TestEventsDispatcher>(kDispatcherClassId),
};

} // namespace
} // namespace pyx_test_module

// Stands outside both namespaces; the table in the unnamed one can still be named here because it
// is the same translation unit.
PYX_MODULE_ENTRY(pyx::MakeClassTable(pyx_test_module::kClasses))
PYX_MODULE_GET_TRACER()
