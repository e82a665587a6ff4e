#include "svmprop_fixture.h"

#include <pyx/contracts.h>
#include <testsupport/wait_until.h>

#include <boost/make_shared.hpp>

#include <atomic>

namespace svmproptest {
namespace {

using console_gui_calls::Outcome;
using services::SvmPropBlockedIpListItem;
using services::SvmPropVmStateListItem;
using State = ISvmPropService::StateType;

constexpr State kCompleted = ISvmPropService::RequestIsCompleted;
constexpr State kFailed = ISvmPropService::RequestIsFailed;

class ServiceTest : public SvmPropTest
{
protected:
    // Calls `start` until it is not refused as in progress (for a minute at
    // most): a job's signal fires just before its handle reads as finished.
    template <class Start> pyx::result_t StartWhenIdle(Start&& start, const char* inProgress)
    {
        pyx::result_t result = pyx::eOperationTimeout;
        const bool started = testsupport::WaitUntil([&] {
            const size_t before = CountTraced(inProgress);
            result = start();
            return CountTraced(inProgress) == before;
        });
        return started ? result : pyx::eOperationTimeout;
    }
    pyx::result_t QueryVmsWhenIdle(ISvmPropService& service)
    {
        return StartWhenIdle([&] { return service.QueryVmStateList(); },
                             "Update SvmPropList already in progress.");
    }
    pyx::result_t QueryBlockedWhenIdle(ISvmPropService& service)
    {
        return StartWhenIdle([&] { return service.QueryBlockedIpList(); },
                             "Update SvmPropBlockedIpList already in progress.");
    }
};

pyx::types::vector_t<SvmPropVmStateListItem> Rows(ISvmPropService& service)
{
    pyx::types::vector_t<SvmPropVmStateListItem> rows;
    EXPECT_EQ(service.GetVmStateList(rows), 0);
    return rows;
}

pyx::types::vector_t<SvmPropBlockedIpListItem> Items(ISvmPropService& service)
{
    pyx::types::vector_t<SvmPropBlockedIpListItem> items;
    EXPECT_EQ(service.GetBlockedIpItems(items), 0);
    return items;
}

int32_t ProtectionType(ISvmPropService& service)
{
    int32_t type = -1;
    EXPECT_EQ(service.GetSvmProtectionType(type), 0);
    return type;
}

TEST_F(ServiceTest, JobHandlesRunOneJobAtATimeAndRefuseAnUnblockMeanwhile)
{
    svm->SetProtectionType(2);
    svm->SetBlocked({Blocked(1, 1), Blocked(1, 2)});
    auto service = MakeService();
    StateRecorder blocked(service->BlockedIpListStateChanged());
    StateRecorder unblock(service->UnblockStateChanged());

    svm->Hold(u"GetBlockedIpsList");
    ASSERT_EQ(service->QueryBlockedIpList(), 0) << Traces();
    ASSERT_TRUE(svm->WaitHeld(u"GetBlockedIpsList", 1));
    EXPECT_EQ(service->QueryBlockedIpList(), 0);
    EXPECT_TRUE(Traced(800, "UI\tUpdate SvmPropBlockedIpList already in progress."));
    pyx::types::vector_t<SvmPropBlockedIpListItem> toUnblock = Items(*service);
    EXPECT_EQ(service->UnblockBlockedIpList(toUnblock), pyx::eOperationTimeout);
    EXPECT_TRUE(Traced(800, "UI\tUpdate UnblockSvmPropBlockedIpList already in progress."));

    svm->Release(u"GetBlockedIpsList");
    ASSERT_TRUE(blocked.Wait(1));
    ASSERT_EQ(Items(*service).size(), 2u);
    EXPECT_EQ(Items(*service)[1].addr[3], 2);
    EXPECT_EQ(Items(*service)[1].blockEnd, pyx::datetime_t(2024, 0, 2, 10, 0, 2).GetValue());
    EXPECT_TRUE(Items(*service)[1].addrText.empty());

    // A start after the job finished launches a new run.
    ASSERT_EQ(QueryBlockedWhenIdle(*service), 0);
    ASSERT_TRUE(blocked.Wait(2));
    EXPECT_EQ(blocked.States(), (std::vector<State>{kCompleted, kCompleted}));
    EXPECT_TRUE(unblock.States().empty()) << "the refused unblock never ran";
    int listCalls = 0;
    for (const std::u16string& command : svm->Commands())
        listCalls += command == u"GetBlockedIpsList";
    EXPECT_EQ(listCalls, 2);

    svm->Hold(u"GetVirtualMachinesList");
    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_TRUE(svm->WaitHeld(u"GetVirtualMachinesList", 1));
    EXPECT_EQ(service->QueryVmStateList(), 0);
    EXPECT_TRUE(Traced(800, "UI\tUpdate SvmPropList already in progress."));
    svm->Release(u"GetVirtualMachinesList");
}

TEST_F(ServiceTest, ProtectionTypesAndTheBlockedAddressesTheyAllow)
{
    const struct
    {
        uint32_t svmType;
        int32_t answered;
        State blockedState;
    } cases[] = {{1, 1, kFailed}, {2, 2, kCompleted}, {7, 3, kFailed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.svmType);
        services.tracer.Clear();
        svm->SetProtectionType(c.svmType);
        svm->SetVirtualMachines({Vm("vm-1", 2)});
        auto service = MakeService();
        StateRecorder blocked(service->BlockedIpListStateChanged());
        StateRecorder vms(service->VmStateListStateChanged());
        EXPECT_EQ(ProtectionType(*service), 0) << "before any fetch";
        ASSERT_EQ(service->QueryBlockedIpList(), 0);
        ASSERT_TRUE(blocked.Wait(1));
        EXPECT_EQ(blocked.States()[0], c.blockedState);
        EXPECT_EQ(ProtectionType(*service), c.answered);
        if (c.blockedState == kFailed) {
            EXPECT_TRUE(Traced(300, "RequestSvmPropBlockedIpListAsynk")) << Traces();
            EXPECT_TRUE(Traced(300, "0x80000042")) << Traces();
            pyx::types::vector_t<SvmPropBlockedIpListItem> none;
            StateRecorder unblock(service->UnblockStateChanged());
            ASSERT_EQ(StartWhenIdle([&] { return service->UnblockBlockedIpList(none); },
                                    "Update UnblockSvmPropBlockedIpList already in progress."),
                      0);
            ASSERT_TRUE(unblock.Wait(1));
            EXPECT_EQ(unblock.States()[0], kFailed);
        }
        ASSERT_EQ(service->QueryVmStateList(), 0);
        ASSERT_TRUE(vms.Wait(1));
        EXPECT_EQ(vms.States()[0], kCompleted) << "the VM list works for every type";
        EXPECT_EQ(Rows(*service).size(), 1u);
    }
}

TEST_F(ServiceTest, AFailedInfoFetchIsAskedAgainByTheNextJob)
{
    svm->SetProtectionType(2);
    svm->SetBlocked({Blocked(3, 9)});
    svm->Script(u"GetSVMInfo", Outcome::Status, -1);
    auto service = MakeService();
    StateRecorder blocked(service->BlockedIpListStateChanged());
    ASSERT_EQ(service->QueryBlockedIpList(), 0);
    ASSERT_TRUE(blocked.Wait(1));
    EXPECT_EQ(blocked.States()[0], kCompleted) << "the list is read without the info";
    EXPECT_EQ(Items(*service).size(), 1u);
    EXPECT_EQ(ProtectionType(*service), 0);
    EXPECT_TRUE(Traced(300, "services::`anonymous-namespace'::SvmPropService::"
                            "RequestSvmPropSvmInfoAsynk"))
        << Traces();

    ASSERT_EQ(QueryBlockedWhenIdle(*service), 0);
    ASSERT_TRUE(blocked.Wait(2));
    EXPECT_EQ(ProtectionType(*service), 2);
    EXPECT_EQ(svm->Commands(), (std::vector<std::u16string>{u"GetSVMInfo", u"GetBlockedIpsList",
                                                            u"GetSVMInfo", u"GetBlockedIpsList"}));
}

TEST_F(ServiceTest, AFailedJobKeepsThePreviousData)
{
    svm->SetVirtualMachines({Vm("vm-1", 1)});
    auto service = MakeService();
    StateRecorder vms(service->VmStateListStateChanged());
    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_TRUE(vms.Wait(1));
    svm->SetVirtualMachines({Vm("vm-1", 1), Vm("vm-2", 1)});
    svm->Script(u"GetVirtualMachinesList", Outcome::Status, 1194);
    ASSERT_EQ(QueryVmsWhenIdle(*service), 0);
    ASSERT_TRUE(vms.Wait(2));
    EXPECT_EQ(vms.States(), (std::vector<State>{kCompleted, kFailed}));
    EXPECT_EQ(Rows(*service).size(), 1u);
    EXPECT_TRUE(Traced(300, "services::`anonymous-namespace'::SvmPropService::"
                            "RequestVmStateListAsynk"));
}

TEST_F(ServiceTest, VmRowsAndABadRecordSkipped)
{
    gc::VirtualMachine vm = Vm("vm-1", 2);
    vm.vmName = pyx::types::string16_t(u"Web \u00e9");
    svm->SetVirtualMachines({Vm("vm-0", 0), Vm("vm-bad", 3), vm, Vm("vm-worse", 7)});
    auto service = MakeService();
    StateRecorder vms(service->VmStateListStateChanged());
    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_TRUE(vms.Wait(1));
    EXPECT_EQ(vms.States()[0], kCompleted);
    const auto rows = Rows(*service);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].vmId, u"vm-0");
    EXPECT_EQ(rows[0].platformType, services::PlatformType::Undefined);
    EXPECT_EQ(rows[1].vmId, u"vm-1");
    EXPECT_EQ(rows[1].vmName, u"Web \u00e9");
    EXPECT_EQ(rows[1].vmPath, u"dc/vm");
    EXPECT_EQ(rows[1].osName, u"Windows Server");
    EXPECT_EQ(rows[1].tenantId, u"tenant-1");
    EXPECT_EQ(rows[1].tenantName, u"Tenant");
    EXPECT_EQ(rows[1].platformType, services::PlatformType::Server);
    EXPECT_EQ(rows[1].ipAddress, u"10.1.0.1");
    EXPECT_TRUE(Traced(500, "vm-bad: Mapping for value 3 is not defined in "
                            "framework::ValueMapper<VDVM_NLST::PlatformType, "
                            "services::PlatformType::Type>"))
        << Traces();
    EXPECT_TRUE(Traced(500, "vm-worse: Mapping for value 7 is not defined in "));
}

