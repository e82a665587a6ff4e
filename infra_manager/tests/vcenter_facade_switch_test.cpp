// The facade switch over integration-server facades made by a locator that,
// like the service manager, creates a new object at every look-up of the
// class.
#include "vcenter_facade_switch.h"

#include "facade_events_controller.h"
#include "facade_test_support.h"
#include "fake_batch_handler.h"
#include "recording_timer.h"
#include "rest_fixture.h"
#include "vzm_server_facade.h"

#include <intaro_server/intaro_server.h>

#include <pyx/results.h>
#include <pyx/trace.h>

#include <algorithm>

namespace {

using vzm::vcenter::facade::FacadeEventsController;
using vzm::vcenter::facade::IFacadeEventsController;
using vzm::vcenter::facade::IVcFacade;
using vzm::vcenter::facade::IVcFacadeConstruct;
using vzm::vcenter::facade::IVcFacadeSettings;
using vzm::vcenter::facade::VCenterFacadeSwitch;
using vzm::vcenter::facade::VcFacadeSettings;
using vzm::vcenter::facade::VzmServerFacade;

using Switch = pyx::Object<VCenterFacadeSwitch, pyx::LocatorObjectFactory>;
using Facade = pyx::Object<VzmServerFacade, pyx::LocatorObjectFactory>;
using Controller = pyx::Object<FacadeEventsController, pyx::LocatorObjectFactory>;

// Serves class 0x8DB3DA1F as a new facade per look-up; everything else
// from `inner`.
class CreatingLocator final : public pyx::IServiceLocator
{
public:
    // Both pointers are kept without a reference, so the inner locator and the tracer must outlive
    // this object.
    CreatingLocator(pyx::IServiceLocator* inner, pyx::ITracer* tracer)
        : m_inner(inner), m_tracer(tracer)
    {
    }
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Reaching zero deletes nothing: the object is a member of the fixture and ends with it.
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        // Interface id 0 is answered like the locator's own. A refusal leaves *out untouched.
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        *out = static_cast<pyx::IServiceLocator*>(this);
        AddRef();
        return pyx::sOK;
    }
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override
    {
        // Only the facade class is handled here, so Refuse() does not disturb the look-ups of
        // timer, events or controller.
        if (serviceId != vzm::vcenter::facade::kVzmServerFacadeClassId)
            return m_inner->GetInterface(iid, serviceId, out);
        if (m_refuse)
            return pyx::eNotImplemented;
        Facade* created = nullptr;
        // The facade gets the inner locator, so its own look-ups do not pass through this class.
        const pyx::result_t result = Facade::CreateObject(m_inner, &created);
        if (PYX_FAILED(result))
            return result;
        ++m_created;
        // The line goes to the same trace as the facade's own messages, which lets a test compare
        // the moment of creation with the shutdown of the facade before it.
        pyx::detail::TraceLine(m_tracer, pyx::trace_level::Detail, "test: facade created");
        const pyx::result_t answered = created->QueryInterface(iid, out);
        // Creation gave one reference and QueryInterface adds one for the caller. Dropping the
        // first leaves the caller as owner; if the interface was refused, this frees the facade,
        // though it stays counted as created.
        created->Release();
        return answered;
    }
    uint32_t Created() const { return m_created; }
    void Refuse(bool refuse) { m_refuse = refuse; }

private:
    pyx::detail::RefCount m_refs;
    pyx::IServiceLocator* m_inner;
    pyx::ITracer* m_tracer;
    uint32_t m_created = 0;
    bool m_refuse = false;
};

