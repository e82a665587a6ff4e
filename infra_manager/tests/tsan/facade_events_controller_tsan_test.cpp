// The events controller under ThreadSanitizer: context changes racing with
// reports on every channel.
#include "facade_events_controller.h"

#include "../facade_test_support.h"

#include <pyx/objptr.h>
#include <pyx/results.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using vzm::vcenter::facade::FacadeEventsController;
using vzm::vcenter::facade::IFacadeEventsController;
using Controller = pyx::Object<FacadeEventsController, pyx::LocatorObjectFactory>;

// One writer changes the context while four threads report. The assertion at the end is weak on
// purpose of design: the real check is the sanitizer watching the accesses made in between.
TEST(FacadeEventsControllerTsan, ContextChangesRaceWithReports)
{
    facadetest::RecordingFacadeEvents events;
    facadetest::FacadeServices services;
    services.locator.Serve(vzm::vcenter::facade::IVcFacadeEvents::IID, &events);
    Controller* created = nullptr;
    ASSERT_EQ(Controller::CreateObject(&services.locator, &created), pyx::sOK);
    pyx::objptr_t<IFacadeEventsController> controller;
    controller.Attach(static_cast<IFacadeEventsController*>(created));

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The names differ in length, so a new context may need other storage than the old one
        // while a reporter reads it. Id and flag change on cycles of their own, 2 and 5 against 3.
        for (int i = 0; i < 5000; ++i)
            controller->SetContext(
                1 + i % 2, pyx::types::string8_t(i % 3 ? "a rather longer name" : "b"), i % 5 == 0);
        stop = true;
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < 4; ++t)
        reporters.emplace_back([&, t] {
            // At least one round each, even when the writer is done before
            // this thread first runs.
            do {
                // Each thread reports its own code, 0x80000046 to 0x80000049, so the reports
                // differ between threads.
                controller->ReportError(static_cast<int32_t>(0x80000046u) + t);
                controller->ReportCertificateError(static_cast<int32_t>(0xA0010002u), t % 2);
                controller->ReportConnected();
                controller->ReportDisconnected();
            } while (!stop);
        });
    // The writer sets the flag after its last change, which lets the reporters finish. All five
    // threads must be joined before the controller and the recorder they use leave scope.
    writer.join();
    for (auto& r : reporters)
        r.join();
    EXPECT_FALSE(events.Events().empty());
}

} // namespace
