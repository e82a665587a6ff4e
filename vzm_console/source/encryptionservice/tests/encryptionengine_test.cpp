#include <encryptionservice/encryptionengine.h>
#include <encryptionservice/encryptionservices.h>

#include <pyx/contracts.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = framework::services;
using Bytes = std::vector<uint8_t>;
using Protected = fs::EncryptionEngine::ProtectedData;

namespace {

// A back end that hands its input back unchanged (so the protected bytes are
// the text the engine formed) or a fixed reply, records what it was given,
// and can be told to refuse.
class FakeService final : public fs::IEncryptionService
{
public:
    bool IsEnabled() override { return enabled; }
    int Encode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        return Answer(data, size, out);
    }
    int Decode(const void* data, size_t size, std::vector<uint8_t>& out) override
    {
        return Answer(data, size, out);
    }

    bool enabled = true;
    int answer = 0;
    bool identity = true;
    Bytes reply;

    int calls = 0;
    bool lastWasNull = false;
    Bytes lastInput;

private:
    int Answer(const void* data, size_t size, std::vector<uint8_t>& out)
    {
        ++calls;
        lastWasNull = data == nullptr;
        const auto* bytes = static_cast<const uint8_t*>(data);
        lastInput.assign(bytes, bytes + size);
        if (answer != 0)
            return answer;
        out = identity ? lastInput : reply;
        return 0;
    }
};

Bytes Utf16Bytes(const std::u16string& text)
{
    Bytes bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

Protected ToProtected(const Bytes& bytes)
{
    Protected data;
    for (uint8_t b : bytes)
        data.push_back(b);
    return data;
}

Bytes ToBytes(const pyx::types::vector_t<uint8_t>& v)
{
    return Bytes(v.begin(), v.end());
}

class EncryptionEngineTest : public ::testing::Test
{
protected:
    boost::shared_ptr<FakeService> m_service = boost::make_shared<FakeService>();
    fs::EncryptionEngine m_engine{m_service};
};

TEST_F(EncryptionEngineTest, EveryTypeIsProtectedAsItsText)
{
    struct Case
    {
        const char* label;
        std::function<pyx::result_t(Protected&)> encrypt;
        std::u16string text;
    };
    const uint8_t bytes[] = {0x00, 0xAB, 0x1F};
    const std::vector<Case> cases = {
        {"uint32 0", [&](Protected& p) { return m_engine.Encrypt(0u, p); }, u"0"},
        {"uint32 max", [&](Protected& p) { return m_engine.Encrypt(4294967295u, p); },
         u"4294967295"},
        {"bool true", [&](Protected& p) { return m_engine.Encrypt(true, p); }, u"1"},
        {"bool false", [&](Protected& p) { return m_engine.Encrypt(false, p); }, u"0"},
        {"bytes", [&](Protected& p) { return m_engine.Encrypt(bytes, bytes + 3, p); }, u"00AB1F"},
        {"every nibble",
         [&](Protected& p) {
             const uint8_t all[] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
             return m_engine.Encrypt(all, all + 8, p);
         },
         u"0123456789ABCDEF"},
        {"std::string as UTF-8",
         [&](Protected& p) { return m_engine.Encrypt(std::string("\xC3\xA9"), p); }, u"\u00E9"},
        {"string8_t as UTF-8",
         [&](Protected& p) {
             return m_engine.Encrypt(pyx::types::string8_t("\xF0\x9F\x98\x80"), p);
         },
         u"\U0001F600"},
        {"string16_t", [&](Protected& p) { return m_engine.Encrypt(pyx::string16_t(u"ab"), p); },
         u"ab"},
        {"wstring with a lone surrogate",
         [&](Protected& p) { return m_engine.Encrypt(std::u16string(u"a\xD800"), p); }, u"a\xD800"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Protected out;
        ASSERT_EQ(pyx::sOK, c.encrypt(out));
        EXPECT_FALSE(m_service->lastWasNull);
        EXPECT_EQ(Utf16Bytes(c.text), m_service->lastInput);
        EXPECT_EQ(Utf16Bytes(c.text), ToBytes(out));
    }
}

TEST_F(EncryptionEngineTest, EmptyTextReachesTheBackEndAsNullAndZero)
{
    Protected out = ToProtected({1});
    m_service->identity = false;
    m_service->reply = {7, 7};
    ASSERT_EQ(pyx::sOK, m_engine.Encrypt(std::u16string(), out));
    EXPECT_TRUE(m_service->lastWasNull);
    EXPECT_TRUE(m_service->lastInput.empty());
    // Exactly the back end's bytes, nothing added.
    EXPECT_EQ((Bytes{7, 7}), ToBytes(out));

    const uint8_t none = 0;
    ASSERT_EQ(pyx::sOK, m_engine.Encrypt(&none, &none, out));
    EXPECT_TRUE(m_service->lastWasNull);

    // No protected bytes: null and 0 on the way back too.
    m_service->reply = {};
    std::u16string text = u"keep";
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(Protected(), text));
    EXPECT_TRUE(m_service->lastWasNull);
    EXPECT_EQ(u"", text);
    pyx::types::vector_t<uint8_t> binary = ToProtected({1});
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(Protected(), binary));
    EXPECT_TRUE(binary.empty());
}

