// What the Intaro service tests share: a scripted GUI facade whose calls can
// be held until Shutdown releases them, an inventory manager over a tenant
// inventory that records the updater's deletions, and the host around the
// service (private user storages, base services with the fake modules, the
// certificate validator, the console context).
#pragma once

#include "base_services.h"
#include "certificatevalidator.h"
#include "certificatevaliditylogic.h"
#include "environment/ienvironmentservice.h"
#include "services/intaro/intaroservice.h"
#include "services/intaro/tenantinventory/tenantinventory.h"
#include "tests/host_test_support.h"

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <infra_manager/ishutdown.h>
#include <infra_manager/ivc_facade.h>
#include <infra_manager/ivc_gui_facade.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_updater.h>

#include <pyx/object.h>
#include <pyx/remoting.h>
#include <pyx_host/remoting_loopback.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/meta_info.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_module.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace intarotest {

using pyx::objptr_t;
using pyx::types::string8_t;
using services::ConnectionSettings;
using services::intaro::IIntaroService;
using services::intaro::InfrastructureDataList;
namespace facade = vzm::vcenter::facade;
namespace inv = vzm::inventory;

inline std::string S(const string8_t& text)
{
    return std::string(text.data(), text.size());
}

inline const testsupport::SchemaModule& InventorySchema()
{
    return testsupport::SchemaModule::Get(VZM_PLUGIN_DIR "/inventory_schema.so");
}

// The facade's answers, and what it was asked.
struct FacadeScript
{
    pyx::types::vector_t<vzm::InfrastructureListItem> items;
    std::map<std::string, vzm::InfrastructureInfo> infos; // by item id
    pyx::result_t listResult = 0;
    pyx::result_t inventoryResult = 0;
    pyx::result_t groupsResult = 0;
    pyx::result_t constructResult = 0;
    pyx::types::vector_t<facade::nsx::NsxSecurityGroupInfo> groups;
    pyx::types::vector_t<vzm::ResourcePoolMapping> tenantPools;
    vzm::TenantInventory tenantInventory;
    // GetInfrastructureList waits until Shutdown (when shutdownReleases) or
    // Release.
    bool holdList = false;
    bool shutdownReleases = true;

    std::mutex mutex;
    std::condition_variable changed;
    bool listEntered = false;
    bool released = false;
    int constructs = 0;
    int setSettings = 0;
    int shutdowns = 0;
    facade::VcFacadeSettings lastSettings;
    std::vector<std::string> tenantQueries;

    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
    bool WaitUntilListEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return listEntered; });
    }
};

