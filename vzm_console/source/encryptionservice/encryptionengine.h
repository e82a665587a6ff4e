// Turns typed values into protected bytes and back. Every value first
// becomes UTF-16 text; only that text's code units (little-endian, no
// terminator) reach the back end, and the protected bytes are exactly what
// the back end answered: no header, no length, no type tag. Whoever
// decrypts must therefore know the value's type.
//
// Text of each type: strings as they are (8-bit strings read as UTF-8),
// numbers in decimal without sign or leading zeros, bool as the number 1 or
// 0, bytes as uppercase hexadecimal, two digits per byte.
//
// Result codes: 0 success; 0x8000004B the back end refused; 0x80000046 an
// 8-bit string that is not UTF-8, or decrypted text that is not a value of
// the asked type (a number or bool whose whole text is not a decimal number
// of 32 bits, bytes whose text is not an even count of hexadecimal digits);
// 0x80000041 memory ran out inside a text conversion. On failure the output
// is left as it was. Memory running out elsewhere throws std::bad_alloc.
//
// Encrypt and Decrypt keep no state and may run on several threads at once;
// ResetEncryptionService must not run while the engine is in use.
#pragma once

#include <encryptionservice/iencryptionservice.h>

#include <pyx/base.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace framework {
namespace services {

class EncryptionEngine
{
public:
    using ProtectedData = pyx::types::vector_t<uint8_t>;

    // `service` must not be empty (precondition).
    explicit EncryptionEngine(const boost::shared_ptr<IEncryptionService>& service);
    EncryptionEngine(const EncryptionEngine&) = delete;
    EncryptionEngine& operator=(const EncryptionEngine&) = delete;

    // Replaces the back end; an empty `service` is refused (invariant) and
    // the old back end stays.
    void ResetEncryptionService(const boost::shared_ptr<IEncryptionService>& service);

    // The current back end's answer; Encrypt and Decrypt never consult it.
    bool IsEnabled() const;

    pyx::result_t Encrypt(const pyx::types::string8_t& value, ProtectedData& protectedData) const;
    pyx::result_t Encrypt(const pyx::types::string16_t& value, ProtectedData& protectedData) const;
    pyx::result_t Encrypt(const std::string& value, ProtectedData& protectedData) const;
    pyx::result_t Encrypt(const std::u16string& value, ProtectedData& protectedData) const;
    pyx::result_t Encrypt(const uint32_t& value, ProtectedData& protectedData) const;
    pyx::result_t Encrypt(const bool& value, ProtectedData& protectedData) const;
    // The bytes [first, last).
    pyx::result_t Encrypt(const uint8_t* first, const uint8_t* last,
                          ProtectedData& protectedData) const;
    // A bare text literal would otherwise be taken as a bool.
    pyx::result_t Encrypt(const char* value, ProtectedData& protectedData) const = delete;
    pyx::result_t Encrypt(const char16_t* value, ProtectedData& protectedData) const = delete;

    pyx::result_t Decrypt(const ProtectedData& protectedData, pyx::types::string8_t& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData, pyx::types::string16_t& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData, std::string& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData, std::u16string& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData, uint32_t& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData, bool& value) const;
    pyx::result_t Decrypt(const ProtectedData& protectedData,
                          pyx::types::vector_t<uint8_t>& value) const;

private:
    pyx::result_t EncryptText(const std::u16string& text, ProtectedData& protectedData) const;
    pyx::result_t DecryptText(const ProtectedData& protectedData, std::u16string& text,
                              bool& anyBytes) const;

    boost::shared_ptr<IEncryptionService> m_service;
};

namespace detail {

// Uppercase hexadecimal, two digits per byte, high nibble first.
std::u16string ToHexString(const uint8_t* first, const uint8_t* last);
// Digits of either case back into bytes. Throws std::invalid_argument
// "Hex string has odd length" or "Hex string has invalid symbol".
pyx::types::vector_t<uint8_t> FromHexString(const std::u16string& text,
                                            const pyx::Allocator<uint8_t>& allocator = {});

} // namespace detail

} // namespace services
} // namespace framework