// The mended reading: a number or bool only from a text that is wholly a
// 32-bit decimal number; anything else is 0x80000046 with the output kept.
TEST_F(EncryptionEngineTest, NumbersAndBoolsAreReadOnlyFromWholeDecimalText)
{
    struct Case
    {
        std::u16string text;
        pyx::result_t result;
        uint32_t number;
    };
    const pyx::result_t bad = pyx::eInvalidArgument;
    const std::vector<Case> cases = {
        {u"0", pyx::sOK, 0},
        {u"1", pyx::sOK, 1},
        {u"42", pyx::sOK, 42},
        {u"007", pyx::sOK, 7},
        {u"4294967295", pyx::sOK, 4294967295u},
        {u"4294967296", bad, 0},
        {u"99999999999999999999", bad, 0},
        {u" 42abc", bad, 0},
        {u"42abc", bad, 0},
        {u" 42", bad, 0},
        {u"42 ", bad, 0},
        {u"-1", bad, 0},
        {u"+1", bad, 0},
        {u"", bad, 0},
        {u"abc", bad, 0},
        {u"\u0661", bad, 0}, // a digit of another script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const Protected data = ToProtected(Utf16Bytes(c.text));
        uint32_t number = 77;
        EXPECT_EQ(c.result, m_engine.Decrypt(data, number));
        EXPECT_EQ(c.result == pyx::sOK ? c.number : 77u, number);
        bool flag = false;
        EXPECT_EQ(c.result, m_engine.Decrypt(data, flag));
        EXPECT_EQ(c.result == pyx::sOK && c.number != 0, flag);
        bool set = true;
        EXPECT_EQ(c.result, m_engine.Decrypt(data, set));
        EXPECT_EQ(c.result == pyx::sOK ? c.number != 0 : true, set);
    }
}