class FakeFacadeImpl : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                       public facade::IVcGuiFacade,
                       public facade::IVcFacadeConstruct,
                       public facade::IVcFacadeSettings,
                       public pyx::IShutdown
{
public:
    using Interfaces = pyx::InterfaceList<facade::IVcGuiFacade, facade::IVcFacadeConstruct,
                                          facade::IVcFacadeSettings, pyx::IShutdown>;

    explicit FakeFacadeImpl(FacadeScript* script) : m_script(script) {}

    pyx::result_t Construct(const facade::VcFacadeSettings* settings) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        ++m_script->constructs;
        m_script->lastSettings = *settings;
        return m_script->constructResult;
    }
    pyx::result_t SetSettings(const facade::VcFacadeSettings* settings) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        ++m_script->setSettings;
        m_script->lastSettings = *settings;
        return 0;
    }
    pyx::result_t GetSettings(facade::VcFacadeSettings* settings) override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        *settings = m_script->lastSettings;
        return 0;
    }
    pyx::result_t Shutdown() override
    {
        std::lock_guard<std::mutex> lock(m_script->mutex);
        ++m_script->shutdowns;
        if (m_script->shutdownReleases)
            m_script->released = true;
        m_script->changed.notify_all();
        return 0;
    }

    pyx::result_t
    GetInfrastructureList(pyx::types::vector_t<vzm::InfrastructureListItem>& list) override
    {
        std::unique_lock<std::mutex> lock(m_script->mutex);
        m_script->listEntered = true;
        m_script->changed.notify_all();
        if (m_script->holdList) {
            m_script->changed.wait(lock, [&] { return m_script->released; });
            return static_cast<pyx::result_t>(0x80000051u);
        }
        if (PYX_FAILED(m_script->listResult))
            return m_script->listResult;
        list = m_script->items;
        return 0;
    }
    pyx::result_t GetInfrastructureInfo(const vzm::InfrastructureListItem& item,
                                        vzm::InfrastructureInfo& info) override
    {
        const auto found = m_script->infos.find(S(item.id));
        if (found == m_script->infos.end())
            return pyx::eNotFound;
        info = found->second;
        return 0;
    }
    pyx::result_t GetInventory(const vzm::InfrastructureListItem&, const vzm::InfrastructureInfo&,
                               inv::IInventory** inventory) override
    {
        *inventory = nullptr;
        return m_script->inventoryResult;
    }
    pyx::result_t
    GetSecurityGroups(const vzm::InfrastructureListItem&, bool fillVmList,
                      pyx::types::vector_t<facade::nsx::NsxSecurityGroupInfo>& groups) override
    {
        if (fillVmList)
            return pyx::eInvalidArgument; // the service never asks for VM lists
        if (PYX_FAILED(m_script->groupsResult))
            return m_script->groupsResult;
        groups = m_script->groups;
        return 0;
    }
    pyx::result_t
    GetNsxServiceProfiles(const vzm::InfrastructureListItem&, bool,
                          pyx::types::vector_t<facade::nsx::NsxServiceProfile>&) override
    {
        return 0;
    }
    pyx::result_t GetSecurityGroupInfo(const vzm::InfrastructureListItem&, const string8_t&,
                                       facade::nsx::NsxSecurityGroupInfo&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetTenantsInfoUpdates(const vzm::InfrastructureListItem&, const pyx::string16_t&,
                                        const pyx::string16_t&,
                                        vzm::TenantsInfoUpdates& updates) override
    {
        updates.addMappings = m_script->tenantPools;
        return 0;
    }
    pyx::result_t GetTenantInventory(const pyx::string16_t& serverId,
                                     vzm::TenantInventory& inventory) override
    {
        std::string id;
        for (uint32_t i = 0; i < serverId.size(); ++i)
            id.push_back(static_cast<char>(serverId.data()[i]));
        {
            std::lock_guard<std::mutex> lock(m_script->mutex);
            m_script->tenantQueries.push_back(id);
        }
        inventory = m_script->tenantInventory;
        return 0;
    }

private:
    FacadeScript* m_script;
};
using FakeFacade = pyx::Object<FakeFacadeImpl, pyx::SimpleObjectFactory>;

// An inventory that answers as another one does, with a validity of its own.
class RevalidatedInventoryImpl : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                                 public inv::IInventory
{
public:
    using Interfaces = pyx::InterfaceList<inv::IInventory>;
    RevalidatedInventoryImpl(inv::IInventory* inner, uint32_t validity,
                             std::string root = std::string())
        : m_inner(inner), m_validity(validity), m_root(std::move(root))
    {
    }

    pyx::result_t GetValidity(inv::validity_t& validity) override
    {
        validity = static_cast<inv::validity::Enum>(m_validity);
        return 0;
    }
    pyx::result_t GetRootMobId(string8_t& root) override
    {
        if (m_root.empty())
            return m_inner->GetRootMobId(root);
        root = string8_t(m_root.c_str());
        return 0;
    }
    pyx::result_t GetParentId(const string8_t& id, string8_t& parent) override
    {
        return m_inner->GetParentId(id, parent);
    }
    pyx::result_t GetChildrenList(const string8_t& id,
                                  pyx::types::vector_t<string8_t>& children) override
    {
        return m_inner->GetChildrenList(id, children);
    }
    pyx::result_t GetData(const string8_t& id, uint32_t prop, pyx::types::variant_t& value) override
    {
        return m_inner->GetData(id, prop, value);
    }
    pyx::result_t GetAllMobIds(pyx::types::vector_t<string8_t>& ids) override
    {
        return m_inner->GetAllMobIds(ids);
    }

private:
    objptr_t<inv::IInventory> m_inner;
    uint32_t m_validity;
    std::string m_root;
};
using RevalidatedInventory = pyx::Object<RevalidatedInventoryImpl, pyx::SimpleObjectFactory>;

// The store as the tenant removal sees it: one current view, and updaters
// that record their deletions and count their commits.
struct StoreScript
{
    objptr_t<inv::IInventory> view;
    std::vector<std::string> deleted;
    std::vector<std::string> failDeletes;
    int commits = 0;
    int views = 0;
};

