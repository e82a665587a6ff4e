// The transport's pinning certificate handler, with generated certificates.
#include "https_certificate_handler.h"

#include <infra_manager/ifacade_events_controller.h>

#include <pyx/object.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/temp_env.h>
#include <testsupport/test_certificates.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using network_services::HttpCertificateInfo;
using testsupport::TestCertificates;

// Checks how the pinning handler decides on a server's certificate chain, and what it reports and
// traces on the way. The fixture serves a counting events controller and a recording tracer
// through a fake locator. Make creates a handler for a PEM file and a mode, Chain builds what the
// transport would present, and Decide returns the accept flag after the check. Tests compare that
// flag with the number of reports and the trace text.
class EventsController : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                         public vzm::vcenter::facade::IFacadeEventsController
{
public:
    using Interfaces = pyx::InterfaceList<vzm::vcenter::facade::IFacadeEventsController>;

    pyx::result_t SetContext(int32_t, const pyx::types::string8_t&, bool) override { return 0; }
    pyx::result_t ReportConnected() override { return 0; }
    pyx::result_t ReportDisconnected() override { return 0; }
    pyx::result_t ReportError(int32_t) override { return 0; }
    pyx::result_t ReportConnectionError(int32_t, bool) override { return 0; }
    pyx::result_t ReportCertificateError(int32_t error, bool ignore) override
    {
        // The code arrives as a signed number and is negative there, so it is cast before the
        // comparison with the unsigned constant.
        EXPECT_EQ(static_cast<uint32_t>(error), 0xA0010002u);
        lastIgnore = ignore;
        ++reports;
        return 0;
    }

    // Atomic because the concurrent test gets reports from several threads at once.
    std::atomic<int> reports{0};
    std::atomic<bool> lastIgnore{false};
};
using EventsControllerObject = pyx::Object<EventsController, pyx::SimpleObjectFactory>;

class HttpsCertificateHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(certificates.Ok());
        EventsControllerObject* object = nullptr;
        ASSERT_EQ(EventsControllerObject::CreateObject(&object), 0);
        controller.Attach(object);
        locator.Serve(vzm::vcenter::facade::IFacadeEventsController::IID, controller.get());
        locator.Serve(pyx::ITracer::IID, &tracer);
        tracer.SetMaxLevel(1000);
    }

    // Creation is expected to succeed even when the pinned file does not exist; a bad file shows
    // only when a certificate is decided on.
    pyx::objptr_t<network_services::IHttpsCertificateHandler> Make(const std::string& pinned,
                                                                   int32_t mode = 0)
    {
        pyx::objptr_t<network_services::IHttpsCertificateHandler> handler;
        EXPECT_EQ(vzm::CreateHttpsCertificateHandler(&locator, pinned.c_str(), mode, handler), 0);
        return handler;
    }

    // A chain of the leaf's DER with `statuses`, then the intermediate.
    pyx::types::vector_t<HttpCertificateInfo> Chain(const char* leaf,
                                                    std::vector<uint8_t> statuses = {0})
    {
        pyx::types::vector_t<HttpCertificateInfo> chain;
        HttpCertificateInfo info;
        for (char c : certificates.Der(std::string(leaf) + ".pem"))
            info.der.push_back(static_cast<uint8_t>(c));
        // The statuses belong to the leaf alone; the intermediate below has status 0 in every
        // chain, even behind a self-signed leaf.
        for (uint8_t s : statuses)
            info.statuses.push_back(s);
        chain.push_back(info);
        HttpCertificateInfo inter;
        for (char c : certificates.Der("inter.pem"))
            inter.der.push_back(static_cast<uint8_t>(c));
        inter.statuses.push_back(0);
        chain.push_back(inter);
        return chain;
    }

    bool Decide(network_services::IHttpsCertificateHandler* handler,
                const pyx::types::vector_t<HttpCertificateInfo>& chain, bool verdict = false,
                pyx::result_t expected = 0)
    {
        // The flag goes in as the verdict reached so far and comes out as the decision, so the
        // handler can let an earlier acceptance stand.
        bool accept = verdict;
        EXPECT_EQ(handler->CheckServerCertificate(nullptr, u"127.0.0.1:7271", chain, accept),
                  expected);
        return accept;
    }

    const TestCertificates& certificates = TestCertificates::Shared();
    testsupport::TempFolder folder;
    testsupport::RecordingTracer tracer;
    pyx::objptr_t<EventsController> controller;
    testsupport::FakeLocator locator;
};

