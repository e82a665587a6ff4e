// What the VM protection information is tested and measured with: a
// scripted server whose calls can be held, a recording event sink, the SVM's
// own mob id, and an environment of the real inventory store (holding the
// SVM's VM, uuid bytes 00 01 ... 0F, and vm-1 with a guest OS), the host's
// timer and worker pool and the SVM stand-ins, all behind one locator.
#pragma once

#include "inventory_manager.h"
#include "vm_protection_info_impl.h"

#include <infra_manager_schema/structures.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_tools.h>
#include <pyx_host/thread_services.h>
#include <pyx_host/vm_services.h>
#include <testsupport/inventory_fixture.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vmprotection {

using pyx::objptr_t;
using pyx::types::string8_t;
using vzm::VmProtectionInfo;
using vzm::VmProtectionInfoList;

inline std::string S(const string8_t& text)
{
    return std::string(text.c_str(), text.size());
}

inline VmProtectionInfo Vm(const char* id, uint64_t lastProtection = 0)
{
    VmProtectionInfo info;
    info.id = id;
    info.lastProtectionTimestamp = pyx::datetime_t(lastProtection);
    return info;
}

// A gate a call can be held at.
struct Gate
{
    std::mutex mutex;
    std::condition_variable changed;
    bool closed = false;
    int waiting = 0;

    void Pass()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return !closed; });
        --waiting;
    }
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            closed = false;
        }
        changed.notify_all();
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return waiting > 0; });
    }
};

// The server side: answers pulls with `list` (or `failWith`) and keeps what
// was pushed.
class ScriptedServer final : public vzm::IVmProtectionInfo
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t SetVmProtectionInfoList(const string8_t& svm,
                                          const VmProtectionInfoList& pushed) override
    {
        pushGate.Pass();
        std::lock_guard<std::mutex> lock(mutex);
        svms.push_back(S(svm));
        pushes.push_back(std::vector<VmProtectionInfo>(pushed.begin(), pushed.end()));
        return pyx::sOK;
    }
    pyx::result_t GetVmProtectionInfoList(const string8_t& svm, VmProtectionInfoList& out) override
    {
        pullGate.Pass();
        std::lock_guard<std::mutex> lock(mutex);
        svms.push_back(S(svm));
        ++pulls;
        if (failWith)
            return failWith;
        for (const VmProtectionInfo& info : list)
            out.push_back(info);
        return pyx::sOK;
    }

    std::mutex mutex;
    std::vector<VmProtectionInfo> list;
    pyx::result_t failWith = 0;
    int pulls = 0;
    std::vector<std::string> svms;
    std::vector<std::vector<VmProtectionInfo>> pushes;
    Gate pullGate, pushGate;

private:
    pyx::detail::RefCount m_refs;
};

class RecordingVmEvents final : public vzm::IVmProtectionInfoEvents
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t OnVmProtectionInfoChanged(const string8_t& mobId) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ids.push_back(S(mobId));
        return pyx::sOK;
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> ids;
        ids.swap(m_ids);
        std::sort(ids.begin(), ids.end());
        return ids;
    }

private:
    pyx::detail::RefCount m_refs;
    std::mutex m_mutex;
    std::vector<std::string> m_ids;
};

class SelfTools final : public vzm::inventory::IInventoryTools
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t GetSelfMobId(string8_t& mobId) override
    {
        mobId = "vm-svm";
        return pyx::sOK;
    }
    pyx::result_t GetMobIdsByType(vzm::inventory::mob_type_t,
                                  pyx::types::vector_t<string8_t>&) override
    {
        return pyx::eNotImplemented;
    }

private:
    pyx::detail::RefCount m_refs;
};

struct Environment
{
    // `moreVms` VMs "vm-0", "vm-1", ... join vm-1 in the inventory.
    explicit Environment(int moreVms = 0) : m_moreVms(moreVms)
    {
        using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
        Manager* created = nullptr;
        ok = Manager::CreateObject(&services.locator, &created) == pyx::sOK;
        if (!ok)
            return;
        manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
        ok = BuildInventory() && pyx_host::CreateTimerService(timer.Ref()) == pyx::sOK &&
             pyx_host::CreateThreadPoolFactory(pools.Ref()) == pyx::sOK &&
             pyx_host::CreateVmMonitorTask(task.Ref()) == pyx::sOK &&
             pyx_host::CreateTenantsTable(tenants.Ref()) == pyx::sOK;
        if (!ok)
            return;
        tenants->SetTenant("vm-1", u"T1");
        served = {
            {vzm::inventory::IInventoryManager::IID, manager.get()},
            {vzm::inventory::IInventoryTools::IID, &tools},
            {pyx::ITimerService::IID, timer.get()},
            {pyx::IThreadPoolFactory::IID, pools.get()},
            {vzm::vm_monitor_task::IVmMonitorTaskEventsSubscription::IID, task.get()},
            {vzm::IVmTenantsInfo::IID, tenants.get()},
            {vzm::IVmProtectionInfoEvents::IID, &events},
            {vzm::IVmProtectionInfo::IID, &server},
        };
        for (const auto& entry : served)
            services.locator.Serve(entry.first, entry.second);
    }
    ~Environment() { Close(); }

