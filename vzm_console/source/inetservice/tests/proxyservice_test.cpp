/*
 * Drives the proxy service as the network services would: a test offers a settings provider,
 * installs a scripted callback, lets a ProxyAuthenticationCaller ask for credentials, and then
 * checks the outcome, the traced lines and the provider's settings. The service, its time-outs and
 * the registry outlive a single test body, so the fixture's TearDown releases and resets them. A
 * provider must be offered before the service is first created, since the service looks for it
 * only then. Callbacks that block do so on helper threads, which the tests steer through a shared
 * CallbackState.
 */
#include "inetservice/iproxyservice.h"

#include "framework/tests/queue_sync_context.h"
#include "framework/tests/service_host_fixture.h"
#include "tools/service_registry.h"

#include <network_services/proxy_authentication.h>
#include <network_services/proxy_authentication_caller.h>
#include <network_services/proxy_settings_provider.h>
#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using framework::services::GetProxyService;
using framework::services::InitProxyService;
using framework::services::IUserProxyAuthCallback;
using framework::services::kProxyServiceKey;
using framework::services::NullUserProxyAuthCallbackAction;
using framework::services::ReleaseProxyService;
using network_services::IProxyAuthenticationCallback;
using network_services::IProxyAuthenticationCancelCallback;
using network_services::IProxyAuthenticationCompletionCallback;
using network_services::IProxySettingsProvider;
using network_services::IProxySettingsProviderSettings;
using network_services::ProxyAuthenticationCaller;
using network_services::ProxyProviderSettings;
using network_services::ProxySettings;

// The service finds the provider by its interface and not by this key, which serves only to
// register and unregister it here.
constexpr uint32_t kProviderKey = 0x7EEC0001u;

// What a scripted callback answers and what it saw. Shared with the test so
// that a helper thread still inside the callback never touches a finished
// test's stack.
struct CallbackState
{
    // Taken by the callback's methods and by the helpers below. The tests read the counts without
    // it, after the prompt or the store in question has ended.
    std::mutex lock;
    std::condition_variable changed;
    pyx::result_t queryAnswer = pyx::sOK;
    pyx::result_t storeAnswer = pyx::sOK;
    // While true, a query waits inside the callback, as if the administrator had not answered yet.
    bool block = false;
    // Set by a query and not cleared by it; a test that wants to wait for another query must reset
    // it first.
    bool entered = false;
    int queries = 0;
    int stores = 0;
    ProxySettings stored;

    // Lets a held query go on. Harmless when none is waiting: later queries then pass without
    // stopping.
    void Release()
    {
        std::lock_guard<std::mutex> guard(lock);
        block = false;
        changed.notify_all();
    }
    bool WaitEntered()
    {
        std::unique_lock<std::mutex> guard(lock);
        // Returns false after 60 seconds, so a query that never comes fails the test and does not
        // hang it. A query that was there earlier is seen at once.
        return changed.wait_for(guard, 60s, [this] { return entered; });
    }
};

// Answers with the user name given and the password "pa55", and records its calls in the shared
// state. It fills in the credentials even when queryAnswer is a failure.
class ScriptedCallback final : public IUserProxyAuthCallback
{
public:
    // Keeps the bare pointer to the user name, so the text must outlive the callback; the tests
    // pass literals.
    ScriptedCallback(std::shared_ptr<CallbackState> state, const char16_t* user)
        : m_state(std::move(state)), m_user(user)
    {
    }

    pyx::result_t QueryUserProxyAuth(ProxySettings& proxy) override
    {
        std::unique_lock<std::mutex> guard(m_state->lock);
        ++m_state->queries;
        m_state->entered = true;
        // Announced before the wait, so a test knows that the prompt is running and held.
        m_state->changed.notify_all();
        // The wait gives the lock back, without which Release could not clear `block`.
        m_state->changed.wait(guard, [this] { return !m_state->block; });
        proxy.userName = m_user;
        proxy.password = u"pa55";
        return m_state->queryAnswer;
    }
    pyx::result_t RestoreUserProxyAuth(ProxySettings&) override { return pyx::sOK; }
    pyx::result_t StoreUserProxyAuth(const ProxySettings& proxy) override
    {
        std::lock_guard<std::mutex> guard(m_state->lock);
        ++m_state->stores;
        m_state->stored = proxy;
        return m_state->storeAnswer;
    }

private:
    std::shared_ptr<CallbackState> m_state;
    const char16_t* m_user;
};

