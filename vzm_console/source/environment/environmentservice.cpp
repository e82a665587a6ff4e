// The environment service: reads the machine-wide settings under the
// product key once, at creation, and answers from memory afterwards.
#include "environment/ienvironmentservice.h"

#include "encryptionservice/encryptionengine.h"
#include "encryptionservice/encryptionservices.h"
#include "storage/encrypted_storage.h"
#include "storage/registry_path.h"
#include "storage/registry_storage.h"
#include "storage/ui_trace.h"

#include <pyx/contracts.h>
#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/trace.h>

#include <win32/user.h>

#include <boost/make_shared.hpp>

namespace framework {
namespace services {

namespace {

constexpr char16_t kEnvironmentPath[] = u"settings\\environment\\";
constexpr char16_t kTracePath[] = u"settings\\Trace\\";
constexpr char16_t kMissingField[] = u"???...???";

bool EndsInSeparator(const std::u16string& folder)
{
    return !folder.empty() && (folder.back() == u'\\' || folder.back() == u'/');
}

std::u16string WithoutTrailingSeparator(std::u16string folder)
{
    if (EndsInSeparator(folder))
        folder.pop_back();
    return folder;
}

// One trailing separator of the folder is dropped; an empty folder gives the
// name alone. File-system paths here join with "/".
std::u16string JoinFolder(const std::u16string& folder, const char16_t* name)
{
    const std::u16string base = WithoutTrailingSeparator(folder);
    if (base.empty())
        return name;
    return base + u"/" + name;
}

const char16_t* FieldOrMissing(const std::u16string& field)
{
    return field.empty() ? kMissingField : field.c_str();
}

class EnvironmentService final : public IEnvironmentService
{
public:
    EnvironmentService(const std::u16string& pluginFolder, const std::u16string& organization,
                       const std::u16string& productKey)
        : m_organization(organization), m_productKey(productKey),
          m_engine(boost::make_shared<EncryptionEngine>(CreateWinCryptEncryptionService()))
    {
        CONTRACT_INVARIANT_FALSE(m_organization.empty());
        CONTRACT_INVARIANT_FALSE(m_productKey.empty());

        RegistryPath regProductKey;
        regProductKey.Append(m_organization).Append(m_productKey);
        m_machineStorage =
            CONTRACT_REQUIRE_NOT_NULL(CreateLocalMachineStorage(regProductKey.String()));
        m_userStorage = CONTRACT_REQUIRE_NOT_NULL(CreateCurrentUserStorage(regProductKey.String()));

        SetDefaults(pluginFolder);
        RequestCurrentUserInfo();
        LoadSettings();
    }

    std::u16string GetCurrentDir() override { return m_currentDir; }
    std::u16string GetDataFolder() override { return m_dataFolder; }
    std::u16string GetPyxsmFolder() override { return JoinFolder(m_dataFolder, u"pyxsm"); }
    std::u16string GetCacheFolder() override { return JoinFolder(m_dataFolder, u"cache"); }
    std::u16string GetCertificatesFolder() override
    {
        return JoinFolder(m_dataFolder, u"certificates");
    }
    std::u16string GetSkinPath() override { return m_skinPath; }
    std::string GetLanguage() override { return m_language; }
    uint32_t GetTraceLevel() override { return m_traceLevel; }
    std::u16string GetTraceFilePath() override { return m_traceFilePath; }

    boost::shared_ptr<IStorage> GetUserSettingsStorage(const std::u16string& subPath) override
    {
        return m_userStorage->GetSubStorage(subPath);
    }
    boost::shared_ptr<IStorage>
    GetEncryptedUserSettingsStorage(const std::u16string& subPath) override
    {
        return boost::make_shared<EncryptedStorage>(GetUserSettingsStorage(subPath), m_engine);
    }

    std::u16string GetOrganizationKey() override { return m_organization; }
    std::u16string GetProductKey() override { return m_productKey; }
    boost::shared_ptr<EncryptionEngine> GetEncryptionEngine() override { return m_engine; }
    bool IsBeta() override { return false; }
    bool IsInDomain() override { return m_isInDomain; }
    std::u16string GetCurrentUserDomain() override { return m_userDomain; }
    std::u16string GetCurrentUserName() override { return m_userName; }
    bool IsEncryptionEnabled() override { return m_engine->IsEnabled(); }
    bool IsFstec() override { return m_isFstec; }

private:
    void SetDefaults(const std::u16string& pluginFolder)
    {
        m_currentDir = WithoutTrailingSeparator(pluginFolder);
        m_skinPath = m_currentDir + u"/skin";
        m_traceLevel = 0;
        m_traceFilePath = m_currentDir + u"/trace.";
        m_dataFolder = m_currentDir;
        m_language = "ru";
    }