    // Lets held calls go, releases the object and the services.
    void Close()
    {
        server.pullGate.Open();
        server.pushGate.Open();
        info.reset();
        for (const auto& entry : served)
            services.locator.Withdraw(entry.first);
        served.clear();
        timer.reset();
    }

    bool BuildInventory()
    {
        objptr_t<vzm::inventory::IInventoryBuilder> builder;
        if (manager->BuildNewInventory(builder.Ref()) != pyx::sOK)
            return false;
        vzm::vcenter::mob_info::VCenter root;
        root.mobId = "vc";
        root.mobType = vzm::inventory::mob_type::VirtualInfrastructure;
        bool built = builder->AddMobId(string8_t("vc")) == pyx::sOK &&
                     builder->SetRoot(string8_t("vc")) == pyx::sOK &&
                     builder->SetData(string8_t("vc"), inventory_test::kMobInfo,
                                      services.Record(root)) == pyx::sOK;
        std::vector<std::string> ids = {"vm-svm", "vm-1"};
        for (int i = 0; i < m_moreVms; ++i)
            if (i != 1)
                ids.push_back("vm-" + std::to_string(i));
        for (const std::string& name : ids) {
            const char* id = name.c_str();
            vzm::vcenter::mob_info::VirtualMachine vm;
            vm.mobId = id;
            vm.mobType = vzm::inventory::mob_type::VirtualMachine;
            if (std::string(id) == "vm-svm") {
                unsigned char bytes[16];
                for (int i = 0; i < 16; ++i)
                    bytes[i] = static_cast<unsigned char>(i);
                std::memcpy(&vm.uuid, bytes, sizeof(bytes));
            } else {
                vm.guestOs.fullName = name == "vm-1" ? "Guest OS 1" : "Guest OS";
            }
            built = built && builder->AddMobId(string8_t(id)) == pyx::sOK &&
                    builder->SetParent(string8_t(id), string8_t("vc")) == pyx::sOK &&
                    builder->SetData(string8_t(id), inventory_test::kMobInfo,
                                     services.Record(vm)) == pyx::sOK;
        }
        return built && builder->Commit() == pyx::sOK;
    }

    // A new object in `info`; `control` is its own interface, not counted.
    bool Create()
    {
        using Impl = pyx::Object<vzm::VmProtectionInfoImpl, pyx::LocatorObjectFactory>;
        Impl* created = nullptr;
        if (Impl::CreateObject(&services.locator, &created) != pyx::sOK)
            return false;
        info.Attach(static_cast<vzm::IVmProtectionInfo2*>(created));
        if (info->QueryInterface(vzm::IVmProtectionInfoControl::IID,
                                 reinterpret_cast<void**>(&control)) != pyx::sOK)
            return false;
        control->Release();
        return true;
    }
    pyx::IRunnable* Scheduled(uint32_t periodMs)
    {
        for (const auto& schedule : timer->Schedules())
            if (schedule.periodMs == periodMs)
                return schedule.runnable;
        return nullptr;
    }
    std::vector<VmProtectionInfo> LastPush()
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        return server.pushes.empty() ? std::vector<VmProtectionInfo>() : server.pushes.back();
    }
    size_t Pushes()
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        return server.pushes.size();
    }
    void ServerList(std::vector<VmProtectionInfo> list, pyx::result_t failWith = 0)
    {
        std::lock_guard<std::mutex> lock(server.mutex);
        server.list = std::move(list);
        server.failWith = failWith;
    }

    int m_moreVms = 0;
    bool ok = false;
    inventory_test::Services services;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    SelfTools tools;
    ScriptedServer server;
    RecordingVmEvents events;
    objptr_t<pyx_host::TestableTimerService> timer;
    objptr_t<pyx::IThreadPoolFactory> pools;
    objptr_t<pyx_host::TestableVmMonitorTask> task;
    objptr_t<pyx_host::TestableTenantsTable> tenants;
    std::vector<std::pair<pyx::iid_t, pyx::IObject*>> served;
    objptr_t<vzm::IVmProtectionInfo2> info;
    vzm::IVmProtectionInfoControl* control = nullptr;
};

} // namespace vmprotection
