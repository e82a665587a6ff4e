#include "services/intaro/loaders.h"

#include "services/intaro/tenantinventory/tenantinventory.h"
#include "services/intaro/utils.h"

#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <pyx/exceptions.h>
#include <pyx/results.h>

#include <cstdio>

namespace services {
namespace intaro {

namespace {

constexpr const char* kSource = "services/intaro/loaders.cpp";

using vzm::InfrastructureListItem;
namespace nsx = vzm::vcenter::facade::nsx;

std::string ToStd(const pyx::types::string8_t& text)
{
    return std::string(text.data(), text.size());
}
pyx::types::string8_t ToPyx(const std::string& text)
{
    return pyx::types::string8_t(text.data(), static_cast<uint32_t>(text.size()));
}

// The mob id part of an object id ("type:moRef" → "moRef").
std::string MobIdOf(const std::string& objectId)
{
    const size_t colon = objectId.find(':');
    return colon == std::string::npos ? objectId : objectId.substr(colon + 1);
}

std::string Hex(pyx::result_t code)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%x", static_cast<uint32_t>(code));
    return buffer;
}

InfrastructureData MakeInfrastructureData(const InfrastructureListItem& item,
                                          const vzm::InfrastructureInfo& info)
{
    InfrastructureData record;
    record.id = info.id;
    record.type = info.type;
    record.name = info.name;
    record.address = info.address;
    record.locale = info.locale;
    record.serverId = info.serverId;
    record.serverName = info.serverName;
    record.rootId = info.rootId;
    record.protectionPlatformType =
        info.protectionPlatformType == 1 || info.protectionPlatformType == 2
            ? info.protectionPlatformType
            : 0;
    const auto& status = item.connectionStatus;
    if (status.state == 0 || status.state == 1)
        record.connectionState = status.state;
    else if (status.cause >= 2 && status.cause <= 5)
        record.connectionState = status.cause;
    else
        record.connectionState = InfrastructureConnectionState::Unknown;
    return record;
}

template <class Source> pyx::types::vector_t<VirtualMachineRef> ConvertVms(const Source& source)
{
    pyx::types::vector_t<VirtualMachineRef> vms;
    for (const auto& vm : source) {
        VirtualMachineRef ref;
        ref.id = vm.id;
        ref.name = vm.name;
        vms.push_back(ref);
    }
    return vms;
}

} // namespace

Loaders::Loaders(pyx::IServiceLocator* locator, const GuiFacade& facade, IntaroTrace trace,
                 std::function<bool()> cancelled)
    : m_locator(locator), m_facade(facade), m_trace(trace), m_cancelled(std::move(cancelled))
{
}

void Loaders::ThrowIfCancelled() const
{
    if (m_cancelled())
        throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eOperationCancelled)
            << "Failed to get inventory (cancelled).";
}

pyx::types::vector_t<InfrastructureListItem> Loaders::GetInfrastructureList(IVcGuiFacade* facade)
{
    pyx::types::vector_t<InfrastructureListItem> items;
    const pyx::result_t result = facade->GetInfrastructureList(items);
    if (PYX_FAILED(result))
        throw pyx::CheckResultFailedException(kSource, __LINE__, result)
            << "Failed to getInfrastructure list";
    return items;
}

pyx::result_t Loaders::LoadInfrastructureInfoList(InfrastructureDataList& out)
{
    return LoadNsxInfrastructures("LoadInfrastructureInfoListImpl", false, out);
}

pyx::result_t Loaders::LoadInfrastructureList(InfrastructureDataList& out)
{
    return LoadNsxInfrastructures("LoadInfrastructureListImpl", true, out);
}

