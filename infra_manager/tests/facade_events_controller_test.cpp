// The facade events controller: which notification each report raises, the
// 12-hour hold-back on both channels, context changes, and reports racing
// with SetContext.
#include "facade_events_controller.h"
#include "facade_test_support.h"

#include <network_services/http_client.h>

#include <pyx/objptr.h>
#include <pyx/results.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using facadetest::ManualClock;
using vzm::vcenter::facade::FacadeEventsController;
using vzm::vcenter::facade::IFacadeEventsController;
using vzm::vcenter::facade::IVcFacadeEvents;

using Controller = pyx::Object<FacadeEventsController, pyx::LocatorObjectFactory>;

// The codes are written as unsigned hexadecimal and cast, because their top bit is set and they
// are negative as int32_t.
constexpr int32_t kCertCode = static_cast<int32_t>(0xA0010002u);
constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80000046u);
constexpr int32_t kOtherCode = static_cast<int32_t>(0x8000004Bu);

// Each test gets a controller whose context is kind 2, name "server", certificate errors not
// ignored; the expected texts below carry that name unless a test sets another.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before CreateObject: the controller takes the events service while it is being
        // created, and creation fails without it.
        services.locator.Serve(IVcFacadeEvents::IID, &events);
        Controller* created = nullptr;
        ASSERT_EQ(Controller::CreateObject(&services.locator, &created), pyx::sOK);
        // Attach takes over the reference that creation handed out, so the pointer's release is
        // the last one and no extra AddRef is needed.
        controller.Attach(static_cast<IFacadeEventsController*>(created));
        ASSERT_EQ(controller->SetContext(2, pyx::types::string8_t("server"), false), pyx::sOK);
    }

    // Not passed to the controller; the tests move time by Advance and rely on the controller
    // reading it. The controller is declared last and so released first, while the clock, the
    // events and the services still exist.
    ManualClock clock;
    facadetest::RecordingFacadeEvents events;
    facadetest::FacadeServices services;
    pyx::objptr_t<IFacadeEventsController> controller;
};

using Strings = std::vector<std::string>;

TEST_F(ControllerTest, EachCodeRaisesItsNotification)
{
    struct Case
    {
        int32_t code;
        bool contextIgnores;
        const char* expected;
    };
    // The flag matters only for certificate codes: the access-denied code gives the same
    // notification with either value, and 0xA0010003 is a connection error even when certificate
    // errors are ignored.
    const Case cases[] = {
        {static_cast<int32_t>(0x80000045u), false, "OnAccessDenied(server)"},
        {static_cast<int32_t>(0x80000045u), true, "OnAccessDenied(server)"},
        {static_cast<int32_t>(0x8000004Cu), false, "OnNotFound(server)"},
        {static_cast<int32_t>(0xA0010001u), false, "OnCertificateError(server)"},
        {static_cast<int32_t>(0xA0010002u), true, "OnCertificateErrorIgnored(server)"},
        {static_cast<int32_t>(0xA0010008u), true, "OnCertificateErrorIgnored(server)"},
        {static_cast<int32_t>(0xA0010003u), true, "OnConnectionError(server)"},
        {kInvalidArg, false, "OnConnectionError(server)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_EQ(controller->SetContext(2, pyx::types::string8_t("server"), c.contextIgnores),
                  pyx::sOK);
        // Forgets the code of the previous row. SetContext alone does not, since kind and name
        // stay the same, and the second row repeats the first row's code, so it would be held
        // back. Clear then drops the OnConnected that this call raised.
        ASSERT_EQ(controller->ReportConnected(), pyx::sOK);
        events.Clear();
        EXPECT_EQ(controller->ReportError(c.code), pyx::sOK);
        EXPECT_EQ(events.Events(), Strings{c.expected});
    }
}