// A provider whose answers the test chooses.
class SteeredProvider : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                        public IProxySettingsProvider,
                        public IProxySettingsProviderSettings
{
public:
    using Interfaces = pyx::InterfaceList<IProxySettingsProvider, IProxySettingsProviderSettings>;

    // Both are set before the provider is offered. A failure in getAnswer breaks the hand-over at
    // reading, one in setAnswer at writing.
    pyx::result_t getAnswer = pyx::sOK;
    pyx::result_t setAnswer = pyx::sOK;

    pyx::result_t SetSettings(const ProxyProviderSettings&) override { return setAnswer; }
    // Leaves the settings as passed in, so on success the service works on a default-constructed
    // set.
    pyx::result_t GetSettings(ProxyProviderSettings&) override { return getAnswer; }

protected:
    ~SteeredProvider() = default;
};

// A provider without its settings face.
class FacelessProvider : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                         public IProxySettingsProvider
{
public:
    using Interfaces = pyx::InterfaceList<IProxySettingsProvider>;

protected:
    ~FacelessProvider() = default;
};

// Looks up one face of the service by id and returns it as a plain object, empty when it is not
// registered. The id is a run-time value, so no interface type is at hand and the pointer has to
// be cast.
pyx::objptr_t<pyx::IObject> FindFace(pyx::iid_t iid)
{
    pyx::objptr_t<pyx::IObject> face;
    pyx::IServiceLocator* root = GetServiceLocator();
    if (root && PYX_FAILED(root->GetInterface(iid, kProxyServiceKey,
                                              reinterpret_cast<void**>(face.Ref().get()))))
        face.reset();
    return face;
}

// The typed form of FindFace: the id comes from the interface itself, so no cast is needed.
template <class Face> pyx::objptr_t<Face> Find()
{
    pyx::objptr_t<Face> face;
    pyx::IServiceLocator* root = GetServiceLocator();
    if (!root || PYX_FAILED(root->GetInterface(Face::IID, kProxyServiceKey, face.Ref())))
        face.reset();
    return face;
}

// Gives each test its own host services, a real settings provider and the proxy at proxy.lab:3128.
// Neither the provider nor the service is in place at the start; the test decides when each comes.
class ProxyServiceTest : public ::testing::Test
{
protected:
    ProxyServiceTest()
    {
        proxy.address = u"proxy.lab";
        proxy.port = 3128;
    }
    void SetUp() override
    {
        // Created but not yet registered, so that a test can prepare its settings or go without
        // it.
        ASSERT_EQ(pyx::sOK, network_services::CreateProxySettingsProvider(provider));
        settingsFace = pyx::QueryInterface<IProxySettingsProviderSettings>(provider);
    }
    void TearDown() override
    {
        // Released before the states, so waits still running end by cancellation and no prompt is
        // answered during the teardown.
        ReleaseProxyService();
        // Both times are process-wide and would otherwise shorten the waits of the next test.
        framework::services::detail::SetProxyCallbackTimeout(
            framework::services::detail::kDefaultProxyCallbackTimeout);
        framework::services::detail::SetProxyCompletionWindow(
            framework::services::detail::kDefaultProxyCompletionWindow);
        // Frees helper threads still held inside a callback; nobody joins them, and they would
        // stay blocked for the rest of the process.
        for (const auto& state : states)
            state->Release();
    }

    void OfferProvider(pyx::IObject* object)
    {
        // RegisterService takes a range of ids; a single one is passed as the range from its
        // address to one past it.
        const pyx::iid_t iid = IProxySettingsProvider::IID;
        ASSERT_EQ(pyx::sOK,
                  framework::services::RegisterService(kProviderKey, &iid, &iid + 1, object));
    }
    void OfferProvider() { OfferProvider(provider.get()); }

    std::shared_ptr<CallbackState> NewState()
    {
        // Remembered by the fixture so that TearDown can release it, even when the test ended
        // early on a failed assertion.
        states.push_back(std::make_shared<CallbackState>());
        return states.back();
    }
    void Install(const std::shared_ptr<CallbackState>& state, const char16_t* user = u"alice")
    {
        // Creates the service if there is none yet, so OfferProvider has to come first where the
        // hand-over matters.
        GetProxyService()->SetUserProxyAuthCallback(
            boost::make_shared<ScriptedCallback>(state, user));
    }
    // Runs one whole exchange and waits for its end. `verdict` plays the proxy's reply to the
    // credentials: the default accepts them, which leads to CompleteSuccess.
    network_services::ProxyAuthenticationOutcome Authenticate(pyx::result_t verdict = pyx::sOK)
    {
        ProxyAuthenticationCaller caller(GetServiceLocator());
        return caller
            .Authenticate(u"http://server/", proxy,
                          [verdict](const ProxySettings&) { return verdict; })
            .get();
    }

