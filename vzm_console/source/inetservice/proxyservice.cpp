// The proxy service: the pyx object the network services call, and the
// process-wide wrapper that registers it.
//
// The user callback may block for as long as the administrator takes (the
// interactive one waits for a window on the GUI thread). So that no network
// thread waits forever, each callback operation runs on a helper thread of
// its own while the network thread waits for its answer with a time-out; the
// teardown cancels every wait still running. A helper that answers late
// writes only into its own copy of the proxy settings and is forgotten.
#include "inetservice/iproxyservice.h"

#include "base_services.h"
#include "tools/service_registry.h"

#include <network_services/proxy_authentication.h>
#include <network_services/proxy_settings_provider.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <boost/make_shared.hpp>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <ios>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace framework {
namespace services {

namespace {

using network_services::IProxyAuthenticationCallback;
using network_services::IProxyAuthenticationCancelCallback;
using network_services::IProxyAuthenticationCompletionCallback;
using network_services::IProxySettingsProvider;
using network_services::IProxySettingsProviderSettings;
using network_services::ProxyProviderSettings;
using network_services::ProxySettings;

// Atomic because the setters in detail exchange these while network threads read them. They hold
// plain millisecond counts, which CallbackTimeout and CompletionWindow turn back into durations.
std::atomic<int64_t> g_callbackTimeoutMs{detail::kDefaultProxyCallbackTimeout.count()};
std::atomic<int64_t> g_completionWindowMs{detail::kDefaultProxyCompletionWindow.count()};

std::chrono::milliseconds CallbackTimeout()
{
    return std::chrono::milliseconds(g_callbackTimeoutMs.load());
}

std::chrono::milliseconds CompletionWindow()
{
    return std::chrono::milliseconds(g_completionWindowMs.load());
}

// Puts the "UI\t" mark in front of the line; the values are written in the order given, so a
// manipulator such as std::hex acts on those after it.
template <class... Values>
void TraceUi(pyx::ITracer* tracer, uint32_t level, const Values&... values)
{
    pyx::detail::TraceLine(tracer, level, "UI\t", values...);
}

// One call of the user callback, run on a helper thread. The helper owns a
// share of the job, so the job (with its copy of the settings and the
// callback) lives until both the helper and the waiter are done with it.
class CallbackJob
{
public:
    using Call = std::function<pyx::result_t(IUserProxyAuthCallback&, ProxySettings&)>;

    // How a wait ended. Result() and Proxy() may be read after kAnswered only; in the two other
    // cases the helper may still be writing to the job.
    enum class Outcome
    {
        kAnswered,
        kTimedOut,
        kCancelled,
    };

    // Copies the settings, so the callback never holds a reference to the network thread's own
    // object, which may be gone when a late answer comes.
    CallbackJob(boost::shared_ptr<IUserProxyAuthCallback> callback, const ProxySettings& proxy,
                Call call)
        : m_callback(std::move(callback)), m_proxy(proxy), m_call(std::move(call))
    {
    }

    // Starts the helper thread. Throws std::system_error when no thread can
    // be started.
    static void Start(const std::shared_ptr<CallbackJob>& job)
    {
        // The lambda's copy of the pointer is the helper's share of the job. Nobody joins the
        // detached thread, so without that share a timed-out job would be destroyed under the
        // running callback.
        std::thread([job]() { job->Run(); }).detach();
    }

    // Waits until the helper answered, `timeout` ran out or Cancel was
    // called.
    Outcome Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate is tested before the first sleep, so an answer or a Cancel that came
        // before Wait is not missed.
        const bool ended =
            m_changed.wait_for(lock, timeout, [this] { return m_done || m_cancelled; });
        // An answer wins over a cancellation or a time-out that happens at the same moment, so
        // credentials already obtained are not thrown away.
        if (m_done)
            return Outcome::kAnswered;
        // wait_for returns the predicate's last value: true without m_done can only mean
        // m_cancelled, false means that the time ran out.
        return ended ? Outcome::kCancelled : Outcome::kTimedOut;
    }

    void Cancel()
    {
        // Ends the wait, not the callback: the helper runs on until the callback returns by
        // itself, and its share keeps the job alive until then.
        std::lock_guard<std::mutex> lock(m_lock);
        m_cancelled = true;
        m_changed.notify_all();
    }

