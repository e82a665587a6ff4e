/*
 * Encrypts each value before handing it to another storage as binary, and decrypts it on the way
 * back. The typed getters all run through the Get template and the typed setters through Set, so
 * the order of steps and the error handling stand in one place. Both templates do their work
 * inside GuardedUi. The typed methods only choose the form in which the engine receives the value.
 */
#include <storage/encrypted_storage.h>

#include <storage/ui_trace.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <boost/make_shared.hpp>

namespace framework {
namespace services {

namespace {

// Memory running out inside the engine or the data storage leaves as
// 0x80000041, never as an exception.
const char* const kBorderPrefix = "UI\tEncrypted storage: ";

} // namespace

// The checks run in the initialisers because both members are const and cannot be set later. The
// data storage is checked first, following the order of declaration.
EncryptedStorage::EncryptedStorage(const boost::shared_ptr<IStorage>& dataStorage,
                                   const boost::shared_ptr<EncryptionEngine>& encrypedEngine)
    : m_dataStorage(CONTRACT_REQUIRE_NOT_NULL(dataStorage)),
      m_engine(CONTRACT_REQUIRE_NOT_NULL(encrypedEngine))
{
}

// Not run inside GuardedUi, as there is no result code to carry a failure: an exception from
// make_shared reaches the caller. The engine is shared with the new storage, not copied.
boost::shared_ptr<IStorage> EncryptedStorage::GetSubStorage(const std::u16string& subPath)
{
    return boost::make_shared<EncryptedStorage>(m_dataStorage->GetSubStorage(subPath), m_engine);
}

// The type of the output selects the engine's Decrypt overload. The template can be defined here
// rather than in the header because it is private and used only in this file.
template <class T>
pyx::result_t EncryptedStorage::Get(T& value, const char16_t* name, const char16_t* path)
{
    return detail::GuardedUi(kBorderPrefix, [&] {
        pyx::types::vector_t<uint8_t> protectedData;
        const pyx::result_t result = m_dataStorage->GetBinary(protectedData, name, path);
        // The data storage's code goes back unchanged, so a caller can still tell a missing value
        // from other failures. The output has not been touched at this point.
        if (PYX_FAILED(result))
            return result;
        // Decrypts straight into the caller's variable, so the rule that a failed getter leaves
        // its output alone depends here on the engine.
        const pyx::result_t decrypted = m_engine->Decrypt(protectedData, value);
        // Any other success code is turned into sOK, while failure codes pass through as they are.
        return PYX_FAILED(decrypted) ? decrypted : pyx::sOK;
    });
}

// Takes the encryption step as a callable that fills the buffer it is given. This lets SetBinary
// pass a range where the other setters pass a single value.
template <class Encrypt>
pyx::result_t EncryptedStorage::Set(Encrypt encrypt, const char16_t* name, const char16_t* path)
{
    return detail::GuardedUi(kBorderPrefix, [&] {
        pyx::types::vector_t<uint8_t> protectedData;
        // Encryption comes first, so when it fails the data storage is never called and the
        // earlier value stays in place.
        const pyx::result_t result = encrypt(protectedData);
        if (PYX_FAILED(result))
            return result;
        const pyx::result_t written = m_dataStorage->SetBinary(protectedData, name, path);
        return PYX_FAILED(written) ? written : pyx::sOK;
    });
}

// Flags are kept as 32-bit numbers, and any number except 0 reads as true: a stored 2 gives true.
// The local number keeps the caller's flag unchanged when the read fails.
pyx::result_t EncryptedStorage::GetBool(bool& value, const char16_t* name, const char16_t* path)
{
    uint32_t number = 0;
    const pyx::result_t result = Get(number, name, path);
    if (PYX_SUCCEEDED(result))
        value = number != 0;
    return result;
}
pyx::result_t EncryptedStorage::GetBinary(pyx::types::vector_t<uint8_t>& value,
                                          const char16_t* name, const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t EncryptedStorage::GetDword(uint32_t& value, const char16_t* name,
                                         const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t EncryptedStorage::GetWString(std::u16string& value, const char16_t* name,
                                           const char16_t* path)
{
    return Get(value, name, path);
}
// The string getters do no conversion of their own: each hands its own string type to the engine.
pyx::result_t EncryptedStorage::GetString(std::string& value, const char16_t* name,
                                          const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t EncryptedStorage::GetString16(pyx::types::string16_t& value, const char16_t* name,
                                            const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t EncryptedStorage::GetString8(pyx::types::string8_t& value, const char16_t* name,
                                           const char16_t* path)
{
    return Get(value, name, path);
}

pyx::result_t EncryptedStorage::SetBool(const bool& value, const char16_t* name,
                                        const char16_t* path)
{
    // Held as uint32_t so that the same Encrypt overload is chosen as in SetDword. A flag set to
    // true is therefore stored like the number 1, which is the form GetBool reads. Capturing it by
    // reference is fine because Set runs the callable before it returns.
    const uint32_t number = value ? 1u : 0u;
    return Set([&](auto& out) { return m_engine->Encrypt(number, out); }, name, path);
}
pyx::result_t EncryptedStorage::SetBinary(const pyx::types::vector_t<uint8_t>& value,
                                          const char16_t* name, const char16_t* path)
{
    // Bytes go to the engine as a begin and end pair, unlike the other types, which are passed
    // whole.
    return Set([&](auto& out) { return m_engine->Encrypt(value.begin(), value.end(), out); }, name,
               path);
}
pyx::result_t EncryptedStorage::SetDword(const uint32_t& value, const char16_t* name,
                                         const char16_t* path)
{
    return Set([&](auto& out) { return m_engine->Encrypt(value, out); }, name, path);
}
pyx::result_t EncryptedStorage::SetWString(const std::u16string& value, const char16_t* name,
                                           const char16_t* path)
{
    return Set([&](auto& out) { return m_engine->Encrypt(value, out); }, name, path);
}
pyx::result_t EncryptedStorage::SetString(const std::string& value, const char16_t* name,
                                          const char16_t* path)
{
    return Set([&](auto& out) { return m_engine->Encrypt(value, out); }, name, path);
}
pyx::result_t EncryptedStorage::SetString16(const pyx::types::string16_t& value,
                                            const char16_t* name, const char16_t* path)
{
    return Set([&](auto& out) { return m_engine->Encrypt(value, out); }, name, path);
}
pyx::result_t EncryptedStorage::SetString8(const pyx::types::string8_t& value, const char16_t* name,
                                           const char16_t* path)
{
    // The lambda refers to the caller's string without copying it, which holds because the
    // encryption is finished before Set returns.
    return Set([&](auto& out) { return m_engine->Encrypt(value, out); }, name, path);
}

} // namespace services
} // namespace framework