    // Declared first and therefore destroyed last, after the references to the provider below have
    // been dropped.
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices host;
    pyx::objptr_t<IProxySettingsProvider> provider;
    pyx::objptr_t<IProxySettingsProviderSettings> settingsFace;
    std::vector<std::shared_ptr<CallbackState>> states;
    ProxySettings proxy;
};

TEST(NullUserProxyAuthCallbackAction, AsksNobodyAndKeepsNothing)
{
    NullUserProxyAuthCallbackAction callback;
    ProxySettings proxy;
    proxy.address = u"proxy.lab";
    proxy.userName = u"bob";
    // The number is written out, so that a change to the constant behind it would be noticed.
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Cu), callback.QueryUserProxyAuth(proxy));
    EXPECT_EQ(0, callback.StoreUserProxyAuth(proxy));
    EXPECT_EQ(0, callback.RestoreUserProxyAuth(proxy));
    EXPECT_EQ(u"proxy.lab", proxy.address);
    EXPECT_EQ(u"bob", proxy.userName);
    EXPECT_TRUE(proxy.password.empty());
}

TEST_F(ProxyServiceTest, RegistersOneObjectWithItsThreeFacesUnderItsKey)
{
    OfferProvider();
    EXPECT_FALSE(FindFace(IProxyAuthenticationCallback::IID));
    InitProxyService();

    auto prompt = Find<IProxyAuthenticationCallback>();
    auto completion = Find<IProxyAuthenticationCompletionCallback>();
    auto cancel = Find<IProxyAuthenticationCancelCallback>();
    ASSERT_TRUE(prompt && completion && cancel);

    void* out = nullptr;
    // Id 0 yields the first interface of the object's list, which is the prompt's.
    ASSERT_EQ(pyx::sOK, prompt->QueryInterface(0, &out));
    EXPECT_EQ(static_cast<void*>(prompt.get()), out);
    // Each successful QueryInterface hands out a reference that has to be given back; one left
    // over would keep the object alive beyond the test.
    static_cast<pyx::IObject*>(out)->Release();
    const pyx::iid_t faces[] = {IProxyAuthenticationCallback::IID,
                                IProxyAuthenticationCompletionCallback::IID,
                                IProxyAuthenticationCancelCallback::IID};
    const void* expected[] = {prompt.get(), completion.get(), cancel.get()};
    // Asks through the last face for all three, and compares the pointers with those the registry
    // gave: they must belong to one object.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pyx::sOK, cancel->QueryInterface(faces[i], &out));
        EXPECT_EQ(expected[i], out);
        static_cast<pyx::IObject*>(out)->Release();
    }
    // An unknown id is refused and the output pointer is cleared; it still held the last face from
    // the loop.
    EXPECT_EQ(pyx::eInterfaceNotSupported, prompt->QueryInterface(0x7EEC5F72u, &out));
    EXPECT_EQ(nullptr, out);

    EXPECT_EQ(pyx::eNotImplemented, cancel->CancelAuthentication());
    ReleaseProxyService();
    // A face kept by the network services still answers, but nothing is
    // registered any more.
    EXPECT_EQ(pyx::eNotImplemented, cancel->CancelAuthentication());
    EXPECT_FALSE(FindFace(IProxyAuthenticationCallback::IID));
}

TEST_F(ProxyServiceTest, ProcessWideServiceIsCreatedOnceAndUnregisteredWithItsLastCopy)
{
    OfferProvider();
    ReleaseProxyService(); // nothing created: does nothing
    auto first = GetProxyService();
    InitProxyService();
    // The second InitProxyService found a service and left it alone.
    EXPECT_EQ(first, GetProxyService());

    ReleaseProxyService();
    EXPECT_TRUE(FindFace(IProxyAuthenticationCallback::IID)); // `first` still holds it
    first.reset();
    EXPECT_FALSE(FindFace(IProxyAuthenticationCallback::IID));
    // With the last copy gone, asking again builds and registers a new service.
    EXPECT_NE(nullptr, GetProxyService());
    EXPECT_TRUE(FindFace(IProxyAuthenticationCallback::IID));
}

