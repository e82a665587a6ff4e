/*
 * Runs the SVM queries and the unblocking as background jobs and keeps their latest results for
 * the getters. A start checks that the service is usable, submits a runnable to the worker pool
 * and returns; the job body then calls the SVM, swaps its result into the stored state and emits a
 * signal. Stop bars new bodies, silences later signals and waits for the running ones. Pages do
 * not hold the service directly: those opened with the same console interfaces get shares of one
 * instance, which stops when the last share lets go.
 */
#include <services/svm_prop/svmpropservice.h>

#include <base_services.h>
#include <console/gui_calls.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/iservicelocator.h>
#include <pyx/objclient.h>
#include <pyx/rwlock.h>
#include <pyx/textconv.h>
#include <pyx/threadpool.h>
#include <pyx/trace.h>
#include <services/svm_prop/svmprop_gui_calls.h>
#include <services/vmlist/vm_record_conversion.h>
#include <utils/params_utils.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <typeinfo>

namespace services {

namespace {

using pyx::result_t;
using VDSTD::CAutoPtr;
namespace gc = vzm::conn::gui_calls;
using VmRows = pyx::types::vector_t<SvmPropVmStateListItem>;
using BlockedItems = pyx::types::vector_t<SvmPropBlockedIpListItem>;

constexpr uint32_t kError = 300;
constexpr uint32_t kWarning = 500;
constexpr uint32_t kDetail = 800;
constexpr uint32_t kRepeatPeriodMs = 300000;

#define SVM_PROP_NAME(_operation)                                                                  \
    "services::`anonymous-namespace'::SvmPropService::" _operation ": "

// Converts the multi-byte strings of the VM records; Wide below takes those that are already
// UTF-16. The text is passed as a range, so its length comes from size() and not from a
// terminator.
std::u16string Widen(const pyx::types::string8_t& text)
{
    return pyx::text::ToStdWstring(pyx::text::MbToString16(text.data(), text.data() + text.size()));
}

std::u16string Wide(const pyx::types::string16_t& text)
{
    return pyx::text::ToStdWstring(text);
}

ISvmPropService::StateType StateOf(result_t code)
{
    // Every success code counts as completed, not just sOK.
    return PYX_SUCCEEDED(code) ? ISvmPropService::RequestIsCompleted
                               : ISvmPropService::RequestIsFailed;
}

// Two locks divide the state. m_lock guards the stored results, the pending unblock items and the
// job handles; m_jobsMutex guards the stop flag and the count of running bodies. No method here
// takes one of them itself while it holds the other, and new code should keep it so, to rule out a
// deadlock by lock order.
class SvmPropService final : public ISvmPropService
{
public:
    SvmPropService(VDPlugin::IEnumInterfaces* ifaces, brixel::omnideck::IParamsConverter* converter,
                   const std::u16string& productCode, const std::u16string& productVersion,
                   const SvmPropServiceHost& host)
        : pIfaces(CONTRACT_REQUIRE_NOT_NULL(ifaces)), m_productCode(productCode),
          m_productVersion(productVersion), paramsConverter(CONTRACT_REQUIRE_NOT_NULL(converter)),
          m_host(host)
    {
        // Init does not throw, so a service whose setup failed is still constructed; the failure
        // shows when a job is started.
        Init();
    }

    // Job bodies use the members, so they must have ended before the members are destroyed. As the
    // class is final, the virtual call reaches this class's Stop.
    ~SvmPropService() override { Stop(); }

    pyx::ITracer* GetTracer() const { return m_host.tracer; }

    // --- ISvmPropService

    result_t GetSvmProtectionType(int32_t& protectionType) override
    {
        pyx::RWLock::SharedLock lock(m_lock);
        // The stored value is mapped on each read: no information gives 0, 1 and 2 stay, and a 0
        // or 7 sent by the SVM becomes 3. An answer of 0 therefore always means that nothing has
        // been fetched yet.
        if (!m_svmInfo)
            protectionType = 0;
        else if (m_svmInfo->protectionType == 1 || m_svmInfo->protectionType == 2)
            protectionType = static_cast<int32_t>(m_svmInfo->protectionType);
        else
            protectionType = 3;
        return pyx::sOK;
    }

    result_t GetVmStateList(VmRows& items) override
    {
        pyx::RWLock::SharedLock lock(m_lock);
        // Copied under the lock, so the caller owns a snapshot that a job's later swap does not
        // change.
        items = m_vmStateList;
        return pyx::sOK;
    }

    result_t GetBlockedIpItems(BlockedItems& items) override
    {
        pyx::RWLock::SharedLock lock(m_lock);
        items = m_blockedIpList;
        return pyx::sOK;
    }

