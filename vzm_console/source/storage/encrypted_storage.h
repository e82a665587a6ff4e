// A storage that keeps every value in protected form inside another storage,
// its data storage. Each value is written under its own name and path as one
// binary value holding exactly the engine's protected bytes for the value's
// text: no type tag and no length, so a value is read back with the getter of
// the type it was written with. Values the data storage holds in any other
// form (a clear REG_SZ, say) are refused with the data storage's code.
//
// No lock and no state besides the two shares: concurrent calls are as safe
// as the data storage and the engine are.
#pragma once

#include <encryptionservice/encryptionengine.h>
#include <storage/istorage.h>

#include <boost/shared_ptr.hpp>

namespace framework {
namespace services {

class EncryptedStorage : public IStorage
{
public:
    // Neither may be empty (preconditions). Several encrypted storages may
    // share one engine and one data storage.
    EncryptedStorage(const boost::shared_ptr<IStorage>& dataStorage,
                     const boost::shared_ptr<EncryptionEngine>& encrypedEngine);

    // A new encrypted storage, with the same engine, over the data storage's
    // sub-storage of `subPath`.
    boost::shared_ptr<IStorage> GetSubStorage(const std::u16string& subPath) override;

    pyx::result_t GetBool(bool& value, const char16_t* name, const char16_t* path) override;
    pyx::result_t GetBinary(pyx::types::vector_t<uint8_t>& value, const char16_t* name,
                            const char16_t* path) override;
    pyx::result_t GetDword(uint32_t& value, const char16_t* name, const char16_t* path) override;
    pyx::result_t GetWString(std::u16string& value, const char16_t* name,
                             const char16_t* path) override;
    pyx::result_t GetString(std::string& value, const char16_t* name,
                            const char16_t* path) override;
    pyx::result_t GetString16(pyx::types::string16_t& value, const char16_t* name,
                              const char16_t* path) override;
    pyx::result_t GetString8(pyx::types::string8_t& value, const char16_t* name,
                             const char16_t* path) override;

    pyx::result_t SetBool(const bool& value, const char16_t* name, const char16_t* path) override;
    pyx::result_t SetBinary(const pyx::types::vector_t<uint8_t>& value, const char16_t* name,
                            const char16_t* path) override;
    pyx::result_t SetDword(const uint32_t& value, const char16_t* name,
                           const char16_t* path) override;
    pyx::result_t SetWString(const std::u16string& value, const char16_t* name,
                             const char16_t* path) override;
    pyx::result_t SetString(const std::string& value, const char16_t* name,
                            const char16_t* path) override;
    pyx::result_t SetString16(const pyx::types::string16_t& value, const char16_t* name,
                              const char16_t* path) override;
    pyx::result_t SetString8(const pyx::types::string8_t& value, const char16_t* name,
                             const char16_t* path) override;

private:
    template <class T> pyx::result_t Get(T& value, const char16_t* name, const char16_t* path);
    template <class Encrypt>
    pyx::result_t Set(Encrypt encrypt, const char16_t* name, const char16_t* path);

    const boost::shared_ptr<IStorage> m_dataStorage;
    const boost::shared_ptr<EncryptionEngine> m_engine;
};

} // namespace services
} // namespace framework