pyx::result_t Loaders::LoadNsxInfrastructures(const char* name, bool withData,
                                              InfrastructureDataList& out)
{
    m_trace.Entry(name);
    return m_trace.Guarded("IntaroService: ", [&] {
        const auto facade = m_facade.Require();
        const auto items = GetInfrastructureList(facade.get());
        InfrastructureDataList list;
        list.reserve(items.size());
        for (const InfrastructureListItem& item : items) {
            ThrowIfCancelled();
            vzm::InfrastructureInfo info;
            const pyx::result_t result = facade->GetInfrastructureInfo(item, info);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to getInfrastructure info for: " << item.name;
            if (withData)
                ThrowIfCancelled();
            InfrastructureData record = MakeInfrastructureData(item, info);
            if (record.protectionPlatformType != 1) {
                m_trace(kTraceDetail, kQualified, name,
                        ": Skip processing infrastructure: ", record.address,
                        ", due to protectionPlatformType: ", record.protectionPlatformType);
                continue;
            }
            if (withData) {
                pyx::objptr_t<vzm::inventory::IInventory> inventory;
                if (PYX_SUCCEEDED(LoadInventory(facade.get(), item, info, inventory)))
                    record.inventory = inventory;
                LoadNsxData(facade.get(), item, record);
            }
            list.push_back(std::move(record));
        }
        out = std::move(list);
        return pyx::sOK;
    });
}

pyx::result_t Loaders::LoadInventory(const std::string& infrastructureId,
                                     InfrastructureDataList& out)
{
    m_trace.Entry("LoadInventoryImpl");
    return m_trace.Guarded("IntaroService: ", [&] {
        const auto facade = m_facade.Require();
        const auto items = GetInfrastructureList(facade.get());
        pyx::result_t result = pyx::sOK;
        InfrastructureDataList list;
        list.reserve(items.size());
        for (const InfrastructureListItem& item : items) {
            if (ToStd(item.id) != infrastructureId)
                continue;
            vzm::InfrastructureInfo info;
            result = facade->GetInfrastructureInfo(item, info);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to getInfrastructure info for: " << item.name;
            ThrowIfCancelled();
            pyx::objptr_t<vzm::inventory::IInventory> inventory;
            result = LoadInventory(facade.get(), item, info, inventory);
            if (PYX_FAILED(result))
                throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                    << "Failed to load infrastructure info for: " << item.name;
            InfrastructureData record = MakeInfrastructureData(item, info);
            record.inventory = inventory;
            LoadNsxData(facade.get(), item, record);
            list.push_back(std::move(record));
        }
        if (list.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotFound)
                << "Failed to find infrastructure for id = " << ToPyx(infrastructureId);
        out = std::move(list);
        return pyx::sOK;
    });
}

pyx::result_t Loaders::LoadInventory(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                     const vzm::InfrastructureInfo& info,
                                     pyx::objptr_t<vzm::inventory::IInventory>& out)
{
    pyx::objptr_t<vzm::inventory::IInventory> built;
    pyx::result_t result = facade->GetInventory(item, info, built.Ref());
    built.reset();
    pyx::objptr_t<vzm::inventory::IInventory> inventory;
    vzm::inventory::validity_t validity = vzm::inventory::validity_t();
    if (PYX_SUCCEEDED(result)) {
        LoadInfrastructureWithoutTenants(facade, item, inventory);
        result = pyx::eInvalidState;
        // The store's view must be the tree the facade built: with no
        // inventory built (an empty first batch) or another build committed
        // in between, the page would get another infrastructure's tree.
        if (IsValidInventory(inventory) && PYX_SUCCEEDED(inventory->GetValidity(validity)) &&
            static_cast<uint32_t>(validity) != 1) {
            pyx::types::string8_t root;
            if (PYX_SUCCEEDED(inventory->GetRootMobId(root)) &&
                ToStd(root) == MobIdOf(ToStd(info.rootId)))
                result = pyx::sOK;
        }
    }
    if (PYX_SUCCEEDED(result)) {
        m_trace(kTraceDetail, "Inventory successfuly loaded for: '", item.name, "'/(", item.id,
                ")");
        out = inventory;
        return pyx::sOK;
    }
    char address[32];
    std::snprintf(address, sizeof address, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(inventory.get())));
    m_trace(kTraceInfo, "Failed to get inventory (possibly this is first connect to INTARO).",
            " Result: 0x", Hex(result), ". ", ", inventoryView = ", address,
            ", validity = ", static_cast<uint32_t>(validity));
    return result;
}