    result_t QueryVmStateList() override
    {
        return Start(SVM_PROP_NAME("QueryVmStateList"),
                     [this] { return RunRepeatedQueryVmListListTask(); });
    }

    result_t QueryBlockedIpList() override
    {
        return Start(SVM_PROP_NAME("QueryBlockedIpList"),
                     [this] { return RunUpdateSvmPropBlockedIpListTask(); });
    }

    result_t UnblockBlockedIpList(const BlockedItems& items) override
    {
        // Capturing `items` by reference is enough, because the body runs before Start returns and
        // makes its own copy for the job.
        return Start(SVM_PROP_NAME("UnblockBlockedIpList"),
                     [this, &items] { return RunUnblockSvmPropBlockedIpListTask(items); });
    }

    void Stop() override
    {
        {
            // The flag is set before the waits, so that a body starting from now on is refused by
            // JobScope and a late Emit stays silent. The mutex is released again at once: a
            // running body needs it to finish, and the waits below would otherwise never end.
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            m_stopped = true;
        }
        // The timer's Unschedule returns once a run in progress has ended;
        // the pool's Stop once its running jobs have.
        if (m_timerService)
            m_timerService->Unschedule(&m_queryVmStateListRunnable);
        // Init may have failed before the pool or the timer was obtained, hence the null checks.
        if (m_workerPool && PYX_SUCCEEDED(m_workerPool->QueryState()))
            m_workerPool->Stop();
        // Bodies that run on other threads of the host end before the
        // service goes; a body that stops its own service is not waited for.
        std::unique_lock<std::mutex> lock(m_jobsMutex);
        // When a job body calls Stop itself, for example from a slot of a signal, its own count
        // cannot fall before Stop returns. With two bodies running, such a call waits for the
        // count to go from 2 to 1, while a call from another thread waits for 0.
        const uint32_t own = t_jobOf == this ? 1 : 0;
        m_jobsEnded.wait(lock, [&] { return m_activeJobs == own; });
    }

    StateChangedSignal& VmStateListStateChanged() override { return m_vmStateListSignal; }
    StateChangedSignal& BlockedIpListStateChanged() override { return m_blockedIpListSignal; }
    StateChangedSignal& UnblockStateChanged() override { return m_unblockSignal; }

private:
    // --- construction

    void Init()
    {
        // The inner try turns a console error into a standard exception, the outer one traces
        // whatever arrives and ends it. Steps after a failed one do not run and their members stay
        // empty, which CheckCanStart looks for.
        try {
            try {
                // The lock comes first: if it cannot be initialized, the members below stay empty
                // and CheckCanStart refuses every start before m_lock is taken there.
                const result_t locked = m_lock.Init();
                if (PYX_FAILED(locked))
                    throw pyx::CheckResultFailedException(__FILE__, __LINE__, locked)
                        << "SvmPropService: Failed to create lock object";
                InitWdxNhContext();
                InitGuiCalls();
                InitWorkerPool();
                InitTimer();
            } catch (VDERR::Error* error) {
                // Takes over the thrown error, or a created one in place of null, so the message
                // can be read and the error is released on leaving the handler.
                CAutoPtr<VDERR::Error> held(
                    error ? error
                          : VDERR_CreateError("VDSTD", VDERR::kNullError, __FILE__, __LINE__));
                VDERR::SayFailure(5, held.get(), nullptr, __FILE__, __LINE__);
                const char16_t* message = held->GetMessage();
                throw std::runtime_error("SvmPropService: VDERR::Error has been catched: " +
                                         VDSTD::W2A(message ? message : u""));
            }
        } catch (...) {
            pyx::detail::TraceError(m_host.tracer, SVM_PROP_NAME("Init"));
        }
    }

    void InitWdxNhContext()
    {
        m_currentContextParams = VDPlugin::GetTypedInterface<VDPAR::Params>(pIfaces, u"NH_CONTEXT");
        CONTRACT_INVARIANT_NOT_NULL(m_currentContextParams);
        pyx::detail::TraceRecord record;
        // The context is rendered only if the tracer takes a record at this level, which spares
        // the work otherwise.
        if (record.Begin(m_host.tracer, kDetail)) {
            std::u16string dump;
            try {
                dump = utils::DumpVDParams(std::u16string(), std::u16string(),
                                           m_currentContextParams.get(), true);
            } catch (...) {
                // The record has been begun already, so it is committed before the exception goes
                // on to Init.
                record.Commit(0);
                throw;
            }
            pyx::detail::WriteTraceRecord(record, "UI\t",
                                          "SvmPropService: current context: ", dump);
        }
    }