TEST_F(HttpsCertificateHandlerTest, DecidesByPinAndStatus)
{
    // The pin excuses status 4: the self-signed leaf passes when pinned and is denied when not,
    // even in mode 1. Statuses 1 and 2 are not excused, so the expired leaf is denied although it
    // is pinned. Mode 0x101 lets it through but still reports it once, while 0x100 without the low
    // bit does not help the wrong host.
    struct Case
    {
        const char* name;
        const char* pinned; // file of the folder
        const char* leaf;
        std::vector<uint8_t> statuses;
        int32_t mode;
        bool accepted;
        int reports;
        const char* trace;
    } cases[] = {
        {"pinned self-signed",
         "selfsigned.pem",
         "selfsigned",
         {4},
         0,
         true,
         0,
         "compare OK, allow"},
        {"pinned valid", "leaf.pem", "leaf", {0}, 0, true, 0, "compare OK, allow"},
        {"unpinned self-signed", "leaf.pem", "selfsigned", {4}, 0, false, 1, "not found, deny"},
        {"unpinned self-signed, ignore mode",
         "leaf.pem",
         "selfsigned",
         {4},
         1,
         false,
         1,
         "not found, deny"},
        {"pinned expired", "expired.pem", "expired", {1}, 0, false, 1, "verify failed, deny"},
        {"pinned expired, ignore mode",
         "expired.pem",
         "expired",
         {1, 4},
         0x101,
         true,
         1,
         "ignore SSL errors, allow"},
        {"pinned wrong host, mode 0x100",
         "wronghost.pem",
         "wronghost",
         {2},
         0x100,
         false,
         1,
         "verify failed, deny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracer.Clear();
        // Controller and tracer are shared by the cases, so both are cleared to make the counts
        // and texts belong to one case.
        controller->reports = 0;
        // The pinned file and the mode are fixed at creation, so each case needs its own handler.
        auto handler = Make(certificates.Folder() + "/" + c.pinned, c.mode);
        EXPECT_EQ(Decide(handler.get(), Chain(c.leaf, c.statuses)), c.accepted);
        EXPECT_EQ(controller->reports, c.reports);
        EXPECT_TRUE(tracer.Contains(c.trace));
    }
}

TEST_F(HttpsCertificateHandlerTest, TakesTheHostsVerdictAndRefusesAMissingCertificate)
{
    auto handler = Make(folder / "missing.pem", 1);
    // The incoming verdict is true, so the leaf is accepted although the pinned file is missing,
    // and nothing is reported.
    EXPECT_TRUE(Decide(handler.get(), Chain("unknownca", {4}), true));
    EXPECT_TRUE(tracer.Contains("overall status OK, allow"));
    EXPECT_EQ(controller->reports, 0);

    // No certificate, or a file that cannot be read: refused in every mode.
    EXPECT_FALSE(Decide(handler.get(), pyx::types::vector_t<HttpCertificateInfo>()));
    EXPECT_TRUE(tracer.Contains("can't get server certificate, deny"));
    // Status 0 does not help here: with an incoming verdict of false the pin has to be compared,
    // and there is no file to compare with.
    EXPECT_FALSE(Decide(handler.get(), Chain("leaf")));
    EXPECT_TRUE(tracer.Contains("can't get x509 certificate from PEM: "));
    // One report for the empty chain and one for the missing file.
    EXPECT_EQ(controller->reports, 2);
    // Mode 1 marks the report as ignorable, even though the certificate was refused.
    EXPECT_TRUE(controller->lastIgnore);

    // A leaf that cannot be decoded fails the decision.
    pyx::types::vector_t<HttpCertificateInfo> bad;
    HttpCertificateInfo info;
    // A lone 0x30 starts a DER sequence but has no length after it, so no certificate can be read
    // from it.
    info.der.push_back(0x30);
    info.statuses.push_back(0);
    bad.push_back(info);
    bool accept = false;
    // Called directly because Decide compares with one exact code, while here any negative result
    // will do.
    EXPECT_LT(handler->CheckServerCertificate(nullptr, u"x", bad, accept), 0);
    EXPECT_FALSE(accept);
}

TEST_F(HttpsCertificateHandlerTest, AcceptsEveryCertificateOfTheFileAndSeesItsEdits)
{
    const std::string pinned = folder / "pinned.pem";
    // Two certificates and then plain text: the second must be found as well, and the text at the
    // end must not spoil the ones before it.
    testsupport::WriteFile(pinned,
                           testsupport::ReadFile(certificates.CertificateFile("leaf")) +
                               testsupport::ReadFile(certificates.CertificateFile("selfsigned")) +
                               "trailing text that is no certificate\n");
    auto handler = Make(pinned);
    EXPECT_TRUE(Decide(handler.get(), Chain("leaf")));
    EXPECT_TRUE(Decide(handler.get(), Chain("selfsigned", {4})));
    // Asked again after the other match, to show that accepting one certificate does not push the
    // other out.
    EXPECT_TRUE(Decide(handler.get(), Chain("leaf")));
    EXPECT_FALSE(Decide(handler.get(), Chain("unknownca", {4})));

    // The file changes under a living handler, which must go by the new content and not by what it
    // read earlier.
    testsupport::WriteFile(pinned,
                           testsupport::ReadFile(certificates.CertificateFile("unknownca")));
    EXPECT_TRUE(Decide(handler.get(), Chain("unknownca", {4})));
    // Only the denial before the edit was reported; the same chain after it is a match.
    EXPECT_EQ(controller->reports, 1);
}

TEST_F(HttpsCertificateHandlerTest, DecidesConcurrently)
{
    const std::string pinned = folder / "pinned.pem";
    testsupport::WriteFile(pinned,
                           testsupport::ReadFile(certificates.CertificateFile("leaf")) +
                               testsupport::ReadFile(certificates.CertificateFile("selfsigned")));
    auto handler = Make(pinned);
    const auto leaf = Chain("leaf");
    const auto self = Chain("selfsigned", {4});
    const auto other = Chain("unknownca", {4});
    // Threads only count wrong decisions; the expectation is checked once, after they have ended.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                bool a = false, b = false, c = false;
                // Odd threads start with the leaf and even ones with the self-signed certificate,
                // so matches on both entries of the file overlap, with a denial between them in
                // each round.
                handler->CheckServerCertificate(nullptr, u"h", t % 2 ? leaf : self, a);
                handler->CheckServerCertificate(nullptr, u"h", other, b);
                handler->CheckServerCertificate(nullptr, u"h", t % 2 ? self : leaf, c);
                if (!a || b || !c)
                    ++wrong;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // Each round has exactly one denial, the unknown certificate: 8 threads of 40 rounds give 320
    // reports. A lower number would mean that a report was lost.
    EXPECT_EQ(controller->reports, 8 * 40);
}

} // namespace