TEST_F(ProxyServiceTest, DoNothingCallbackSkipsPromptsFromTheNetworkThread)
{
    OfferProvider();
    InitProxyService();
    // Drops the lines traced while the service was created, so that the counts below concern the
    // prompt alone.
    host.Clear();

    const auto outcome = Authenticate();
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Cu), outcome.promptResult);
    // A failed prompt is not followed by a completion, as there are no credentials to judge.
    EXPECT_FALSE(outcome.completed);
    EXPECT_TRUE(outcome.proxy.userName.empty() && outcome.proxy.password.empty());

    const auto asked = host.Find("ProxyService: PromptAuthentication: ");
    ASSERT_EQ(1u, asked.size());
    // 800 is the level of Detail lines; the skipped prompt below is traced as Info, 700.
    EXPECT_EQ(800u, asked[0].level);
    EXPECT_EQ("UI\tProxyService: PromptAuthentication: proxy.lab", asked[0].text);
    const auto skipped = host.Find("has been skipped");
    ASSERT_EQ(1u, skipped.size());
    EXPECT_EQ(700u, skipped[0].level);
    EXPECT_EQ("UI\tProxyService: PromptAuthentication has been skipped...", skipped[0].text);

    // After a reset the do-nothing callback answers again.
    auto state = NewState();
    Install(state);
    EXPECT_EQ(pyx::sOK, Authenticate().promptResult);
    GetProxyService()->ResetUserProxyAuthCallback();
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Cu), Authenticate().promptResult);
    // One query from the prompt before the reset; the prompt after it did not reach the scripted
    // callback.
    EXPECT_EQ(1, state->queries);
}

TEST_F(ProxyServiceTest, AcceptedCredentialsOfAPromptAreStoredOnce)
{
    OfferProvider();
    auto state = NewState();
    state->queryAnswer = 1; // a success other than 0
    Install(state);
    host.Clear();

    const auto outcome = Authenticate(pyx::sOK);
    // The callback's 1 has become 0 on its way through the service.
    EXPECT_EQ(pyx::sOK, outcome.promptResult);
    EXPECT_EQ(u"alice", outcome.proxy.userName);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(pyx::sOK, outcome.completionResult);
    EXPECT_EQ(1, state->stores);
    EXPECT_EQ(u"alice", state->stored.userName);
    // The password arrives as well: the completion carries the settings that the prompt filled in,
    // and the store gets a copy of them.
    EXPECT_EQ(u"pa55", state->stored.password);
    const auto done = host.Find("PromptAuthentication completed.");
    ASSERT_EQ(1u, done.size());
    EXPECT_EQ(800u, done[0].level);
    const auto success = host.Find("ProxyService: CompleteSuccess: ");
    ASSERT_EQ(1u, success.size());
    EXPECT_EQ("UI\tProxyService: CompleteSuccess: proxy.lab", success[0].text);

    // The prompt's one completion has been used.
    auto completion = Find<IProxyAuthenticationCompletionCallback>();
    // The same settings that were accepted a moment ago are now refused, since the first
    // completion removed the entry for proxy.lab:3128.
    EXPECT_EQ(pyx::eInvalidState, completion->CompleteSuccess(outcome.proxy));
    EXPECT_EQ(1, state->stores);
}

TEST_F(ProxyServiceTest, CompletionWithoutAPendingPromptForThatProxyIsRefused)
{
    OfferProvider();
    auto state = NewState();
    Install(state);
    auto completion = Find<IProxyAuthenticationCompletionCallback>();
    host.Clear();

    // Same address and port as the fixture's proxy but a user name that no prompt supplied;
    // storing it would show up in `stores`.
    ProxySettings forged = proxy;
    forged.userName = u"mallory";
    EXPECT_EQ(pyx::eInvalidState, completion->CompleteSuccess(forged));
    const auto refused = host.Find("no prompt is pending for proxy.lab");
    ASSERT_EQ(1u, refused.size());
    EXPECT_EQ(300u, refused[0].level);

    // A prompt for the same host on another port lets no completion in for
    // this one.
    ProxySettings otherPort = proxy;
    // The entry this prompt leaves behind is for port 8080, and the completion below is for 3128.
    otherPort.port = 8080;
    ProxyAuthenticationCaller caller(GetServiceLocator());
    EXPECT_EQ(pyx::sOK,
              caller.Authenticate(u"http://server/", otherPort, nullptr).get().promptResult);
    EXPECT_EQ(pyx::eInvalidState, completion->CompleteSuccess(forged));
    EXPECT_EQ(0, state->stores);

    // A completion that comes after its window is refused too. The window
    // bounds no prompt (this one is held past it and still answered): it
    // opens when the prompt has been answered, so the sleeps here only
    // lengthen on a busy machine.
    framework::services::detail::SetProxyCompletionWindow(50ms);
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->block = true;
        // The prompt for the other port has already set this; without the reset WaitEntered would
        // return before the new query began.
        state->entered = false;
    }
    auto held = caller.Authenticate(u"http://server/", proxy, nullptr);
    EXPECT_TRUE(state->WaitEntered());
    // Holds the prompt for 120 ms, more than twice the window of 50 ms. If the window ran from the
    // start of the prompt, it would be over before the answer.
    std::this_thread::sleep_for(120ms);
    state->Release();
    EXPECT_EQ(pyx::sOK, held.get().promptResult);
    // Now the prompt is answered and the window is open; after 120 ms its 50 ms have passed and
    // the entry is dropped.
    std::this_thread::sleep_for(120ms);
    EXPECT_EQ(pyx::eInvalidState, completion->CompleteSuccess(forged));
    EXPECT_EQ(0, state->stores);
}

