#include <network_services/proxy_authentication.h>
#include <network_services/proxy_authentication_caller.h>

#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace network_services;

// Records every call with its thread; the prompt writes fixed credentials.
class RecordingCallbacks : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                           public IProxyAuthenticationCallback,
                           public IProxyAuthenticationCompletionCallback,
                           public IProxyAuthenticationCancelCallback
{
public:
    using Interfaces =
        pyx::InterfaceList<IProxyAuthenticationCallback, IProxyAuthenticationCompletionCallback,
                           IProxyAuthenticationCancelCallback>;

    pyx::result_t promptAnswer = pyx::sOK;

    pyx::result_t PromptAuthentication(const pyx::string16_t& url, ProxySettings& proxy) override
    {
        Record("prompt", url == u"http://server/" && proxy.address == u"proxy.lab");
        proxy.userName = u"alice";
        proxy.password = u"secret";
        return promptAnswer;
    }
    pyx::result_t CompleteSuccess(const ProxySettings& proxy) override
    {
        Record("success", proxy.userName == u"alice" && proxy.password == u"secret");
        return 0;
    }
    pyx::result_t CompleteError(int32_t error) override
    {
        Record("error " + std::to_string(error), true);
        return 0;
    }
    pyx::result_t CancelAuthentication() override
    {
        Record("cancel", true);
        return pyx::eNotImplemented;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_threads;
    }

protected:
    ~RecordingCallbacks() = default;

private:
    void Record(const std::string& call, bool argumentsAsExpected)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(argumentsAsExpected ? call : call + " (unexpected arguments)");
        m_threads.push_back(std::this_thread::get_id());
    }

    std::mutex m_lock;
    std::vector<std::string> m_calls;
    std::vector<std::thread::id> m_threads;
};

using CallbacksObject = pyx::Object<RecordingCallbacks, pyx::SimpleObjectFactory>;

class ProxyAuthenticationCallerTest : public ::testing::Test
{
protected:
    ProxyAuthenticationCallerTest()
    {
        callbacks = new CallbacksObject();
        locator.Serve(IProxyAuthenticationCallback::IID,
                      static_cast<IProxyAuthenticationCallback*>(callbacks));
        locator.Serve(IProxyAuthenticationCompletionCallback::IID,
                      static_cast<IProxyAuthenticationCompletionCallback*>(callbacks));
        locator.Serve(IProxyAuthenticationCancelCallback::IID,
                      static_cast<IProxyAuthenticationCancelCallback*>(callbacks));
        proxy.address = u"proxy.lab";
        proxy.port = 3128;
    }
    ~ProxyAuthenticationCallerTest() override { callbacks->Release(); }

    testsupport::FakeLocator locator;
    CallbacksObject* callbacks;
    ProxySettings proxy;
    const pyx::string16_t url{u"http://server/"};
};

TEST_F(ProxyAuthenticationCallerTest, AcceptedCredentialsAreReportedFromTheWorkerThread)
{
    ProxyAuthenticationCaller caller(&locator);
    ProxyAuthenticationOutcome outcome =
        caller.Authenticate(url, proxy, [](const ProxySettings&) { return pyx::sOK; }).get();

    EXPECT_EQ(pyx::sOK, outcome.promptResult);
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(u"alice", outcome.proxy.userName);
    EXPECT_EQ(3128, outcome.proxy.port);
    EXPECT_EQ((std::vector<std::string>{"prompt", "success"}), callbacks->Calls());
    EXPECT_NE(std::this_thread::get_id(), outcome.thread);
    EXPECT_EQ(std::vector<std::thread::id>(2, outcome.thread), callbacks->Threads());
    // The caller's own settings are untouched: the prompt wrote into a copy.
    EXPECT_TRUE(proxy.userName.empty());
}

TEST_F(ProxyAuthenticationCallerTest, RefusedCredentialsAndRefusedPromptsAreReportedAsSuch)
{
    ProxyAuthenticationCaller caller(&locator);
    auto refused = caller.Authenticate(
        url, proxy, [](const ProxySettings&) { return static_cast<pyx::result_t>(0x80000051u); });
    EXPECT_TRUE(refused.get().completed);
    EXPECT_EQ((std::vector<std::string>{"prompt", "error -2147483567"}), callbacks->Calls());

    callbacks->promptAnswer = pyx::eNotFound;
    ProxyAuthenticationOutcome skipped =
        caller.Authenticate(url, proxy, [](const ProxySettings&) { return pyx::sOK; }).get();
    EXPECT_EQ(pyx::eNotFound, skipped.promptResult);
    EXPECT_FALSE(skipped.completed);
    EXPECT_EQ(3u, callbacks->Calls().size());
}

TEST_F(ProxyAuthenticationCallerTest, CancelAndMissingCallbacks)
{
    ProxyAuthenticationCaller caller(&locator);
    EXPECT_EQ(pyx::eNotImplemented, caller.Cancel().get());
    EXPECT_EQ((std::vector<std::string>{"cancel"}), callbacks->Calls());

    locator.Withdraw(IProxyAuthenticationCallback::IID);
    locator.Withdraw(IProxyAuthenticationCancelCallback::IID);
    EXPECT_EQ(pyx::eInterfaceNotSupported,
              caller.Authenticate(url, proxy, nullptr).get().promptResult);
    EXPECT_EQ(pyx::eInterfaceNotSupported, caller.Cancel().get());
    EXPECT_EQ(1u, callbacks->Calls().size());
}

} // namespace
