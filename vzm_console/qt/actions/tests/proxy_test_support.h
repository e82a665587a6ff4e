// Stand-ins for the proxy-credentials prompt's tests: the current user's
// settings storages over the test's private registry (the encrypted one
// with the data protection of the private folder), and the registry files'
// bytes for searching them.
#pragma once

#include "storage/tests/storage_test_support.h"

#include <encryptionservice/encryptionengine.h>
#include <encryptionservice/encryptionservices.h>
#include <environment/ienvironmentservice.h>
#include <storage/encrypted_storage.h>
#include <storage/registry_storage.h>
#include <testsupport/host_fakes.h>
#include <testsupport/temp_env.h>

#include <boost/make_shared.hpp>

#include <dirent.h>
#include <functional>
#include <string>

namespace proxytest {

class ProxyEnvironmentService : public hosttest::FakeEnvironmentService
{
public:
    boost::shared_ptr<framework::services::IStorage>
    GetUserSettingsStorage(const std::u16string& sub) override
    {
        return framework::services::CreateCurrentUserStorage(storagetest::kProductKey + sub);
    }
    boost::shared_ptr<framework::services::IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& sub) override
    {
        return boost::make_shared<framework::services::EncryptedStorage>(
            GetUserSettingsStorage(sub),
            boost::make_shared<framework::services::EncryptionEngine>(
                framework::services::CreateWinCryptEncryptionService()));
    }
};

// Installs a new environment service; fixtures do it before the base
// services, which take the environment service when they start.
inline boost::shared_ptr<ProxyEnvironmentService> InstallEnvironment()
{
    auto service = boost::make_shared<ProxyEnvironmentService>();
    framework::services::g_EnvironmentRef = service;
    return service;
}

// Every byte of every file below `root`.
inline std::string FileBytes(const std::string& root)
{
    std::string all;
    std::function<void(const std::string&)> walk = [&](const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = folder + "/" + name;
            if (entry->d_type == DT_DIR)
                walk(path);
            else
                all += testsupport::ReadFile(path);
        }
        closedir(dir);
    };
    walk(root);
    return all;
}

// `text` (ASCII) as little-endian UTF-16 bytes.
inline std::string Utf16Bytes(const std::string& text)
{
    std::string bytes;
    for (char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

} // namespace proxytest
