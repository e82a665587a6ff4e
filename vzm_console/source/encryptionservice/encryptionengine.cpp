#include <encryptionservice/encryptionengine.h>

#include <storage/ui_trace.h>

#include <pyx/contracts.h>
#include <pyx/results.h>
#include <pyx/textconv.h>

#include <stdexcept>
#include <vector>

namespace framework {
namespace services {

namespace {

const std::u16string& HexDigits()
{
    static const std::u16string digits = u"0123456789ABCDEF";
    return digits;
}

// Position modulo 16 is the digit's value, for either case.
const std::u16string& HexSymbols()
{
    static const std::u16string symbols = u"0123456789ABCDEF0123456789abcdef";
    return symbols;
}

uint8_t HexValue(char16_t symbol)
{
    const size_t position = HexSymbols().find(symbol);
    if (position == std::u16string::npos)
        throw std::invalid_argument("Hex string has invalid symbol");
    return static_cast<uint8_t>(position % 16);
}

// The whole text must be decimal digits of a number that fits 32 bits.
bool ParseDecimal(const std::string& text, uint32_t& value) noexcept
{
    if (text.empty())
        return false;
    uint64_t number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

pyx::result_t TraceConversionFailure(const char* message, pyx::result_t result) noexcept
{
    detail::TraceUi(pyx::trace_level::Error, message);
    return result;
}

// The UTF-8 form of a decrypted text, as a number's text is read.
pyx::result_t DecryptedTextToString(const std::u16string& text, std::string& value)
{
    std::string converted;
    const pyx::result_t result =
        pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), converted, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Decrypt data: Failed to convert wstring to string: ",
                                      result);
    value.swap(converted);
    return pyx::sOK;
}

} // namespace

namespace detail {

std::u16string ToHexString(const uint8_t* first, const uint8_t* last)
{
    const std::u16string& digits = HexDigits();
    std::u16string text;
    text.reserve(2 * static_cast<size_t>(last - first));
    for (; first != last; ++first) {
        text += digits[*first >> 4];
        text += digits[*first & 0x0F];
    }
    return text;
}

pyx::types::vector_t<uint8_t> FromHexString(const std::u16string& text,
                                            const pyx::Allocator<uint8_t>& allocator)
{
    if (text.size() % 2 != 0)
        throw std::invalid_argument("Hex string has odd length");
    pyx::types::vector_t<uint8_t> bytes(allocator);
    bytes.reserve(static_cast<uint32_t>(text.size() / 2));
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(HexValue(text[i]) << 4 | HexValue(text[i + 1])));
    return bytes;
}

} // namespace detail

EncryptionEngine::EncryptionEngine(const boost::shared_ptr<IEncryptionService>& service)
    : m_service(CONTRACT_REQUIRE_NOT_NULL(service))
{
}

void EncryptionEngine::ResetEncryptionService(const boost::shared_ptr<IEncryptionService>& service)
{
    m_service = CONTRACT_INVARIANT_NOT_NULL(service);
}

bool EncryptionEngine::IsEnabled() const
{
    return m_service->IsEnabled();
}

pyx::result_t EncryptionEngine::EncryptText(const std::u16string& text,
                                            ProtectedData& protectedData) const
{
    std::vector<uint8_t> bytes;
    bytes.reserve(2 * text.size());
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    std::vector<uint8_t> answer;
    if (m_service->Encode(bytes.empty() ? nullptr : bytes.data(), bytes.size(), answer) != 0)
        return pyx::eUnspecifiedError;
    if (answer.size() > ProtectedData::max_size())
        throw std::length_error("vector::append");
    ProtectedData result;
    result.append(answer.data(), static_cast<uint32_t>(answer.size()));
    protectedData = std::move(result);
    return pyx::sOK;
}

pyx::result_t EncryptionEngine::DecryptText(const ProtectedData& protectedData,
                                            std::u16string& text, bool& anyBytes) const
{
    std::vector<uint8_t> answer;
    if (m_service->Decode(protectedData.empty() ? nullptr : protectedData.data(),
                          protectedData.size(), answer) != 0)
        return pyx::eUnspecifiedError;
    anyBytes = !answer.empty();
    // A trailing odd byte is no code unit.
    const size_t count = answer.size() / 2;
    text.resize(count);
    for (size_t i = 0; i < count; ++i)
        text[i] = static_cast<char16_t>(answer[2 * i] | answer[2 * i + 1] << 8);
    return pyx::sOK;
}

// --- encryption ------------------------------------------------------------------

pyx::result_t EncryptionEngine::Encrypt(const pyx::types::string8_t& value,
                                        ProtectedData& protectedData) const
{
    std::u16string text;
    const pyx::result_t result =
        pyx::text::Utf8ToUtf16(value.data(), value.data() + value.size(), text, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Encrypt data: Failed to convert string8_t to wstring: ",
                                      result);
    return EncryptText(text, protectedData);
}

