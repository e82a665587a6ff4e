// Objects passed by handle: the text form of a handle and the two
// conversions with their traces.
#include "remoting_fakes.h"

#include <pyx/trace.h>

#include <gtest/gtest.h>

#include <ios>
#include <sstream>

namespace {

using namespace remoting_fakes;

// The inner scope destroys the stream before LastText is read, while the record itself is still
// alive at the return. The text must therefore have reached the tracer by the time the stream is
// gone. Begin is checked first because a stream over a record no tracer took would leave nothing
// to read back.
std::string TextOf(uint64_t handle, bool hex, bool showBase)
{
    testsupport::RecordingTracer tracer;
    pyx::detail::TraceRecord record;
    EXPECT_TRUE(record.Begin(&tracer, pyx::trace_level::Error));
    {
        pyx::detail::TraceStream stream(&record);
        if (hex)
            stream << std::hex;
        if (showBase)
            stream << std::showbase;
        stream << pyx::remoting::HandleText{handle};
    }
    return tracer.LastText();
}

TEST(HandleTextTest, PrefixesAndNumber)
{
    // Bit 63 chooses Cr over Lc, bit 62 chooses Wh over If, and the low bits are the number. So 3
    // shifted by 62, plus 1, sets both and reads Cr-Wh-1. The number follows the stream's own
    // flags: 0x1F prints as 1f with hex and as 0x1f once showbase is added.
    struct Case
    {
        uint64_t handle;
        bool hex;
        bool showBase;
        const char* text;
    };
    const Case cases[] = {
        {(1ull << 63) | 5, false, false, "Cr-If-5"},
        {(1ull << 62) | 12, false, false, "Lc-Wh-12"},
        {(3ull << 62) | 1, false, false, "Cr-Wh-1"},
        {0, false, false, "Lc-If-0"},
        // Bits 60 and 61 are not shown.
        {(3ull << 60) | 7, false, false, "Lc-If-7"},
        {0x1F, true, false, "Lc-If-1f"},
        {0x1F, true, true, "Lc-If-0x1f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextOf(c.handle, c.hex, c.showBase), c.text) << std::hex << c.handle;
}

class HandleConversionTest : public ::testing::Test
{
protected:
    // Every call builds a new context, so no counter carries over from an earlier conversion. The
    // pointers refer to the fixture's services member, which outlives each context made in a test
    // body.
    pyx::remoting::MarshalContext Context()
    {
        return {&services.connection,
                &services.allocator,
                &services.tracer,
                &services.registry,
                0,
                0,
                false};
    }
    RemotingServices services;
};

TEST_F(HandleConversionTest, NullObjectsAndZeroHandlesNeedNoHandleService)
{
    // Starts at 99 so that the zero checked afterwards must have been written by the call.
    uint64_t handle = 99;
    EXPECT_EQ(pyx::remoting::MarshalObjectToHandle(0x13FEBAF7u, nullptr, &handle, Context()),
              pyx::sOK);
    EXPECT_EQ(handle, 0u);
    void* out = &services;
    handle = 0;
    EXPECT_EQ(pyx::remoting::CreateProxyFromHandle(0x7BD7A217u, &handle, &out, Context()),
              pyx::sOK);
    EXPECT_EQ(out, nullptr);
    // With a zero handle even a null out pointer is accepted, because there is no object to store.
    EXPECT_EQ(pyx::remoting::CreateProxyFromHandle(0x7BD7A217u, &handle, nullptr, Context()),
              pyx::sOK);
    // The sum covers both directions: one request to the connection, either way, would make it
    // nonzero.
    EXPECT_EQ(services.connection.marshals + services.connection.proxiesAsked, 0u);
}

TEST_F(HandleConversionTest, FailuresAreReturnedAndTraced)
{
    Calc object;
    uint64_t handle = 0;
    services.connection.marshalResult = pyx::eAccessDenied;
    EXPECT_EQ(pyx::remoting::MarshalObjectToHandle(0x13FEBAF7u, &object, &handle, Context()),
              pyx::eAccessDenied);
    // The traced address is that of the IObject base, hence the cast before the integer
    // conversion. This message gives the iid in hex, while the proxy message below gives it in
    // decimal: 0x7BD7A217 is 2077729303.
    std::ostringstream expected;
    expected << "PYX_remoting: Unable to marshal an object @0x" << std::hex
             << reinterpret_cast<uintptr_t>(static_cast<pyx::IObject*>(&object))
             << " with iid 13febaf7";
    EXPECT_EQ(services.tracer.LastText(), expected.str());
    EXPECT_EQ(services.tracer.Lines().back().level, pyx::trace_level::Error);

    services.connection.proxyResult = pyx::eNotFound;
    handle = (1ull << 63) | 5;
    void* out = nullptr;
    EXPECT_EQ(pyx::remoting::CreateProxyFromHandle(0x7BD7A217u, &handle, &out, Context()),
              pyx::eNotFound);
    EXPECT_EQ(services.tracer.LastText(),
              "PYX remoting: Unable to create a proxy object with iid 2077729303 for handle "
              "Cr-If-5");
    EXPECT_EQ(services.connection.proxyHandle, handle);

    // Without a tracer that takes the record, nothing is traced.
    services.tracer.Clear();
    // Clear comes first, so an empty list afterwards belongs to the refused call alone. The error
    // code is still returned, which shows that the result doesn't depend on tracing.
    services.tracer.RefuseAll(true);
    EXPECT_EQ(pyx::remoting::CreateProxyFromHandle(0x7BD7A217u, &handle, &out, Context()),
              pyx::eNotFound);
    EXPECT_TRUE(services.tracer.Lines().empty());
}

TEST_F(HandleConversionTest, SuccessReturnsTheHandleServicesAnswer)
{
    Calc object;
    uint64_t handle = 0;
    EXPECT_EQ(pyx::remoting::MarshalObjectToHandle(0x13FEBAF7u, &object, &handle, Context()),
              pyx::sOK);
    EXPECT_EQ(handle, 0x51u);
    EXPECT_EQ(services.connection.marshalledIid, 0x13FEBAF7u);
    services.connection.proxyObject = &object;
    void* out = nullptr;
    EXPECT_EQ(pyx::remoting::CreateProxyFromHandle(0x7BD7A217u, &handle, &out, Context()),
              pyx::sOK);
    // A void pointer carries no type, so the address must be exactly that of the IObject base for
    // a caller to cast it back.
    EXPECT_EQ(out, static_cast<pyx::IObject*>(&object));
    object.Release();
}

} // namespace
