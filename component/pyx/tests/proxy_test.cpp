// The proxy engine: the request and reply envelope, its failure codes, the
// caller's priorities, the remote QueryInterface and the final release.
#include "remoting_fakes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace remoting_fakes;
using pyx::result_t;

class ProxyTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (proxy)
            proxy->Release();
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
        EXPECT_EQ(services.tracer.OpenRecords(), 0u);
    }
    void Make(uint32_t options)
    {
        proxy = services.MakeProxy(options);
        ASSERT_NE(proxy, nullptr);
    }
    // A reply carrying `result` and `sum` (and a null-flags word).
    static Bytes Reply(uint32_t result, uint32_t sum, bool flags, uint32_t flagsWord = 0)
    {
        Bytes reply;
        PutWord(reply, result);
        PutWord(reply, sum);
        if (flags)
            PutWord(reply, flagsWord);
        return reply;
    }

    RemotingServices services;
    ICalc* proxy = nullptr;
};

TEST_F(ProxyTest, WithoutNullFlagsNeitherRequestNorReplyCarriesAWord)
{
    Make(0);
    services.connection.reply = Reply(5, 12, false);
    int32_t sum = 2;
    EXPECT_EQ(proxy->Add(2, 3, sum), 5);
    EXPECT_EQ(sum, 12);
    EXPECT_EQ(services.connection.word, 0u);
    EXPECT_EQ(services.connection.handle, 7u);
    // a, b and sum; nothing after them.
    EXPECT_EQ(services.connection.sent, (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0}));
    // The reply is handed whole to the deserializer, with the engine's flags.
    EXPECT_EQ(services.serializer.received.size(), 8u);
    EXPECT_EQ(services.serializer.lastFlags, 0x10000u);
}

