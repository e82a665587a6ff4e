// The GUI facade: the console's way to the integration server. It lists the
// infrastructures, describes one, builds the inventory of one, and answers
// the NSX and tenant questions, each through the REST client.
//
// Every call but Shutdown and GetSettings runs under the facade lock for its
// whole length. Shutdown takes the client out under a short lock of its own
// and cancels its requests, so a running call ends at once with the
// cancellation's code.
#pragma once

#include "vzm_server_client.h"

#include <infra_manager/ishutdown.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>

#include <pyx/modruntime.h>
#include <pyx/object.h>
#include <pyx/objptr.h>

#include <mutex>

namespace vzm {
namespace vcenter {
namespace facade {

class VcGuiFacadeImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                        public IVcGuiFacade,
                        public IVcFacadeConstruct,
                        public IVcFacadeSettings,
                        public pyx::IShutdown
{
public:
    using Interfaces =
        pyx::InterfaceList<IVcGuiFacade, IVcFacadeConstruct, IVcFacadeSettings, pyx::IShutdown>;

    explicit VcGuiFacadeImpl(pyx::IServiceLocator* locator);
    VcGuiFacadeImpl(const VcGuiFacadeImpl&) = delete;
    VcGuiFacadeImpl& operator=(const VcGuiFacadeImpl&) = delete;
    // Shuts the client down first.
    ~VcGuiFacadeImpl();

    // IVcFacadeConstruct: SetSettings.
    pyx::result_t Construct(const VcFacadeSettings* settings) override;

    // A new client for the settings; only once it exists do the settings
    // become current and the previous client is shut down. A failure keeps
    // both the previous settings and the previous client.
    pyx::result_t SetSettings(const VcFacadeSettings* settings) override;
    // The settings in effect.
    pyx::result_t GetSettings(VcFacadeSettings* settings) override;

    // Cancels the client's outstanding requests and drops it; later calls
    // answer 0x8000006B until new settings come. 0 without a client.
    pyx::result_t Shutdown() override;

    pyx::result_t
    GetInfrastructureList(pyx::types::vector_t<InfrastructureListItem>& list) override;
    pyx::result_t GetInfrastructureInfo(const InfrastructureListItem& item,
                                        InfrastructureInfo& info) override;
    // Polls every batch of a new synchronizer, then builds one inventory of
    // them in one transaction; nothing is committed when a poll fails or the
    // server's version stops advancing. When no batch carried objects the
    // call fails with 0x80000071 and *inventory stays null.
    pyx::result_t GetInventory(const InfrastructureListItem& item, const InfrastructureInfo& info,
                               inventory::IInventory** inventory) override;
    pyx::result_t
    GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                      pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups) override;
    pyx::result_t
    GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                          pyx::types::vector_t<nsx::NsxServiceProfile>& profiles) override;
    pyx::result_t GetSecurityGroupInfo(const InfrastructureListItem& item,
                                       const pyx::types::string8_t& groupId,
                                       nsx::NsxSecurityGroupInfo& info) override;
    // 1 when the server had no updates.
    pyx::result_t GetTenantsInfoUpdates(const InfrastructureListItem& item,
                                        const pyx::string16_t& svmUuid,
                                        const pyx::string16_t& version,
                                        TenantsInfoUpdates& updates) override;
    pyx::result_t GetTenantInventory(const pyx::string16_t& serverId,
                                     TenantInventory& inventory) override;

private:
    // Runs `body` under the facade lock inside the facade's exception border.
    template <class Body> pyx::result_t Serialised(Body&& body);
    // A counted reference to the current client; throws pyx::SystemException
    // 0x8000006B "Can't get VzmServerClient" when there is none.
    pyx::objptr_t<VzmServerClient> Client();
    pyx::result_t RefuseNull(int32_t line, const char* expression);

    // Serialises the calls.
    pyx::CriticalSection m_facadeLock;
    // Guards m_settings and m_client; held only to copy or swap them.
    std::mutex m_stateLock;
    VcFacadeSettings m_settings;
    pyx::objptr_t<VzmServerClient> m_client;
};

} // namespace facade
} // namespace vcenter
} // namespace vzm
