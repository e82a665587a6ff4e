// The console plug-in helpers' serialization error and the descriptor look-up
// that throws it.
#include <brixel/struct_descriptor.h>

#include <brixel/exceptions.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/roundtrip_cases.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

namespace rt = testsupport::rt;

std::string Narrow(const pyx::string16_t& text)
{
    std::string out;
    for (char16_t unit : text)
        out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
    return out;
}

TEST(SerializableObjectErrorTest, DescriptionCodeAndSerid)
{
    struct Case
    {
        std::function<void()> thrower;
        const char* description;
    };
    const Case cases[] = {
        {[] { throw brixel::helpers::SerializableObjectError(u"Can't get metainfo", 0x5D09D3F0u); },
         "\"Can't get metainfo\" {serid:0x5d09d3f0}: failed, Unspecified error (0x8000004b)"},
        {[] {
             throw brixel::helpers::SerializableObjectError(u"Can't get metainfo", 0x5D09D3F0u)
                 << pyx::detail::ErrorResult(pyx::eNotFound);
         },
         "\"Can't get metainfo\" {serid:0x5d09d3f0}: failed, Not found (0x8000004c)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        try {
            c.thrower();
            ADD_FAILURE() << "no exception";
        } catch (const pyx::Exception& e) {
            EXPECT_STREQ("SerializableObjectError", e.what());
            EXPECT_EQ(c.description, Narrow(e.GetDescription()));
            EXPECT_EQ(0, e.GetSubcode());
        }
    }

    const brixel::helpers::SerializableObjectError serializable(u"d", 7);
    EXPECT_EQ(pyx::eUnspecifiedError, serializable.GetCode());
    EXPECT_EQ(nullptr, serializable.GetFile());
    EXPECT_EQ(7u, serializable.GetSerid());
}

TEST(SerializableObjectErrorTest, ABorderTracesItWithItsCode)
{
    testsupport::RecordingTracer tracer;
    pyx::result_t untraced = 0;
    pyx::result_t traced = 0;
    try {
        throw brixel::helpers::SerializableObjectError(u"m", 1);
    } catch (...) {
        untraced = pyx::detail::ResultFromCurrentException();
        traced = pyx::detail::TraceError(&tracer, "Exception during object construction: ");
    }
    EXPECT_EQ(static_cast<pyx::result_t>(0x8000004Bu), untraced);
    EXPECT_EQ(untraced, traced);
    const auto lines = tracer.Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(300u, lines[0].level);
    EXPECT_EQ("Exception during object construction: SerializableObjectError - \"m\" "
              "{serid:0x00000001}: failed, Unspecified error (0x8000004b). At (0) ",
              lines[0].text);
}

TEST(GetStructDescriptor, AnswersOrThrowsWithTheProvidersResult)
{
    testsupport::MetaInfoRegistry registry;
    const pyx::SerObjDescriptorEntry* leaf = rt::Descriptor(rt::kLeafId);
    registry.Register(leaf);
    EXPECT_EQ(brixel::helpers::GetStructDescriptor(&registry, rt::kLeafId), leaf);

    try {
        brixel::helpers::GetStructDescriptor(&registry, 0x12345678u);
        FAIL() << "no exception";
    } catch (const brixel::helpers::SerializableObjectError& error) {
        EXPECT_EQ(error.GetCode(), pyx::eNotFound);
        EXPECT_EQ(error.GetDescriptionText(), u"Can't get metainfo");
        EXPECT_STREQ(error.GetFile(), "component\\brixel\\helpers\\common\\get_struct_descriptor");
        EXPECT_EQ(error.GetLine(), 40);
        EXPECT_EQ(error.GetSerid(), 0x12345678u);
    }
}

} // namespace