TEST_F(ProxyTest, WithNullFlagsBothCarryTheWord)
{
    Make(pyx::remoting::kOptionNullFlags);
    services.connection.reply = Reply(5, 9, true);
    int32_t sum = 0;
    EXPECT_EQ(proxy->Add(2, 3, sum), 5);
    EXPECT_EQ(sum, 9);
    // Four arguments visited, none null: the word is 0.
    EXPECT_EQ(services.connection.sent, (Bytes{2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(services.serializer.received.size(), 8u);
}

TEST_F(ProxyTest, ANullObjectSetsItsFlagAndTravelsAsHandleZero)
{
    Make(pyx::remoting::kOptionNullFlags);
    services.connection.reply = Reply(0, 0, true);
    services.connection.reply.resize(8); // result and null flags
    EXPECT_EQ(proxy->Attach(nullptr), 0);
    EXPECT_EQ(services.connection.marshals, 0u);
    // Handle 0 (8 bytes), then the flags word with bit 1.
    EXPECT_EQ(services.connection.sent, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}));
}

TEST_F(ProxyTest, AnOutObjectBecomesAProxyOfTheReceivedHandle)
{
    Make(0);
    Calc remote;
    services.connection.proxyObject = &remote;
    Bytes reply;
    PutWord(reply, 0);
    PutWord(reply, 0x99);
    PutWord(reply, 0x80000000u);
    services.connection.reply = reply;
    ICalc* peer = nullptr;
    EXPECT_EQ(proxy->GetPeer(&peer), 0);
    EXPECT_EQ(services.connection.proxyHandle, 0x8000000000000099ull);
    EXPECT_EQ(services.connection.proxyIid, ICalc::IID);
    EXPECT_EQ(peer, static_cast<ICalc*>(&remote));
    EXPECT_EQ(remote.Refs(), 2u);
    peer->Release();
}

// The failure table: what each failing step answers.
struct FailureCase
{
    const char* name;
    uint32_t options;
    result_t sendResult;
    result_t serializeResult;
    result_t deserializeResult;
    Bytes reply;
    uint32_t consumed;
    result_t expected;
    const char* trace;
};

class ProxyFailureTest : public ProxyTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(ProxyFailureTest, AnswersTheTableCode)
{
    const FailureCase& c = GetParam();
    Make(c.options);
    services.connection.sendResult = c.sendResult;
    services.serializer.serializeResult = c.serializeResult;
    services.serializer.deserializeResult = c.deserializeResult;
    services.serializer.consumedOverride = c.consumed;
    services.connection.reply = c.reply;
    int32_t sum = 0;
    EXPECT_EQ(proxy->Add(1, 2, sum), c.expected);
    EXPECT_TRUE(services.tracer.Contains(c.trace)) << services.tracer.LastText();
    EXPECT_EQ(services.tracer.Lines().back().level, pyx::trace_level::Detail);
    // The proxy stays usable.
    services.connection.sendResult = pyx::sOK;
    services.serializer.serializeResult = pyx::sOK;
    services.serializer.deserializeResult = pyx::sOK;
    services.serializer.consumedOverride = 0;
    services.connection.reply = Reply(3, 0, c.options != 0);
    EXPECT_EQ(proxy->Add(1, 2, sum), 3);
}

const FailureCase kFailures[] = {
    {"SendReceiveRemotingCode",
     0,
     static_cast<result_t>(0x80020226u),
     0,
     0,
     {},
     0,
     static_cast<result_t>(0x80020226u),
     "PYX remoting, SyncMethodProxy5: SendReceive failed, errCode = 0x80020226. methodId = 0, "
     "interface = 1515847681, staticAttr = 0, handle = Lc-If-7"},
    {"SendReceiveOtherCode",
     0,
     pyx::eOutOfMemory,
     0,
     0,
     {},
     0,
     static_cast<result_t>(0x80020224u),
     "SendReceive failed, errCode = 0x80000041"},
    {"Serialization",
     0,
     0,
     pyx::eInvalidType,
     0,
     {},
     0,
     static_cast<result_t>(0x80020224u),
     "PYX remoting, SyncMethodProxy5: Serialization of input arguments failed, errCode = "
     "0x8000005d. methodId = 0"},
    {"EmptyReply",
     0,
     0,
     0,
     0,
     {},
     0,
     static_cast<result_t>(0x80020226u),
     "PYX remoting, SyncMethodProxy5: Illegal reply size = 0. methodId = 0, interface = "
     "1515847681, staticAttr = 0, handle = Lc-If-7"},
    {"ReplyTooShortForFlags",
     pyx::remoting::kOptionNullFlags,
     0,
     0,
     0,
     {1, 2, 3},
     0,
     static_cast<result_t>(0x80020224u),
     "errCode = 0x8000005c. methodId = 0"},
    {"FlagsWordBit31",
     pyx::remoting::kOptionNullFlags,
     0,
     0,
     0,
     {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80},
     0,
     static_cast<result_t>(0x80020224u),
     "errCode = 0x8000005b. methodId = 0"},
    {"Deserialization",
     0,
     0,
     0,
     pyx::eInvalidSize,
     {5, 0, 0, 0, 0, 0, 0, 0},
     0,
     static_cast<result_t>(0x80020226u),
     "PYX remoting, SyncMethodProxy5: Failed to deserialize output arguments, errCode = "
     "0x8000005c"},
    {"ConsumedMismatch",
     0,
     0,
     0,
     0,
     {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
     10,
     static_cast<result_t>(0x80020226u),
     "PYX remoting, SyncMethodProxy5: Deserialization of output arguments consumed 10 bytes, "
     "while reply size is 12 bytes. methodId = 0, interface = 1515847681, staticAttr = 0, "
     "handle = Lc-If-7"},
};

INSTANTIATE_TEST_SUITE_P(Table, ProxyFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProxyTest, MarshalAndDemarshalFailuresOfObjects)
{
    Make(0);
    Calc local;
    services.connection.marshalResult = pyx::eAccessDenied;
    EXPECT_EQ(proxy->Attach(&local), static_cast<result_t>(0x80020224u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, SyncMethodProxy5: Cannot marshal input arguments. errCode = 0x80000045"));
    EXPECT_EQ(services.connection.sends, 0u);

    services.connection.proxyResult = pyx::eNotFound;
    services.connection.reply = Bytes{0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    ICalc* peer = nullptr;
    EXPECT_EQ(proxy->GetPeer(&peer), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, SyncMethodProxy5: Failed to demarshal output arguments, errCode = "
        "0x8000004c"));
    EXPECT_EQ(peer, nullptr);
}

// The calling thread at below-normal priority for the duration of a test.
class BelowNormal
{
public:
    BelowNormal()
    {
        const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
        errno = 0;
        m_old = ::getpriority(PRIO_PROCESS, tid);
        m_ok = ::setpriority(PRIO_PROCESS, tid, 5) == 0;
    }
    ~BelowNormal() { ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), m_old); }
    bool ok() const { return m_ok; }

private:
    int m_old = 0;
    bool m_ok = false;
};

TEST_F(ProxyTest, ABelowNormalCallerSendsItsPriorityRecord)
{
    Make(pyx::remoting::kOptionNullFlags);
    services.connection.reply = Bytes{7, 0, 0, 0, 0, 0, 0, 0};
    {
        BelowNormal priority;
        if (!priority.ok())
            GTEST_SKIP() << "the thread priority cannot be changed here";
        pingAttributes = 0;
        EXPECT_EQ(proxy->Ping(), 7);
        // Static attributes 0: no record, no bit 15.
        EXPECT_EQ(services.connection.word, 1u);
        EXPECT_EQ(services.connection.sent, (Bytes{0, 0, 0, 0}));

        pingAttributes = pyx::remoting::static_attr::CpuPriority;
        EXPECT_EQ(proxy->Ping(), 7);
        pingAttributes = 0;
    }
    EXPECT_EQ(services.connection.word, 1u | 0x8000u);
    EXPECT_EQ(services.connection.sent, (Bytes{0, 0, 0, 0, 63, 64, 64, 0}));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, SyncMethodProxy5: priority will be set for call. methodId = 1, interface "
        "= 1515847681, staticAttr = 1, handle = Lc-If-7"));

    // At normal priority nothing is captured.
    pingAttributes = pyx::remoting::static_attr::AnyPriority;
    EXPECT_EQ(proxy->Ping(), 7);
    pingAttributes = 0;
    EXPECT_EQ(services.connection.word, 1u);
}

