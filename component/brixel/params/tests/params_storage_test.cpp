// Value conversions between the engine's variants and console values, and
// the storage operations the engine relies on.
#include "converter_fixture.h"
#include "params_serializer.h"
#include "params_storage.h"

#include <cstring>
#include <functional>
#include <limits>

namespace paramstest {
namespace {

using brixel::omnideck::ParamsArrayStorage;
using brixel::omnideck::ParamsRootNode;
using brixel::omnideck::ParamsSerializer;
using brixel::omnideck::ParamsStorageContext;
using VDPAR::Params;
using VDPAR::Value;

constexpr uint64_t kTicks2000 = 125911584000000000ULL;
constexpr uint64_t kTicks1970 = 116444736000000000ULL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;

uint64_t TicksOf(int64_t seconds)
{
    return static_cast<uint64_t>(static_cast<int64_t>(kTicks1970) +
                                 seconds * static_cast<int64_t>(kTicksPerSecond));
}

class ConversionTest : public ConverterTest
{
protected:
    // Writes a Narrow filled by `fill`; the result code, the tree in *out.
    pyx::result_t Write(const std::function<void(Narrow&)>& fill, CAutoPtr<Params>& out)
    {
        pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kNarrowId));
        fill(*static_cast<Narrow*>(holder.get()));
        return converter().StructureToParams(holder, out);
    }
    // Reads `params` into a default Narrow.
    pyx::result_t Read(const CAutoPtr<Params>& params, Narrow& out, uint32_t mode = 1)
    {
        pyx::anydescrptr_holder_t<void> holder = MakeHolder(Descriptor(kNarrowId));
        CAutoPtr<Params> unsupported;
        const pyx::result_t result =
            converter().ParamsToStructure(params, mode, holder, unsupported);
        out = *static_cast<Narrow*>(holder.get());
        return result;
    }
    CAutoPtr<Params> Single(const char16_t* name, Value* adopted)
    {
        CAutoPtr<Value> value(adopted);
        CAutoPtr<Params> params(VDPAR_CreateParams());
        params->SetValue(name, value.get());
        return params;
    }
    CAutoPtr<VDPAR::ValuesFactory> factory{VDPAR_CreateValuesFactory()};
};

