// The SVM stand-ins: the monitor task's subscribers and the events raised by
// a test or a control file, and the tenants table.
#include <pyx_host/vm_services.h>

#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/results.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using pyx::objptr_t;

std::string S(const pyx::types::string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

// Listens to both kinds of news and keeps them as lines.
class Sink final : public vzm::vm_monitor_task::IVmMonitorTaskEvents,
                   public vzm::IVmTenantsInfoEvents
{
public:
    // The flag decides whether QueryInterface offers the tenant interface, so one class can play
    // both kinds of subscriber.
    explicit Sink(bool tenants) : m_tenants(tenants) {}
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Does not delete, because the sinks live on the test's stack. The count starts at 1, so a
    // value of 1 means that nobody else holds the sink.
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid == vzm::IVmTenantsInfoEvents::IID && m_tenants) {
            AddRef();
            *out = static_cast<vzm::IVmTenantsInfoEvents*>(this);
            return pyx::sOK;
        }
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t OnProtectionStateChanged(const pyx::types::string8_t& mobId,
                                           bool isVmProtected) override
    {
        lines.push_back(S(mobId) + (isVmProtected ? " protected" : " unprotected"));
        return pyx::sOK;
    }
    pyx::result_t OnTenantIdChanged(const pyx::types::string8_t& mobId, bool isEnabled,
                                    const pyx::string16_t& tenant) override
    {
        // With an empty tenant the line ends in a space, as in "vm-1 no tenant ", and the expected
        // lines below contain it. Narrowing unit by unit suits the ASCII names used here.
        lines.push_back(S(mobId) + (isEnabled ? " tenant " : " no tenant ") +
                        std::string(tenant.begin(), tenant.end()));
        return pyx::sOK;
    }
    std::vector<std::string> lines;
    uint32_t Refs() const { return m_refs.Value(); }

private:
    bool m_tenants;
    pyx::detail::RefCount m_refs;
};

TEST(VmMonitorTask, RaisesToEverySubscriberFromCallsAndControlFiles)
{
    objptr_t<pyx_host::TestableVmMonitorTask> task;
    ASSERT_EQ(pyx_host::CreateVmMonitorTask(task.Ref()), pyx::sOK);
    Sink both(true), protectionOnly(false);
    ASSERT_EQ(task->Subscribe(&both), pyx::sOK);
    ASSERT_EQ(task->Subscribe(&protectionOnly), pyx::sOK);
    EXPECT_EQ(task->Subscribe(&both), pyx::eAlreadyDone);
    EXPECT_EQ(task->Subscribers(), 2u);

    testsupport::TempFolder folder;
    // Five lines but four events, as the empty second line is skipped.
    testsupport::WriteFile(folder / "control.txt",
                           "protected vm-1\n\nno-tenant vm-1\ntenant vm-2 T7\nunprotected vm-1\n");
    ASSERT_EQ(task->ApplyControlFile(folder / "control.txt"), pyx::sOK);
    EXPECT_EQ(both.lines, (std::vector<std::string>{"vm-1 protected", "vm-1 no tenant ",
                                                    "vm-2 tenant T7", "vm-1 unprotected"}));
    // This sink refuses the tenant interface, so it gets two of the four events.
    EXPECT_EQ(protectionOnly.lines,
              (std::vector<std::string>{"vm-1 protected", "vm-1 unprotected"}));

    // In order: no mob id, a tenant verb without its tenant, one word too many, and an unknown
    // verb.
    for (const char* bad :
         {"protected\n", "tenant vm-1\n", "protected vm-1 x\n", "paused vm-1\n"}) {
        SCOPED_TRACE(bad);
        testsupport::WriteFile(folder / "bad.txt", bad);
        EXPECT_EQ(task->ApplyControlFile(folder / "bad.txt"), pyx::eInvalidArgument);
    }
    EXPECT_EQ(task->ApplyControlFile(folder / "missing.txt"), pyx::eNotFound);

    EXPECT_EQ(task->Unsubscribe(&both), pyx::sOK);
    EXPECT_EQ(task->Unsubscribe(&both), pyx::eNotFound);
    task->RaiseProtectionStateChanged("vm-3", true);
    // Still the four lines of the control file: neither the bad files nor the event raised after
    // Unsubscribe added one.
    EXPECT_EQ(both.lines.size(), 4u);
    EXPECT_EQ(both.Refs(), 1u) << "an unsubscribed sink is let go";
    // protectionOnly is still subscribed and was declared after the task, so it would be destroyed
    // first at the end of the scope. Resetting here makes the task release it while it is still
    // alive.
    task.reset();
    EXPECT_EQ(protectionOnly.Refs(), 1u) << "the task lets its subscribers go when it ends";
}

TEST(TenantsTable, AnswersFromItsTable)
{
    objptr_t<pyx_host::TestableTenantsTable> table;
    ASSERT_EQ(pyx_host::CreateTenantsTable(table.Ref()), pyx::sOK);
    testsupport::TempFolder folder;
    testsupport::WriteFile(folder / "tenants.txt", "vm-1 T1\nvm-2 T2\n");
    ASSERT_EQ(table->LoadFile(folder / "tenants.txt"), pyx::sOK);
    // The empty tenant takes out the vm-2 that the file had added, which is why its lookup is
    // expected to fail.
    table->SetTenant("vm-2", u"");
    table->SetTenant("vm-3", u"T3");
    const struct
    {
        const char* vm;
        pyx::result_t result;
        const char16_t* tenant;
    } cases[] = {
        {"vm-1", pyx::sOK, u"T1"}, {"vm-2", pyx::eNotFound, u""}, {"vm-3", pyx::sOK, u"T3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vm);
        // A new string for each case. The empty tenant expected for vm-2 then shows that a failed
        // lookup wrote nothing, and no earlier answer can leak in.
        pyx::string16_t tenant;
        EXPECT_EQ(table->GetVmTenantId(pyx::types::string8_t(c.vm), tenant), c.result);
        EXPECT_EQ(std::u16string(tenant.begin(), tenant.end()), c.tenant);
    }
    // A mob id without a tenant is an error in a tenants file; removing a VM is left to SetTenant.
    testsupport::WriteFile(folder / "bad.txt", "vm-4\n");
    EXPECT_EQ(table->LoadFile(folder / "bad.txt"), pyx::eInvalidArgument);
    EXPECT_EQ(table->Reserved3(), pyx::eNotImplemented);
}

} // namespace
