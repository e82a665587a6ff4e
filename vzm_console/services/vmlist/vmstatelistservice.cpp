/*
 * Keeps the machine list of one cluster current on a worker thread and signals the end of each
 * pass. Construction fetches the console interfaces, the SVM list and the cluster id; Start then
 * runs a thread that reads, converts, merges and publishes a list, and pauses until the next pass
 * or a stop. A read-write lock covers state, stop flag and lists, while a mutex with a condition
 * variable serves the pause. The worker holds one reference to the service and the page's share
 * another, and releasing that share stops the worker.
 */
#include <services/vmlist/vmstatelistservice.h>

#include <base_services.h>
#include <services/vmlist/vm_list_merge.h>
#include <services/vmlist/vm_list_reading.h>
#include <services/vmlist/vm_record_conversion.h>
#include <utils/params_utils.h>

#include <console/srv_views.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <pyx/rwlock.h>
#include <pyx/textconv.h>
#include <pyx/thread.h>
#include <pyx/trace.h>

#include <boost/enable_shared_from_this.hpp>
#include <boost/make_shared.hpp>

#include <condition_variable>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace services {

namespace {

using pyx::result_t;
using VDPAR::Params;
using VDPAR::Value;
using VDSTD::CAutoPtr;
namespace level = pyx::trace_level;

// UTF-16 to UTF-8 for exception texts; a lone surrogate is written like any
// other unit, as the traces do.
std::string Narrow(const char16_t* text)
{
    std::string out;
    // A null text gives an empty string, so an error without a message can still be put into an
    // exception.
    if (!text)
        return out;
    const char16_t* end = text;
    while (*end)
        ++end;
    // The decoder returns how many units it took, which moves `p` on. A surrogate pair such as
    // D83D DE00 becomes one code point and four bytes, the most that `bytes` has to hold.
    for (const char16_t* p = text; p < end;) {
        uint32_t codePoint = 0;
        p += pyx::text::Utf16Decode(p, end, codePoint);
        char bytes[4];
        out.append(bytes, pyx::text::EncodeUtf8(codePoint, bytes));
    }
    return out;
}

// The text is borrowed from `error`, so it has to be used while the error is still held.
const char16_t* MessageOf(const VDERR::Error& error)
{
    return error.GetMessage() ? error.GetMessage() : u"(null)";
}

// The methods run on two kinds of thread, the callers' and the worker. Start cannot be called from
// the constructor: shared_from_this works only once a shared pointer owns the object, so
// CreateVmStateListService calls it afterwards.
class VmStateListService final : public IVmStateListService,
                                 public boost::enable_shared_from_this<VmStateListService>
{
public:
    struct SvmInfo
    {
        std::u16string hostName;
        std::u16string displayName;
    };

    // Members are initialized in the order of their declaration, so m_clock has to stay declared
    // before the two periods read from it. They are read once; a clock that changes them later has
    // no effect.
    VmStateListService(VDPlugin::IEnumInterfaces* pIfaces, const VmStateListServiceHost& host)
        : m_ifaces(CONTRACT_REQUIRE_NOT_NULL(pIfaces)), m_tracer(host.tracer),
          m_clock(host.clock ? host.clock : SystemVmStateListClock()),
          m_updatePeriod(m_clock->UpdatePeriodMs()), m_pollPeriod(m_clock->PollMs())
    {
        Init();
    }

    ~VmStateListService() override
    {
        // Has to come before the lock is destroyed: Stop sets the flag under it, and off the
        // worker it also waits for the thread that uses these members.
        Stop();
        m_vmStateList.clear();
        m_svmList.clear();
        m_clusterId.clear();
        m_lock.Destroy();
        // On its own worker the service was let go by the worker's last act:
        // the thread must not wait for itself.
        if (OnWorker())
            m_thread.Close();
        else if (m_thread.GetHandle()) {
            // Stop normally closes the handle itself; one is left here when Stop was cut short by
            // an exception.
            pyx::Thread::Join(m_thread.GetHandle());
            m_thread.Close();
        }
        m_srvViewProxy.Reset();
        m_guiCallFactory.Reset();
        m_stateChangedSignal.disconnect_all_slots();
        m_ContextParams.Reset();
    }

    // --- IVmStateListService

    result_t GetVmStateList(VmStateList& list) override
    {
        // SetResult stores the list before the state becomes RequestIsCompleted, so this state
        // means a list is there. The state stays so while later passes run, and the last list can
        // be read meanwhile. After a failed pass the call is refused, though the older list is
        // still held.
        if (GetState() != RequestIsCompleted)
            return pyx::eInvalidState;
        VmStateList copy;
        {
            pyx::RWLock::SharedLock lock(m_lock);
            // Copied into a local and swapped after the lock is released, so the caller's list
            // stays as it was if the copy throws.
            copy = m_vmStateList;
        }
        list.swap(copy);
        return pyx::sOK;
    }

    result_t RequestVmStateListAsynk() override
    {
        // The old worker has to be stopped first, because Start clears the stop flag: a worker
        // still running would see it cleared and go on beside the new one.
        Stop();
        return Start();
    }

    void Stop() noexcept override
    {
        try {
            // The order matters. The flag is set before the wake and before the console's calls
            // are stopped, so that a worker released by either finds it set. The wait for the
            // thread comes last, as without the flag its loop would go on.
            SetStopped(true);
            Wake();
            if (m_guiCallFactory)
                StopConsoleCalls();
            // Not dispatching GUI messages meanwhile: the worker never needs the
            // GUI thread, and a page slot run here could start a second worker.
            if (!OnWorker() && m_thread.GetHandle()) {
                const result_t joined = pyx::Thread::Join(m_thread.GetHandle());
                if (PYX_FAILED(joined))
                    pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                           "VmStateListService: Stop: the worker cannot be "
                                           "waited for: ",
                                           pyx::detail::TraceResult{joined});
                // With the handle closed, a second Stop finds none and skips the wait.
                m_thread.Close();
            }
        } catch (...) {
            // Stop is noexcept and also runs from the destructor and from the share's deleter; an
            // exception leaving it would end the program.
            pyx::detail::TraceError(m_tracer, "UI\tVmStateListService: Stop failed: ");
        }
    }

