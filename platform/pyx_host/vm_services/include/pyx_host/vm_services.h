// Stand-ins of two services of an SVM: the VM monitor task, which keeps its
// subscribers and tells them when a VM's protection or tenant changes, and
// the tenants-information service, which answers a VM's tenant from a table.
#pragma once

#include <infra_manager/ivm_monitor_task.h>
#include <infra_manager/ivm_tenants_info.h>

#include <string>

namespace pyx_host {

class TestableVmMonitorTask : public vzm::vm_monitor_task::IVmMonitorTaskEventsSubscription
{
public:
    // Calls OnProtectionStateChanged of every subscriber, in subscription
    // order.
    virtual void RaiseProtectionStateChanged(const std::string& mobId, bool isVmProtected) = 0;
    // Calls OnTenantIdChanged of every subscriber that answers
    // vzm::IVmTenantsInfoEvents.
    virtual void RaiseTenantIdChanged(const std::string& mobId, bool isEnabled,
                                      const std::u16string& tenantId) = 0;
    // Raises the events a control file lists, one a line: "protected <mob
    // id>", "unprotected <mob id>", "tenant <mob id> <tenant>" or
    // "no-tenant <mob id>". 0x8000004C for a missing file, 0x80000046 for a
    // line of another form (the lines before it are raised).
    virtual pyx::result_t ApplyControlFile(const std::string& path) = 0;
    virtual size_t Subscribers() = 0;

protected:
    ~TestableVmMonitorTask() = default;
};

class TestableTenantsTable : public vzm::IVmTenantsInfo
{
public:
    // Sets the tenant of a VM; an empty tenant removes the VM.
    virtual void SetTenant(const std::string& mobId, const std::u16string& tenantId) = 0;
    // Adds the "<mob id> <tenant>" lines of a file. 0x8000004C for a missing
    // file, 0x80000046 for a line of another form.
    virtual pyx::result_t LoadFile(const std::string& path) = 0;

protected:
    ~TestableTenantsTable() = default;
};

// New services (one reference each). 0x80000046 for a null out pointer.
pyx::result_t CreateVmMonitorTask(TestableVmMonitorTask** out);
// GetVmTenantId answers 0x8000004C for a VM the table does not know.
pyx::result_t CreateTenantsTable(TestableTenantsTable** out);

} // namespace pyx_host
