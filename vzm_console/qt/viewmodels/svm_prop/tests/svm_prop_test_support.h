// What the SVM pages' tests share: a stand-in of the SVM properties service
// whose jobs wait until the test ends them and whose signals then fire on a
// worker thread, as the real service's do; the base services, so that the
// pages' traces can be read; the pages' list models; and the event pumping
// that brings queued states to the GUI thread.
#pragma once

#include <framework/tests/service_host_fixture.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <qt/viewmodels/svm_prop/blockediplist/svm_prop_blocked_ip_view_model.h>
#include <qt/viewmodels/svm_prop/svm_prop_view_model.h>
#include <services/svm_prop/blocked_ip_columns.h>
#include <services/svm_prop/svmpropservice.h>
#include <testsupport/tree_models.h>

#include <pyx/results.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace svmproptest {

using services::ISvmPropService;
using State = ISvmPropService::StateType;
using VmItems = pyx::types::vector_t<services::SvmPropVmStateListItem>;
using BlockedItems = ui::BlockedIpRows;

// A VM of the list; `platform` as the service's enumeration.
inline services::SvmPropVmStateListItem Vm(const std::u16string& id, const std::u16string& name,
                                           int platform = 2)
{
    services::SvmPropVmStateListItem item;
    item.vmId = id;
    item.vmName = name;
    item.vmPath = u"dc/" + name;
    item.osName = u"Linux";
    item.tenantId = u"t-1";
    item.tenantName = u"Tenant";
    item.platformType = static_cast<services::PlatformType::Type>(platform);
    item.ipAddress = u"10.1.0.1";
    return item;
}

inline services::SvmPropBlockedIpListItem
Blocked(std::initializer_list<uint8_t> address, uint16_t vlan, uint64_t begin = 0, uint64_t end = 0)
{
    services::SvmPropBlockedIpListItem item;
    for (uint8_t byte : address)
        item.addr.push_back(byte);
    item.vlanTag = vlan;
    item.blockBeg = begin;
    item.blockEnd = end;
    return item;
}

// The SVM properties service of a test. A query or an unblock that it
// takes starts a job that runs until the test ends it with Finish, which
// stores the job's result (the lists set beforehand) and fires the job's
// signal on a thread of its own. While a blocked-list or unblock job runs,
// an unblock is refused with 0x80000221 and a blocked-list query starts
// nothing, as the real service does. GUI thread, apart from the signals.
class FakeSvmPropService final : public ISvmPropService
{
public:
    enum Job
    {
        kVmList,
        kBlockedList,
        kUnblock
    };

    pyx::result_t GetSvmProtectionType(int32_t& type) override
    {
        type = svmType;
        return pyx::sOK;
    }
    pyx::result_t GetVmStateList(VmItems& items) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        items = m_storedVms;
        return pyx::sOK;
    }
    pyx::result_t QueryVmStateList() override
    {
        ++vmQueries;
        if (PYX_FAILED(queryVmResult))
            return queryVmResult;
        m_running[kVmList] = true;
        return pyx::sOK;
    }
    pyx::result_t GetBlockedIpItems(BlockedItems& items) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        items = m_storedBlocked;
        return pyx::sOK;
    }
    pyx::result_t QueryBlockedIpList() override
    {
        ++blockedQueries;
        if (PYX_FAILED(queryBlockedResult))
            return queryBlockedResult;
        if (!m_running[kUnblock])
            m_running[kBlockedList] = true;
        return pyx::sOK;
    }
    pyx::result_t UnblockBlockedIpList(const BlockedItems& items) override
    {
        if (PYX_FAILED(unblockResult))
            return unblockResult;
        if (m_running[kBlockedList] || m_running[kUnblock])
            return pyx::eOperationTimeout;
        unblocked.push_back(items);
        m_running[kUnblock] = true;
        return pyx::sOK;
    }
    void Stop() override { ++stops; }
    StateChangedSignal& VmStateListStateChanged() override { return m_signals[kVmList]; }
    StateChangedSignal& BlockedIpListStateChanged() override { return m_signals[kBlockedList]; }
    StateChangedSignal& UnblockStateChanged() override { return m_signals[kUnblock]; }

    bool Running(Job job) const { return m_running[job]; }
    // Ends `job` (running or not) with `state` on a worker thread; a
    // completed job stores `vms` or `blocked` first. Returns once the
    // signal's slots have run there.
    void Finish(Job job, State state)
    {
        m_running[job] = false;
        std::thread worker([this, job, state] {
            if (state == RequestIsCompleted) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (job == kVmList)
                    m_storedVms = vms;
                else
                    m_storedBlocked = blocked;
            }
            m_signals[job](state);
        });
        worker.join();
    }

    int32_t svmType = 2;
    VmItems vms;
    BlockedItems blocked;
    pyx::result_t queryVmResult = pyx::sOK;
    pyx::result_t queryBlockedResult = pyx::sOK;
    pyx::result_t unblockResult = pyx::sOK;
    int vmQueries = 0;
    int blockedQueries = 0;
    int stops = 0;
    std::vector<BlockedItems> unblocked;

private:
    std::mutex m_mutex;
    VmItems m_storedVms;
    BlockedItems m_storedBlocked;
    bool m_running[3] = {false, false, false};
    StateChangedSignal m_signals[3];
};

// Runs the GUI thread's queued events until `done` holds (at most a
// minute, which only a lost event takes).
inline bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets every event queued so far run.
inline void Pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

class SvmPagesTest : public ::testing::Test
{
protected:
    SvmPagesTest()
    {
        uitest::EnsureCoreApplication();
        service = boost::make_shared<FakeSvmPropService>();
    }

    // Parameters that carry `of` the way the local policy's pages get theirs.
    static boost::shared_ptr<framework::ui::CreationParameters>
    ParametersWith(const boost::shared_ptr<ISvmPropService>& of, bool readOnly = false)
    {
        auto parameters = boost::make_shared<services::SvmPropServiceCreationParameters>();
        parameters->m_svmPropService = of;
        if (readOnly)
            parameters->SetProperty(QStringLiteral("IsReadOnly"), true);
        return parameters;
    }

    // A page as the view manager makes it: the factory of its row, then
    // the initialisation.
    template <class Factory>
    boost::shared_ptr<QObject> Open(const boost::shared_ptr<ISvmPropService>& of,
                                    bool readOnly = false)
    {
        Factory factory;
        boost::shared_ptr<QObject> page;
        factory.Create(page, ParametersWith(of, readOnly));
        EXPECT_TRUE(page);
        if (page) {
            auto* model = static_cast<framework::ui::BaseViewModel*>(page.get());
            model->SetDialog(pageView);
            model->Initialize();
        }
        return page;
    }

    // The number of trace records that contain `part`.
    size_t CountTraced(const std::string& part) const { return host.Find(part).size(); }

    // The pages' view (a page holds it weakly).
    boost::shared_ptr<uitest::FakeView> pageView = boost::make_shared<uitest::FakeView>();
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    testsupport::ScopedPageModels pageModels;
    boost::shared_ptr<FakeSvmPropService> service;
};

} // namespace svmproptest