    StateType GetState() override
    {
        pyx::RWLock::SharedLock lock(m_lock);
        return m_state;
    }

    // Slots run on the worker's thread, or on the caller's thread when Start could not create a
    // worker.
    StateChangedSignal& GetStateChangedSignal() override { return m_stateChangedSignal; }

    // Starts the worker; a thread that cannot start ends the request as
    // failed, signalled like a failed pass.
    result_t Start()
    {
        {
            // State and stop flag are set before the thread exists. Set afterwards, they could
            // overwrite the result of a fast first pass.
            pyx::RWLock::ExclusiveLock lock(m_lock);
            m_state = Requesting;
        }
        SetStopped(false);
        // The worker's reference: the service stays until the worker ends.
        const boost::shared_ptr<VmStateListService> self = shared_from_this();
        result_t started;
        try {
            // The function object holds `self` by value, which keeps the service alive as long as
            // the thread runs it. The marker is set first, so that OnWorker answers rightly for
            // everything called from there, slots included.
            started = m_thread.Start([self]() -> int {
                t_workerOf = self.get();
                return self->ThreadProc();
            });
        } catch (const std::bad_alloc&) {
            started = pyx::eOutOfMemory;
        }
        // Without a worker no pass will ever report, so the failure is stored and signalled from
        // here, before Start returns.
        if (PYX_FAILED(started)) {
            pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                   "VmStateListService: Failed to start the worker thread: ",
                                   pyx::detail::TraceResult{started});
            SetStopped(true);
            SetStateAndNotify(started);
        }
        return started;
    }