TEST_F(ServiceTest, TheVmListRepeatsOnTheTimer)
{
    svm->SetVirtualMachines({Vm("vm-1", 1)});
    auto service = MakeService();
    StateRecorder vms(service->VmStateListStateChanged());
    EXPECT_TRUE(timer->Schedules().empty());
    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_TRUE(vms.Wait(1));
    auto schedules = timer->Schedules();
    ASSERT_EQ(schedules.size(), 1u);
    EXPECT_EQ(schedules[0].periodMs, 300000u);

    svm->SetVirtualMachines({Vm("vm-1", 1), Vm("vm-2", 2)});
    ASSERT_EQ(timer->FireNow(schedules[0].runnable), 0);
    ASSERT_TRUE(vms.Wait(2));
    EXPECT_EQ(Rows(*service).size(), 2u) << "a timer run stores its rows";

    // A second start after the first finished schedules again (one
    // schedule) and runs at once.
    ASSERT_EQ(QueryVmsWhenIdle(*service), 0);
    ASSERT_TRUE(vms.Wait(3));
    ASSERT_EQ(timer->Schedules().size(), 1u);
    EXPECT_EQ(timer->Schedules()[0].periodMs, 300000u);

    service->Stop();
    EXPECT_TRUE(timer->Schedules().empty());
}