pyx::result_t EncryptionEngine::Encrypt(const pyx::types::string16_t& value,
                                        ProtectedData& protectedData) const
{
    std::u16string text;
    const pyx::result_t result =
        pyx::text::CopyUtf16(value.data(), value.data() + value.size(), text, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Encrypt data: Failed to convert string16_t to wstring: ",
                                      result);
    return EncryptText(text, protectedData);
}

pyx::result_t EncryptionEngine::Encrypt(const std::string& value,
                                        ProtectedData& protectedData) const
{
    // Always UTF-8, never the ANSI code page.
    std::u16string text;
    const pyx::result_t result =
        pyx::text::Utf8ToUtf16(value.data(), value.data() + value.size(), text, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Encrypt data: Failed to convert string to wstring: ",
                                      result);
    return EncryptText(text, protectedData);
}

pyx::result_t EncryptionEngine::Encrypt(const std::u16string& value,
                                        ProtectedData& protectedData) const
{
    return EncryptText(value, protectedData);
}

pyx::result_t EncryptionEngine::Encrypt(const uint32_t& value, ProtectedData& protectedData) const
{
    return Encrypt(std::to_string(value), protectedData);
}

pyx::result_t EncryptionEngine::Encrypt(const bool& value, ProtectedData& protectedData) const
{
    const pyx::result_t result = Encrypt(value ? 1u : 0u, protectedData);
    return PYX_FAILED(result) ? result : pyx::sOK;
}

pyx::result_t EncryptionEngine::Encrypt(const uint8_t* first, const uint8_t* last,
                                        ProtectedData& protectedData) const
{
    return EncryptText(detail::ToHexString(first, last), protectedData);
}

// --- decryption ------------------------------------------------------------------

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData,
                                        pyx::types::string8_t& value) const
{
    std::u16string text;
    bool anyBytes = false;
    pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_FAILED(result))
        return result;
    pyx::types::string8_t converted(value.get_allocator());
    result = pyx::text::Utf16ToUtf8(text.data(), text.data() + text.size(), converted, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Decrypt data: Failed to convert wstring to string8_t: ",
                                      result);
    value = std::move(converted);
    return pyx::sOK;
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData,
                                        pyx::types::string16_t& value) const
{
    std::u16string text;
    bool anyBytes = false;
    pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_FAILED(result))
        return result;
    pyx::types::string16_t copy(value.get_allocator());
    result = pyx::text::CopyUtf16(text.data(), text.data() + text.size(), copy, 0);
    if (PYX_FAILED(result))
        return TraceConversionFailure("Decrypt data: Failed to convert wstring to string16_t: ",
                                      result);
    value = std::move(copy);
    return pyx::sOK;
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData,
                                        std::string& value) const
{
    std::u16string text;
    bool anyBytes = false;
    const pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_FAILED(result))
        return result;
    return DecryptedTextToString(text, value);
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData,
                                        std::u16string& value) const
{
    std::u16string text;
    bool anyBytes = false;
    const pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_SUCCEEDED(result))
        value.swap(text);
    return result;
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData, uint32_t& value) const
{
    std::u16string text;
    bool anyBytes = false;
    pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_FAILED(result))
        return result;
    std::string digits;
    result = DecryptedTextToString(text, digits);
    if (PYX_FAILED(result))
        return result;
    // Only the whole text as written by Encrypt counts: a partly numeric or
    // empty text would otherwise pass for a number. The text itself may be
    // a secret and is not traced.
    uint32_t number = 0;
    if (!ParseDecimal(digits, number)) {
        detail::TraceUi(pyx::trace_level::Error,
                        "Decrypt data: decrypted text is not a 32-bit decimal number");
        return pyx::eInvalidArgument;
    }
    value = number;
    return pyx::sOK;
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData, bool& value) const
{
    uint32_t number = 0;
    const pyx::result_t result = Decrypt(protectedData, number);
    if (PYX_FAILED(result))
        return result;
    value = number != 0;
    return pyx::sOK;
}

pyx::result_t EncryptionEngine::Decrypt(const ProtectedData& protectedData,
                                        pyx::types::vector_t<uint8_t>& value) const
{
    std::u16string text;
    bool anyBytes = false;
    const pyx::result_t result = DecryptText(protectedData, text, anyBytes);
    if (PYX_FAILED(result))
        return result;
    if (!anyBytes) {
        pyx::types::vector_t<uint8_t> empty(value.get_allocator());
        value.swap(empty);
        return pyx::sOK;
    }
    try {
        pyx::types::vector_t<uint8_t> bytes = detail::FromHexString(text, value.get_allocator());
        value.swap(bytes);
    } catch (const std::invalid_argument& error) {
        // Protected data of another type, or damaged in a way the back end
        // could not see: a wrong value, not a reason to unwind the caller.
        detail::TraceUi(pyx::trace_level::Error,
                        "Decrypt data: Failed to convert wstring to binary: ", error.what());
        return pyx::eInvalidArgument;
    }
    return pyx::sOK;
}

} // namespace services
} // namespace framework