    // After kAnswered only: the callback's result, rethrowing what it threw.
    pyx::result_t Result() const
    {
        // Reads without the lock: Wait saw m_done under it, and the helper writes nothing to the
        // job's results after setting m_done.
        if (m_error)
            std::rethrow_exception(m_error);
        return m_result;
    }
    // After kAnswered only: the settings as the callback left them.
    const ProxySettings& Proxy() const { return m_proxy; }

private:
    // The body of the helper thread. An exception leaving a thread function would end the process,
    // so whatever the callback throws is kept and thrown again by Result() on the waiting thread.
    void Run() noexcept
    {
        pyx::result_t result = pyx::eUnexpected;
        std::exception_ptr error;
        try {
            // Called without m_lock, as the callback may block for minutes and Wait and Cancel
            // need the lock meanwhile.
            result = m_call(*m_callback, m_proxy);
        } catch (...) {
            error = std::current_exception();
        }
        // Result and error are written under the same lock as m_done, so a waiter that sees m_done
        // also sees them and the finished m_proxy.
        std::lock_guard<std::mutex> lock(m_lock);
        m_result = result;
        m_error = error;
        m_done = true;
        m_changed.notify_all();
    }

    const boost::shared_ptr<IUserProxyAuthCallback> m_callback;
    // The helper's working copy, changed by the callback without a lock; the waiter reads it only
    // after kAnswered.
    ProxySettings m_proxy;
    const Call m_call;

    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_cancelled = false;
    pyx::result_t m_result = 0;
    std::exception_ptr m_error;
};

// A proxy is named by its address and port.
using ProxyKey = std::pair<pyx::string16_t, uint16_t>;

ProxyKey KeyOf(const ProxySettings& proxy)
{
    // The user name and password are left out, so a completion matches its prompt by the proxy
    // alone. Address and port are compared exactly: proxy.lab:3128 and proxy.lab:8080 are two
    // proxies.
    return ProxyKey(proxy.address, proxy.port);
}

// Checks the locator inside the constructor's initializer list, before the base class gets the
// pointer; a check in the constructor's body would come too late.
pyx::IServiceLocator* CheckedLocator(pyx::IServiceLocator* sl)
{
    return CONTRACT_REQUIRE_NOT_NULL(sl);
}

// The object the network services talk to through three interfaces. A prompt runs the user
// callback and, if it succeeds, notes that one completion for that proxy may follow;
// CompleteSuccess uses up that note and has the credentials stored. m_callbackLock covers the
// callback, m_jobsLock the running jobs, the expected completions and the closed flag; the two are
// not held together.
class ProxyServiceObject : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                           public IProxyAuthenticationCallback,
                           public IProxyAuthenticationCompletionCallback,
                           public IProxyAuthenticationCancelCallback
{
public:
    using Interfaces =
        pyx::InterfaceList<IProxyAuthenticationCallback, IProxyAuthenticationCompletionCallback,
                           IProxyAuthenticationCancelCallback>;

    explicit ProxyServiceObject(pyx::IServiceLocator* sl) : ObjectRootEx(CheckedLocator(sl)) {}

    // Guarded traces an exception from the hand-over and turns it into a result code, so creating
    // the object fails with that code.
    pyx::result_t FinalConstruct()
    {
        return pyx::Guarded(GetTracer(), "ProxyService: ", [&]() -> pyx::result_t {
            HandOverProxySettings();
            return pyx::sOK;
        });
    }

    // Covers the object that was created but never shut down, as when its registration fails.
    // After Shutdown the settings face is already taken and this does nothing.
    void FinalRelease() { RestoreProxySettings(); }

    void SetUserProxyAuthCallback(const boost::shared_ptr<IUserProxyAuthCallback>& callback)
    {
        TraceUi(GetTracer(), pyx::trace_level::Info, "ProxyService: SetProxyCallback...");
        boost::shared_ptr<IUserProxyAuthCallback> previous;
        {
            std::lock_guard<std::mutex> lock(m_callbackLock);
            // Checked before anything is assigned: an empty pointer throws and the callback
            // installed before stays in place.
            CONTRACT_INVARIANT_NOT_NULL(callback);
            previous = m_callback;
            m_callback = callback;
        }
        // `previous` goes here, outside the lock: its destructor may do
        // anything.
    }

    // Returns a share, not a reference, so a running job keeps its callback alive while another
    // one is installed.
    boost::shared_ptr<IUserProxyAuthCallback> UserProxyAuthCallback() const
    {
        std::lock_guard<std::mutex> lock(m_callbackLock);
        return m_callback;
    }

    // The teardown: prompts and stores still waiting return cancelled, new
    // ones are refused, no completion is accepted any more, and the
    // provider gets its settings back.
    void Shutdown() noexcept
    {
        std::list<std::shared_ptr<CallbackJob>> running;
        {
            std::lock_guard<std::mutex> lock(m_jobsLock);
            // Set in the same locked section that takes the list. A RunCallback on another thread
            // has either listed its job by now, and it is cancelled below, or will see m_closed
            // and refuse.
            m_closed = true;
            running.swap(m_running);
            m_pendingCompletions.clear();
        }
        // Done outside m_jobsLock; the local list keeps each job alive even if its waiter forgets
        // it meanwhile.
        for (const auto& job : running)
            job->Cancel();
        // Done here and not left to FinalRelease, because a face still held by the network
        // services can keep the object alive long after the teardown.
        RestoreProxySettings();
    }

    // IProxyAuthenticationCallback
    pyx::result_t PromptAuthentication(const pyx::string16_t&, ProxySettings& proxy) override
    {
        return pyx::Guarded(
            GetTracer(), "ProxyService: PromptAuthentication: ", [&]() -> pyx::result_t {
                TraceUi(GetTracer(), pyx::trace_level::Detail,
                        "ProxyService: PromptAuthentication: ", proxy.address);
                pyx::result_t result = 0;
                // `proxy` is both the source of the job's copy and the target of the update. It
                // changes only when the callback answered, so after a time-out or a cancellation
                // the caller's settings are as they were.
                const CallbackJob::Outcome outcome = RunCallback(
                    proxy,
                    [](IUserProxyAuthCallback& callback, ProxySettings& settings) {
                        return callback.QueryUserProxyAuth(settings);
                    },
                    &result, &proxy);
                if (outcome == CallbackJob::Outcome::kTimedOut) {
                    TraceUi(GetTracer(), pyx::trace_level::Error,
                            "ProxyService: PromptAuthentication: no answer in time for ",
                            proxy.address);
                    return pyx::eOperationTimeout;
                }
                if (outcome == CallbackJob::Outcome::kCancelled) {
                    TraceUi(GetTracer(), pyx::trace_level::Info,
                            "ProxyService: PromptAuthentication has been cancelled...");
                    return pyx::eOperationCancelled;
                }
                // A refusal goes back with the callback's own code and leaves no completion to
                // expect. The settings are by then updated with whatever the callback wrote.
                if (PYX_FAILED(result)) {
                    TraceUi(GetTracer(), pyx::trace_level::Info,
                            "ProxyService: PromptAuthentication has been skipped...");
                    return result;
                }
                // Noted before the success is returned, because the completion may arrive on
                // another thread as soon as the network side knows the answer. The key is taken
                // from the settings as the callback left them.
                ExpectCompletion(proxy);
                TraceUi(GetTracer(), pyx::trace_level::Detail,
                        "ProxyService: PromptAuthentication completed.");
                // Each success code becomes 0 here: a callback that answers 1 is reported as sOK.
                return pyx::sOK;
            });
    }

    // IProxyAuthenticationCompletionCallback
    pyx::result_t CompleteSuccess(const ProxySettings& proxy) override
    {
        return pyx::Guarded(GetTracer(), "ProxyService: CompleteSuccess: ", [&]() -> pyx::result_t {
            TraceUi(GetTracer(), pyx::trace_level::Detail,
                    "ProxyService: CompleteSuccess: ", proxy.address);
            // The expectation is used up before the store is tried, so a store that fails, times
            // out or is cancelled cannot be repeated without a new prompt.
            if (!TakeExpectedCompletion(proxy)) {
                // Only credentials that a prompt of this service obtained
                // for this proxy are stored.
                TraceUi(GetTracer(), pyx::trace_level::Error,
                        "ProxyService: CompleteSuccess: no prompt is pending for ", proxy.address,
                        ", the credentials are not stored");
                return pyx::eInvalidState;
            }
            pyx::result_t result = 0;
            // No update is asked for: the settings are const here, and changes made by the store
            // stay in the job's copy.
            const CallbackJob::Outcome outcome = RunCallback(
                proxy,
                [](IUserProxyAuthCallback& callback, ProxySettings& settings) {
                    return callback.StoreUserProxyAuth(settings);
                },
                &result, nullptr);
            if (outcome == CallbackJob::Outcome::kTimedOut) {
                TraceUi(GetTracer(), pyx::trace_level::Error,
                        "ProxyService: CompleteSuccess: no answer in time for ", proxy.address);
                return pyx::eOperationTimeout;
            }
            if (outcome == CallbackJob::Outcome::kCancelled)
                return pyx::eOperationCancelled;
            if (PYX_FAILED(result)) {
                pyx::detail::TraceFailedResult(GetTracer(), CONTRACT_FILE, __LINE__,
                                               "UserProxyAuthCallback()->StoreUserProxyAuth(proxy)",
                                               result, "ProxyService: CompleteSuccess failed...",
                                               false);
                return result;
            }
            return pyx::sOK;
        });
    }

    // Only traces the code. The expected completion of the prompt is left to run out or to be
    // replaced by the next prompt for that proxy.
    pyx::result_t CompleteError(int32_t error) override
    {
        TraceUi(GetTracer(), pyx::trace_level::Detail,
                "ProxyService: CompleteError: CompleteError: 0x", std::hex,
                static_cast<uint32_t>(error));
        return pyx::sOK;
    }

    // IProxyAuthenticationCancelCallback
    pyx::result_t CancelAuthentication() override { return pyx::eNotImplemented; }

protected:
    ~ProxyServiceObject() = default;

private:
    // Runs `call` on a helper thread with a copy of the user callback and of
    // `proxy`, and waits for it. When it answered: its result in *result
    // (what it threw is rethrown) and, with `update`, the settings it left
    // copied there.
    CallbackJob::Outcome RunCallback(const ProxySettings& proxy, CallbackJob::Call call,
                                     pyx::result_t* result, ProxySettings* update)
    {
        // The callback is fetched once, here; one installed later serves later calls.
        auto job = std::make_shared<CallbackJob>(UserProxyAuthCallback(), proxy, std::move(call));
        {
            // Testing m_closed and listing the job form one step under the lock; between two
            // separate steps Shutdown could miss the job, which would then wait for its full
            // time-out.
            std::lock_guard<std::mutex> lock(m_jobsLock);
            if (m_closed)
                return CallbackJob::Outcome::kCancelled;
            m_running.push_back(job);
        }
        CallbackJob::Outcome outcome = CallbackJob::Outcome::kCancelled;
        try {
            CallbackJob::Start(job);
            // The time-out is read when the wait begins, so a change of the setting does not reach
            // waits already running.
            outcome = job->Wait(CallbackTimeout());
        } catch (...) {
            // Reached when no thread could be started; the job must not stay listed, as nobody
            // waits for it.
            Forget(job);
            throw;
        }
        Forget(job);
        if (outcome == CallbackJob::Outcome::kAnswered) {
            *result = job->Result();
            // Copied only after Result() returned normally: if the callback threw, the caller's
            // settings stay untouched.
            if (update)
                *update = job->Proxy();
        }
        return outcome;
    }

    void Forget(const std::shared_ptr<CallbackJob>& job) noexcept
    {
        // Removes the job by pointer. After Shutdown has swapped the list out there is nothing to
        // find, which is harmless.
        std::lock_guard<std::mutex> lock(m_jobsLock);
        m_running.remove(job);
    }

    // A successful prompt for `proxy` lets one completion for it in, within
    // the completion window.
    void ExpectCompletion(const ProxySettings& proxy)
    {
        // The window opens when the prompt has been answered, so the time the administrator took
        // does not count. A second prompt for the same proxy replaces the deadline; it does not
        // add a second completion.
        const auto deadline = std::chrono::steady_clock::now() + CompletionWindow();
        std::lock_guard<std::mutex> lock(m_jobsLock);
        if (!m_closed)
            m_pendingCompletions[KeyOf(proxy)] = deadline;
    }

    bool TakeExpectedCompletion(const ProxySettings& proxy)
    {
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard<std::mutex> lock(m_jobsLock);
        // Drops every entry past its deadline, whatever its proxy, so prompts that were never
        // completed do not pile up. An entry whose deadline equals `now` still counts.
        for (auto it = m_pendingCompletions.begin(); it != m_pendingCompletions.end();)
            it = it->second < now ? m_pendingCompletions.erase(it) : std::next(it);
        // Looking up and removing are one step under the lock: of two completions for the same
        // proxy arriving together, one gets true.
        return m_pendingCompletions.erase(KeyOf(proxy)) != 0;
    }

    void HandOverProxySettings()
    {
        pyx::objptr_t<IProxySettingsProvider> provider;
        const pyx::result_t found = pyx::GetInterface(GetServiceLocator(), provider.Ref());
        if (PYX_FAILED(found)) {
            // Without the network services' provider there is nothing to
            // reconfigure; prompts are still answered.
            pyx::CheckResultFailedException missing(__FILE__, __LINE__, found);
            missing << "Failed to get IProxySettingsProvider interface";
            pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error, "ProxyService: ", missing,
                                   "; the proxy settings are left as they are");
            return;
        }

        pyx::objptr_t<IProxySettingsProviderSettings> settingsFace;
        const pyx::result_t queried = pyx::QueryInterface(provider, settingsFace.Ref());
        if (PYX_FAILED(queried))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, queried)
                << "Failed to get IProxySettingsProviderSettings interface";