    void RequestCurrentUserInfo() noexcept
    {
        (void)pyx::Guarded(::GetTracer(), "EnvironmentService: ", [&]() -> pyx::result_t {
            win32::DomainJoinInformation join;
            const uint32_t joinStatus = win32::GetDomainJoinInformation(join);
            detail::TraceUi(joinStatus == 0 ? pyx::trace_level::Info : pyx::trace_level::Error,
                            "EnvironmentService: NetGetJoinInformation", ", status = ", joinStatus,
                            ": Domain = ", joinStatus == 0 ? join.name.c_str() : nullptr,
                            ", type = ", static_cast<uint32_t>(join.status));
            m_isInDomain = joinStatus == 0 && join.status == win32::DomainJoinStatus::kDomain;

            win32::LoggedOnUserInformation user;
            const uint32_t userStatus = win32::GetLoggedOnUserInformation(user);
            if (userStatus == 0) {
                detail::TraceUi(pyx::trace_level::Info, "EnvironmentService: NetWkstaUserGetInfo",
                                ": wkui1_logon_domain = ", FieldOrMissing(user.logonDomain),
                                ", wkui1_logon_server = ", FieldOrMissing(user.logonServer),
                                ", wkui1_oth_domains = ", FieldOrMissing(user.otherDomains),
                                ", wkui1_username = ", FieldOrMissing(user.userName));
                m_userName = user.userName;
                m_userDomain = user.logonDomain;
            } else {
                detail::TraceUi(pyx::trace_level::Error, "EnvironmentService: NetWkstaUserGetInfo",
                                ", status = ", userStatus);
            }

            detail::TraceUi(pyx::trace_level::Detail,
                            "EnvironmentService: Request current user info",
                            ": Domain = ", m_userDomain, ", UserName = ", m_userName,
                            ", isInDomain = ", m_isInDomain ? 1 : 0);
            return pyx::sOK;
        });
    }

    void LoadSettings()
    {
        if (PYX_FAILED(m_machineStorage->GetString(m_language, u"lang", kEnvironmentPath)))
            detail::TraceUi(pyx::trace_level::Error,
                            "EnvironmentService: Failed to update language value");

        bool traceToFile = false;
        m_machineStorage->GetBool(traceToFile, u"TraceToFileEnable", kTracePath);
        m_traceLevel = 0;
        if (traceToFile)
            m_machineStorage->GetDword(m_traceLevel, u"TraceToFileLevel", kTracePath);
        // The folder counts whether or not tracing to file is on.
        std::u16string traceFolder;
        if (PYX_SUCCEEDED(
                m_machineStorage->GetWString(traceFolder, u"TraceFileFolder", kTracePath)) &&
            !traceFolder.empty())
            m_traceFilePath = JoinFolder(traceFolder, u"trace.");

        bool encryptionProhibited = false;
        m_machineStorage->GetBool(encryptionProhibited, u"EncryptionProhibited", kEnvironmentPath);
        m_engine->ResetEncryptionService(encryptionProhibited ? CreateNullEncryptionService()
                                                              : CreateWinCryptEncryptionService());

        // An empty value counts as none: the data would otherwise land
        // relative to whatever the working folder is.
        std::u16string dataFolder;
        if (PYX_SUCCEEDED(
                m_machineStorage->GetWString(dataFolder, u"DataFolder", kEnvironmentPath)) &&
            !dataFolder.empty())
            m_dataFolder = dataFolder;

        if (PYX_FAILED(m_machineStorage->GetBool(m_isFstec, u"IsFstec", kEnvironmentPath))) {
            detail::TraceUi(pyx::trace_level::Error, "EnvironmentService: Failed to update IsFstec "
                                                     "value (set default value = false)");
            m_isFstec = false;
        }
    }

    std::u16string m_currentDir;
    std::u16string m_dataFolder;
    std::u16string m_skinPath;
    uint32_t m_traceLevel = 0;
    std::u16string m_traceFilePath;
    std::string m_language;
    const std::u16string m_organization;
    const std::u16string m_productKey;
    std::u16string m_userName;
    std::u16string m_userDomain;
    bool m_isInDomain = false;
    bool m_isFstec = false;
    const boost::shared_ptr<EncryptionEngine> m_engine;
    boost::shared_ptr<IStorage> m_userStorage;
    boost::shared_ptr<IStorage> m_machineStorage;
};

} // namespace

void CreateEnvironmentService(const std::u16string& pluginFolder,
                              const std::u16string& organization, const std::u16string& productKey)
{
    CONTRACT_INVARIANT_NULL(g_EnvironmentRef);
    g_EnvironmentRef =
        boost::make_shared<EnvironmentService>(pluginFolder, organization, productKey);
}

} // namespace services
} // namespace framework