TEST_F(ProxyTest, QueryInterfaceRefusesLocalInterfacesWithoutSending)
{
    Make(0);
    for (const pyx::iid_t iid : pyx::remoting::kLocalOnlyInterfaceIds) {
        void* out = &services;
        EXPECT_EQ(proxy->QueryInterface(iid, &out), pyx::eNotSupported) << std::hex << iid;
        EXPECT_EQ(out, &services);
    }
    EXPECT_EQ(services.connection.sends, 0u);
}

TEST_F(ProxyTest, QueryInterfaceAsksTheRemotePartyForEveryOtherId)
{
    Make(0);
    Calc facet;
    services.connection.proxyObject = &facet;
    services.connection.reply = Bytes{0, 0, 0, 0, 0x21, 0, 0, 0, 0, 0, 0, 0x40, 0xEE};
    void* out = nullptr;
    // Its own interface included.
    EXPECT_EQ(proxy->QueryInterface(ICalc::IID, &out), pyx::sOK);
    EXPECT_EQ(services.connection.word, 1000u);
    EXPECT_EQ(services.connection.sent, (Bytes{0x01, 0x00, 0x5A, 0x5A}));
    EXPECT_EQ(services.connection.proxyHandle, 0x4000000000000021ull);
    EXPECT_EQ(out, static_cast<pyx::IObject*>(&facet));
    facet.Release();
    EXPECT_EQ(services.tracer.Lines().size(), 0u);
}

TEST_F(ProxyTest, QueryInterfaceFailures)
{
    Make(0);
    void* out = nullptr;
    // Not found remotely: the code, untraced.
    services.connection.reply = Bytes{0x4C, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), pyx::eNotFound);
    EXPECT_EQ(services.tracer.Lines().size(), 0u);
    // Any other remote failure is traced.
    services.connection.reply = Bytes{0x01, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), pyx::eInterfaceNotSupported);
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InternalQueryInterface: QueryInterface failed on remote side, errCode = "
        "0x80000001, handle = Lc-If-7, queried interface = 4660"));
    // Short reply.
    services.connection.reply = Bytes{0, 0, 0, 0, 1};
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InternalQueryInterface: QueryInterface reply is too short: 5 of 12 "
        "expected bytes., handle = Lc-If-7, queried interface = 4660"));
    // No proxy for the facet.
    services.connection.reply = Bytes{0, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0};
    services.connection.proxyResult = pyx::eAccessDenied;
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(services.tracer.Contains(
        "Cannot create a proxy for a queried interface, errCode = 0x80000045, handle = Lc-If-7, "
        "queried interface = 4660, facet handle = 4294967305"));
    // Transport failures.
    services.connection.sendResult = pyx::eOutOfMemory;
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), static_cast<result_t>(0x80020224u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InternalQueryInterface: Cannot send a request to remote party, errCode = "
        "0x80000041, handle = Lc-If-7, queried interface = 4660"));
    services.connection.sendResult = static_cast<result_t>(0x80020226u);
    EXPECT_EQ(proxy->QueryInterface(0x1234u, &out), static_cast<result_t>(0x80020226u));
}

TEST_F(ProxyTest, FinalReleaseAsksTheHandleService)
{
    const int32_t locks = pyx::detail::ModuleLockCount();
    Make(0);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locks + 1);
    const uint32_t connectionRefs = services.connection.refs;
    services.connection.keepProxies = 1;
    EXPECT_EQ(proxy->AddRef(), 2u);
    EXPECT_EQ(proxy->Release(), 1u);
    EXPECT_EQ(services.connection.finalReleases, 0u);
    // Kept: answers 1 and stays allocated.
    EXPECT_EQ(proxy->Release(), 1u);
    EXPECT_EQ(services.connection.finalReleases, 1u);
    EXPECT_EQ(services.connection.releasedHandle, 7u);
    EXPECT_EQ(services.allocator.LiveBlocks(), 1u);
    services.connection.keepProxies = 0;
    proxy->AddRef();
    EXPECT_EQ(proxy->Release(), 0u);
    proxy = nullptr;
    EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
    EXPECT_EQ(services.connection.refs, connectionRefs - 2);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locks);
}

} // namespace
