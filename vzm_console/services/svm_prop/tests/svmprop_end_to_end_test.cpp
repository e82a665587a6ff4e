// A page's whole road: the service from its creation parameters, over the
// scripted SVM, the real params converter and the host's pool and timer.
#include "svmprop_fixture.h"

#include <testsupport/wait_until.h>

namespace svmproptest {
namespace {

using services::SvmPropBlockedIpListItem;

TEST_F(SvmPropTest, VmListBlockedListAndTheUnblockOfTwoAddresses)
{
    svm->SetProtectionType(2);
    svm->SetVirtualMachines({Vm("vm-1", 1), Vm("vm-2", 2)});
    svm->SetBlocked({Blocked(1, 1), Blocked(2, 2), Blocked(1, 3), Blocked(4, 4)});
    auto parameters = services::CreateSvmPropServiceCreationParameters(
        ifaces.get(), converter.get(), u"VZM", u"6.1", Host());
    boost::shared_ptr<ISvmPropService> service = services::GetSvmPropService(parameters);
    ASSERT_TRUE(service);
    StateRecorder vms(service->VmStateListStateChanged());
    StateRecorder blocked(service->BlockedIpListStateChanged());
    StateRecorder unblock(service->UnblockStateChanged());

    ASSERT_EQ(service->QueryVmStateList(), 0);
    ASSERT_EQ(service->QueryBlockedIpList(), 0);
    ASSERT_TRUE(vms.Wait(1));
    ASSERT_TRUE(blocked.Wait(1));
    pyx::types::vector_t<services::SvmPropVmStateListItem> rows;
    service->GetVmStateList(rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].vmId, u"vm-2");
    pyx::types::vector_t<SvmPropBlockedIpListItem> items;
    service->GetBlockedIpItems(items);
    ASSERT_EQ(items.size(), 4u) << Traces();
    int32_t type = 0;
    service->GetSvmProtectionType(type);
    EXPECT_EQ(type, 2);

    // Unblock the second and the fourth address.
    pyx::types::vector_t<SvmPropBlockedIpListItem> chosen;
    chosen.push_back(items[1]);
    chosen.push_back(items[3]);
    // The list job may still be ending.
    pyx::result_t started = pyx::eOperationTimeout;
    testsupport::WaitUntil([&] {
        started = service->UnblockBlockedIpList(chosen);
        return started != pyx::eOperationTimeout;
    });
    ASSERT_EQ(started, 0);
    ASSERT_TRUE(unblock.Wait(1));
    EXPECT_EQ(unblock.States()[0], ISvmPropService::RequestIsCompleted) << Traces();
    EXPECT_EQ(blocked.States().size(), 1u) << "the unblock reports on its own signal";

    service->GetBlockedIpItems(items);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].addr[3], 1);
    EXPECT_EQ(items[1].addr[3], 3);
    EXPECT_EQ(items[1].vlanTag, 1);
    EXPECT_EQ(svm->Blocked().size(), 2u);
    const auto calls = svm->Calls();
    const console_gui_calls::CallRecord* exec = nullptr;
    for (const auto& call : calls)
        if (call.command == u"UnblockIpsList")
            exec = &call;
    ASSERT_NE(exec, nullptr);
    ASSERT_EQ(exec->unblock.size(), 2u);
    EXPECT_EQ(exec->unblock[0].vlanTag, 2);
    EXPECT_EQ(exec->unblock[1].vlanTag, 4);
    EXPECT_EQ(calls.back().command, u"GetBlockedIpsList") << "the list is read back";
    for (const auto& request : svm->ProxyRequests()) {
        EXPECT_EQ(request.hostId, u"host-7");
        EXPECT_EQ(request.productCode, u"VZM");
        EXPECT_EQ(request.productVersion, u"6.1");
    }

    for (StateRecorder* recorder : {&vms, &blocked, &unblock})
        for (const std::thread::id& thread : recorder->Threads())
            EXPECT_NE(thread, std::this_thread::get_id()) << "signals fire on worker threads";
}

} // namespace
} // namespace svmproptest
