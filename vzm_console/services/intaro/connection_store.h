// The Intaro service's per-user login data (the encrypted storage keeps
// "login", "address", "password" and "domainAuthUsed", the plain one "dt",
// under "INTARO\<key>\") and what the console's context says about the
// console: the management server's address and the tenant's id.
#pragma once

#include <services/intaro/iintaroservice.h>
#include <services/intaro/intaro_trace.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>

#include <string>

namespace VDPlugin {
class IEnumInterfaces;
}

namespace framework {
namespace services {
class IEnvironmentService;
class IStorage;
} // namespace services
} // namespace framework

namespace services {
namespace intaro {

class ConnectionStore
{
public:
    // Over the process's environment service and its per-user storages.
    // Throws a contract violation when `pIfaces`, the environment or one of
    // the storages is missing.
    ConnectionStore(VDPlugin::IEnumInterfaces* pIfaces, IntaroTrace trace);

    bool IsInDomain() const;

    // The settings and time stored under `key`; a failure (traced) when
    // nothing is stored or the key is empty, and then nothing is written.
    pyx::result_t Load(const std::string& key, ConnectionSettings& settings,
                       boost::posix_time::ptime& time);
    // Stores `settings` (the password only when savePassword is set) and
    // `time` under `key`; nothing for an empty key. The storages' failures
    // are traced and swallowed; only a key that cannot be formed throws.
    void Save(const std::string& key, const ConnectionSettings& settings,
              const boost::posix_time::ptime& time);

    // The management server's address ("SERVER_ADDR", else
    // "SERVER_ADDR_CONSOLE" of "NH_CONTEXT"); empty, traced, when there is
    // none.
    std::string QueryWdxAddress();
    // The virtual management server's id ("VSERVER_UID"); empty outside a
    // tenant.
    std::string QueryTenantId();

private:
    pyx::result_t LoadSettings(const std::u16string& path, ConnectionSettings& settings);
    pyx::result_t LoadTime(const std::u16string& path, boost::posix_time::ptime& time);
    void SaveSettings(const std::u16string& path, const ConnectionSettings& settings);
    void SaveTime(const std::u16string& path, const boost::posix_time::ptime& time);

    VDPlugin::IEnumInterfaces* const m_pIfaces;
    const IntaroTrace m_trace;
    boost::shared_ptr<framework::services::IEnvironmentService> m_environment;
    boost::shared_ptr<framework::services::IStorage> m_encryptedUserSettingsStorage;
    boost::shared_ptr<framework::services::IStorage> m_userSettingsStorage;
};

} // namespace intaro
} // namespace services
