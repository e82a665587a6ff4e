// The console plug-in's one client of the Intaro integration server: the
// per-user login data, the infrastructures loaded last, and four loads that
// run on a worker thread and answer through one signal. The view models of
// the infrastructure pages connect to the signal and move its result to the
// GUI thread themselves (it is emitted on the worker thread).
#pragma once

#include <framework/idisposable.h>
#include <services/intaro/infrastructure_data.h>

#include <pyx/base.h>

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <string>

namespace VDPlugin {
class IEnumInterfaces;
}

namespace services {

class ICertificateValidityLogic;

// The login data of the integration server (texts UTF-8).
struct ConnectionSettings
{
    std::string address;
    std::string login;
    std::string password;
    bool useDomainAuth = false;
    bool savePassword = false;

    bool operator==(const ConnectionSettings& other) const
    {
        return address == other.address && login == other.login && password == other.password &&
               useDomainAuth == other.useDomainAuth && savePassword == other.savePassword;
    }
};

class IServerConnectionBase : public framework::IDisposable
{
public:
    // Not supported: throws pyx::CheckResultFailedException 0x80000043.
    virtual void DecorateConnection() = 0;
    // Ends what the service is doing; 0 or the failure's result code.
    virtual pyx::result_t StopConnection() = 0;
    // Not-a-date-time until a load succeeded.
    virtual boost::posix_time::ptime GetLastConnectionTime() = 0;
    virtual ConnectionSettings GetConnectionSettings() = 0;
    // The logic that judges the server's certificate from the next check on.
    virtual void
    SetCertificateValidityLogic(const boost::shared_ptr<ICertificateValidityLogic>& logic) = 0;
};

namespace intaro {

class IIntaroService : public IServerConnectionBase
{
public:
    using InfrastructureListLoadedSignal =
        boost::signals2::signal<void(int result, const InfrastructureDataList& list)>;
    // The same answer with the number of the load it answers, so that a
    // page takes only the answer to its own request.
    using InfrastructureRequestAnsweredSignal = boost::signals2::signal<void(
        uint64_t request, int result, const InfrastructureDataList& list)>;

    // The four loads answer at once with the result of starting; the data
    // arrive through the signal. A load is refused (its code returned,
    // nothing else changed) while another runs.
    // All NSX infrastructures with descriptions, inventories and NSX data.
    virtual pyx::result_t LoadInfrastructureListAsynk(const ConnectionSettings& settings) = 0;
    // All NSX infrastructures with their descriptions only.
    virtual pyx::result_t LoadInfrastructureInfoListAsynk(const ConnectionSettings& settings) = 0;
    // The infrastructures of that id, with inventories (tenants' nodes
    // removed) and NSX data.
    virtual pyx::result_t LoadInventoryAsynk(const ConnectionSettings& settings,
                                             const std::string& infrastructureId) = 0;
    // The inventories of the console's tenant; 0x80000042 outside a tenant.
    virtual pyx::result_t LoadTenantInventoryAsync(const ConnectionSettings& settings) = 0;
    // The list delivered by the last successful load.
    virtual InfrastructureDataList GetInfrastructureDataList() = 0;
    // The stored login data under `key` (an infrastructure id, "Last" or a
    // server address), or defaults when none are stored.
    virtual ConnectionSettings LoadConnectionSettings(const std::string& key) = 0;
    // The stored login data for the console's management server.
    virtual ConnectionSettings LoadConnectionSettings() = 0;
    // 0x8000006B until the first request.
    virtual pyx::result_t GetLastResult() = 0;
    virtual InfrastructureListLoadedSignal& GetInfrastructureListLoadedSignal() = 0;
    // The number of the load accepted last: each accepted load takes the
    // next one (the first is 1), a refused one takes none, so the caller
    // reads its own right after the load was accepted. 0 before the first.
    virtual uint64_t GetLastRequestNumber() = 0;
    // Emitted for every answer right after the list-loaded signal, on the
    // same thread, with the number of the load it answers (an interrupted
    // load's 0x80000051 included).
    virtual InfrastructureRequestAnsweredSignal& GetInfrastructureRequestAnsweredSignal() = 0;
    // True on a tenant's console (the console context names a virtual
    // management server).
    virtual bool IsTenant() = 0;
    virtual std::string GetTenantId() = 0;
};

// The process-wide service: created over `pIfaces` at the first call, the
// same one afterwards (later arguments are ignored). Throws when it cannot
// be created; a later call tries again.
boost::shared_ptr<IIntaroService> CreateIntaroService(VDPlugin::IEnumInterfaces* pIfaces);
// Throws pyx::CheckFailedException "INTARO service is not initialized"
// before CreateIntaroService.
boost::shared_ptr<IIntaroService> GetIntaroService();
// Stops the service and lets go of it; nothing without a service.
void ReleaseIntaroService();

} // namespace intaro
} // namespace services