    void InitGuiCalls()
    {
        m_guiCallFactory =
            VDPlugin::GetTypedInterface<IGuiCallsFactory>(pIfaces, IGuiCallsFactory::kConsoleName);
        CONTRACT_INVARIANT_NOT_NULL(m_guiCallFactory);
        // The descriptors and the memory of the structures the calls carry.
        m_metaInfo = pyx::GetInterface<pyx::IMetaInfoProvider>(m_host.locator);
        m_allocator = pyx::GetInterface<pyx::IAllocator>(m_host.locator);
    }

    void InitWorkerPool()
    {
        pyx::objptr_t<pyx::IThreadPoolFactory> threadPool =
            pyx::GetInterface<pyx::IThreadPoolFactory>(m_host.locator);
        pyx::ThreadPoolSettings settings;
        // At most two submitted jobs can be unfinished at a time, one for each job handle, so
        // three threads and ten queued runs leave room. With a minimum of 0 the pool need not keep
        // a thread while idle.
        settings.minThreads = 0;
        settings.maxThreads = 3;
        settings.maxQueuedRuns = 10;
        settings.reservedValue = 0;
        settings.reservedFlag = false;
        pyx::objptr_t<pyx::IWorkerPool> pool;
        const result_t created = threadPool->CreatePool(&settings, nullptr, pool.Ref());
        if (PYX_FAILED(created))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, created);
        // Assigned only after CreatePool has succeeded, so a member that is not null means a
        // usable pool.
        m_workerPool = pool;
    }

    void InitTimer() { m_timerService = pyx::GetInterface<pyx::ITimerService>(m_host.locator); }

    // --- starts

    template <class Body> result_t Start(const char* name, Body&& body) noexcept
    {
        // Runs the body on the calling thread and gives back its code, or the code of the
        // exception it threw. The starts below can therefore throw freely while their callers see
        // result codes only.
        return pyx::Guarded(m_host.tracer, name, std::forward<Body>(body));
    }

