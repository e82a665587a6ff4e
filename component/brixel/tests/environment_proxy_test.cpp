// The message receiver and the environment proxy over the real Brenn core.
#include "brixel_test_support.h"

#include <brixel/environment_proxy.h>
#include <brixel/helpers/brenn_message_receiver.h>

#include <pyx/exceptions.h>

#include <testsupport/fake_locator.h>
#include <testsupport/rwlock_access.h>
#include <testsupport/wait_until.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace brixel {
namespace helpers {

struct BrennMessageReceiverTestAccess
{
    // The receiver's lock as its threads see it.
    static pyx::detail::RWLockTestAccess::Counts Lock(BrennMessageReceiver& receiver)
    {
        return pyx::detail::RWLockTestAccess::Read(receiver.m_lock);
    }
};

} // namespace helpers
} // namespace brixel

namespace {

using namespace brixel::brenn;
using brixel::helpers::BrennMessageReceiverTestAccess;

class EnvironmentProxyTest : public brixeltest::RealBrennCore
{
protected:
    void SetUp() override
    {
        RealBrennCore::SetUp();
        environment.variables[u"Data"] = u"/var/lib/vzm";
        environment.variables[u"Localization"] = u"en";
        locator.Serve(pyx::IEnvironment::IID, &environment);
        ASSERT_EQ(root->SetPointerProperty(kPropertyServiceLocator, &locator), kOk);
        proxy = std::make_unique<brixel::EnvironmentProxy>();
    }
    void TearDown() override
    {
        proxy.reset();
        RealBrennCore::TearDown();
    }

    IBrennString* String(const char16_t* text)
    {
        IBrennObject* object = nullptr;
        EXPECT_EQ(root->CreateObject(&object, kKindString, 0, nullptr), kOk);
        auto* string = static_cast<IBrennString*>(object);
        EXPECT_EQ(string->ImportText(0, text, 0, kCodePageUtf16, kTransferFlags), kOk);
        return string;
    }
    static std::u16string Text(IBrennString* string)
    {
        uint32_t bytes = 0;
        string->MeasureText(&bytes, kRangeAll, kCodePageUtf16, kTransferFlags);
        std::u16string text(bytes / 2, u'\0');
        if (bytes)
            string->ExportText(0, kRangeAll, &text[0], bytes, kCodePageUtf16, kTransferFlags);
        return text;
    }
    result_t Request(IBrennObject* sender, IBrennObject* context,
                     uint32_t id = kMessageExpandEnvironment1)
    {
        return root->SendMessage(kMessageClassEnvironment, id, sender, context);
    }

    // Declared before the locator, which releases what it serves.
    brixeltest::TableEnvironment environment;
    testsupport::FakeLocator locator;
    std::unique_ptr<brixel::EnvironmentProxy> proxy;
};

TEST_F(EnvironmentProxyTest, ExpandsTheContextStringForEveryRequestId)
{
    for (uint32_t id : {kMessageExpandEnvironment1, kMessageExpandEnvironment2,
                        kMessageExpandEnvironment3, kMessageExpandEnvironment4}) {
        IBrennString* text = String(u"%Data%/cache");
        EXPECT_EQ(Request(nullptr, text, id), kOk) << std::hex << id;
        EXPECT_EQ(Text(text), u"/var/lib/vzm/cache");
        text->Close();
    }
}

TEST_F(EnvironmentProxyTest, ExpansionOutcomes)
{
    struct Case
    {
        const char16_t* text;
        result_t answer;
        const char16_t* after;
    };
    const Case cases[] = {
        {u"%Localization%-%Data%", kOk, u"en-/var/lib/vzm"},
        {u"%data% stays", kOk, u"%data% stays"},
        {u"%Undefined%", kOk, u"%Undefined%"},
        {u"no reference", kOk, u"no reference"},
        {u"", kOk, u""},
        // An unterminated reference: the string is left as it was and the
        // environment's "not found" is answered in Brenn terms.
        {u"100%", kNotFound, u"100%"},
        {u"%Data%b%", kNotFound, u"%Data%b%"},
    };
    for (const Case& c : cases) {
        IBrennString* text = String(c.text);
        EXPECT_EQ(Request(nullptr, text), c.answer);
        EXPECT_EQ(Text(text), c.after);
        text->Close();
    }
}

TEST_F(EnvironmentProxyTest, TheEnvironmentGetsExactlyTheTerminatedText)
{
    // Odd and even lengths: the buffer always has one zero unit beyond the
    // text (the sanitizer build checks that nothing reads past it).
    for (const char16_t* value : {u"a", u"ab", u"abc", u"%Data%"}) {
        IBrennString* text = String(value);
        Request(nullptr, text);
        EXPECT_EQ(environment.Received(), value);
        text->Close();
    }
}

TEST_F(EnvironmentProxyTest, AStringSenderIsItsOwnContext)
{
    IBrennString* text = String(u"%Data%");
    EXPECT_EQ(Request(text, nullptr), kOk);
    EXPECT_EQ(Text(text), u"/var/lib/vzm");
    // With a context, the sender is not touched.
    IBrennString* sender = String(u"%Data%");
    IBrennString* context = String(u"%Localization%");
    EXPECT_EQ(Request(sender, context), kOk);
    EXPECT_EQ(Text(sender), u"%Data%");
    EXPECT_EQ(Text(context), u"en");
}

TEST_F(EnvironmentProxyTest, RequestsWithoutAStringObjectAreRefused)
{
    IBrennObject* receiver = nullptr;
    ASSERT_EQ(root->CreateObject(&receiver, kKindMessageReceiver, 0, nullptr), kOk);
    EXPECT_EQ(Request(nullptr, nullptr), kInvalidArgument);
    EXPECT_EQ(Request(receiver, nullptr), kInvalidArgument);
    EXPECT_EQ(Request(nullptr, receiver), kInvalidArgument);
    // Another id of the class is not handled.
    IBrennString* text = String(u"%Data%");
    EXPECT_EQ(Request(nullptr, text, 0x12345678u), kNotHandled);
    EXPECT_EQ(Text(text), u"%Data%");
}

TEST_F(EnvironmentProxyTest, EnvironmentIsLookedUpOnceAndCached)
{
    IBrennString* text = String(u"%Data%");
    EXPECT_EQ(Request(nullptr, text), kOk);
    const uint32_t lookups = locator.Lookups();
    locator.Withdraw(pyx::IEnvironment::IID);
    text->ImportText(0, u"%Localization%", 0, kCodePageUtf16, kTransferFlags);
    EXPECT_EQ(Request(nullptr, text), kOk);
    EXPECT_EQ(Text(text), u"en");
    EXPECT_EQ(locator.Lookups(), lookups);
    EXPECT_EQ(environment.RefCount(), 2u); // the proxy's cached reference
    proxy.reset();
    EXPECT_EQ(environment.RefCount(), 1u);
    // Without the proxy nobody answers environment requests.
    EXPECT_EQ(Request(nullptr, text), kNotHandled);
}

TEST_F(EnvironmentProxyTest, NoEnvironmentIsAnswered0x80000100)
{
    locator.Withdraw(pyx::IEnvironment::IID);
    IBrennString* text = String(u"%Data%");
    EXPECT_EQ(static_cast<uint32_t>(Request(nullptr, text)), 0x80000100u);
    root->SetPointerProperty(kPropertyServiceLocator, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(Request(nullptr, text)), 0x80000100u);
    EXPECT_EQ(Text(text), u"%Data%");
}

TEST(EnvironmentProxyLifecycle, NeedsACurrentRoot)
{
    try {
        brixel::EnvironmentProxy proxy;
        FAIL() << "no exception";
    } catch (const pyx::CheckResultFailedException& e) {
        EXPECT_EQ(static_cast<uint32_t>(e.GetCode()), 0x800000C7u);
    }
}

// An owner whose handler can be held inside a message.
class GatedOwner final : public brixel::helpers::IBrennMessageHandler
{
public:
    result_t HandleBrennMessage(uint32_t messageId, IBrennObject*, IBrennObject*) noexcept override
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++handled;
        if (messageId == 1) {
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return released; });
        }
        return kOk;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    int handled = 0;
};