// Sets a real switch, events controller and facade between fakes: a recording timer and event sink
// on one side, a local integration server on the other. Set-up runs from the services to the
// objects that look them up, and teardown goes the other way.
class SwitchTest : public vzm_test::RestEnvironment
{
protected:
    void SetUp() override
    {
        RestEnvironment::SetUp();
        services.locator.Serve(pyx::ITimerService::IID, &timer);
        services.locator.Serve(vzm::vcenter::facade::IVcFacadeEvents::IID, &events);
        Controller* controller = nullptr;
        ASSERT_EQ(Controller::CreateObject(&services.locator, &controller), pyx::sOK);
        services.locator.Serve(IFacadeEventsController::IID,
                               static_cast<IFacadeEventsController*>(controller));
        // Gives up the reference from CreateObject. The controller then lives on the one the
        // locator took in Serve, until TearDown withdraws it.
        controller->Release();
        Switch* created = nullptr;
        // Built over the creating locator and not over services.locator, so that facade look-ups
        // can be counted and refused.
        ASSERT_EQ(Switch::CreateObject(&creating, &created), pyx::sOK);
        facadeSwitch.Attach(static_cast<IVcFacade*>(created));

        intaro_server::ServerOptions tls;
        // The certificate comes from the set whose CA the base fixture puts in the environment, so
        // the HTTP client accepts this server.
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        intaro->AddInfrastructure(entry);
        intaro->SetInventoryBatches(
            "vc-1",
            {intaro_server::GenerateFirstBatch(intaro_server::InventoryShape{1, 1, 1, 1, 1, 3, 1},
                                               "1", false)},
            {"1"});
    }
    void TearDown() override
    {
        // The switch goes first, because the facade it holds still uses the timer, the events and
        // the server. Only then is the timer stopped.
        facadeSwitch.reset();
        timer.Stop();
        // The locator outlives these fixture members: let go of them first.
        services.locator.Withdraw(IFacadeEventsController::IID);
        services.locator.Withdraw(vzm::vcenter::facade::IVcFacadeEvents::IID);
        services.locator.Withdraw(pyx::ITimerService::IID);
        RestEnvironment::TearDown();
    }
    VcFacadeSettings Settings(int32_t infoProvider) const
    {
        VcFacadeSettings settings;
        settings.address = intaro->Address().c_str();
        settings.uuid = "vc-1";
        settings.infoProvider = infoProvider;
        return settings;
    }
    // Asks the switch for another of its interfaces. Used as a temporary, the result gives its
    // reference back at the end of the statement, so the tests leave none behind.
    template <class I> pyx::objptr_t<I> As()
    {
        pyx::objptr_t<I> out;
        EXPECT_EQ(facadeSwitch->QueryInterface(I::IID, out.Ref()), pyx::sOK);
        return out;
    }
    // Text that is not found gives the number of lines, an index past the end. In an EXPECT_LT a
    // missing first line therefore fails the check.
    size_t LineIndex(const std::string& part, size_t from = 0)
    {
        const auto lines = services.tracer.Lines();
        for (size_t i = from; i < lines.size(); ++i)
            if (lines[i].text.find(part) != std::string::npos)
                return i;
        return lines.size();
    }

    facadetest::ManualClock clock;
    facadetest::RecordingTimer timer;
    facadetest::RecordingFacadeEvents events;
    facadetest::ScopedFakeBatchHandler handler;
    // Refers to the services of the base class, which are built before it. The switch is declared
    // last and so would be destroyed before the locator it was given.
    CreatingLocator creating{&services.locator, &services.tracer};
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    pyx::objptr_t<IVcFacade> facadeSwitch;
};

// With nothing constructed, calls that need a facade answer eNotInitialized and trace the failed
// condition. Shutdown and the check of arguments work without one.
TEST_F(SwitchTest, WithoutImplementation)
{
    EXPECT_EQ(facadeSwitch->GetStatus(), pyx::eNotInitialized);
    EXPECT_TRUE(services.tracer.Contains("(impl != 0),(bool) failed: result = false"));
    vzm::VmProtectionInfoList list;
    EXPECT_EQ(As<vzm::IVmProtectionInfo>()->GetVmProtectionInfoList("svm", list),
              pyx::eNotInitialized);
    EXPECT_EQ(As<vzm::vcenter::facade::ICustomFieldsManager>()->AddField("f"),
              pyx::eNotInitialized);
    EXPECT_TRUE(services.tracer.Contains("(GetCustomFieldsManager(customFields.Ref())),"
                                         "(PYX_SUCCEEDED(_result)) failed: result = 0x8000006b"));
    EXPECT_EQ(As<pyx::IShutdown>()->Shutdown(), pyx::sOK);
    EXPECT_EQ(As<pyx::IShutdown>()->Shutdown(), pyx::sOK);
    const auto lines = services.tracer.Lines();
    // Whole lines are compared and counted, so the second Shutdown() must be traced as well as
    // succeed, even with nothing to shut down.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const testsupport::TracedLine& l) {
                                return l.text ==
                                       "vzm::vcenter::facade::VCenterFacadeSwitch::Shutdown()";
                            }),
              2);
    void* profiles = nullptr;
    EXPECT_EQ(facadeSwitch->QueryInterface(0xDE7CCE50u, &profiles), pyx::eInterfaceNotSupported);
    EXPECT_EQ(As<IVcFacadeSettings>()->GetSettings(nullptr), pyx::eInvalidArgument);
}