    // Throws 0x8000006B when Init left a member the job needs empty, and
    // 0x8000006A once the service has been stopped.
    void CheckCanStart(bool needsTimer)
    {
        // These members are set in Init and not changed afterwards, so they are read without a
        // lock. Only the VM list repeats, so only its start asks for the timer.
        if (!m_currentContextParams || !m_guiCallFactory || !m_metaInfo || !m_allocator ||
            !m_workerPool || (needsTimer && !m_timerService))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eNotInitialized)
                << "SvmPropService: not initialized";
        std::lock_guard<std::mutex> lock(m_jobsMutex);
        // A Stop that comes right after this check is still covered, because JobScope tests the
        // flag again when the body begins.
        if (m_stopped)
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, pyx::eInvalidState)
                << "SvmPropService: stopped";
    }

    // With the lock held: true when the job of `handle` still runs; a
    // finished job's handle is released.
    bool JobRunning(pyx::objptr_t<pyx::IJob>& handle)
    {
        if (!handle)
            return false;
        // A wait of 0 only polls: a timeout means the job has not ended, success means it has, and
        // any other failure is thrown rather than taken for either.
        const result_t waited = handle->Wait(0);
        if (waited == pyx::eOperationTimeout)
            return true;
        if (PYX_FAILED(waited))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, waited)
                << "Can't pull updates";
        // The empty handle marks the slot as free for the next Submit.
        handle.reset();
        return false;
    }

    void Submit(pyx::IRunnable* runnable, pyx::objptr_t<pyx::IJob>& handle)
    {
        // The handle is set only once the pool has taken the runnable. If Submit fails, it stays
        // empty as JobRunning left it, and the next start is not blocked by a job that never ran.
        pyx::objptr_t<pyx::IJob> job;
        const result_t submitted = m_workerPool->Submit(runnable, job.Ref());
        if (PYX_FAILED(submitted))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, submitted);
        handle = job;
    }

    result_t RunRepeatedQueryVmListListTask()
    {
        pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t", "RunRepeatedQueryVmListListTask");
        CheckCanStart(true);
        // Held from the check to the end of Submit, so two starts cannot both find the handle free
        // and submit the same job twice.
        pyx::RWLock::ExclusiveLock lock(m_lock);
        if (JobRunning(m_vmListJob)) {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "Update SvmPropList already in progress.");
            return pyx::sOK;
        }
        // Schedule replaces an earlier schedule of the runnable, so the
        // period starts again now, without waiting for a timer run that is
        // inside the SVM (Unschedule would wait for it).
        const result_t scheduled =
            m_timerService->Schedule(&m_queryVmStateListRunnable, kRepeatPeriodMs);
        if (PYX_FAILED(scheduled))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, scheduled);
        // This run fetches the list now; the schedule above adds the repeats, every 300000 ms,
        // which is 5 minutes. A failed Schedule throws before this point, so no job is submitted
        // without its repeat.
        Submit(&m_queryVmStateListRunnable, m_vmListJob);
        return pyx::sOK;
    }

    result_t RunUpdateSvmPropBlockedIpListTask()
    {
        pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t", "RunUpdateSvmPropBlockedIpListTask");
        CheckCanStart(false);
        pyx::RWLock::ExclusiveLock lock(m_lock);
        // A start during a running unblock job is answered with success as well: that job uses the
        // same handle and reads the blocked addresses again itself.
        if (JobRunning(m_blockedIpJob)) {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "Update SvmPropBlockedIpList already in progress.");
            return pyx::sOK;
        }
        Submit(&m_updateSvmPropBlockedIpListRunnable, m_blockedIpJob);
        return pyx::sOK;
    }

    result_t RunUnblockSvmPropBlockedIpListTask(const BlockedItems& items)
    {
        pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                               "RunUnblockSvmPropBlockedIpListTask");
        CheckCanStart(false);
        pyx::RWLock::ExclusiveLock lock(m_lock);
        if (JobRunning(m_blockedIpJob)) {
            // The items are not taken: the page must tell the administrator.
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "Update UnblockSvmPropBlockedIpList already in progress.");
            // A failure code, unlike the sOK of the other two starts: a running job can stand in
            // for a repeated query, but not for unblocking these addresses.
            return pyx::eOperationTimeout;
        }
        // Copied before Submit, as the job may begin at once on a pool thread. Replacing the
        // earlier items is possible because JobRunning has just shown that the previous job of
        // this handle ended.
        m_pendingUnblock = items;
        Submit(&m_unblockSvmPropBlockedIpListRunnable, m_blockedIpJob);
        return pyx::sOK;
    }

    // --- jobs

    // Counts one running job body from construction to destruction; a body
    // whose service has been stopped does not run.
    class JobScope
    {
    public:
        explicit JobScope(SvmPropService& owner) : m_owner(owner)
        {
            // The stop flag is tested and the count raised under one lock. A body is thus either
            // counted before Stop begins to wait or refused; it cannot slip in between.
            std::lock_guard<std::mutex> lock(owner.m_jobsMutex);
            m_entered = !owner.m_stopped;
            if (m_entered) {
                ++owner.m_activeJobs;
                // The previous value is kept and put back at the end, so a body that runs inside
                // another service's body on the same thread does not lose the outer mark.
                m_outer = t_jobOf;
                t_jobOf = &owner;
            }
        }
        ~JobScope()
        {
            if (!m_entered)
                return;
            t_jobOf = m_outer;
            // The notification is sent with the lock held: a waiting Stop must take the mutex
            // again before it can return, so the condition variable cannot be destroyed while
            // notify_all is still using it.
            std::lock_guard<std::mutex> lock(m_owner.m_jobsMutex);
            --m_owner.m_activeJobs;
            m_owner.m_jobsEnded.notify_all(); // the owner may go once the lock is left
        }
        JobScope(const JobScope&) = delete;
        JobScope& operator=(const JobScope&) = delete;
        bool Entered() const { return m_entered; }

    private:
        SvmPropService& m_owner;
        const SvmPropService* m_outer = nullptr;
        bool m_entered = false;
    };

    // Emits `state` unless the service has been stopped meanwhile.
    void Emit(StateChangedSignal& signal, StateType state)
    {
        {
            // The lock is left before the signal fires, so a slot may call Stop or start a job
            // without blocking on this mutex. A Stop that comes after the check still waits for
            // the slots, since Emit is called while the body's JobScope counts.
            std::lock_guard<std::mutex> lock(m_jobsMutex);
            if (m_stopped)
                return;
        }
        signal(state);
    }

    detail::SvmGuiCalls GuiCalls() const
    {
        // The order of the values must match the order of the fields in SvmGuiCalls. The pointers
        // are borrowed from this service, which a counted body keeps from being destroyed, so the
        // result must not outlive the body.
        return detail::SvmGuiCalls{m_currentContextParams.get(),
                                   m_guiCallFactory.get(),
                                   m_productCode,
                                   m_productVersion,
                                   paramsConverter.get(),
                                   m_metaInfo.get(),
                                   m_allocator.get(),
                                   m_host.tracer,
                                   &m_conversionMutex};
    }

    void RequestVmStateListAsynk()
    {
        // Declared first so that it is destroyed last: the body counts as running until its signal
        // has been emitted. The other two job bodies do the same.
        JobScope scope(*this);
        if (!scope.Entered())
            return;
        bool idle = false;
        // Sets the flag in one atomic step, so of two runs that meet exactly one goes on. The
        // skipped run emits nothing; the signal of the other one serves both.
        if (!m_vmListRunning.compare_exchange_strong(idle, true)) {
            // A timer run and a requested run met: the one running stores.
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "RequestVmStateListAsynk: another run is in progress, this "
                                   "one is skipped.");
            return;
        }
        result_t code = pyx::sOK;
        try {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t", "RequestVmStateListAsynk...");
            const detail::SvmGuiCalls calls = GuiCalls();
            CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
            pyx::types::vector_t<gc::VirtualMachine> vms;
            // The call and the conversion of the rows work on locals without m_lock, so the
            // getters are not held up while the SVM takes its time, up to 60000 ms.
            calls.QueryGuiCallProxy(proxy.get(), u"GetVirtualMachinesList", vms,
                                    detail::kGuiCallTimeoutMs);
            VmRows rows;
            for (const gc::VirtualMachine& vm : vms)
                AppendRow(vm, rows);
            pyx::RWLock::ExclusiveLock lock(m_lock);
            // The new rows become visible in one step, and a failure before this line leaves the
            // earlier list in place. `rows` now holds the old list, which is freed after the lock,
            // as locals are destroyed in reverse order.
            m_vmStateList.swap(rows);
        } catch (...) {
            code = pyx::detail::TraceError(m_host.tracer, SVM_PROP_NAME("RequestVmStateListAsynk"));
        }
        // Reached after success and failure alike, since the catch above ends every exception. If
        // the flag stayed set, all later runs would be skipped.
        m_vmListRunning = false;
        Emit(m_vmStateListSignal, StateOf(code));
    }

    // One row for `vm`; a record that cannot be shown (a platform value
    // outside the table, text that does not convert) is skipped and traced,
    // so that the other VMs stay visible.
    void AppendRow(const gc::VirtualMachine& vm, VmRows& rows) const
    {
        // The row is filled completely before it is appended, so a record that fails halfway
        // leaves no partial row.
        SvmPropVmStateListItem row;
        try {
            row.vmId = Widen(vm.vmId);
            row.vmName = Wide(vm.vmName);
            row.vmPath = Wide(vm.vmPath);
            row.osName = Widen(vm.osName);
            row.tenantId = Wide(vm.tenantId);
            row.tenantName = Wide(vm.tenantName);
            row.platformType = vmlist::ToPlatformType(static_cast<int32_t>(vm.platformType));
            row.ipAddress = Widen(vm.ipAddress);
        } catch (const std::logic_error& error) {
            pyx::detail::TraceLine(m_host.tracer, kWarning, "UI\t",
                                   "SvmPropService: VM record skipped, vmId: ", vm.vmId, ": ",
                                   error.what());
            return;
        } catch (const std::bad_cast&) {
            pyx::detail::TraceLine(m_host.tracer, kWarning, "UI\t",
                                   "SvmPropService: VM record skipped, vmId: ", vm.vmId,
                                   ": its text does not convert");
            return;
        }
        rows.push_back(row);
    }

    // The SVM information, fetched once: a failed fetch is traced and asked
    // again by the next job.
    void EnsureSvmInfo(const detail::SvmGuiCalls& calls)
    {
        {
            // The shared lock must be left before the request below, which takes the same lock
            // exclusively and would otherwise wait for its own thread.
            pyx::RWLock::SharedLock lock(m_lock);
            if (m_svmInfo)
                return;
        }
        // Only the blocked-address and unblock jobs come here, and they share one handle, so two
        // fetches do not overlap.
        RequestSvmPropSvmInfoAsynk(calls);
    }

    // A failure ends here and does not fail the calling job: m_svmInfo stays empty, the support
    // check lets the job pass, and GetSvmProtectionType keeps answering 0.
    void RequestSvmPropSvmInfoAsynk(const detail::SvmGuiCalls& calls) noexcept
    {
        try {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t", "RequestSvmPropSvmInfoAsynk");
            CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
            int32_t protectionType = 0;
            calls.QueryGuiCallProxy(proxy.get(), u"GetSVMInfo", protectionType,
                                    detail::kGuiCallTimeoutMs);
            boost::shared_ptr<gc::SVMInfo> info = boost::make_shared<gc::SVMInfo>();
            info->protectionType = static_cast<uint32_t>(protectionType);
            pyx::RWLock::ExclusiveLock lock(m_lock);
            // The object is filled before it is stored, so readers under the lock see either no
            // information or all of it.
            m_svmInfo = info;
        } catch (...) {
            pyx::detail::TraceError(m_host.tracer, SVM_PROP_NAME("RequestSvmPropSvmInfoAsynk"));
        }
    }

    // Blocked-address jobs need an SVM of protection type 2; without SVM
    // information they go on.
    void CheckBlockedIpsSupported()
    {
        pyx::RWLock::SharedLock lock(m_lock);
        // With type 1 the job stops here and its signal reports RequestIsFailed; with type 2, or
        // while the type is unknown, it goes on.
        if (m_svmInfo && m_svmInfo->protectionType != 2)
            throw pyx::ResultCodeException(__FILE__, __LINE__, pyx::eNotSupported,
                                           pyx::string16_t(u"Not supported"));
    }

    // Only fetches and converts: the caller stores the list, so that a failure here leaves the
    // stored one unchanged.
    BlockedItems FetchBlockedIpList(const detail::SvmGuiCalls& calls)
    {
        CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
        pyx::types::vector_t<vzm::ip_processor::FilterEntry> blocked;
        calls.QueryGuiCallProxy(proxy.get(), u"GetBlockedIpsList", blocked,
                                detail::kGuiCallTimeoutMs);
        BlockedItems items;
        for (const vzm::ip_processor::FilterEntry& entry : blocked) {
            SvmPropBlockedIpListItem item;
            item.addr = entry.addr;
            item.vlanTag = entry.vlanTag;
            item.blockBeg = entry.blockBeg.GetValue();
            item.blockEnd = entry.blockEnd.GetValue();
            items.push_back(item);
        }
        return items;
    }

    void StoreBlocked(BlockedItems& items)
    {
        // After the swap the caller's `items` holds the previous list, which is freed by the
        // caller outside the lock.
        pyx::RWLock::ExclusiveLock lock(m_lock);
        m_blockedIpList.swap(items);
    }

    void RequestSvmPropBlockedIpListAsynk()
    {
        JobScope scope(*this);
        if (!scope.Entered())
            return;
        result_t code = pyx::sOK;
        try {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "RequestSvmPropBlockedIpListAsynk");
            const detail::SvmGuiCalls calls = GuiCalls();
            // The information must come before the check, which would let any SVM pass while it is
            // missing.
            EnsureSvmInfo(calls);
            CheckBlockedIpsSupported();
            BlockedItems items = FetchBlockedIpList(calls);
            StoreBlocked(items);
        } catch (...) {
            code = pyx::detail::TraceError(m_host.tracer,
                                           SVM_PROP_NAME("RequestSvmPropBlockedIpListAsynk"));
        }
        Emit(m_blockedIpListSignal, StateOf(code));
    }

    void UnblockSvmPropBlockedIpListAsynk()
    {
        JobScope scope(*this);
        if (!scope.Entered())
            return;
        result_t code = pyx::sOK;
        try {
            pyx::detail::TraceLine(m_host.tracer, kDetail, "UI\t",
                                   "UnblockSvmPropBlockedIpListAsynk");
            const detail::SvmGuiCalls calls = GuiCalls();
            EnsureSvmInfo(calls);
            CheckBlockedIpsSupported();
            // Unblocking comes before the fetch, so the stored list shows its effect. If either
            // step throws, the list stays as it was and the signal reports RequestIsFailed.
            ExecUnblockIpsList(calls);
            BlockedItems items = FetchBlockedIpList(calls);
            StoreBlocked(items);
        } catch (...) {
            code = pyx::detail::TraceError(m_host.tracer,
                                           SVM_PROP_NAME("UnblockSvmPropBlockedIpListAsynk"));
        }
        // The new list is announced through this signal only, not through m_blockedIpListSignal,
        // so a page has to read the items again on it too.
        Emit(m_unblockSignal, StateOf(code));
    }

    void ExecUnblockIpsList(const detail::SvmGuiCalls& calls)
    {
        CAutoPtr<IGuiCallsProxy> proxy = calls.GetCallProxy();
        gc::UnblockIpsList request;
        {
            // The pending items change only on a start, which waits for this
            // job to end; the lock keeps the read apart from the getters'
            // bookkeeping all the same.
            pyx::RWLock::SharedLock lock(m_lock);
            for (const SvmPropBlockedIpListItem& item : m_pendingUnblock) {
                vzm::ip_processor::EndpointEntry endpoint;
                // An entry is identified by VLAN and address; the block times are not sent.
                endpoint.vlanTag = item.vlanTag;
                endpoint.addr = item.addr;
                request.unblock.push_back(endpoint);
            }
        }
        // The request is a copy, so the lock is already released here and the getters do not wait
        // for the SVM.
        calls.ExecGuiCallProxy(proxy.get(), u"UnblockIpsList", request, detail::kGuiCallTimeoutMs);
    }

    // --- members, in the order their parts are released last to first

    VDPlugin::IEnumInterfaces* pIfaces; // not owned
    CAutoPtr<VDPAR::Params> m_currentContextParams;
    StateChangedSignal m_vmStateListSignal;
    StateChangedSignal m_blockedIpListSignal;
    StateChangedSignal m_unblockSignal;
    CAutoPtr<IGuiCallsFactory> m_guiCallFactory;
    // Taken shared by the getters and exclusively by starts and by jobs that store a result.
    pyx::RWLock m_lock;
    // Null until the first successful fetch, then kept for the life of the service.
    boost::shared_ptr<gc::SVMInfo> m_svmInfo;
    VmRows m_vmStateList;
    BlockedItems m_blockedIpList;
    // Written by the unblock start and read by its job, since a runnable takes no arguments.
    BlockedItems m_pendingUnblock;
    const std::u16string m_productCode;
    const std::u16string m_productVersion;
    pyx::objptr_t<pyx::IWorkerPool> m_workerPool;
    pyx::objptr_t<pyx::ITimerService> m_timerService;
    pyx::objptr_t<pyx::IJob> m_vmListJob;
    pyx::objptr_t<pyx::IJob> m_blockedIpJob; // blocked-address and unblock jobs
    // The runnables are members passed by address to the pool and the timer, so both must be done
    // with them before the service is destroyed; Stop sees to that.
    PYX_RUNNABLE_MEMFUN0(SvmPropService, m_queryVmStateListRunnable, RequestVmStateListAsynk);
    PYX_RUNNABLE_MEMFUN0(SvmPropService, m_updateSvmPropBlockedIpListRunnable,
                         RequestSvmPropBlockedIpListAsynk);
    PYX_RUNNABLE_MEMFUN0(SvmPropService, m_unblockSvmPropBlockedIpListRunnable,
                         UnblockSvmPropBlockedIpListAsynk);
    pyx::objptr_t<brixel::omnideck::IParamsConverter> paramsConverter;

    const SvmPropServiceHost m_host;
    pyx::objptr_t<pyx::IMetaInfoProvider> m_metaInfo;
    pyx::objptr_t<pyx::IAllocator> m_allocator;
    // The jobs run on several threads; the converter converts one at a time.
    mutable std::mutex m_conversionMutex;
    // Job bodies in progress, and whether Stop has been called.
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsEnded;
    uint32_t m_activeJobs = 0;
    bool m_stopped = false;
    // m_vmListJob covers only runs submitted to the pool; this flag also catches runs started by
    // the timer.
    std::atomic<bool> m_vmListRunning{false};

    // The service whose job body the current thread runs, or null.
    static thread_local const SvmPropService* t_jobOf;
};

