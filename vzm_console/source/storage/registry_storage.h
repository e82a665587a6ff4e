// The plug-in's storage over one registry key, and the factories of the
// machine-wide and per-user storages.
#pragma once

#include <storage/istorage.h>

#include <win32/registry.h>

#include <boost/shared_ptr.hpp>

#include <string>

namespace framework {
namespace services {

// Every storage path lies below the product root key.
constexpr char16_t TestRootPathString[] = u"ValdrinWorks\\Components\\34\\Products\\";

// A storage over the key `path` below a hive root. It holds no key handle:
// every operation opens the key, does its work and closes it again, so one
// storage may be used from several threads at once. Getters open the key
// for reading only (a missing key gives 0x8000004B); setters create every
// missing key along the path.
//
// The full path of an operation is the storage's path directly followed by
// the path argument (no separator is added: sub-paths end in a backslash,
// such as settings\environment\).
class RegistryStorage : public IStorage
{
public:
    // `rootKey` must not be null; the path, given a trailing backslash when
    // it lacks one, must contain TestRootPathString. Both are contract
    // checks that throw.
    RegistryStorage(win32::RegKey rootKey, const std::u16string& path);

    // A storage over the same root and this path followed by `subPath`.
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

    win32::RegKey RootKey() const noexcept { return m_rootKey; }
    // Always ends in one backslash.
    const std::u16string& StoragePath() const noexcept { return m_storagePath; }

private:
    template <class T> pyx::result_t Get(T& value, const char16_t* name, const char16_t* path);
    template <class T>
    pyx::result_t Set(const T& value, const char16_t* name, const char16_t* path);

    win32::RegKey m_rootKey;
    std::u16string m_storagePath;
};

// A RegistryStorage over HKEY_LOCAL_MACHINE and `path`.
boost::shared_ptr<IStorage> CreateLocalMachineStorage(const std::u16string& path);
// A RegistryStorage over HKEY_CURRENT_USER and `path`.
boost::shared_ptr<IStorage> CreateCurrentUserStorage(const std::u16string& path);

} // namespace services
} // namespace framework