// Every failure of the host's HTTP client, as the facades report the codes
// their requests end with: a refused certificate, an unreadable trust file
// and a failed handshake are certificate errors, refused credentials an
// access denial, the rest connection errors.
TEST_F(ControllerTest, TheHostClientsFailuresRaiseTheirNotifications)
{
    using namespace network_services;
    // The context is still the one from SetUp, which ignores nothing, so the three certificate
    // rows expect OnCertificateError and not its ignored form.
    const std::pair<pyx::result_t, const char*> cases[] = {
        {kHttpErrorInvalidCertificatesPath, "OnCertificateError(server)"},
        {kHttpErrorInvalidPeerCertificate, "OnCertificateError(server)"},
        {kHttpErrorSslConnectError, "OnCertificateError(server)"},
        {kHttpErrorAccessDenied, "OnAccessDenied(server)"},
        {kHttpErrorWrongAddress, "OnConnectionError(server)"},
        {kHttpErrorCouldntResolveProxy, "OnConnectionError(server)"},
        {kHttpErrorCouldntResolveHost, "OnConnectionError(server)"},
        {kHttpErrorCouldntConnect, "OnConnectionError(server)"},
        {kHttpErrorProxyConnectForbidden, "OnConnectionError(server)"},
        {kHttpErrorProxyConnectNoAuth, "OnConnectionError(server)"},
        {kHttpErrorProxyConnectOther, "OnConnectionError(server)"},
        {kHttpErrorTimeout, "OnConnectionError(server)"},
        {kHttpErrorBodyTooLarge, "OnConnectionError(server)"},
    };
    for (const auto& [code, expected] : cases) {
        SCOPED_TRACE(expected);
        ASSERT_EQ(controller->ReportConnected(), pyx::sOK);
        events.Clear();
        EXPECT_EQ(controller->ReportError(code), pyx::sOK);
        EXPECT_EQ(events.Events(), Strings{expected});
    }
}

TEST_F(ControllerTest, HoldsBackARepeatedCodeForTwelveHours)
{
    EXPECT_EQ(controller->ReportError(kInvalidArg), pyx::sOK);
    clock.Advance(ManualClock::kMinute);
    EXPECT_EQ(controller->ReportError(kInvalidArg), pyx::sOK);
    EXPECT_EQ(events.Events().size(), 1u);
    // Brings the time to one unit short of twelve hours after the first report, and the code is
    // still held. The next step makes it exactly twelve hours and the report goes through. Had the
    // held-back report at one minute restarted the period, it would not.
    clock.Advance(12 * ManualClock::kHour - ManualClock::kMinute - 1);
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 1u);
    clock.Advance(1);
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 2u);
}

TEST_F(ControllerTest, OnlyTheLastCodeCounts)
{
    controller->ReportError(kInvalidArg);
    controller->ReportError(kOtherCode);
    // The first code comes through again although no time has passed: the report of another code
    // in between replaced it, since only one code is remembered.
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 3u);
}

TEST_F(ControllerTest, NoReportCodeIsHeldBackAfterCreation)
{
    // Reported before any other code, 1 is answered with success and raises no event.
    EXPECT_EQ(controller->ReportError(1), pyx::sOK);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(ControllerTest, ConnectedLetsTheSameErrorThrough)
{
    controller->ReportError(kInvalidArg);
    // Being connected ends the hold-back at once, so the same code is raised again without waiting
    // for twelve hours.
    controller->ReportConnected();
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events(), (Strings{"OnConnectionError(server)", "OnConnected(server)",
                                        "OnConnectionError(server)"}));
}

TEST_F(ControllerTest, CertificateChannelHoldsTheConnectionChannelForTwelveHours)
{
    // The ignore flag comes with the report itself here, which is why the ignored form is raised
    // although the context does not ignore certificate errors.
    EXPECT_EQ(controller->ReportCertificateError(kCertCode, true), pyx::sOK);
    controller->ReportCertificateError(kCertCode, true);
    // The same code on the other channel is held back too, so one certificate failure seen by both
    // paths is raised once.
    controller->ReportError(kCertCode);
    EXPECT_EQ(events.Events(), Strings{"OnCertificateErrorIgnored(server)"});

    // The certificate report ages like a connection report.
    clock.Advance(12 * ManualClock::kHour);
    // ReportError takes its flag from the context, which is false, so the same code is now raised
    // as OnCertificateError.
    controller->ReportError(kCertCode);
    EXPECT_EQ(events.Events(),
              (Strings{"OnCertificateErrorIgnored(server)", "OnCertificateError(server)"}));
}