// One value per thread, which lets Stop tell whether it was called from within a body of this same
// service.
thread_local const SvmPropService* SvmPropService::t_jobOf = nullptr;

// The service that the pages of one set of console interfaces share. The
// service stops when every share has let go, and goes with the last one.
struct SharedSvmPropService
{
    explicit SharedSvmPropService(boost::shared_ptr<ISvmPropService> shared)
        : service(std::move(shared))
    {
    }
    void LetGo()
    {
        // With two pages open, the first call lowers the count from 2 to 1 and the service goes
        // on; the second reaches 0 and stops it. Each claim may be given back once only, as the
        // unsigned count would wrap below 0.
        if (--claims == 0)
            service->Stop();
    }

    const boost::shared_ptr<ISvmPropService> service;
    uint32_t claims = 0; // GUI thread only, as every creation and Stop
};

// One page's hold on a shared service: forwards every operation; its Stop,
// or its end, lets go of the service once.
class SvmPropServiceShare final : public ISvmPropService
{
public:
    // m_service is initialized from m_shared and not from the parameter, which has been moved from
    // by then. This relies on m_shared being declared first. The reference stays valid because
    // m_shared keeps the service alive.
    explicit SvmPropServiceShare(boost::shared_ptr<SharedSvmPropService> shared)
        : m_shared(std::move(shared)), m_service(*m_shared->service)
    {
        ++m_shared->claims;
    }
    ~SvmPropServiceShare() override { Stop(); }