TEST_F(ProxyServiceTest, FailedStoreIsTracedAsAFailedCheckAndReturned)
{
    OfferProvider();
    auto state = NewState();
    // The prompt itself still succeeds; only the store after it fails.
    state->storeAnswer = pyx::eUnspecifiedError;
    Install(state);
    host.Clear();

    const auto outcome = Authenticate(pyx::sOK);
    // The callback's own code reaches the network side unchanged.
    EXPECT_EQ(pyx::eUnspecifiedError, outcome.completionResult);
    const auto failed = host.Find("ProxyService: CompleteSuccess failed...");
    ASSERT_EQ(1u, failed.size());
    EXPECT_EQ(300u, failed[0].level);
    const std::string& text = failed[0].text;
    // A match at position 0 means that the line starts with the source path. This one comes from
    // TraceFailedResult and has no "UI\t" in front. The number after the colon is left open, so
    // the test survives edits to the source.
    EXPECT_EQ(0u, text.rfind("vzm_console/source/inetservice/proxyservice.cpp:", 0)) << text;
    EXPECT_NE(std::string::npos, text.find("(UserProxyAuthCallback()->StoreUserProxyAuth(proxy)),"
                                           "(PYX_SUCCEEDED(_result)) failed: result = 0x8000004b"
                                           "ProxyService: CompleteSuccess failed..."))
        << text;
}

TEST_F(ProxyServiceTest, CompleteErrorIsTracedInHexadecimalAndAnswersZero)
{
    OfferProvider();
    InitProxyService();
    auto completion = Find<IProxyAuthenticationCompletionCallback>();
    // A code with its highest bit set must show all eight digits and no minus sign, while 5 and 0
    // show that small codes are not padded. The answer is 0 each time.
    const struct
    {
        int32_t code;
        const char* text;
    } cases[] = {
        {static_cast<int32_t>(0x80000051u),
         "UI\tProxyService: CompleteError: CompleteError: 0x80000051"},
        {5, "UI\tProxyService: CompleteError: CompleteError: 0x5"},
        {0, "UI\tProxyService: CompleteError: CompleteError: 0x0"},
    };
    for (const auto& c : cases) {
        host.Clear();
        EXPECT_EQ(0, completion->CompleteError(c.code));
        const auto traced = host.Find("CompleteError");
        ASSERT_EQ(1u, traced.size());
        EXPECT_EQ(800u, traced[0].level);
        EXPECT_EQ(c.text, traced[0].text);
    }
}

