// The stub engine: dispatch on the method word, the request envelope, the
// caller's priorities, the remote QueryInterface and the stub object itself.
#include "remoting_fakes.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace remoting_fakes;
using pyx::result_t;

class StubTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        if (stub) {
            EXPECT_EQ(stub->Release(), 0u);
        }
        EXPECT_EQ(target.Refs(), 1u);
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
    }
    void Make(uint32_t options)
    {
        stub = services.MakeStub(options, &target);
        ASSERT_NE(stub, nullptr);
    }
    result_t Dispatch(uint32_t word, const Bytes& request)
    {
        reply.clear();
        return stub->Dispatch(word, request.data(), static_cast<uint32_t>(request.size()), reply,
                              services.connection.AsObject());
    }
    Bytes Reply() const { return Bytes(reply.begin(), reply.end()); }

    RemotingServices services;
    Calc target;
    pyx::IObjectStub2* stub = nullptr;
    pyx::types::vector_t<unsigned char> reply;
};

TEST_F(StubTest, CallsTheMethodAndRepliesItsResults)
{
    Make(pyx::remoting::kOptionNullFlags);
    EXPECT_EQ(target.Refs(), 2u);
    EXPECT_EQ(Dispatch(0, Bytes{2, 0, 0, 0, 3, 0, 0, 0, 10, 0, 0, 0, 0, 0, 0, 0}), pyx::sOK);
    // The result 5, the in/out sum 15, a null-flags word of 0.
    EXPECT_EQ(Reply(), (Bytes{5, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(services.serializer.lastFlags, 0x10000u);
}

TEST_F(StubTest, UnknownMethodIdsAreRefused)
{
    Make(0);
    // Ids end at 4.
    EXPECT_EQ(Dispatch(5, Bytes{}), pyx::eMethodNotFound);
    EXPECT_TRUE(reply.empty());
    EXPECT_EQ(Dispatch(0x0FFF, Bytes{}), pyx::eMethodNotFound);
    // 1000 with bit 15 reaches the remote QueryInterface and is refused there.
    EXPECT_EQ(Dispatch(1000 | 0x8000, Bytes{1, 0, 0x5A, 0x5A}), pyx::eMethodNotFound);
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeSpecialMethod3: Unknown method id. methodId = 33768, interface = "
        "1515847681"));
    EXPECT_EQ(target.calls, 0u);
}

TEST_F(StubTest, NullFlagsWordMissingOrInvalid)
{
    Make(pyx::remoting::kOptionNullFlags);
    EXPECT_EQ(Dispatch(1, Bytes{0, 0, 0}), static_cast<result_t>(0x80020224u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeAbstractedMethod5: Failed to read the array of null argument flags, "
        "errCode = 0x8000005c. methodId = 1, interface = 1515847681, staticAttr = 1"));
    EXPECT_EQ(services.tracer.Lines().back().level, pyx::trace_level::Error);
    EXPECT_EQ(Dispatch(1, Bytes{0, 0, 0, 0x80}), static_cast<result_t>(0x80020224u));
    EXPECT_TRUE(services.tracer.Contains("errCode = 0x8000005b"));
    EXPECT_EQ(target.calls, 0u);
}

TEST_F(StubTest, APriorityRecordAndTheFlagsWordWithoutArguments)
{
    Make(pyx::remoting::kOptionNullFlags);
    const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
    const int before = ::getpriority(PRIO_PROCESS, tid);
    // Add has static attributes 0: the record is stripped, nothing changes.
    EXPECT_EQ(
        Dispatch(0x8000 | 0, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63, 62, 63, 0}),
        pyx::sOK);
    EXPECT_EQ(Reply(), (Bytes{2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), before);
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeAbstractedMethod5: priority flag detected in method.. methodId = "
        "32768, interface = 1515847681, staticAttr = 0"));
    // Ping carries the CPU priority: applied for the call, restored after it.
    EXPECT_EQ(Dispatch(0x8000 | 1, Bytes{0, 0, 0, 0, 63, 64, 64, 0}), pyx::sOK);
    EXPECT_EQ(Reply(), (Bytes{7, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(::getpriority(PRIO_PROCESS, tid), before);
    // Bit 15 with fewer than four bytes cannot hold a record.
    EXPECT_EQ(Dispatch(0x8000 | 1, Bytes{0, 0}), static_cast<result_t>(0x80020224u));
}

TEST_F(StubTest, EngineFailuresAnswerReplyFailed)
{
    Make(0);
    // The method throws.
    EXPECT_EQ(Dispatch(4, Bytes{}), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeAbstractedMethod5: Invoked method has thrown an exception. methodId "
        "= 4, interface = 1515847681, staticAttr = 0"));
    // More bytes than the arguments take.
    EXPECT_EQ(Dispatch(1, Bytes{1, 2}), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeAbstractedMethod5: Deserialization of input arguments consumed 0 "
        "bytes, while data size is 2 bytes. methodId = 1"));
    // Too few.
    EXPECT_EQ(Dispatch(0, Bytes{1, 0}), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(
        services.tracer.Contains("Failed to deserialize input arguments, errCode = 0x8000005c"));
    services.serializer.serializeResult = pyx::eInvalidType;
    EXPECT_EQ(Dispatch(1, Bytes{}), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(
        services.tracer.Contains("Failed to serialize output arguments, errCode = 0x8000005d"));
    services.serializer.serializeResult = pyx::sOK;
    // An out object whose handle cannot be made.
    Calc peer;
    target.handOut = &peer;
    services.connection.marshalResult = pyx::eAccessDenied;
    EXPECT_EQ(Dispatch(3, Bytes{}), static_cast<result_t>(0x80020226u));
    EXPECT_TRUE(
        services.tracer.Contains("Failed to marshal output arguments, errCode = 0x80000045"));
    EXPECT_EQ(peer.Refs(), 1u); // the holder let it go
    // No handle service, or no connection.
    services.connection.answerHandleService = false;
    EXPECT_EQ(Dispatch(1, Bytes{}), static_cast<result_t>(0x80020224u));
    reply.clear();
    EXPECT_EQ(stub->Dispatch(1, nullptr, 0, reply, nullptr), static_cast<result_t>(0x80020224u));
    // Still usable.
    services.connection.answerHandleService = true;
    EXPECT_EQ(Dispatch(1, Bytes{}), pyx::sOK);
}

TEST_F(StubTest, ObjectsByHandle)
{
    Make(pyx::remoting::kOptionNullFlags);
    Calc proxyOfPeer;
    services.connection.proxyObject = &proxyOfPeer;
    // An In object arrives as a proxy for its handle.
    EXPECT_EQ(Dispatch(2, Bytes{0x33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), pyx::sOK);
    EXPECT_EQ(services.connection.proxyHandle, 0x33u);
    EXPECT_EQ(target.attached, static_cast<ICalc*>(&proxyOfPeer));
    EXPECT_EQ(proxyOfPeer.Refs(), 1u); // released with the holder
    // Its null flag: no proxy, a null pointer.
    const uint32_t asked = services.connection.proxiesAsked;
    EXPECT_EQ(Dispatch(2, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0}), pyx::sOK);
    EXPECT_EQ(services.connection.proxiesAsked, asked);
    EXPECT_EQ(target.attached, nullptr);
    EXPECT_EQ(Reply(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0}));
    // An Out object goes back as a handle; a null out pointer when flagged.
    Calc peer;
    target.handOut = &peer;
    EXPECT_EQ(Dispatch(3, Bytes{0, 0, 0, 0}), pyx::sOK);
    EXPECT_EQ(services.connection.marshalledObject, static_cast<pyx::IObject*>(&peer));
    EXPECT_EQ(services.connection.marshalledIid, ICalc::IID);
    EXPECT_EQ(Reply(), (Bytes{0, 0, 0, 0, 0x51, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(peer.Refs(), 1u);
    EXPECT_EQ(Dispatch(3, Bytes{2, 0, 0, 0}), pyx::sOK);
    EXPECT_TRUE(target.gotNullOut);
    EXPECT_EQ(Reply(), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(StubTest, RemoteQueryInterface)
{
    Make(0);
    // Success: the handle service's result and the new handle.
    EXPECT_EQ(Dispatch(1000, Bytes{0x01, 0x00, 0x5A, 0x5A}), pyx::sOK);
    EXPECT_EQ(Reply(), (Bytes{0, 0, 0, 0, 0x51, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(services.connection.marshalledIid, ICalc::IID);
    EXPECT_EQ(target.Refs(), 2u); // the stub's own reference only
    // An interface the target lacks: its code, the preset reply.
    EXPECT_EQ(Dispatch(1000, Bytes{0x78, 0x56, 0x34, 0x12}), pyx::eInterfaceNotSupported);
    EXPECT_EQ(Reply(), (Bytes{0x24, 0x02, 0x02, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeSpecialMethod3: QueryInterface(305419896) failed with errCode = "
        "0x80000001. methodId = 1000, interface = 1515847681"));
    // A short request.
    EXPECT_EQ(Dispatch(1000, Bytes{1, 2, 3}), static_cast<result_t>(0x80020224u));
    EXPECT_TRUE(services.tracer.Contains(
        "PYX remoting, InvokeSpecialMethod3: invalid size of request data = 3. methodId = 1000"));
    // No handle made.
    services.connection.marshalResult = pyx::eAccessDenied;
    EXPECT_EQ(Dispatch(1000, Bytes{0x01, 0x00, 0x5A, 0x5A}), pyx::eAccessDenied);
    EXPECT_TRUE(services.tracer.Contains(
        "Cannot create stub handle for the requested interface 1515847681, errCode = 0x80000045"));
    EXPECT_EQ(Reply(), (Bytes{0x24, 0x02, 0x02, 0x80, 0, 0, 0, 0, 0, 0, 0, 0}));
    // A connection without its query service, and no connection at all.
    services.connection.marshalResult = pyx::sOK;
    services.connection.answerQueryService = false;
    EXPECT_EQ(Dispatch(1000, Bytes{0x01, 0x00, 0x5A, 0x5A}), pyx::eInterfaceNotSupported);
    reply.clear();
    const Bytes request{0x01, 0x00, 0x5A, 0x5A};
    EXPECT_EQ(stub->Dispatch(1000, request.data(), 4, reply, nullptr), pyx::eInvalidArgument);
}

TEST_F(StubTest, TheStubObject)
{
    Make(0);
    void* out = nullptr;
    EXPECT_EQ(stub->QueryInterface(0, &out), pyx::sOK);
    EXPECT_EQ(out, stub);
    EXPECT_EQ(stub->QueryInterface(pyx::IObjectStub2::IID, &out), pyx::sOK);
    EXPECT_EQ(stub->Release(), 2u);
    EXPECT_EQ(stub->Release(), 1u);
    out = stub;
    EXPECT_EQ(stub->QueryInterface(ICalc::IID, &out), pyx::eInterfaceNotSupported);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(stub->Reserved4(), pyx::sOK);
    // A stub takes no module lock unit; its release frees it (TearDown).
}

} // namespace
