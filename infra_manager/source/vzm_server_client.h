// The client of the integration server's REST API under "api/1.0/": every
// request with its path, body and answer reading.
//
// Ids, types, versions and other values that go into paths and queries are
// percent-encoded (all but A-Z, a-z, 0-9 and "-._~"), so an id holding "/"
// or "?" stays one segment; the values the server really uses go out
// unchanged.
#pragma once

#include "inventory_sync.h"
#include "rest_client.h"

#include <infra_manager/ishutdown.h>
#include <infra_manager_schema/structures.h>
#include <infra_manager_schema/tenants.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <pyx/string.h>
#include <pyx/vector.h>

#include <atomic>
#include <mutex>

namespace vzm {

// The result code of an HTTP status: below 300 0; 401 0x80000045; 403
// 0x80000066; 410 0x8000005B; 503 0xA0770001; any other 0x8000004B.
pyx::result_t HttpStatusToResult(uint16_t status) noexcept;

class VzmServerClient : public pyx::IShutdown
{
public:
    // Throws what the transport's constructor throws.
    VzmServerClient(pyx::IServiceLocator* locator, const RestClientSettings& settings);
    // For tests: over a given transport.
    VzmServerClient(pyx::IServiceLocator* locator, pyx::objptr_t<IRestClient> transport);
    virtual ~VzmServerClient();

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;
    // Cancels every outstanding request; later requests fail at once.
    pyx::result_t Shutdown() override;

    // "im/" + type + "/" + id + "/", each value percent-encoded: the prefix
    // of every path of one infrastructure.
    static pyx::string16_t InfrastructurePath(const InfrastructureListItem& item);
    void UseInfrastructure(const InfrastructureListItem& item);

    // Throws pyx::ResultCodeException "REST error: " + the start of the body
    // for a status that maps to a failure (a 503 passes with ignore503).
    void CheckResponse(const RestResponse& response, bool ignore503) const;

    // Connects with `settings` and lists the infrastructures; the result
    // code.
    static pyx::result_t TestConnection(pyx::IServiceLocator* locator,
                                        const RestClientSettings& settings) noexcept;

    void QueryInfrastructures(pyx::types::vector_t<InfrastructureListItem>& list);
    void QueryInfrastructureInfo(InfrastructureInfo& info);

    pyx::types::string8_t CreateSynchronizerImpl(const ObjectSetSpec* objectSet,
                                                 const pyx::types::vector_t<FilterSpec>& filters);
    void PollInventorySync(const pyx::types::string8_t& synchronizerId,
                           const pyx::types::string8_t& version, ObjectUpdates& updates);

    void GetVmProtectionInfoList(const pyx::string16_t& prefix,
                                 const pyx::types::string8_t& svmUuid,
                                 pyx::types::vector_t<VmProtectionInfo>& list);
    void SetVmProtectionInfoList(const pyx::string16_t& prefix,
                                 const pyx::types::string8_t& svmUuid,
                                 const pyx::types::vector_t<VmProtectionInfo>& list);

    void
    GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                      pyx::types::vector_t<vcenter::facade::nsx::NsxSecurityGroupInfo>& groups);
    void QuerySecurityGroupInfo(const InfrastructureListItem& item,
                                const pyx::types::string8_t& groupId,
                                vcenter::facade::nsx::NsxSecurityGroupInfo& group);
    void
    GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                          pyx::types::vector_t<vcenter::facade::nsx::NsxServiceProfile>& profiles);

    bool QueryResourcePoolMappings(const InfrastructureListItem& item,
                                   const pyx::string16_t& svmUuid, const pyx::string16_t& version,
                                   TenantsInfoUpdates& updates);
    void QueryTenantInventory(const pyx::string16_t& vWdxId, TenantInventory& inventory);

    // The body SetVmProtectionInfoList sends, with `now` as the document's
    // time stamp.
    static pyx::types::string8_t
    WriteProtectionInfoBody(const pyx::types::string8_t& svmUuid, pyx::datetime_t now,
                            const pyx::types::vector_t<VmProtectionInfo>& list);

private:
    void Get(const pyx::string16_t& path, RestResponse& response);
    void Post(const pyx::string16_t& path, const pyx::types::string8_t& body,
              RestResponse& response);
    pyx::string16_t InfraPath(const char* part) const;
    void RequireRoot(const RestResponse& response, const char* operation) const;

    pyx::detail::RefCount m_refs;
    // Keeps the module loaded while the object lives.
    pyx::ObjectModuleAutoLockTyped<VzmServerClient> m_moduleLock;
    pyx::objptr_t<pyx::IServiceLocator> m_locator;
    pyx::objptr_t<pyx::ITracer> m_tracer;
    pyx::objptr_t<IRestClient> m_restClient;
    mutable std::mutex m_lock;
    InfrastructureListItem m_item;
    pyx::string16_t m_infraUrl;
};

} // namespace vzm