TEST_F(ProxyServiceTest, ProviderIsReconfiguredWhileTheServiceLivesAndRestoredAfterwards)
{
    ProxyProviderSettings initial;
    initial.mode = network_services::kProxyModeManual;
    initial.autoConfigUrl = u"http://wpad/";
    initial.server.port = 3128;
    initial.server.host = u"proxy.lab";
    initial.server.bypassHosts.push_back(pyx::string16_t(u"localhost"));
    // Three different values, so that a mix-up between the time-outs would show after the
    // restoration.
    initial.requestTimeoutMs = 1;
    initial.connectTimeoutMs = 2;
    initial.lowSpeedTimeoutMs = 3;
    ASSERT_EQ(pyx::sOK, settingsFace->SetSettings(initial));
    OfferProvider();

    InitProxyService();
    ProxyProviderSettings now;
    ASSERT_EQ(pyx::sOK, settingsFace->GetSettings(now));
    // Mode 2 is the system mode that the service sets; the test started from the manual one, which
    // is 1.
    EXPECT_EQ(2u, now.mode);
    EXPECT_TRUE(now.promptForCredentials);
    EXPECT_TRUE(now.reportAuthenticationResult);
    EXPECT_EQ(300000u, now.requestTimeoutMs);
    EXPECT_EQ(60000u, now.connectTimeoutMs);
    EXPECT_EQ(300000u, now.lowSpeedTimeoutMs);
    // From here on come members that the service does not touch: they must pass through the
    // hand-over unchanged.
    EXPECT_EQ(initial.autoConfigUrl, now.autoConfigUrl);
    EXPECT_EQ(3128u, now.server.port);
    EXPECT_EQ(initial.server.host, now.server.host);
    ASSERT_EQ(1u, now.server.bypassHosts.size());

    // A change by someone else meanwhile survives the restoration.
    now.server.host = u"proxy2.lab";
    // Writes back the whole set, including the service's own values such as mode 2; only the host
    // differs from what the provider held.
    ASSERT_EQ(pyx::sOK, settingsFace->SetSettings(now));
    ReleaseProxyService();
    ASSERT_EQ(pyx::sOK, settingsFace->GetSettings(now));
    // The six changed members are back at 1, false, false, 1, 2 and 3, while the host is the new
    // one: the restoration starts from the current settings and not from a full old copy.
    EXPECT_EQ(1u, now.mode);
    EXPECT_FALSE(now.promptForCredentials || now.reportAuthenticationResult);
    EXPECT_EQ(1u, now.requestTimeoutMs);
    EXPECT_EQ(2u, now.connectTimeoutMs);
    EXPECT_EQ(3u, now.lowSpeedTimeoutMs);
    EXPECT_EQ(u"proxy2.lab", now.server.host);
}

TEST_F(ProxyServiceTest, WithoutAProviderTheServiceStartsAndPromptsStillWork)
{
    host.Clear();
    InitProxyService();
    EXPECT_TRUE(host.Traced("Failed to get IProxySettingsProvider interface"));
    const auto missing = host.Find("ProxyService: ");
    ASSERT_FALSE(missing.empty());
    // A missing provider is traced as an error, 300, though the creation goes on.
    EXPECT_EQ(300u, missing[0].level);

    auto state = NewState();
    Install(state);
    EXPECT_EQ(pyx::sOK, Authenticate().promptResult);
    // The default verdict accepts the credentials, so the whole path up to the store works without
    // a provider.
    EXPECT_EQ(1, state->stores);
}

TEST_F(ProxyServiceTest, BrokenProviderFailsTheCreationAndLeavesNothingRegistered)
{
    // One row for each step at which the hand-over can fail: getting the settings face, reading,
    // writing. `code` is what the creation must report and `text` what must be traced.
    const struct
    {
        bool settingsFace;
        pyx::result_t getAnswer;
        pyx::result_t setAnswer;
        pyx::result_t code;
        const char* text;
    } cases[] = {
        {false, 0, 0, pyx::eInterfaceNotSupported,
         "Failed to get IProxySettingsProviderSettings interface"},
        {true, pyx::eUnspecifiedError, 0, pyx::eUnspecifiedError,
         "Failed to get settings from IProxySettingsProviderSettings"},
        {true, 0, pyx::eAccessDenied, pyx::eAccessDenied,
         "Failed to set settings to IProxySettingsProviderSettings"},
    };
    for (const auto& c : cases) {
        using Steered = pyx::Object<SteeredProvider, pyx::SimpleObjectFactory>;
        using Faceless = pyx::Object<FacelessProvider, pyx::SimpleObjectFactory>;
        pyx::objptr_t<IProxySettingsProvider> offered;
        // The two answers matter only for the provider that has a settings face; the other one
        // fails before they would be asked for.
        if (c.settingsFace) {
            auto* steered = new Steered();
            steered->getAnswer = c.getAnswer;
            steered->setAnswer = c.setAnswer;
            offered.Attach(steered);
        } else {
            offered.Attach(new Faceless());
        }
        OfferProvider(offered.get());
        host.Clear();

        // Twice, because a failed creation must leave no half-built service behind: the second
        // call has to try again and fail in the same way.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                GetProxyService();
                ADD_FAILURE() << c.text;
            } catch (const pyx::CheckResultFailedException& e) {
                // The provider's code comes through to the exception. Its description speaks only
                // of the failed creation; the cause is in the trace.
                EXPECT_EQ(c.code, e.GetCode()) << c.text;
                EXPECT_NE(std::string::npos,
                          hosttest::U8(e.GetDescriptionText())
                              .find("ProxyService: Failed to create ProxyServiceObject"));
            }
        }
        // One line for each attempt, written when FinalConstruct fails.
        EXPECT_EQ(2u, host.Find(std::string("ProxyService: ")).size()) << c.text;
        EXPECT_TRUE(host.Traced(c.text));
        EXPECT_FALSE(FindFace(IProxyAuthenticationCallback::IID));
        // Frees the key for the provider of the next row.
        framework::services::UnregisterService(kProviderKey);
    }
}

