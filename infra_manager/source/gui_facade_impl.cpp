#include "gui_facade_impl.h"

#include "facade_settings.h"
#include "inventory_sync.h"
#include "server_batch_handler.h"

#include <pyx/exceptions.h>
#include <pyx/guarded.h>
#include <pyx/results.h>
#include <pyx/trace.h>

#include <utility>
#include <vector>

namespace vzm {
namespace vcenter {
namespace facade {

namespace {

constexpr const char* kSourceFile = "source\\gui_facade_impl";
constexpr const char* kTracePrefix = "[intaro gui_facade] ";

} // namespace

VcGuiFacadeImpl::VcGuiFacadeImpl(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

VcGuiFacadeImpl::~VcGuiFacadeImpl()
{
    // A failed cancellation is traced by Shutdown and must not end the
    // process here.
    Shutdown();
}

template <class Body> pyx::result_t VcGuiFacadeImpl::Serialised(Body&& body)
{
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        pyx::CriticalSection::Lock lock(m_facadeLock);
        return body();
    });
}

pyx::result_t VcGuiFacadeImpl::RefuseNull(int32_t line, const char* expression)
{
    pyx::detail::TraceLine(GetTracer(), pyx::trace_level::Error,
                           pyx::detail::TraceCheckLocation{kSourceFile, line, expression, "bool"},
                           "result = false");
    return pyx::eInvalidArgument;
}

pyx::objptr_t<VzmServerClient> VcGuiFacadeImpl::Client()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (!m_client)
        throw pyx::SystemException(kSourceFile, __LINE__, pyx::eNotInitialized,
                                   u"Can't get VzmServerClient");
    return m_client;
}

pyx::result_t VcGuiFacadeImpl::Construct(const VcFacadeSettings* settings)
{
    if (!settings)
        return RefuseNull(__LINE__, "settings != 0");
    return SetSettings(settings);
}

pyx::result_t VcGuiFacadeImpl::SetSettings(const VcFacadeSettings* settings)
{
    if (!settings)
        return RefuseNull(__LINE__, "settings != 0");
    return Serialised([&]() -> pyx::result_t {
        VcFacadeSettings copy = *settings;
        pyx::objptr_t<VzmServerClient> fresh;
        fresh.Attach(new VzmServerClient(GetServiceLocator(), MakeRestClientSettings(copy)));
        pyx::objptr_t<VzmServerClient> previous;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            std::swap(m_settings, copy);
            previous = std::move(m_client);
            m_client = std::move(fresh);
        }
        if (previous)
            previous->Shutdown(); // its outcome changes nothing here
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::GetSettings(VcFacadeSettings* settings)
{
    if (!settings)
        return RefuseNull(__LINE__, "settings != 0");
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        std::lock_guard<std::mutex> lock(m_stateLock);
        *settings = m_settings;
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::Shutdown()
{
    return pyx::Guarded(GetTracer(), kTracePrefix, [&]() -> pyx::result_t {
        pyx::objptr_t<VzmServerClient> client;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            client = std::move(m_client);
        }
        if (!client)
            return pyx::sOK;
        const pyx::result_t result = client->Shutdown();
        if (PYX_FAILED(result))
            throw pyx::SystemException(kSourceFile, __LINE__, result,
                                       u"Can't shutdown VzmServerClient");
        return result;
    });
}

pyx::result_t
VcGuiFacadeImpl::GetInfrastructureList(pyx::types::vector_t<InfrastructureListItem>& list)
{
    return Serialised([&]() -> pyx::result_t {
        Client()->QueryInfrastructures(list);
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::GetInfrastructureInfo(const InfrastructureListItem& item,
                                                     InfrastructureInfo& info)
{
    return Serialised([&]() -> pyx::result_t {
        const pyx::objptr_t<VzmServerClient> client = Client();
        client->UseInfrastructure(item);
        client->QueryInfrastructureInfo(info);
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::GetInventory(const InfrastructureListItem& item,
                                            const InfrastructureInfo& info,
                                            inventory::IInventory** inventory)
{
    if (!inventory)
        return RefuseNull(__LINE__, "inventory != 0");
    return Serialised([&]() -> pyx::result_t {
        const pyx::objptr_t<VzmServerClient> client = Client();
        client->UseInfrastructure(item);

        pyx::types::vector_t<FilterSpec> filters;
        BuildInventoryFilterSpecs(filters);
        const ObjectSetSpec objectSet = BuildInventoryObjectSetSpec(info.rootId);
        const pyx::types::string8_t synchronizer =
            client->CreateSynchronizerImpl(&objectSet, filters);
        const std::unique_ptr<IServerBatchHandler> handler =
            CreateServerBatchHandler(GetServiceLocator());

        std::vector<ObjectUpdates> batches;
        pyx::types::string8_t version;
        bool more = true;
        while (more) {
            ObjectUpdates batch;
            client->PollInventorySync(synchronizer, version, batch);
            more = batch.moreDataAvailable;
            // A server that keeps announcing more data without moving on
            // would be polled for ever.
            if (more && (batch.version.empty() || batch.version == version))
                throw pyx::SystemException(kSourceFile, __LINE__, pyx::eInvalidResult,
                                           u"Synchronizer version did not advance");
            version = batch.version;
            batches.push_back(std::move(batch));
        }

        pyx::objptr_t<inventory::IInventory> built;
        handler->ProcessBatches(std::move(batches), info, true, built.Ref());
        // Batches without objects commit nothing and leave no inventory:
        // that is no build.
        if (!built)
            throw pyx::SystemException(kSourceFile, __LINE__, pyx::eInvalidResult,
                                       u"Server sent no inventory objects");
        *inventory = built.Detach();
        return pyx::sOK;
    });
}

pyx::result_t
VcGuiFacadeImpl::GetSecurityGroups(const InfrastructureListItem& item, bool fillVmList,
                                   pyx::types::vector_t<nsx::NsxSecurityGroupInfo>& groups)
{
    return Serialised([&]() -> pyx::result_t {
        Client()->GetSecurityGroups(item, fillVmList, groups);
        return pyx::sOK;
    });
}

pyx::result_t
VcGuiFacadeImpl::GetNsxServiceProfiles(const InfrastructureListItem& item, bool fillVmList,
                                       pyx::types::vector_t<nsx::NsxServiceProfile>& profiles)
{
    return Serialised([&]() -> pyx::result_t {
        Client()->GetNsxServiceProfiles(item, fillVmList, profiles);
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::GetSecurityGroupInfo(const InfrastructureListItem& item,
                                                    const pyx::types::string8_t& groupId,
                                                    nsx::NsxSecurityGroupInfo& info)
{
    return Serialised([&]() -> pyx::result_t {
        Client()->QuerySecurityGroupInfo(item, groupId, info);
        return pyx::sOK;
    });
}

pyx::result_t VcGuiFacadeImpl::GetTenantsInfoUpdates(const InfrastructureListItem& item,
                                                     const pyx::string16_t& svmUuid,
                                                     const pyx::string16_t& version,
                                                     TenantsInfoUpdates& updates)
{
    return Serialised([&]() -> pyx::result_t {
        return Client()->QueryResourcePoolMappings(item, svmUuid, version, updates) ? pyx::sOK
                                                                                    : pyx::sFalse;
    });
}

pyx::result_t VcGuiFacadeImpl::GetTenantInventory(const pyx::string16_t& serverId,
                                                  TenantInventory& inventory)
{
    return Serialised([&]() -> pyx::result_t {
        Client()->QueryTenantInventory(serverId, inventory);
        return pyx::sOK;
    });
}

} // namespace facade
} // namespace vcenter
} // namespace vzm