TEST_F(ConversionTest, WritesAndReadsEachRowBothWays)
{
    struct Row
    {
        const char* name;
        std::function<void(Narrow&)> fill;
        const char16_t* entry;
        std::function<bool(const Value&)> written;
        std::function<bool(const Narrow&)> read;
    };
    const Row rows[] = {
        {"8-bit -1 is 255", [](Narrow& n) { n.i8 = -1; }, u"i8",
         [](const Value& v) { return v.GetType() == Value::INT_T && v.GetInt() == 255; },
         [](const Narrow& n) { return n.i8 == -1; }},
        {"16-bit -1 is 65535", [](Narrow& n) { n.i16 = -1; }, u"i16",
         [](const Value& v) { return v.GetInt() == 65535; },
         [](const Narrow& n) { return n.i16 == -1; }},
        {"u64 max is long -1", [](Narrow& n) { n.u64 = std::numeric_limits<uint64_t>::max(); },
         u"u64", [](const Value& v) { return v.GetType() == Value::LONG_T && v.GetLong() == -1; },
         [](const Narrow& n) { return n.u64 == std::numeric_limits<uint64_t>::max(); }},
        {"2000-01-01", [](Narrow& n) { n.when = pyx::datetime_t(kTicks2000); }, u"when",
         [](const Value& v) {
             return v.GetType() == Value::DATE_TIME_T && v.GetDateTime() == 946684800;
         },
         [](const Narrow& n) { return n.when.GetValue() == kTicks2000; }},
        {"the epoch", [](Narrow& n) { n.when = pyx::datetime_t(kTicks1970); }, u"when",
         [](const Value& v) { return v.GetDateTime() == 0; },
         [](const Narrow& n) { return n.when.GetValue() == kTicks1970; }},
        {"2038-01-19 03:14:07", [](Narrow& n) { n.when = pyx::datetime_t(TicksOf(INT32_MAX)); },
         u"when", [](const Value& v) { return v.GetDateTime() == INT32_MAX; },
         [](const Narrow& n) { return n.when.GetValue() == TicksOf(INT32_MAX); }},
        {"1901-12-13 20:45:52", [](Narrow& n) { n.when = pyx::datetime_t(TicksOf(INT32_MIN)); },
         u"when", [](const Value& v) { return v.GetDateTime() == INT32_MIN; },
         [](const Narrow& n) { return n.when.GetValue() == TicksOf(INT32_MIN); }},
        {"empty blob", [](Narrow&) {}, u"bytes",
         [](const Value& v) {
             uint32_t size = 1;
             v.GetBlob(&size);
             return v.GetType() == Value::BINARY_T && size == 0;
         },
         [](const Narrow& n) { return n.bytes.size() == 0; }},
        {"UTF-8 text", [](Narrow& n) { n.narrow = pyx::types::string8_t("gr\xC3\xBC\xC3\x9F"); },
         u"narrow",
         [](const Value& v) {
             return v.GetType() == Value::STRING_T && std::u16string(v.GetString()) == u"grüß";
         },
         [](const Narrow& n) {
             return std::string(n.narrow.data(), n.narrow.size()) == "gr\xC3\xBC\xC3\x9F";
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CAutoPtr<Params> params;
        ASSERT_EQ(Write(row.fill, params), 0) << Traces();
        CAutoPtr<Value> entry = At(params.get(), row.entry);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(row.written(*entry));
        Narrow read;
        ASSERT_EQ(Read(params, read), 0) << Traces();
        EXPECT_TRUE(row.read(read));
    }
}

TEST_F(ConversionTest, RefusesWhatTheConsoleWouldStoreAsAnotherValue)
{
    struct Row
    {
        const char* name;
        std::function<void(Narrow&)> fill;
        const char* field;
    };
    const Row rows[] = {
        {"after 2038-01-19 03:14:07",
         [](Narrow& n) { n.when = pyx::datetime_t(TicksOf(int64_t(INT32_MAX) + 1)); }, "when"},
        {"before 1901-12-13 20:45:52",
         [](Narrow& n) { n.when = pyx::datetime_t(TicksOf(int64_t(INT32_MIN) - 1)); }, "when"},
        {"zero file time", [](Narrow& n) { n.when = pyx::datetime_t(0); }, "when"},
        {"not a date", [](Narrow& n) { n.when = pyx::datetime_t(); }, "when"},
        {"embedded U+0000", [](Narrow& n) { n.wide = pyx::string16_t(u"a\0b", 3); }, "wide"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        services.tracer.Clear();
        CAutoPtr<Params> params;
        EXPECT_EQ(Write(row.fill, params), pyx::eNotMatched);
        EXPECT_FALSE(params);
        EXPECT_TRUE(services.tracer.Contains(
            std::string("ParamsStorageBase::SetValue: cannot convert value '") + row.field + "'"))
            << Traces();
    }
}

TEST_F(ConversionTest, ReadsIntegersThatFitTheFieldSignedOrUnsigned)
{
    struct Row
    {
        const char16_t* entry;
        int32_t stored;
        pyx::result_t expected;
        std::function<bool(const Narrow&)> check;
    };
    const Row rows[] = {
        {u"i8", 255, 0, [](const Narrow& n) { return n.i8 == -1; }},
        {u"u8", -1, 0, [](const Narrow& n) { return n.u8 == 255; }},
        {u"i8", -128, 0, [](const Narrow& n) { return n.i8 == -128; }},
        {u"u8", 300, pyx::eNotMatched, nullptr},
        {u"i8", -129, pyx::eNotMatched, nullptr},
        {u"u16", -32768, 0, [](const Narrow& n) { return n.u16 == 32768; }},
        {u"i16", 65535, 0, [](const Narrow& n) { return n.i16 == -1; }},
        {u"i16", 65536, pyx::eNotMatched, nullptr},
    };
    for (const Row& row : rows) {
        const std::u16string entry(row.entry);
        SCOPED_TRACE(std::string(entry.begin(), entry.end()) + " " + std::to_string(row.stored));
        services.tracer.Clear();
        Narrow read;
        EXPECT_EQ(Read(Single(row.entry, factory->CreateInt(row.stored)), read), row.expected);
        if (row.check)
            EXPECT_TRUE(row.check(read));
        else
            EXPECT_TRUE(
                services.tracer.Contains("ParamsStorageBase::GetValue: cannot convert value '" +
                                         std::string(entry.begin(), entry.end()) + "'"));
    }
}

TEST_F(ConversionTest, AStringIsNoInteger)
{
    Narrow read;
    EXPECT_EQ(Read(Single(u"i16", factory->CreateString(u"12")), read), pyx::eNotMatched);
    const auto lines = services.tracer.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().level, 300u);
    EXPECT_EQ(lines.back().text, "ParamsStorageBase::GetValue: cannot convert value 'i16'");
}

TEST_F(ConversionTest, ALoneSurrogateHasNoNarrowForm)
{
    const char16_t lone[] = {u'x', 0xD800, 0};
    Narrow read;
    EXPECT_EQ(Read(Single(u"narrow", factory->CreateString(lone)), read), pyx::eNotMatched);
    Narrow wide;
    EXPECT_EQ(Read(Single(u"wide", factory->CreateString(lone)), wide), 0);
    EXPECT_EQ(wide.wide.size(), 2u);
}

class ArrayStorageTest : public ConverterTest
{
protected:
    ArrayStorageTest()
        : serializer(new ParamsSerializer(&services.locator)), factory(VDPAR_CreateValuesFactory()),
          array(factory->CreateArray(12))
    {
        serializer->AddRef();
    }
    ~ArrayStorageTest() override { serializer->Release(); }

    ParamsSerializer* serializer;
    CAutoPtr<VDPAR::ValuesFactory> factory;
    CAutoPtr<Value> array;
};

TEST_F(ArrayStorageTest, NodeNamesFollowTheStorageContract)
{
    ParamsRootNode<ParamsArrayStorage> storage(
        ParamsStorageContext{&services.locator, serializer, 1}, nullptr, array.get());
    struct Row
    {
        uint32_t index;
        bool withBuffer;
        uint32_t room;
        pyx::result_t expected;
        uint32_t length;
        const char* text; // what the buffer holds afterwards
    };
    const Row rows[] = {
        {10, true, 2, 0, 2, "10#"},                    // exactly the length: no terminator
        {10, true, 3, 0, 2, "10"},                     // room for the terminator
        {10, true, 1, pyx::eBufferTooSmall, 2, "###"}, // nothing written
        {10, false, 0, 0, 2, "###"},                   // the length only
        {3, true, 4, 0, 1, "3"},
        {12, true, 4, pyx::eInvalidArgument, 4, "###"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.index) + "/" + std::to_string(row.room));
        char buffer[4] = {'#', '#', '#', '#'};
        uint32_t length = row.room;
        EXPECT_EQ(storage.GetNodeName(row.index, row.withBuffer ? buffer : nullptr, &length),
                  row.expected);
        EXPECT_EQ(length, row.length);
        EXPECT_EQ(std::string(buffer, std::strlen(row.text)), row.text);
    }
    EXPECT_EQ(storage.GetNodeName(1, nullptr, nullptr), pyx::eInvalidArgument);
}

TEST_F(ArrayStorageTest, IndexNamesMustFitThirtyTwoBits)
{
    ParamsRootNode<ParamsArrayStorage> storage(
        ParamsStorageContext{&services.locator, serializer, 1}, nullptr, array.get());
    const pyx::types::variant_t seven(int32_t{7});
    EXPECT_EQ(storage.SetValue("0000", &seven, 0), 0);
    const pyx::types::variant_t eight(int32_t{8});
    for (const char* name : {"4294967296", "x", "", "12", "-1"})
        EXPECT_NE(storage.SetValue(name, &eight, 0), 0) << name;
    CAutoPtr<Value> first(array->GetAt(0));
    EXPECT_EQ(first->GetInt(), 7);
    uint32_t count = 0;
    EXPECT_EQ(storage.GetValuesCount(&count), 0);
    EXPECT_EQ(count, 12u);
}

} // namespace
} // namespace paramstest