TEST_F(ProxyServiceTest, TakenKeyFailsTheRegistrationAndRestoresTheProvider)
{
    OfferProvider();
    const pyx::iid_t iid = IProxySettingsProvider::IID;
    // The provider is used here merely as some object that occupies the service's key; its
    // interface does not matter.
    ASSERT_EQ(pyx::sOK, framework::services::RegisterService(kProxyServiceKey, &iid, &iid + 1,
                                                             provider.get()));
    try {
        InitProxyService();
        ADD_FAILURE() << "registration under a taken key succeeded";
    } catch (const pyx::CheckResultFailedException& e) {
        // By now the object exists and has reconfigured the provider; only the last step, the
        // registration, was refused.
        EXPECT_EQ(pyx::eAlreadyDone, e.GetCode());
    }
    ProxyProviderSettings now;
    ASSERT_EQ(pyx::sOK, settingsFace->GetSettings(now));
    // Mode 0 and no prompting are what the fresh provider started with. The object put them back
    // when its last reference went, as Shutdown was not called.
    EXPECT_EQ(0u, now.mode);
    EXPECT_FALSE(now.promptForCredentials);
    framework::services::UnregisterService(kProxyServiceKey);
}

TEST_F(ProxyServiceTest, EmptyCallbackIsRefusedAndThePreviousOneStays)
{
    OfferProvider();
    auto state = NewState();
    Install(state);
    try {
        GetProxyService()->SetUserProxyAuthCallback(boost::shared_ptr<IUserProxyAuthCallback>());
        ADD_FAILURE() << "empty callback accepted";
    } catch (
        const code_contracts::NullPointerException<code_contracts::InvariantViolationException>&
            e) {
        // The exception names the variable that was empty.
        EXPECT_STREQ("callback", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
    // The scripted callback installed before is still asked, so the refused call changed nothing.
    EXPECT_EQ(pyx::sOK, Authenticate().promptResult);
    EXPECT_EQ(1, state->queries);
}

TEST_F(ProxyServiceTest, CallbackSwappedWhileAPromptRunsServesOnlyLaterPrompts)
{
    OfferProvider();
    auto first = NewState();
    first->block = true;
    auto firstCallback = boost::make_shared<ScriptedCallback>(first, u"first");
    // Watches the callback without owning it, so the test can see when the last owner has let go.
    boost::weak_ptr<IUserProxyAuthCallback> watchFirst = firstCallback;
    GetProxyService()->SetUserProxyAuthCallback(firstCallback);
    // Gives up the test's own share; the service is now the only owner until a prompt takes a
    // copy.
    firstCallback.reset();

    ProxyAuthenticationCaller caller(GetServiceLocator());
    auto running = caller.Authenticate(u"http://server/", proxy, nullptr);
    // Makes sure that the running job has its copy of the first callback before the second one is
    // installed.
    ASSERT_TRUE(first->WaitEntered());

    // Installing does not wait for the running prompt.
    auto second = NewState();
    Install(second, u"second");
    // The service no longer holds the first callback; the held prompt's job keeps it alive.
    EXPECT_FALSE(watchFirst.expired());
    // Answered while the first prompt is still held: each prompt has its own helper thread, so
    // they do not queue.
    EXPECT_EQ(u"second", Authenticate().proxy.userName);

    first->Release();
    // The held prompt finishes with the callback it began with, although another is installed by
    // now.
    EXPECT_EQ(u"first", running.get().proxy.userName);
    EXPECT_EQ(1, first->queries);
    EXPECT_EQ(1, second->queries);
    // The running prompt's copy was its last owner; its helper lets go as it
    // finishes.
    for (int i = 0; i < 10000 && !watchFirst.expired(); ++i)
        std::this_thread::sleep_for(2ms);
    // The loop above waits at most 10000 times 2 ms, 20 seconds, because the helper may end a
    // little after its answer was read.
    EXPECT_TRUE(watchFirst.expired());
}

TEST_F(ProxyServiceTest, UnansweredPromptTimesOutAndLeavesTheSettingsAlone)
{
    OfferProvider();
    framework::services::detail::SetProxyCallbackTimeout(100ms);
    auto state = NewState();
    // Never released by the test itself; the helper stays in the callback until TearDown frees it.
    state->block = true;
    Install(state);
    host.Clear();

    // Ended by its own time-out, not by the default five minutes.
    const auto started = std::chrono::steady_clock::now();
    const auto outcome = Authenticate();
    EXPECT_EQ(pyx::eOperationTimeout, outcome.promptResult);
    // The bound is far above the 100 ms set here, to allow for a slow machine, yet far below the
    // default.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    // The callback would write the credentials into the job's own copy only, and the caller's
    // settings are not updated after a time-out.
    EXPECT_TRUE(outcome.proxy.userName.empty());
    EXPECT_FALSE(outcome.completed);
    const auto late = host.Find("PromptAuthentication: no answer in time for proxy.lab");
    ASSERT_EQ(1u, late.size());
    EXPECT_EQ(300u, late[0].level);
}

// Works like the connection pages' callback: the prompt runs on the GUI
// thread and the network side waits for it. `released` is fulfilled when
// the last holder lets the callback go.
class GuiCallback final : public IUserProxyAuthCallback
{
public:
    explicit GuiCallback(std::shared_ptr<std::promise<void>> released)
        : m_released(std::move(released))
    {
    }
    // Fulfils the promise once; a promise therefore belongs to one callback object.
    ~GuiCallback() override { m_released->set_value(); }

    pyx::result_t QueryUserProxyAuth(ProxySettings& proxy) override
    {
        // The answer that stands when there is no GUI context or when the task is cancelled before
        // it ran.
        pyx::result_t answer = pyx::eOperationCancelled;
        auto context = framework::GetGuiSyncContext();
        if (!context)
            return answer;
        // The task captures this function's locals by reference. That holds because Wait below
        // does not let the function return before the task has run or been cancelled.
        auto task = context->Post([&] {
            proxy.userName = u"gui-user";
            answer = pyx::sOK;
        });
        task->Wait();
        return answer;
    }
    pyx::result_t RestoreUserProxyAuth(ProxySettings&) override { return pyx::sOK; }
    pyx::result_t StoreUserProxyAuth(const ProxySettings&) override { return pyx::sOK; }

private:
    // Shared with the test, since the callback may be destroyed on a helper thread after the test
    // has moved on.
    const std::shared_ptr<std::promise<void>> m_released;
};

TEST_F(ProxyServiceTest, PromptAnsweredOnTheGuiThreadAndPromptCancelledAtTeardown)
{
    vzm_test::ScopedGuiContext gui;
    OfferProvider();
    auto released = std::make_shared<std::promise<void>>();
    std::future<void> gone = released->get_future();
    GetProxyService()->SetUserProxyAuthCallback(boost::make_shared<GuiCallback>(released));
    ProxyAuthenticationCaller caller(GetServiceLocator());

    auto answered = caller.Authenticate(u"http://server/", proxy, nullptr);
    // The prompt runs on a helper thread; the test has to wait for its task before running the
    // queue, or RunAll might find it empty.
    ASSERT_TRUE(gui->WaitForPosted(1, 5s));
    EXPECT_EQ(1u, gui->RunAll());
    EXPECT_EQ(u"gui-user", answered.get().proxy.userName);

    // The GUI thread is busy with the teardown and never shows the window:
    // the network thread is let go.
    auto waiting = caller.Authenticate(u"http://server/", proxy, nullptr);
    // The number counts tasks posted since the start, so 2 means the second prompt's task, the
    // first having been run.
    ASSERT_TRUE(gui->WaitForPosted(2, 5s));
    const auto started = std::chrono::steady_clock::now();
    // Called while the task is still queued. Shutdown cancels the job's wait, so the network
    // thread returns although its helper is still waiting for the GUI.
    ReleaseProxyService();
    const auto outcome = waiting.get();
    EXPECT_EQ(pyx::eOperationCancelled, outcome.promptResult);
    // Cancelled, not let go by the time-out of five minutes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 60s);
    EXPECT_TRUE(outcome.proxy.userName.empty());
    // The GUI's end cancels the window's task; the helper's prompt then
    // returns and the helper lets the callback go. The helper holds the
    // context itself, so the scope's end alone would leave it waiting until
    // the process ends.
    gui->CancelPending();
    // Becomes ready once the service and the helper's job have both dropped the callback, which
    // shows that the helper did not stay behind.
    EXPECT_EQ(std::future_status::ready, gone.wait_for(5s));
}

} // namespace