private:
    // --- construction

    void Init()
    {
        // The lock comes first because the later steps store their results under it. A console
        // error from any step leaves as std::runtime_error with its message in UTF-8, and the
        // constructor passes it on, so no service comes into being.
        try {
            const result_t locked = m_lock.Init();
            if (PYX_FAILED(locked))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, locked)
                    << "VmStateListService: Failed to create lock object";
            InitInterfaces();
            const result_t listed = UpdateSvmList();
            if (PYX_FAILED(listed))
                throw pyx::CheckResultFailedException(__FILE__, __LINE__, listed)
                    << "VmStateListService: Failed in creating SVM list";
            ExtractClusterId();
        } catch (VDERR::Error* raised) {
            CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
            throw std::runtime_error("VmStateListService: VDERR::Error has been catched: " +
                                     Narrow(error->GetMessage()));
        }
    }

    void InitInterfaces()
    {
        // All three interfaces are required, unlike the node list, whose absence UpdateSvmList
        // accepts.
        m_guiCallFactory = VDPlugin::GetTypedInterface<VDSRV::GuiCallFactory>(
            m_ifaces, VDSRV::GuiCallFactory::kConsoleName);
        CONTRACT_REQUIRE_NOT_NULL(m_guiCallFactory);
        m_srvViewProxy = VDPlugin::GetTypedInterface<VDSRV::ServerViewProxy>(
            m_ifaces, VDSRV::ServerViewProxy::kConsoleName);
        CONTRACT_REQUIRE_NOT_NULL(m_srvViewProxy);
        m_ContextParams = VDPlugin::GetTypedInterface<Params>(m_ifaces, u"NH_CONTEXT");
        CONTRACT_REQUIRE_NOT_NULL(m_ContextParams);
    }

    // The SVMs of the cluster, when the console lists them. Console errors
    // pass to Init.
    result_t UpdateSvmList()
    {
        try {
            CAutoPtr<Params> nodes =
                VDPlugin::GetTypedInterface<Params>(m_ifaces, u"CLUSTER_NODES");
            vmlist::TraceParams(m_tracer, level::Info, "VmStateListService: ", nodes.get());
            std::vector<SvmInfo> svms;
            // No node list at all is accepted and leaves the SVM list empty. A node list without
            // the iterator array gives eNotFound, which Init turns into a failed construction.
            if (nodes) {
                Value* found = nullptr;
                if (!nodes->TryGetValue(VDSRV::kIteratorArray, &found) || !found)
                    return pyx::eNotFound;
                CAutoPtr<Value> held(found);
                VDPAR::ArrayValue array(held.get());
                for (uint32_t i = 0; i < array.GetSize(); ++i) {
                    CAutoPtr<Value> value = array.GetAt(i);
                    CONTRACT_REQUIRE(value && (value->GetType() == VDPAR::Value::PARAMS_T));
                    CAutoPtr<Params> node(value->GetParams());
                    SvmInfo info;
                    info.displayName =
                        framework::utils::GetParamsStringValue(node.get(), u"VDHST_WKS_DN");
                    info.hostName =
                        framework::utils::GetParamsStringValue(node.get(), u"VDHST_WKS_HOSTNAME");
                    pyx::detail::TraceLine(m_tracer, level::Detail, "UI\t",
                                           "VmStateListService: Add SVM to SVM list: ",
                                           info.displayName, "(", info.hostName, ")");
                    svms.push_back(std::move(info));
                }
            }
            // The new list is built without the lock and swapped in as a whole, so a failure
            // halfway leaves the stored one untouched.
            pyx::RWLock::ExclusiveLock lock(m_lock);
            m_svmList.swap(svms);
            return pyx::sOK;
        } catch (const std::exception& error) {
            // Console errors are thrown as pointers, which this handler does not match; that is
            // how they get through to Init.
            pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                   "VmStateListService: Get SVM list failed: ", error.what());
            return pyx::eUnspecifiedError;
        }
    }

    void ExtractClusterId()
    {
        vmlist::TraceParams(m_tracer, level::Detail,
                            "ExtractClusterId: ContextInfo: ", m_ContextParams.get());
        // This value selects the records of every later reading. It has no default here: an error
        // raised for a missing key goes to Init and fails the construction.
        std::u16string clusterId =
            framework::utils::GetParamsStringValue(m_ContextParams.get(), u"HOSTID");
        pyx::detail::TraceLine(m_tracer, level::Info, "UI\t",
                               "ExtractClusterId: clusterId: ", clusterId);
        pyx::RWLock::ExclusiveLock lock(m_lock);
        m_clusterId.swap(clusterId);
    }

    // --- the worker

    int ThreadProc() noexcept
    {
        try {
            // The pass comes before the pause, so a new worker starts reading at once. The pass's
            // result is not looked at: a failed pass is followed by another after the pause, and a
            // stop is what ends the loop.
            do {
                QueryVmStateList();
            } while (PYX_SUCCEEDED(WaitForNextPass()));
        } catch (...) {
            // Nothing on the worker catches what leaves it.
            pyx::detail::TraceError(m_tracer, "UI\tVmStateListService: the worker ended: ");
        }
        return 0;
    }

    // The pause before the next pass; a stop ends it at once (the poll is
    // the bound should the notification be missed). 0x80000051 when stopped.
    result_t WaitForNextPass()
    {
        const uint64_t start = m_clock->SteadyMs();
        // The mutex is held from the check of the flag until the wait releases it. Wake takes the
        // same mutex after the flag is set, so its notification cannot fall between check and
        // wait.
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        while (!IsStopped()) {
            const uint64_t elapsed = m_clock->SteadyMs() - start;
            // Checked before the subtraction below, which is unsigned and would wrap round to a
            // huge pause.
            if (elapsed >= m_updatePeriod)
                break;
            const uint64_t left = m_updatePeriod - elapsed;
            // Waits for the shorter of remainder and poll period. With 300000 and 500, after
            // 299800 ms only 200 are left and 200 are waited. An early return does no harm, as the
            // loop measures the time again.
            m_clock->WaitFor(lock, m_wake,
                             static_cast<uint32_t>(left < m_pollPeriod ? left : m_pollPeriod),
                             [this] { return IsStopped(); });
        }
        // The flag is asked once more, so a stop that comes just as the pause runs out still
        // prevents another pass.
        return IsStopped() ? pyx::eOperationCancelled : pyx::sOK;
    }

    // One pass, ended with its state and signal.
    result_t QueryVmStateList()
    {
        VmStateList list;
        result_t result = pyx::sOK;
        try {
            VmStateList raw;
            GetFullVmListAsynk(raw);
            ProcessVmStateList(raw, list);
        } catch (VDERR::Error* raised) {
            // The cancel code counts as the page's stop only when the flag is set too. A
            // cancellation that came from elsewhere takes the other branch: it is reported as an
            // error, yet still ends as eOperationCancelled.
            if (raised && raised->GetCode() == VDERR::kCancelled && IsStopped()) {
                // The page stopped the pass (it closed, or asked for a new
                // one): nothing failed, so the console is told of nothing.
                CAutoPtr<VDERR::Error> error(raised);
                pyx::detail::TraceLine(m_tracer, level::Info, "UI\t",
                                       "GetVmStateList: stopped: ", MessageOf(*error));
                result = pyx::eOperationCancelled;
            } else {
                CAutoPtr<VDERR::Error> error =
                    utils::ReportConsoleError(raised, __FILE__, __LINE__);
                pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                       "GetVmStateList: exception: ", MessageOf(*error));
                result = error->GetCode() == VDERR::kCancelled ? pyx::eOperationCancelled
                                                               : pyx::eUnspecifiedError;
            }
        } catch (...) {
            // Anything else ends the pass too; nothing on the worker may
            // let an exception go.
            result = pyx::detail::TraceError(m_tracer, "UI\tGetVmStateList: failed: ");
            // The result must be a failure here: with a success code SetResult would replace the
            // stored list with one this pass did not finish.
            if (!PYX_FAILED(result) || result == pyx::eUnknownException)
                result = pyx::eUnspecifiedError;
        }
        // Reached after success, failure and stop alike, so a stopped pass is signalled as well,
        // as RequestIsFailed.
        SetResult(result, list);
        return result;
    }

    void GetFullVmListAsynk(VmStateList& raw)
    {
        vmlist::ReadingContext context;
        context.views = m_srvViewProxy.get();
        {
            // The id is copied so that the lock is not held during the reading, whose stop checks
            // take the same lock.
            pyx::RWLock::SharedLock lock(m_lock);
            context.clusterId = m_clusterId;
        }
        context.tracer = m_tracer;
        context.isStopped = [this] { return IsStopped(); };
        // A record that cannot be converted becomes a false answer instead of an exception, which
        // would end the whole pass.
        context.convert = [this](Params* record, VmStateListItem& item) {
            return PYX_SUCCEEDED(ExtractSrvViewVmStateItem(record, item));
        };
        vmlist::GetFullVmListAsynk(context, raw);
    }

    void ProcessVmStateList(const VmStateList& raw, VmStateList& list)
    {
        // The time is taken after the reading has finished, so a long reading counts towards the
        // age of its records.
        vmlist::MergeVmStateList(raw, m_clock->NowUtcSeconds(), m_outdatedPeriod, m_tracer, list);
    }

    // 0 with `item` filled, or 0x8000004B (after a trace) for a record that
    // cannot be shown: a console error of its getters (no "vm_id") or a code
    // outside its table.
    result_t ExtractSrvViewVmStateItem(Params* record, VmStateListItem& item)
    {
        // Two kinds of failure are confined to the record. Others, such as std::bad_alloc, pass on
        // and fail the pass. `item` is assigned only after a complete conversion, so on failure it
        // keeps what it held.
        try {
            item = vmlist::ConvertVmRecord(record);
            return pyx::sOK;
        } catch (VDERR::Error* raised) {
            CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
            pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                   "ExtractSrvViewVmStateItem: exception: ", MessageOf(*error));
        } catch (const vmlist::UnknownCodeError& error) {
            pyx::detail::TraceLine(m_tracer, level::Error, "UI\t",
                                   "ExtractSrvViewVmStateItem: ", error.what());
        }
        return pyx::eUnspecifiedError;
    }

    void SetResult(result_t result, VmStateList& list)
    {
        // A failed or stopped pass leaves the former list in place. After the swap `list` holds
        // the former content, which the caller frees once the lock is released.
        if (PYX_SUCCEEDED(result)) {
            pyx::RWLock::ExclusiveLock lock(m_lock);
            m_vmStateList.swap(list);
        }
        SetStateAndNotify(result);
    }

    void SetStateAndNotify(result_t result)
    {
        {
            pyx::RWLock::ExclusiveLock lock(m_lock);
            m_state = PYX_SUCCEEDED(result) ? RequestIsCompleted : RequestIsFailed;
        }
        // The signal is raised after the lock is released, because a slot may call GetState or
        // GetVmStateList, which take it. A slot's exception stops here, so it neither changes the
        // pass's result nor ends the worker.
        try {
            m_stateChangedSignal(GetState());
        } catch (...) {
            pyx::detail::TraceError(m_tracer, "UI\tVmStateListService: a listener failed: ");
        }
    }

    // --- stop

    bool IsStopped()
    {
        pyx::RWLock::SharedLock lock(m_lock);
        return m_isStopped;
    }

    void SetStopped(bool stopped)
    {
        pyx::RWLock::ExclusiveLock lock(m_lock);
        m_isStopped = stopped;
    }

    void Wake()
    {
        // The pause takes m_lock while holding this mutex. So m_lock must not be held here: taking
        // the two in opposite orders could deadlock.
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake.notify_all();
    }

    // Releases a pass that waits inside the console.
    void StopConsoleCalls() noexcept
    {
        try {
            m_guiCallFactory->Stop();
        } catch (VDERR::Error* raised) {
            CAutoPtr<VDERR::Error> error = utils::ReportConsoleError(raised, __FILE__, __LINE__);
            pyx::detail::TraceLine(
                m_tracer, level::Error, "UI\t",
                "VmStateListService: Stop: the console's calls did not stop: ", MessageOf(*error));
        }
    }

    // Compares with this very service, so code running on another service's worker does not count
    // as being on this one's.
    bool OnWorker() const noexcept { return t_workerOf == this; }

    // --- members

    VDPlugin::IEnumInterfaces* m_ifaces; // not owned
    CAutoPtr<Params> m_ContextParams;
    StateChangedSignal m_stateChangedSignal;
    StateType m_state = Undefined;
    CAutoPtr<VDSRV::GuiCallFactory> m_guiCallFactory;
    CAutoPtr<VDSRV::ServerViewProxy> m_srvViewProxy;
    pyx::Thread m_thread;
    bool m_isStopped = false;
    // Guards m_state, m_isStopped, m_clusterId, m_svmList and m_vmStateList between the callers
    // and the worker.
    pyx::RWLock m_lock;
    std::u16string m_clusterId;
    std::vector<SvmInfo> m_svmList;
    VmStateList m_vmStateList;
    pyx::ITracer* const m_tracer;
    const boost::shared_ptr<IVmStateListClock> m_clock;
    const uint32_t m_updatePeriod;
    const uint32_t m_pollPeriod;
    // In seconds, the unit of NowUtcSeconds, unlike the two periods above, which are in
    // milliseconds.
    const int32_t m_outdatedPeriod = 172800; // 48 hours
    // Beside the stop flag: wakes the worker's pause at once.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;

    // The service whose worker the current thread is, or null.
    static thread_local const VmStateListService* t_workerOf;
};