// Goes through three set-ups in a row: Construct, a SetSettings that works, and one whose facade
// look-up is refused. Each uses a different infoProvider (1, 2, 7), so the trace and the settings
// read back show which one took effect.
TEST_F(SwitchTest, EachSetUpReplacesTheConstructedImplementation)
{
    const VcFacadeSettings first = Settings(1);
    ASSERT_EQ(As<IVcFacadeConstruct>()->Construct(&first), pyx::sOK);
    EXPECT_TRUE(services.tracer.Contains("VCenterFacadeSwitch::Initialize(): infoProvider=1"));
    // The status is read only after the timer has recorded two schedules, so the check does not
    // run ahead of the facade's start.
    ASSERT_TRUE(timer.WaitForSchedules(2));
    EXPECT_EQ(facadeSwitch->GetStatus(), 1) << "the held facade is the constructed one";
    EXPECT_EQ(creating.Created(), 1u);

    // The first set-up has already traced a "test: facade created" line. Searching from here on
    // keeps it out of the comparison.
    const size_t before = services.tracer.Lines().size();
    const VcFacadeSettings second = Settings(2);
    ASSERT_EQ(As<IVcFacadeSettings>()->SetSettings(&second), pyx::sOK);
    EXPECT_TRUE(services.tracer.Contains("VCenterFacadeSwitch::Initialize(): infoProvider=2"));
    // The old facade has to be shut down before the new one is made, so the two are not active
    // together. The creation count below confirms that a second one was in fact made.
    EXPECT_LT(LineIndex("VzmServerFacade::Shutdown()", before),
              LineIndex("test: facade created", before));
    EXPECT_EQ(creating.Created(), 2u);

    // The answer was eNotInitialized without a facade; the changed code shows that the switch now
    // has one to ask.
    EXPECT_EQ(As<vzm::vcenter::facade::ICustomFieldsManager>()->AddField("f"),
              pyx::eNotImplemented);
    void* profiles = nullptr;
    EXPECT_EQ(facadeSwitch->QueryInterface(0xDE7CCE50u, &profiles), pyx::eInterfaceNotSupported);

    // A failed set-up keeps the last good settings and no implementation.
    creating.Refuse(true);
    VcFacadeSettings third = Settings(7);
    // The locator's refusal reaches the caller unchanged: the 0x80000043 in the trace is the
    // eNotImplemented returned here.
    EXPECT_EQ(As<IVcFacadeSettings>()->SetSettings(&third), pyx::eNotImplemented);
    EXPECT_TRUE(services.tracer.Contains(
        "(Initialize(*settings)),(PYX_SUCCEEDED(_result)) failed: result = 0x80000043"));
    VcFacadeSettings read;
    ASSERT_EQ(As<IVcFacadeSettings>()->GetSettings(&read), pyx::sOK);
    // Still 2 and not 7: the settings are replaced only when the set-up succeeds.
    EXPECT_EQ(read.infoProvider, 2);
    // The second facade is not brought back after the failure, so the settings that can be read
    // describe no running facade.
    EXPECT_EQ(facadeSwitch->GetStatus(), pyx::eNotInitialized);
}

} // namespace