        ProxyProviderSettings settings;
        const pyx::result_t read = settingsFace->GetSettings(settings);
        if (PYX_FAILED(read))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, read)
                << "Failed to get settings from IProxySettingsProviderSettings";

        ProxyProviderSettings original;
        // Saved before the assignments below, or the restoration would write back the service's
        // own values.
        CopyReconfigured(settings, original);
        settings.mode = network_services::kProxyModeSystem;
        settings.promptForCredentials = true;
        settings.reportAuthenticationResult = true;
        // The time-outs are in milliseconds: five minutes for a request and for low speed, one
        // minute for connecting.
        settings.requestTimeoutMs = 300000;
        settings.connectTimeoutMs = 60000;
        settings.lowSpeedTimeoutMs = 300000;

        const pyx::result_t written = settingsFace->SetSettings(settings);
        if (PYX_FAILED(written))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, written)
                << "Failed to set settings to IProxySettingsProviderSettings";

        // Kept only once SetSettings has succeeded. After a failed hand-over m_providerSettings is
        // empty, so RestoreProxySettings has nothing to undo.
        m_provider = std::move(provider);
        m_providerSettings = std::move(settingsFace);
        m_originalSettings = std::move(original);
    }

    // The members the hand-over changes.
    static void CopyReconfigured(const ProxyProviderSettings& from, ProxyProviderSettings& to)
    {
        // Used in both directions, for saving and for putting back. A member newly changed by
        // HandOverProxySettings must be added here too, or it stays changed after the service has
        // gone.
        to.mode = from.mode;
        to.promptForCredentials = from.promptForCredentials;
        to.reportAuthenticationResult = from.reportAuthenticationResult;
        to.requestTimeoutMs = from.requestTimeoutMs;
        to.connectTimeoutMs = from.connectTimeoutMs;
        to.lowSpeedTimeoutMs = from.lowSpeedTimeoutMs;
    }

    // Puts back the members the hand-over changed, leaving the others as
    // the provider holds them now. Once; failures are traced.
    void RestoreProxySettings() noexcept
    {
        pyx::objptr_t<IProxySettingsProviderSettings> settingsFace;
        {
            std::lock_guard<std::mutex> lock(m_jobsLock);
            // Taking the face under the lock makes the restoration happen once, though both
            // Shutdown and FinalRelease ask for it; the calls to the provider then run without the
            // lock.
            settingsFace = std::move(m_providerSettings);
        }
        if (!settingsFace)
            return;
        (void)pyx::Guarded(
            GetTracer(), "ProxyService: restoring the proxy settings: ", [&]() -> pyx::result_t {
                ProxyProviderSettings current;
                const pyx::result_t read = settingsFace->GetSettings(current);
                if (PYX_FAILED(read))
                    throw pyx::CheckResultFailedException(__FILE__, __LINE__, read)
                        << "Failed to get settings from IProxySettingsProviderSettings";
                CopyReconfigured(m_originalSettings, current);
                const pyx::result_t written = settingsFace->SetSettings(current);
                if (PYX_FAILED(written))
                    throw pyx::CheckResultFailedException(__FILE__, __LINE__, written)
                        << "Failed to set settings to IProxySettingsProviderSettings";
                return pyx::sOK;
            });
    }

    pyx::objptr_t<IProxySettingsProvider> m_provider;
    boost::shared_ptr<IUserProxyAuthCallback> m_callback;
    mutable std::mutex m_callbackLock;

    // Guards the rest.
    std::mutex m_jobsLock;
    // Set by Shutdown and never cleared: a closed object stays closed, and GetProxyService builds
    // a new one.
    bool m_closed = false;
    // The jobs somebody is waiting for. A timed-out job leaves the list although its helper may
    // still run.
    std::list<std::shared_ptr<CallbackJob>> m_running;
    // For each proxy with an answered prompt, the latest time at which its completion is accepted.
    std::map<ProxyKey, std::chrono::steady_clock::time_point> m_pendingCompletions;
    pyx::objptr_t<IProxySettingsProviderSettings> m_providerSettings;
    ProxyProviderSettings m_originalSettings;
};