    result_t GetSvmProtectionType(int32_t& type) override
    {
        return m_service.GetSvmProtectionType(type);
    }
    result_t GetVmStateList(VmRows& items) override { return m_service.GetVmStateList(items); }
    result_t QueryVmStateList() override { return m_service.QueryVmStateList(); }
    result_t GetBlockedIpItems(BlockedItems& items) override
    {
        return m_service.GetBlockedIpItems(items);
    }
    result_t QueryBlockedIpList() override { return m_service.QueryBlockedIpList(); }
    result_t UnblockBlockedIpList(const BlockedItems& items) override
    {
        return m_service.UnblockBlockedIpList(items);
    }
    void Stop() override
    {
        // An explicit Stop followed by the destructor must give back one claim, not two, or
        // another page's service would stop early.
        if (m_letGo)
            return;
        m_letGo = true;
        m_shared->LetGo();
    }
    // The signals belong to the shared service: a page also hears of jobs that other pages
    // started, and its slots stay connected after its own Stop until they are disconnected.
    StateChangedSignal& VmStateListStateChanged() override
    {
        return m_service.VmStateListStateChanged();
    }
    StateChangedSignal& BlockedIpListStateChanged() override
    {
        return m_service.BlockedIpListStateChanged();
    }
    StateChangedSignal& UnblockStateChanged() override { return m_service.UnblockStateChanged(); }

private:
    const boost::shared_ptr<SharedSvmPropService> m_shared;
    ISvmPropService& m_service;
    bool m_letGo = false;
};