TEST_F(ControllerTest, ClockSetBackCountsAsRecent)
{
    controller->ReportError(kInvalidArg);
    // The time since the last report is now minus 24 hours. It counts as less than twelve hours,
    // so the repeat is held back and not taken for an expired one.
    clock.Advance(-ManualClock::kHour * 24);
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 1u);
}

TEST_F(ControllerTest, ContextChangeClearsTheChannelsAndRenames)
{
    controller->ReportError(kInvalidArg);
    // Only the ignore flag changes, which is not enough to forget the last code.
    ASSERT_EQ(controller->SetContext(2, pyx::types::string8_t("server"), true), pyx::sOK);
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 1u) << "the same kind and name keep the channels";

    // A new name clears the channels, so the same code is raised at once and carries the new name.
    ASSERT_EQ(controller->SetContext(2, pyx::types::string8_t("other"), false), pyx::sOK);
    controller->ReportError(kInvalidArg);
    controller->ReportDisconnected();
    EXPECT_EQ(events.Events(), (Strings{"OnConnectionError(server)", "OnConnectionError(other)",
                                        "OnDisconnected(other)"}));

    // The name stays "other" and only the kind changes from 2 to 1; the fourth event shows that
    // this clears the channels as well.
    ASSERT_EQ(controller->SetContext(1, pyx::types::string8_t("other"), false), pyx::sOK);
    controller->ReportError(kInvalidArg);
    EXPECT_EQ(events.Events().size(), 4u) << "another kind clears them too";
}

TEST_F(ControllerTest, FailedNotificationIsAnsweredAndStillRecorded)
{
    events.AnswerWith(kOtherCode);
    // The listener's failure is passed back to the caller, but the code is remembered all the
    // same. The repeat below therefore never reaches the listener and is answered with success.
    EXPECT_EQ(controller->ReportError(kInvalidArg), kOtherCode);
    EXPECT_EQ(controller->ReportError(kInvalidArg), pyx::sOK);
    // Not subject to the hold-back, so it reaches the listener and returns its failure.
    EXPECT_EQ(controller->ReportConnected(), kOtherCode);
}

// Stands outside the fixture, whose SetUp needs creation to succeed. The locator's code must come
// back from CreateObject unchanged.
TEST(ControllerCreation, FailsWithoutTheEventsService)
{
    facadetest::FacadeServices services;
    services.locator.FailWith(IVcFacadeEvents::IID, static_cast<int32_t>(0x80000043u));
    Controller* created = nullptr;
    EXPECT_EQ(Controller::CreateObject(&services.locator, &created),
              static_cast<int32_t>(0x80000043u));
    EXPECT_TRUE(
        services.tracer.Contains("(pyx::GetInterface(GetServiceLocator(), m_facadeEvents.Ref())),"
                                 "(PYX_SUCCEEDED(_result)) failed: result = 0x80000043"));
    // A creation that fails halfway must give back the memory it took from the locator's
    // allocator.
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
}

TEST_F(ControllerTest, ReportsRaceWithContextChanges)
{
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        // The two names take turns, so each call changes the context and clears the channels,
        // which keeps notifications coming. They differ in length, so that a name read while it is
        // being replaced would be likely to match neither.
        for (int i = 0; i < 2000; ++i)
            controller->SetContext(2, pyx::types::string8_t(i % 2 ? "first-name" : "second"),
                                   i % 3 == 0);
        stop = true;
    });
    std::vector<std::thread> reporters;
    for (int t = 0; t < 3; ++t)
        reporters.emplace_back([&, t] {
            while (!stop) {
                // Each thread reports its own code, so the threads keep replacing one another's
                // last code instead of being held back as repeats.
                controller->ReportError(kInvalidArg + t);
                controller->ReportCertificateError(kCertCode, true);
                controller->ReportDisconnected();
            }
        });
    // The writer sets `stop` as its last act, so the reporters end soon after it. All threads are
    // joined before the events are read.
    writer.join();
    for (auto& r : reporters)
        r.join();
    // How many events there are, and in which order, depends on scheduling, so only the names are
    // checked. "server" is allowed because a report may come before the writer's first change.
    for (const std::string& e : events.Events())
        EXPECT_TRUE(e.find("(first-name)") != std::string::npos ||
                    e.find("(second)") != std::string::npos ||
                    e.find("(server)") != std::string::npos)
            << e;
}

} // namespace