using BrennMessageReceiverTest = brixeltest::RealBrennCore;

TEST_F(BrennMessageReceiverTest, CallbackWithoutReceiverOrOwnerIsMethodNotFound)
{
    using Receiver = brixel::helpers::BrennMessageReceiver;
    EXPECT_EQ(Receiver::MessageCallback(nullptr, 7, 1, nullptr, nullptr, nullptr, 0),
              static_cast<result_t>(0x80000057u));
    IBrennObject* bare = nullptr;
    ASSERT_EQ(root->CreateObject(&bare, kKindMessageReceiver, 0, nullptr), kOk);
    EXPECT_EQ(Receiver::MessageCallback(bare, 7, 1, nullptr, nullptr, nullptr, 0),
              static_cast<result_t>(0x80000057u));

    Receiver receiver;
    receiver.Start(nullptr);
    ASSERT_NE(receiver.GetObject(), nullptr);
    EXPECT_EQ(receiver.GetObject()->ReadPointerProperty(kPropertyReceiver), &receiver);
    ASSERT_EQ(receiver.GetObject()->RegisterMessageHandler(7, 1, root, 0, nullptr, nullptr, 0),
              kOk);
    EXPECT_EQ(root->SendMessage(7, 1, nullptr, nullptr), static_cast<result_t>(0x80000057u));
}

TEST_F(BrennMessageReceiverTest, StopWaitsForRunningHandlersAndLateMessagesFindNoOwner)
{
    GatedOwner owner;
    brixel::helpers::BrennMessageReceiver receiver;
    receiver.Start(&owner);
    ASSERT_EQ(receiver.GetObject()->RegisterMessageHandler(7, 1, root, 0, nullptr, nullptr, 0),
              kOk);

    std::thread first([&] { EXPECT_EQ(root->SendMessage(7, 1, nullptr, nullptr), kOk); });
    {
        std::unique_lock<std::mutex> lock(owner.mutex);
        owner.changed.wait(lock, [&] { return owner.entered; });
    }
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        receiver.Stop();
        stopped = true;
    });
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return BrennMessageReceiverTestAccess::Lock(receiver).waitingWriters == 1;
    })) << "Stop does not wait for the lock";
    // Queued behind the waiting Stop: delivered only after the owner is gone.
    result_t late = 0;
    std::thread latecomer([&] { late = root->SendMessage(7, 2, nullptr, nullptr); });
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        return BrennMessageReceiverTestAccess::Lock(receiver).waitingReaders == 1;
    })) << "the late message does not wait for the lock";
    EXPECT_FALSE(stopped.load()) << "Stop must wait for the running handler";
    {
        std::lock_guard<std::mutex> lock(owner.mutex);
        owner.released = true;
    }
    owner.changed.notify_all();
    first.join();
    stopper.join();
    latecomer.join();
    EXPECT_EQ(late, static_cast<result_t>(0x80000057u));
    EXPECT_EQ(owner.handled, 1);
    EXPECT_EQ(receiver.GetObject(), nullptr);
    // The object is closed: nothing handles the class any more.
    EXPECT_EQ(root->SendMessage(7, 3, nullptr, nullptr), kNotHandled);
}

} // namespace