using ProxyServiceObjectImpl = pyx::Object<ProxyServiceObject, pyx::LocatorObjectFactory>;

// The ids under which the object can be looked up. They name the same interfaces as
// ProxyServiceObject::Interfaces, by which it answers QueryInterface.
constexpr pyx::iid_t kProxyServiceIids[] = {IProxyAuthenticationCallback::IID,
                                            IProxyAuthenticationCompletionCallback::IID,
                                            IProxyAuthenticationCancelCallback::IID};

// Ties the registration to a lifetime: constructing it creates, equips and registers the object,
// destroying it undoes this in reverse.
class ProxyServiceWrapper final : public IProxyService
{
public:
    explicit ProxyServiceWrapper(const boost::shared_ptr<IUserProxyAuthCallback>& callback)
    {
        ProxyServiceObjectImpl* created = nullptr;
        const pyx::result_t result =
            ProxyServiceObjectImpl::CreateObject(GetServiceLocator(), &created);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
                << "ProxyService: Failed to create ProxyServiceObject";
        m_object.Attach(created);
        // Installed before the registration, so that a prompt arriving at once finds a callback.
        m_object->SetUserProxyAuthCallback(callback);

        // The object has three interface bases, so the cast chooses the one whose pointer is
        // registered. If this fails, the wrapper's destructor does not run; releasing m_object
        // then restores the provider's settings.
        const pyx::result_t registered = RegisterService(
            kProxyServiceKey, std::begin(kProxyServiceIids), std::end(kProxyServiceIids),
            static_cast<IProxyAuthenticationCallback*>(m_object.get()));
        if (PYX_FAILED(registered))
            throw pyx::CheckResultFailedException(__FILE__, __LINE__, registered)
                << "ProxyService: Failed to register ProxyServiceObject";
    }