TEST_F(ServiceTest, ATimerRunMeetingARequestedRunIsSkipped)
{
    svm->SetVirtualMachines({Vm("vm-1", 1)});
    auto service = MakeService();
    StateRecorder vms(service->VmStateListStateChanged());
    svm->Hold(u"GetVirtualMachinesList");
    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_TRUE(svm->WaitHeld(u"GetVirtualMachinesList", 1));
    ASSERT_EQ(timer->FireNow(timer->Schedules()[0].runnable), 0);
    for (int i = 0; i < 4000 && !Traced(800, "another run is in progress"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Traced(800, "UI\tRequestVmStateListAsynk: another run is in progress, this one "
                            "is skipped."))
        << Traces();
    svm->Release(u"GetVirtualMachinesList");
    ASSERT_TRUE(vms.Wait(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(vms.States().size(), 1u);
    EXPECT_EQ(svm->Commands().size(), 1u);
}

// Stop and destruction while a job is inside the SVM: both return once the
// job has ended, and the job emits nothing.
TEST_F(ServiceTest, StopAndDestructionWaitForAJobInsideTheSvm)
{
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destruction" : "Stop");
        auto service = MakeService();
        auto vms = std::make_unique<StateRecorder>(service->VmStateListStateChanged());
        svm->Hold(u"GetVirtualMachinesList");
        ASSERT_EQ(service->QueryVmStateList(), 0);
        ASSERT_TRUE(svm->WaitHeld(u"GetVirtualMachinesList", 1));

        // The job is let go once the stop has begun (its first step takes
        // the timer's schedule away), not before it, however late the
        // stop comes on a busy machine.
        std::atomic<bool> released{false};
        std::thread releaser([&] {
            EXPECT_TRUE(testsupport::WaitUntil([&] { return timer->Schedules().empty(); }));
            released = true;
            svm->Release(u"GetVirtualMachinesList");
        });
        if (destroy) {
            vms.reset();
            service.reset();
        } else {
            service->Stop();
        }
        EXPECT_TRUE(released.load()) << "returned while the job was still running";
        releaser.join();
        if (!destroy) {
            EXPECT_TRUE(vms->States().empty()) << "a job that ended after Stop emitted";
            EXPECT_EQ(service->QueryVmStateList(), pyx::eInvalidState);
            EXPECT_EQ(service->QueryBlockedIpList(), pyx::eInvalidState);
            EXPECT_TRUE(timer->Schedules().empty());
            vms.reset();
        }
    }
}

TEST_F(ServiceTest, DestructionWaitsForATimerRunInsideTheSvm)
{
    auto service = MakeService();
    {
        StateRecorder vms(service->VmStateListStateChanged());
        ASSERT_EQ(service->QueryVmStateList(), 0);
        ASSERT_TRUE(vms.Wait(1));
    }
    svm->Hold(u"GetVirtualMachinesList");
    ASSERT_EQ(timer->FireNow(timer->Schedules()[0].runnable), 0);
    ASSERT_TRUE(svm->WaitHeld(u"GetVirtualMachinesList", 1));
    // Let go once the destruction has taken the schedule away and waits for
    // the run.
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return timer->Schedules().empty(); }));
        released = true;
        svm->Release(u"GetVirtualMachinesList");
    });
    service.reset();
    EXPECT_TRUE(released.load()) << "destroyed while the timer run was still running";
    releaser.join();
    EXPECT_TRUE(timer->Schedules().empty());
}