// The mended reading: malformed hexadecimal is 0x80000046, not an exception.
TEST_F(EncryptionEngineTest, BytesAreReadFromHexadecimalOfEitherCase)
{
    struct Case
    {
        std::u16string text;
        pyx::result_t result;
        Bytes bytes;
    };
    const std::vector<Case> cases = {
        {u"00AB1F", pyx::sOK, {0x00, 0xAB, 0x1F}},
        {u"00ab1f", pyx::sOK, {0x00, 0xAB, 0x1F}},
        {u"fF", pyx::sOK, {0xFF}},
        {u"abc", pyx::eInvalidArgument, {}},
        {u"0G", pyx::eInvalidArgument, {}},
        {u"G0", pyx::eInvalidArgument, {}},
        {u"0 ", pyx::eInvalidArgument, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        pyx::types::vector_t<uint8_t> value = ToProtected({9});
        EXPECT_EQ(c.result, m_engine.Decrypt(ToProtected(Utf16Bytes(c.text)), value));
        EXPECT_EQ(c.result == pyx::sOK ? c.bytes : Bytes{9}, ToBytes(value));
    }
    // One odd byte is no code unit: an empty text, an empty vector.
    pyx::types::vector_t<uint8_t> value = ToProtected({9});
    EXPECT_EQ(pyx::sOK, m_engine.Decrypt(ToProtected({'A'}), value));
    EXPECT_TRUE(value.empty());
}

TEST(HexStringTest, HelpersRoundTripAndNameTheirFaults)
{
    const uint8_t bytes[] = {0x00, 0x7F, 0x80, 0xFF};
    const std::u16string text = fs::detail::ToHexString(bytes, bytes + 4);
    EXPECT_EQ(u"007F80FF", text);
    EXPECT_EQ(Bytes(bytes, bytes + 4), ToBytes(fs::detail::FromHexString(text)));
    try {
        fs::detail::FromHexString(u"abc");
        ADD_FAILURE() << "odd length accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Hex string has odd length", e.what());
    }
    try {
        fs::detail::FromHexString(u"0G");
        ADD_FAILURE() << "invalid symbol accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ("Hex string has invalid symbol", e.what());
    }
}

TEST_F(EncryptionEngineTest, DecryptedTextIsConvertedPerType)
{
    // Five bytes: two code units, the fifth byte ignored.
    std::u16string wide;
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(ToProtected({'a', 0, 'b', 0, 'c'}), wide));
    EXPECT_EQ(u"ab", wide);

    // A pair becomes one four-byte sequence.
    const Protected pair = ToProtected(Utf16Bytes(u"\U0001F600"));
    std::string narrow;
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(pair, narrow));
    EXPECT_EQ("\xF0\x9F\x98\x80", narrow);
    pyx::types::string8_t s8;
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(pair, s8));
    EXPECT_EQ(narrow, std::string(s8.data(), s8.size()));

    // A lone surrogate has no UTF-8 form: the narrow forms refuse the text
    // (what they handed out, Encrypt could not take back) and keep their
    // output; the UTF-16 form gives it as it is.
    const Protected lone = ToProtected(Utf16Bytes(u"\U0001F600\xD800"));
    narrow = "kept";
    EXPECT_EQ(pyx::eInvalidArgument, m_engine.Decrypt(lone, narrow));
    EXPECT_EQ("kept", narrow);
    s8 = pyx::types::string8_t("kept");
    EXPECT_EQ(pyx::eInvalidArgument, m_engine.Decrypt(lone, s8));
    EXPECT_EQ("kept", std::string(s8.data(), s8.size()));
    pyx::string16_t s16;
    ASSERT_EQ(pyx::sOK, m_engine.Decrypt(lone, s16));
    EXPECT_EQ(std::u16string(u"\U0001F600\xD800"), std::u16string(s16.data(), s16.size()));
}

TEST_F(EncryptionEngineTest, InvalidUtf8IsRefusedBeforeTheBackEnd)
{
    Protected out = ToProtected({5});
    EXPECT_EQ(pyx::eInvalidArgument, m_engine.Encrypt(pyx::types::string8_t("ab\xC3"), out));
    EXPECT_EQ(pyx::eInvalidArgument, m_engine.Encrypt(std::string("\x80"), out));
    EXPECT_EQ(0, m_service->calls);
    EXPECT_EQ(Bytes{5}, ToBytes(out));
}