class FakeUpdaterImpl : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                        public inv::IInventoryUpdater
{
public:
    using Interfaces = pyx::InterfaceList<inv::IInventoryUpdater>;
    explicit FakeUpdaterImpl(StoreScript* script) : m_script(script) {}
    pyx::result_t GetInventory(inv::IInventory**) override { return pyx::eNotImplemented; }
    pyx::result_t GetMobIdConverter(inv::IMobIdConverter**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t Commit() override
    {
        ++m_script->commits;
        return 0;
    }
    pyx::result_t AddMobId(const string8_t&) override { return pyx::eNotImplemented; }
    pyx::result_t DelMobId(const string8_t& id) override
    {
        m_script->deleted.push_back(S(id));
        for (const std::string& failing : m_script->failDeletes)
            if (failing == S(id))
                return pyx::eNotFound;
        return 0;
    }
    pyx::result_t SetParent(const string8_t&, const string8_t&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t SetData(const string8_t&, uint32_t, const pyx::types::variant_t&) override
    {
        return pyx::eNotImplemented;
    }

private:
    StoreScript* m_script;
};
using FakeUpdater = pyx::Object<FakeUpdaterImpl, pyx::SimpleObjectFactory>;

class FakeManagerImpl : public pyx::ObjectRootEx<pyx::NoServiceStrategy>,
                        public inv::IInventoryManager
{
public:
    using Interfaces = pyx::InterfaceList<inv::IInventoryManager>;
    explicit FakeManagerImpl(StoreScript* script) : m_script(script) {}
    pyx::result_t GetInventoryView(inv::IInventory** inventory) override
    {
        ++m_script->views;
        *inventory = m_script->view.get();
        if (*inventory)
            (*inventory)->AddRef();
        return *inventory ? 0 : pyx::eNotFound;
    }
    pyx::result_t CreateInventoryUpdater(inv::IInventoryUpdater** updater) override
    {
        FakeUpdater* created = nullptr;
        const pyx::result_t result = FakeUpdater::CreateObject(&created, m_script);
        *updater = created;
        return result;
    }
    pyx::result_t BuildNewInventory(inv::IInventoryBuilder**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t CreateInventoryDiffBuilder(inv::IInventoryDiffBuilder**) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetFullInventory(inv::IInventory**) override { return pyx::eNotImplemented; }

private:
    StoreScript* m_script;
};
using FakeManager = pyx::Object<FakeManagerImpl, pyx::SimpleObjectFactory>;

// Records what the signal delivered.
struct Answers
{
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int, size_t>> received; // result, list size
    // The request numbers of the numbered signal, in order of arrival.
    std::vector<uint64_t> numbers;
    InfrastructureDataList last;

    void Connect(IIntaroService& service)
    {
        service.GetInfrastructureListLoadedSignal().connect(
            [this](int result, const InfrastructureDataList& list) {
                std::lock_guard<std::mutex> lock(mutex);
                received.emplace_back(result, list.size());
                last = list;
            });
        // Emitted second: an answer counts as arrived once both came.
        service.GetInfrastructureRequestAnsweredSignal().connect(
            [this](uint64_t request, int result, const InfrastructureDataList&) {
                std::lock_guard<std::mutex> lock(mutex);
                numbers.push_back(request);
                EXPECT_EQ(received.back().first, result);
                arrived.notify_all();
            });
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(60),
                                [&] { return numbers.size() >= count; });
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return received.size();
    }
};

class AcceptingLogic : public services::ICertificateValidityLogic
{
public:
    services::CertificateValidityLogicResult::Type
    CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                  const pyx::types::string16_t&, const services::CertificateHolder&,
                  const pyx::types::vector_t<uint8_t>&) override
    {
        return services::CertificateValidityLogicResult::Ignore;
    }
    void Cancel() override {}
};

// The host of one service under test.
class IntaroFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InventorySchema().RegisterDescriptors(0xFED7BB5Eu, registry));
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                      static_cast<pyx::IStructMetaInfoRegistry*>(&registry));
        FakeManager* manager = nullptr;
        ASSERT_EQ(0, FakeManager::CreateObject(&manager, &store));
        locator.Serve(inv::IInventoryManager::IID, manager);
        locator.Serve(pyx::IMetaInfoProvider::IID, static_cast<pyx::IMetaInfoProvider*>(&registry));
        manager->Release();
        // The certificate validator keeps its lists through the host's
        // binary serializer.
        ASSERT_EQ(0, pyx_host::remoting::CreateRemotingSerializer(&locator, serializer.Ref()));
        locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());

        framework::services::ReleaseEnvironmentService();
        framework::services::CreateEnvironmentService(u"/opt/vzm/", u"ValdrinWorks",
                                                      u"Components\\34\\Products\\VZM\\5.0.0.0\\");
        framework::services::InitBaseServices(hosttest::FakeModuleSettings());
        services::InitCertificateValidationController(&locator,
                                                      boost::make_shared<AcceptingLogic>());

        table.Attach(VDPlugin_CreateInterfaceTable());
        context.Attach(VDPAR_CreateParams());
    }
    void TearDown() override
    {
        service.reset();
        services::FreeCertificateValidationController();
        framework::services::FreeBaseServices();
        framework::services::ReleaseEnvironmentService();
    }

    void SetContext(const char16_t* name, const char16_t* value)
    {
        VDSTD::CAutoPtr<VDPAR::Value> text(VDPAR::CreateValue(value));
        context->SetValue(name, text.get());
    }

    boost::shared_ptr<IIntaroService> Create()
    {
        table->Set(u"NH_CONTEXT", context.get());
        services::intaro::IntaroServiceHost host;
        host.locator = &locator;
        host.tracer = &tracer;
        host.createFacade = [this](facade::IVcGuiFacade** out) -> pyx::result_t {
            ++facadesCreated;
            FakeFacade* created = nullptr;
            const pyx::result_t result = FakeFacade::CreateObject(&created, &script);
            *out = created;
            return result;
        };
        service = services::intaro::CreateIntaroService(table.get(), host);
        answers.Connect(*service);
        return service;
    }

    // One NSX infrastructure "inf-1" whose root is the store view's root.
    void AddInfrastructure(const char* id, int32_t platform = 1, int32_t state = 1,
                           int32_t cause = 0)
    {
        vzm::InfrastructureListItem item;
        item.id = string8_t(id);
        item.name = string8_t((std::string("name of ") + id).c_str());
        item.connectionStatus.state = state;
        item.connectionStatus.cause = cause;
        script.items.push_back(item);
        vzm::InfrastructureInfo info;
        info.id = item.id;
        info.name = item.name;
        info.address = string8_t((std::string(id) + ".example").c_str());
        info.rootId = string8_t(
            (std::string("VirtualInfrastructure:") + services::intaro::tenant::kTenantRootMobId)
                .c_str());
        info.protectionPlatformType = platform;
        script.infos[id] = info;
    }

    // Makes the store's view: a tenant-style tree with pools "pool-a"
    // (vm-1, vm-2) and "pool-b" (vm-3), reported with `validity`.
    void MakeStoreView(uint32_t validity = 0)
    {
        vzm::TenantInventoryEntry entry;
        entry.id = string8_t("inf-1");
        for (const char* pool : {"pool-a", "pool-b"}) {
            vzm::TenantInfo tenant;
            tenant.moRef = string8_t(pool);
            entry.tenants.push_back(tenant);
        }
        for (auto [pool, vm] : {std::pair<int, const char*>{0, "vm-1"}, {0, "vm-2"}, {1, "vm-3"}}) {
            facade::nsx::MobIdNameTuple tuple;
            tuple.id = string8_t(vm);
            entry.tenants[pool].objects.push_back(tuple);
        }
        services::intaro::tenant::TenantInventoryObject* tree = nullptr;
        ASSERT_EQ(0,
                  services::intaro::tenant::TenantInventoryObject::CreateObject(&locator, &tree));
        tree->Init(entry);
        RevalidatedInventory* view = nullptr;
        ASSERT_EQ(0, RevalidatedInventory::CreateObject(&view, static_cast<inv::IInventory*>(tree),
                                                        validity));
        tree->Release();
        store.view.Attach(view);
    }

    ConnectionSettings Settings(const char* address = "intaro.example") const
    {
        ConnectionSettings settings;
        settings.address = address;
        settings.login = "admin";
        settings.password = "secret-pw";
        settings.savePassword = true;
        return settings;
    }

    testsupport::TempUserEnvironment user;
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::MetaInfoRegistry registry;
    FacadeScript script;
    int facadesCreated = 0;
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> table;
    VDSTD::CAutoPtr<VDPAR::Params> context;
    objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    testsupport::FakeLocator locator; // after what it serves
    // Objects made for the locator go before it.
    StoreScript store;
    Answers answers;
    boost::shared_ptr<IIntaroService> service;
};

} // namespace intarotest
