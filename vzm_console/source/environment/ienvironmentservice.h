// The plug-in's process-wide source of facts about where it runs: folders,
// language, trace settings, registry key parts, per-user storages, user and
// domain, edition flags. Created first of all services and released last.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace framework {
namespace services {

class IStorage;
class EncryptionEngine;

// Wide text is UTF-16 (std::u16string); the language is UTF-8.
class IEnvironmentService : public framework::IDisposable
{
public:
    virtual std::u16string GetCurrentDir() = 0;
    virtual std::u16string GetDataFolder() = 0;
    virtual std::u16string GetPyxsmFolder() = 0;
    virtual std::u16string GetCacheFolder() = 0;
    virtual std::u16string GetCertificatesFolder() = 0;
    virtual std::u16string GetSkinPath() = 0;
    virtual std::string GetLanguage() = 0;
    virtual uint32_t GetTraceLevel() = 0;
    virtual std::u16string GetTraceFilePath() = 0;
    // An empty sub-path gives the storage of the product key itself.
    virtual boost::shared_ptr<IStorage> GetUserSettingsStorage(const std::u16string& subPath) = 0;
    virtual boost::shared_ptr<IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& subPath) = 0;
    virtual std::u16string GetOrganizationKey() = 0;
    virtual std::u16string GetProductKey() = 0;
    virtual boost::shared_ptr<EncryptionEngine> GetEncryptionEngine() = 0;
    virtual bool IsBeta() = 0;
    virtual bool IsInDomain() = 0;
    virtual std::u16string GetCurrentUserDomain() = 0;
    virtual std::u16string GetCurrentUserName() = 0;
    virtual bool IsEncryptionEnabled() = 0;
    virtual bool IsFstec() = 0;
};

// The process-wide service: empty before CreateEnvironmentService and after
// ReleaseEnvironmentService.
extern boost::shared_ptr<IEnvironmentService> g_EnvironmentRef;

// Creates the service and stores it in g_EnvironmentRef; throws the invariant
// exception "unexpected not null pointer" when one exists.
void CreateEnvironmentService(const std::u16string& pluginFolder,
                              const std::u16string& organization, const std::u16string& productKey);
// A copy of g_EnvironmentRef.
boost::shared_ptr<IEnvironmentService> GetEnvironmentService();
// Empties g_EnvironmentRef.
void ReleaseEnvironmentService();

} // namespace services
} // namespace framework