TEST_F(EncryptionEngineTest, MemoryRunningOutInAConversionIsAResultCode)
{
    testsupport::CountingAllocator allocator;
    pyx::string16_t s16(u"keep", pyx::Allocator<char16_t>(&allocator));
    pyx::types::string8_t s8("keep", pyx::Allocator<char>(&allocator));
    allocator.FailAll(true);
    const Protected data = ToProtected(Utf16Bytes(u"a text longer than the inline room"));
    EXPECT_EQ(pyx::eOutOfMemory, m_engine.Decrypt(data, s16));
    EXPECT_EQ(pyx::eOutOfMemory, m_engine.Decrypt(data, s8));
    allocator.FailAll(false);
    EXPECT_EQ(u"keep", std::u16string(s16.data(), s16.size()));
    EXPECT_EQ("keep", std::string(s8.data(), s8.size()));
}

TEST_F(EncryptionEngineTest, BackEndRefusalIsUnspecifiedErrorWithOutputsKept)
{
    m_service->answer = 2;
    Protected out = ToProtected({5});
    EXPECT_EQ(pyx::eUnspecifiedError, m_engine.Encrypt(std::u16string(u"x"), out));
    EXPECT_EQ(pyx::eUnspecifiedError, m_engine.Encrypt(true, out));
    EXPECT_EQ(Bytes{5}, ToBytes(out));
    std::u16string text = u"keep";
    EXPECT_EQ(pyx::eUnspecifiedError, m_engine.Decrypt(out, text));
    EXPECT_EQ(u"keep", text);
}

TEST(EncryptionEngineInertTest, InertBackEndRefusesEverything)
{
    fs::EncryptionEngine engine(fs::CreateNullEncryptionService());
    EXPECT_FALSE(engine.IsEnabled());
    Protected out = ToProtected({5});
    const uint8_t bytes[] = {1};
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(std::u16string(u"x"), out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(std::string("x"), out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(pyx::types::string8_t("x"), out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(pyx::string16_t(u"x"), out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(1u, out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(true, out));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Encrypt(bytes, bytes + 1, out));
    EXPECT_EQ(Bytes{5}, ToBytes(out));

    std::u16string wide = u"keep";
    std::string narrow = "keep";
    uint32_t number = 3;
    bool flag = true;
    pyx::types::vector_t<uint8_t> binary = ToProtected({9});
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Decrypt(out, wide));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Decrypt(out, narrow));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Decrypt(out, number));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Decrypt(out, flag));
    EXPECT_EQ(pyx::eUnspecifiedError, engine.Decrypt(out, binary));
    EXPECT_EQ(u"keep", wide);
    EXPECT_EQ("keep", narrow);
    EXPECT_EQ(3u, number);
    EXPECT_TRUE(flag);
    EXPECT_EQ(Bytes{9}, ToBytes(binary));
}

TEST_F(EncryptionEngineTest, BackEndMustNeverBeEmpty)
{
    try {
        fs::EncryptionEngine engine{boost::shared_ptr<fs::IEncryptionService>()};
        ADD_FAILURE() << "an empty back end was accepted";
    } catch (
        const code_contracts::NullPointerException<code_contracts::RequireViolationException>& e) {
        EXPECT_STREQ("service", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
    m_service->enabled = false;
    try {
        m_engine.ResetEncryptionService(boost::shared_ptr<fs::IEncryptionService>());
        ADD_FAILURE() << "an empty back end was accepted";
    } catch (
        const code_contracts::NullPointerException<code_contracts::InvariantViolationException>&
            e) {
        EXPECT_STREQ("service", e.GetSourceInfo().expression);
        EXPECT_EQ("unexpected null pointer", e.GetDescription());
    }
    // The old back end stays; the engine asks it on every call.
    EXPECT_FALSE(m_engine.IsEnabled());
    m_service->enabled = true;
    EXPECT_TRUE(m_engine.IsEnabled());

    // A reset drops the engine's share of the old back end.
    m_engine.ResetEncryptionService(fs::CreateNullEncryptionService());
    EXPECT_EQ(1, m_service.use_count());
    EXPECT_FALSE(m_engine.IsEnabled());
}

} // namespace