// Each thread has its own copy, null until the function passed to m_thread.Start sets it on the
// worker.
thread_local const VmStateListService* VmStateListService::t_workerOf = nullptr;

// The page's shares of a service: when the last one goes, the worker is
// stopped and the share's reference dropped; the worker's own reference
// keeps the service until it has ended.
struct StopWhenReleased
{
    // A full reference, so the service lives at least until the page's last share is released.
    boost::shared_ptr<VmStateListService> service;
    void operator()(IVmStateListService*) noexcept
    {
        // Moved to a local so that the reference goes when this call ends. Left in the deleter it
        // would stay as long as the control block, which a weak pointer can keep alive.
        boost::shared_ptr<VmStateListService> last;
        last.swap(service);
        last->Stop();
    }
};

} // namespace

boost::shared_ptr<IVmStateListService> CreateVmStateListService(VDPlugin::IEnumInterfaces* pIfaces,
                                                                const VmStateListServiceHost& host)
{
    const boost::shared_ptr<VmStateListService> service =
        boost::make_shared<VmStateListService>(pIfaces, host);
    // A second, separate count over the same object: it counts the page's shares alone and runs
    // the deleter when they are gone, even while the worker still holds its own reference.
    boost::shared_ptr<IVmStateListService> shared(service.get(), StopWhenReleased{service});
    // The result is not passed on: no listener can be connected yet, and a failed start stays
    // visible to the page through GetState.
    service->Start();
    return shared;
}