bool Loaders::IsValidInventory(const pyx::objptr_t<vzm::inventory::IInventory>& inventory)
{
    if (!inventory)
        return false;
    try {
        InventoryHelper helper(inventory);
        return true;
    } catch (...) {
        m_trace.CurrentException("GetIsValidInventory: ");
        return false;
    }
}

void Loaders::LoadNsxData(IVcGuiFacade* facade, const InfrastructureListItem& item,
                          InfrastructureData& record)
{
    pyx::types::vector_t<nsx::NsxSecurityGroupInfo> groups;
    pyx::result_t result = facade->GetSecurityGroups(item, false, groups);
    if (PYX_SUCCEEDED(result)) {
        m_trace(kTraceDetail, "Nsx security groups successfuly loaded for: '", item.name, "'/(",
                item.id, ")");
        for (const auto& group : groups) {
            NsxSecurityGroupInfo converted;
            converted.id = group.id;
            converted.name = group.name;
            converted.virtualMachines = ConvertVms(group.virtualMachines);
            record.nsxSecurityGroups.push_back(std::move(converted));
        }
    } else {
        m_trace(kTraceInfo,
                "Failed to get nsx security groups (possibly this is first connect to INTARO).",
                " Result: 0x", Hex(result), ". ");
    }
    pyx::types::vector_t<nsx::NsxServiceProfile> profiles;
    result = facade->GetNsxServiceProfiles(item, false, profiles);
    if (PYX_SUCCEEDED(result)) {
        m_trace(kTraceDetail, "Nsx security profiles successfuly loaded for: '", item.name, "'/(",
                item.id, ")");
        for (const auto& profile : profiles) {
            NsxProfileInfo converted;
            converted.id = profile.id;
            converted.name = profile.name;
            converted.templateId = profile.templateId;
            converted.templateName = profile.templateName;
            converted.idFromVendor = profile.idFromVendor;
            converted.virtualMachines = ConvertVms(profile.virtualMachines);
            record.nsxProfiles.push_back(std::move(converted));
        }
    } else {
        m_trace(kTraceInfo,
                "Failed to get nsx security profiles (possibly this is first connect to INTARO).",
                " Result: 0x", Hex(result), ". ");
    }
}

pyx::result_t Loaders::LoadTenantInventory(const std::u16string& tenantId,
                                           InfrastructureDataList& out)
{
    m_trace.Entry("LoadTenantInventoryImpl");
    const std::string qualified = std::string(kQualified) + "LoadTenantInventoryImpl";
    return m_trace.Guarded("IntaroService: ", [&] {
        const auto facade = m_facade.Require();
        if (tenantId.empty())
            throw pyx::CheckResultFailedException(kSource, __LINE__, pyx::eNotSupported)
                << qualified.c_str() << ": not in tenant...";
        const pyx::string16_t tenant(tenantId.c_str());
        vzm::TenantInventory answer;
        const pyx::result_t result = facade->GetTenantInventory(tenant, answer);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << qualified.c_str() << ": failed to get tenant inventory for: " << tenant;
        InfrastructureDataList list;
        for (const vzm::TenantInventoryEntry& entry : answer.entries) {
            tenant::TenantInventoryObject* object = nullptr;
            const pyx::result_t created =
                tenant::TenantInventoryObject::CreateObject(m_locator, &object);
            if (PYX_FAILED(created))
                throw pyx::CheckResultFailedException(kSource, __LINE__, created)
                    << qualified.c_str() << "Failed to create TenantInventory object";
            pyx::objptr_t<vzm::inventory::IInventory> inventory;
            inventory.Attach(static_cast<vzm::inventory::IInventory*>(object));
            object->Init(entry);
            InfrastructureData record;
            record.id = entry.id;
            record.inventory = inventory;
            record.connectionState = InfrastructureConnectionState::Connected;
            list.push_back(std::move(record));
        }
        out = std::move(list);
        return pyx::sOK;
    });
}

// --- tenants' nodes ---------------------------------------------------------------------------

