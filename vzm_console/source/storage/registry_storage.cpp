#include <storage/registry_storage.h>

#include <storage/registry_key.h>
#include <storage/ui_trace.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

#include <boost/make_shared.hpp>

namespace framework {
namespace services {

namespace {

std::u16string FullPath(const std::u16string& storagePath, const char16_t* path)
{
    return path ? storagePath + path : storagePath;
}

} // namespace

RegistryStorage::RegistryStorage(win32::RegKey rootKey, const std::u16string& path)
    : m_rootKey(CONTRACT_REQUIRE_NOT_NULL(rootKey)), m_storagePath(path)
{
    if (m_storagePath.empty() || m_storagePath.back() != u'\\')
        m_storagePath += u'\\';
    CONTRACT_REQUIRE(m_storagePath.find(TestRootPathString) != std::u16string::npos);
}

boost::shared_ptr<IStorage> RegistryStorage::GetSubStorage(const std::u16string& subPath)
{
    return boost::make_shared<RegistryStorage>(m_rootKey, m_storagePath + subPath);
}

template <class T>
pyx::result_t RegistryStorage::Get(T& value, const char16_t* name, const char16_t* path)
{
    // Only std::bad_alloc can come out of the registry helpers.
    return detail::GuardedUi("UI\tRead from registry: ", [&] {
        return ReadRegistryValue(m_rootKey, FullPath(m_storagePath, path).c_str(), name, value);
    });
}

template <class T>
pyx::result_t RegistryStorage::Set(const T& value, const char16_t* name, const char16_t* path)
{
    return detail::GuardedUi("UI\tWrite to registry: ", [&] {
        return WriteRegistryValue(m_rootKey, FullPath(m_storagePath, path).c_str(), name, value);
    });
}

pyx::result_t RegistryStorage::GetBool(bool& value, const char16_t* name, const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetBinary(pyx::types::vector_t<uint8_t>& value, const char16_t* name,
                                         const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetDword(uint32_t& value, const char16_t* name, const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetWString(std::u16string& value, const char16_t* name,
                                          const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetString(std::string& value, const char16_t* name,
                                         const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetString16(pyx::types::string16_t& value, const char16_t* name,
                                           const char16_t* path)
{
    return Get(value, name, path);
}
pyx::result_t RegistryStorage::GetString8(pyx::types::string8_t& value, const char16_t* name,
                                          const char16_t* path)
{
    return Get(value, name, path);
}

pyx::result_t RegistryStorage::SetBool(const bool& value, const char16_t* name,
                                       const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetBinary(const pyx::types::vector_t<uint8_t>& value,
                                         const char16_t* name, const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetDword(const uint32_t& value, const char16_t* name,
                                        const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetWString(const std::u16string& value, const char16_t* name,
                                          const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetString(const std::string& value, const char16_t* name,
                                         const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetString16(const pyx::types::string16_t& value,
                                           const char16_t* name, const char16_t* path)
{
    return Set(value, name, path);
}
pyx::result_t RegistryStorage::SetString8(const pyx::types::string8_t& value, const char16_t* name,
                                          const char16_t* path)
{
    return Set(value, name, path);
}

boost::shared_ptr<IStorage> CreateLocalMachineStorage(const std::u16string& path)
{
    return boost::make_shared<RegistryStorage>(win32::kRegLocalMachine, path);
}

boost::shared_ptr<IStorage> CreateCurrentUserStorage(const std::u16string& path)
{
    return boost::make_shared<RegistryStorage>(win32::kRegCurrentUser, path);
}

} // namespace services
} // namespace framework