    ~ProxyServiceWrapper() override
    {
        if (!m_object)
            return;
        // Unregistered first, so that no new caller finds the object while Shutdown lets the
        // waiting ones go. The reset drops only the wrapper's own reference.
        UnregisterService(kProxyServiceKey);
        m_object->Shutdown();
        m_object.reset();
    }

    void
    SetUserProxyAuthCallback(const boost::shared_ptr<IUserProxyAuthCallback>& callback) override
    {
        m_object->SetUserProxyAuthCallback(callback);
    }

    void ResetUserProxyAuthCallback() override
    {
        m_object->SetUserProxyAuthCallback(boost::make_shared<NullUserProxyAuthCallbackAction>());
    }

private:
    pyx::objptr_t<ProxyServiceObjectImpl> m_object;
};

// Created, read and emptied on the GUI thread only.
boost::shared_ptr<IProxyService> g_proxyService;

} // namespace

void InitProxyService()
{
    // When the constructor throws, the pointer stays empty and the next call tries again.
    if (!g_proxyService)
        g_proxyService = boost::make_shared<ProxyServiceWrapper>(
            boost::make_shared<NullUserProxyAuthCallbackAction>());
}

boost::shared_ptr<IProxyService> GetProxyService()
{
    if (!g_proxyService)
        InitProxyService();
    return g_proxyService;
}

void ReleaseProxyService()
{
    // Gives up the process-wide share only. Whoever still holds a copy from GetProxyService keeps
    // the service registered until that copy goes.
    g_proxyService.reset();
}

namespace detail {

std::chrono::milliseconds SetProxyCallbackTimeout(std::chrono::milliseconds timeout)
{
    // Returns the former value, so that a caller can put it back.
    return std::chrono::milliseconds(g_callbackTimeoutMs.exchange(timeout.count()));
}

std::chrono::milliseconds SetProxyCompletionWindow(std::chrono::milliseconds window)
{
    return std::chrono::milliseconds(g_completionWindowMs.exchange(window.count()));
}

} // namespace detail

} // namespace services
} // namespace framework