boost::shared_ptr<framework::ui::CreationParameters>
CreateVmStateListCreationParameters(VDPlugin::IEnumInterfaces* pIfaces,
                                    const VmStateListServiceHost& host)
{
    const boost::shared_ptr<VmStateListCreationParameters> parameters =
        boost::make_shared<VmStateListCreationParameters>();
    parameters->vmStateListService = CreateVmStateListService(pIfaces, host);
    return parameters;
}

boost::shared_ptr<framework::ui::CreationParameters>
CreateVmStateListCreationParameters(VDPlugin::IEnumInterfaces* pIfaces)
{
    // No clock is set here, and for a null clock the service's constructor takes the system's.
    VmStateListServiceHost host;
    host.tracer = ::GetTracer();
    return CreateVmStateListCreationParameters(pIfaces, host);
}

boost::shared_ptr<IVmStateListService>
GetVmStateListService(const boost::shared_ptr<framework::ui::CreationParameters>& parameters)
{
    // The cast gives null both for null parameters and for parameters of another type, so either
    // yields an empty pointer instead of an exception.
    const auto* vmStateList = dynamic_cast<const VmStateListCreationParameters*>(parameters.get());
    return vmStateList ? vmStateList->vmStateListService : boost::shared_ptr<IVmStateListService>();
}

} // namespace services