pyx::result_t Loaders::LoadTenantsInfo(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                       pyx::types::vector_t<vzm::ResourcePoolMapping>& out)
{
    m_trace.Entry("LoadInventoryTenantInfoImpl");
    return m_trace.Guarded("IntaroService: ", [&] {
        vzm::TenantsInfoUpdates updates;
        const pyx::result_t result =
            facade->GetTenantsInfoUpdates(item, pyx::string16_t(), pyx::string16_t(), updates);
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to request GetTenantsInfoUpdates";
        m_trace(kTraceDetail, "TenantsInfoUpdates successfuly loaded for: '", item.name, "'/(",
                item.id, ")");
        out = updates.addMappings;
        return pyx::sOK;
    });
}

pyx::result_t
Loaders::LoadInfrastructureWithoutTenants(IVcGuiFacade* facade, const InfrastructureListItem& item,
                                          pyx::objptr_t<vzm::inventory::IInventory>& view)
{
    pyx::types::vector_t<vzm::ResourcePoolMapping> tenants;
    if (PYX_FAILED(LoadTenantsInfo(facade, item, tenants))) {
        m_trace(kTraceError,
                "FAILED to load infrastructure with no tenant. Will use empty tenant list.");
        tenants.clear();
    }
    return RemoveTenantNodes(tenants, view);
}

pyx::result_t
Loaders::RemoveTenantNodes(const pyx::types::vector_t<vzm::ResourcePoolMapping>& tenants,
                           pyx::objptr_t<vzm::inventory::IInventory>& view)
{
    return m_trace.Guarded("IntaroService: ", [&] {
        pyx::objptr_t<vzm::inventory::IInventoryManager> manager;
        pyx::result_t result =
            m_locator
                ? m_locator->GetInterface(vzm::inventory::IInventoryManager::IID, 0, manager.Ref())
                : pyx::eNotInitialized;
        if (PYX_FAILED(result) || !manager)
            throw pyx::CheckResultFailedException(kSource, __LINE__,
                                                  PYX_FAILED(result) ? result : pyx::eNotFound)
                << "No inventory manager has been found.";
        pyx::objptr_t<vzm::inventory::IInventory> current;
        result = manager->GetInventoryView(current.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory avalable.";
        pyx::objptr_t<vzm::inventory::IInventoryUpdater> updater;
        result = manager->CreateInventoryUpdater(updater.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory updater has been found.";
        for (const vzm::ResourcePoolMapping& tenant : tenants)
            for (const pyx::types::string8_t& node : tenant.resourcePools)
                RemoveTenantNode(current.get(), updater.get(), node);
        result = updater->Commit();
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "Failed to commit changes to inventory updater";
        pyx::objptr_t<vzm::inventory::IInventory> fresh;
        result = manager->GetInventoryView(fresh.Ref());
        if (PYX_FAILED(result))
            throw pyx::CheckResultFailedException(kSource, __LINE__, result)
                << "No inventory avalable.";
        view = fresh;
        return pyx::sOK;
    });
}

void Loaders::RemoveTenantNode(vzm::inventory::IInventory* view,
                               vzm::inventory::IInventoryUpdater* updater,
                               const pyx::types::string8_t& mobId)
{
    pyx::types::vector_t<pyx::types::string8_t> children;
    const pyx::result_t read = view->GetChildrenList(mobId, children);
    if (PYX_FAILED(read)) {
        pyx::detail::TraceFailedResult(m_trace.Tracer(), kSource, __LINE__,
                                       "inventory->GetChildrenList(mobId, childMobIds)", read, "");
        return;
    }
    for (const pyx::types::string8_t& child : children)
        RemoveTenantNode(view, updater, child);
    if (PYX_FAILED(updater->DelMobId(mobId)))
        m_trace(kTraceInfo, "Failed to remove tenant node from inventory: ", "mobId: ", mobId);
    else
        m_trace(kTraceDetail,
                "Tenant node has been successfuly removed from inventory: ", "mobId: ", mobId);
}

} // namespace intaro
} // namespace services