// The shared service of each set of console interfaces, while one lives.
using SharedServiceMap =
    std::map<const VDPlugin::IEnumInterfaces*, boost::weak_ptr<SharedSvmPropService>>;

// Created on first use. The map has no lock of its own, so it relies on creations staying on one
// thread.
SharedServiceMap& SharedServices()
{
    static SharedServiceMap services;
    return services;
}

} // namespace

boost::shared_ptr<ISvmPropService>
CreateSvmPropService(VDPlugin::IEnumInterfaces* pIfaces,
                     brixel::omnideck::IParamsConverter* paramsConverter,
                     const std::u16string& productCode, const std::u16string& productVersion,
                     const SvmPropServiceHost& host)
{
    // Gives a separate service that is not entered in the shared map; its owner stops it directly
    // or by releasing it.
    return boost::make_shared<SvmPropService>(pIfaces, paramsConverter, productCode, productVersion,
                                              host);
}

boost::shared_ptr<SvmPropServiceCreationParameters> CreateSvmPropServiceCreationParameters(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    const std::u16string& productCode, const std::u16string& productVersion,
    const SvmPropServiceHost& host)
{
    CONTRACT_REQUIRE_NOT_NULL(pIfaces);
    CONTRACT_REQUIRE_NOT_NULL(paramsConverter);
    SharedServiceMap& services = SharedServices();
    for (auto it = services.begin(); it != services.end();) {
        // Entries whose service is gone are dropped at each creation, so the map does not grow
        // with every set of interfaces ever used. erase gives the next position, as the erased
        // iterator is no longer valid.
        if (it->second.expired())
            it = services.erase(it);
        else
            ++it;
    }
    // For an unknown key the map adds an empty weak pointer, whose lock gives null just as an
    // expired one does. When a service is found, the converter, product and host of this call are
    // not used; those of the first creation stay in force.
    boost::shared_ptr<SharedSvmPropService> shared = services[pIfaces].lock();
    if (!shared) {
        shared = boost::make_shared<SharedSvmPropService>(
            CreateSvmPropService(pIfaces, paramsConverter, productCode, productVersion, host));
        // The map holds a weak pointer only, so it does not keep the service alive; the shares do.
        services[pIfaces] = shared;
    }
    boost::shared_ptr<SvmPropServiceCreationParameters> parameters =
        boost::make_shared<SvmPropServiceCreationParameters>();
    // Each bundle gets its own share and with it one claim; copies of this pointer do not add
    // claims.
    parameters->m_svmPropService = boost::make_shared<SvmPropServiceShare>(shared);
    return parameters;
}

boost::shared_ptr<SvmPropServiceCreationParameters> CreateSvmPropServiceCreationParameters(
    VDPlugin::IEnumInterfaces* pIfaces, brixel::omnideck::IParamsConverter* paramsConverter,
    const std::u16string& productCode, const std::u16string& productVersion)
{
    // Fills the host from the global locator and tracer; the overload above takes them from the
    // caller instead.
    SvmPropServiceHost host;
    host.locator = ::GetServiceLocator();
    host.tracer = ::GetTracer();
    return CreateSvmPropServiceCreationParameters(pIfaces, paramsConverter, productCode,
                                                  productVersion, host);
}

boost::shared_ptr<ISvmPropService>
GetSvmPropService(const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    // Both a null bundle and a bundle of another type give null here, and so an empty service
    // pointer instead of an exception; callers have to test for it.
    const auto* svm = dynamic_cast<const SvmPropServiceCreationParameters*>(parameters.get());
    return svm ? svm->m_svmPropService : boost::shared_ptr<ISvmPropService>();
}

} // namespace services