TEST_F(ServiceTest, InitFailuresLeaveStartsRefused)
{
    enum Missing
    {
        Context,
        GuiCalls,
        Pool,
        Timer
    };
    for (const Missing missing : {Context, GuiCalls, Pool, Timer}) {
        SCOPED_TRACE(missing);
        services.tracer.Clear();
        CAutoPtr<VDPlugin::InterfaceTable> table(VDPlugin_CreateInterfaceTable());
        if (missing != Context)
            table->Set(u"NH_CONTEXT", context.get());
        if (missing != GuiCalls) {
            CAutoPtr<IGuiCallsFactory> factory(svm->CreateFactory());
            table->Set(u"GUICALLS_FAC2X", factory.get());
        }
        testsupport::FakeLocator locator;
        locator.Serve(pyx::IAllocator::IID, &services.allocator);
        locator.Serve(pyx::IMetaInfoProvider::IID,
                      static_cast<pyx::IMetaInfoProvider*>(&services.registry));
        pyx::objptr_t<pyx::IThreadPoolFactory> threads;
        ASSERT_EQ(pyx_host::CreateThreadPoolFactory(threads.Ref()), 0);
        if (missing != Pool)
            locator.Serve(pyx::IThreadPoolFactory::IID, threads.get());
        if (missing != Timer)
            locator.Serve(pyx::ITimerService::IID, timer.get());
        services::SvmPropServiceHost host;
        host.locator = &locator;
        host.tracer = &services.tracer;

        auto service =
            services::CreateSvmPropService(table.get(), converter.get(), u"VZM", u"6.1", host);
        EXPECT_TRUE(Traced(300, "services::`anonymous-namespace'::SvmPropService::Init"))
            << Traces();
        EXPECT_EQ(service->QueryVmStateList(), pyx::eNotInitialized);
        // Read before the blocked list is asked for: without a timer that
        // job runs, and it reads the SVM's information on the pool.
        EXPECT_EQ(ProtectionType(*service), 0);
        const pyx::result_t blocked = service->QueryBlockedIpList();
        if (missing == Timer)
            EXPECT_EQ(blocked, 0) << "the blocked list needs no timer";
        else
            EXPECT_EQ(blocked, pyx::eNotInitialized);
        service->Stop();
        service.reset();
        EXPECT_TRUE(timer->Schedules().empty());
    }
    EXPECT_THROW(services::CreateSvmPropService(nullptr, converter.get(), u"", u"", Host()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
    EXPECT_THROW(services::CreateSvmPropService(ifaces.get(), nullptr, u"", u"", Host()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

TEST_F(ServiceTest, PagesOfOneSvmShareOneServiceUntilTheLastLetsGo)
{
    svm->SetVirtualMachines({Vm("vm-1", 1)});
    auto first = services::CreateSvmPropServiceCreationParameters(ifaces.get(), converter.get(),
                                                                  u"VZM", u"6.1", Host());
    auto second = services::CreateSvmPropServiceCreationParameters(ifaces.get(), converter.get(),
                                                                   u"VZM", u"6.1", Host());
    boost::shared_ptr<ISvmPropService> a = services::GetSvmPropService(first);
    boost::shared_ptr<ISvmPropService> b = services::GetSvmPropService(second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(&a->VmStateListStateChanged(), &b->VmStateListStateChanged());
    EXPECT_FALSE(
        services::GetSvmPropService(boost::make_shared<framework::ui::CreationParameters>()));
    EXPECT_FALSE(
        services::GetSvmPropService(boost::shared_ptr<framework::ui::CreationParameters>()));

    StateRecorder vms(b->VmStateListStateChanged());
    ASSERT_EQ(a->QueryVmStateList(), 0);
    ASSERT_TRUE(vms.Wait(1));
    EXPECT_EQ(Rows(*b).size(), 1u) << "one fetch serves both pages";

    a->Stop(); // the first page closes
    first.reset();
    a.reset();
    EXPECT_EQ(timer->Schedules().size(), 1u) << "the other page's refresh goes on";
    ASSERT_EQ(QueryVmsWhenIdle(*b), 0);
    ASSERT_TRUE(vms.Wait(2));

    b.reset();
    second.reset();
    EXPECT_TRUE(timer->Schedules().empty()) << "the last share stopped the service";

    // Afterwards a new page gets a new service.
    auto third = services::CreateSvmPropServiceCreationParameters(ifaces.get(), converter.get(),
                                                                  u"VZM", u"6.1", Host());
    auto c = services::GetSvmPropService(third);
    EXPECT_EQ(c->QueryVmStateList(), 0);
    EXPECT_THROW(services::CreateSvmPropServiceCreationParameters(nullptr, converter.get(), u"",
                                                                  u"", Host()),
                 code_contracts::NullPointerException<code_contracts::RequireViolationException>);
}

} // namespace
} // namespace svmproptest
