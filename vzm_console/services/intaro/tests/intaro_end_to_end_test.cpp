// The Intaro service over the real road: the GUI facade of infra_manager,
// its client and server handler, the integration server's stand-in over
// TLS (its certificate judged by the handler the service registers), and
// the inventory store.
#include "gui_facade_impl.h"
#include "inventory_manager.h"

#include "services/intaro/tests/intaro_fixture.h"

#include <infra_manager/ivc_manager_events.h>
#include <intaro_server/intaro_server.h>
#include <network_services/http_client.h>
#include <pyx/xml_storage.h>
#include <pyx_host/xml_services.h>
#include <testsupport/http_credentials.h>
#include <testsupport/inventory_fixture.h>
#include <testsupport/test_certificates.h>

namespace {

using namespace intarotest;

// Asks its own services first, then the plug-in's root locator, as a
// module's locator does.
class ChainLocator final : public pyx::IServiceLocator
{
public:
    explicit ChainLocator(pyx::IServiceLocator* first) : m_first(first) {}
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t GetInterface(pyx::iid_t iid, uint32_t serviceId, void** out) override
    {
        const pyx::result_t first = m_first->GetInterface(iid, serviceId, out);
        if (PYX_SUCCEEDED(first))
            return first;
        pyx::IServiceLocator* root = GetServiceLocator();
        return root ? root->GetInterface(iid, serviceId, out) : first;
    }

private:
    pyx::IServiceLocator* m_first;
    pyx::detail::RefCount m_refs;
};

class ServerSink final : public vzm::vcenter::IVcManagerEvents
{
public:
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override
    {
        if (iid != 0 && iid != IID)
            return pyx::eInterfaceNotSupported;
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    pyx::result_t OnServerAdded(const string8_t&) override { return pyx::sOK; }

private:
    pyx::detail::RefCount m_refs;
};

class IntaroEndToEnd : public ::testing::Test
{
protected:
    using Manager = pyx::Object<vzm::inventory::InventoryManager, pyx::LocatorObjectFactory>;
    using Facade = pyx::Object<vzm::vcenter::facade::VcGuiFacadeImpl, pyx::LocatorObjectFactory>;

    void SetUp() override
    {
        ASSERT_TRUE(certificates.Ok());
        for (uint32_t id : {network_services::kBasicAuthorizationTypeId,
                            network_services::kNtlmAuthorizationTypeId,
                            network_services::kDomainAuthorizationTypeId})
            store.registry.Register(testsupport::CredentialsDescriptor(id));
        store.locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                            static_cast<pyx::IStructMetaInfoRegistry*>(&store.registry));
        store.locator.Serve(vzm::vcenter::IVcManagerEvents::IID, &sink);
        Manager* created = nullptr;
        ASSERT_EQ(Manager::CreateObject(&store.locator, &created), pyx::sOK);
        manager.Attach(static_cast<vzm::inventory::IInventoryManager*>(created));
        store.locator.Serve(vzm::inventory::IInventoryManager::IID, manager.get());
        ASSERT_EQ(network_services::CreateHttpClientFactory(nullptr, httpFactory), 0);
        store.locator.Serve(network_services::IHttpClientFactory::IID, httpFactory.get());
        ASSERT_EQ(pyx_host::CreateXmlStorageFactory(&store.locator, xmlFactory.Ref()), 0);
        ASSERT_EQ(xmlFactory->QueryInterface(pyx::IXmlStreamStorageFactory::IID, xmlStream.Ref()),
                  0);
        store.locator.Serve(pyx::IXmlStreamStorageFactory::IID, xmlStream.get());
        ASSERT_EQ(0,
                  pyx_host::remoting::CreateRemotingSerializer(&store.locator, serializer.Ref()));
        store.locator.Serve(pyx::remoting::IRemotingSerializer::IID, serializer.get());

        framework::services::ReleaseEnvironmentService();
        framework::services::CreateEnvironmentService(u"/opt/vzm/", u"ValdrinWorks",
                                                      u"Components\\34\\Products\\VZM\\5.0.0.0\\");
        framework::services::InitBaseServices(hosttest::FakeModuleSettings());
        services::InitCertificateValidationController(&store.locator,
                                                      boost::make_shared<AcceptingLogic>());

        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, intaro_server::IntaroOptions());
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        intaro->AddInfrastructure(entry);
        intaro_server::InventoryShape shape;
        shape.datacenters = 1;
        shape.clusters = 2;
        shape.hosts = 4;
        shape.resourcePools = 6;
        shape.folders = 4;
        shape.vms = 60;
        intaro->SetInventoryBatches("vc-1", {intaro_server::GenerateFirstBatch(shape, "1", false)},
                                    {"1"});
        intaro->SetSecurityGroups("vc-1",
                                  "<nsxSecurityGroups><nsxSecurityGroup id=\"securitygroup-1\">"
                                  "<name>Web</name></nsxSecurityGroup></nsxSecurityGroups>");
        intaro->SetMappings("vc-1", "<mappings version=\"9\"><changes><addMapping>"
                                    "<mapping vWdxId=\"w1\" vWdxName=\"Tenant server\">"
                                    "<resourcePool>resgroup-4</resourcePool></mapping>"
                                    "</addMapping></changes></mappings>");
        intaro->SetTenantInventory("w1", "<tenantInventory><entry id=\"vc-1\"><tenant "
                                         "moRef=\"resgroup-4\" name=\"T1\"><object moRef=\"vm-3\" "
                                         "name=\"vm 3\"/></tenant></entry></tenantInventory>");
        table.Attach(VDPlugin_CreateInterfaceTable());
        context.Attach(VDPAR_CreateParams());
    }
    void TearDown() override
    {
        service.reset();
        intaro.reset();
        services::FreeCertificateValidationController();
        framework::services::FreeBaseServices();
        framework::services::ReleaseEnvironmentService();
        store.locator.Withdraw(pyx::remoting::IRemotingSerializer::IID);
        store.locator.Withdraw(pyx::IXmlStreamStorageFactory::IID);
        store.locator.Withdraw(network_services::IHttpClientFactory::IID);
        store.locator.Withdraw(vzm::inventory::IInventoryManager::IID);
        store.locator.Withdraw(vzm::vcenter::IVcManagerEvents::IID);
        store.locator.Withdraw(pyx::IStructMetaInfoRegistry::IID);
        manager.reset();
    }

    void Create(const char16_t* tenant = nullptr)
    {
        if (tenant) {
            VDSTD::CAutoPtr<VDPAR::Value> id(VDPAR::CreateValue(tenant));
            context->SetValue(u"VSERVER_UID", id.get());
        }
        table->Set(u"NH_CONTEXT", context.get());
        services::intaro::IntaroServiceHost host;
        host.locator = &chain;
        host.tracer = &store.tracer;
        host.createFacade = [this](facade::IVcGuiFacade** out) -> pyx::result_t {
            Facade* created = nullptr;
            const pyx::result_t result = Facade::CreateObject(&chain, &created);
            *out = created;
            return result;
        };
        service = services::intaro::CreateIntaroService(table.get(), host);
        answers.Connect(*service);
    }
    ConnectionSettings Login() const
    {
        ConnectionSettings settings;
        settings.address = intaro->Address();
        settings.login = "admin";
        settings.password = "s3cret";
        settings.savePassword = true;
        return settings;
    }

    const testsupport::TestCertificates& certificates = testsupport::TestCertificates::Shared();
    testsupport::ScopedEnv trust{network_services::kExtraCaFileVariable,
                                 testsupport::TestCertificates::Shared().CaFile()};
    testsupport::TempUserEnvironment user;
    inventory_test::Services store;
    ChainLocator chain{&store.locator};
    ServerSink sink;
    objptr_t<vzm::inventory::IInventoryManager> manager;
    objptr_t<network_services::IHttpClientFactory> httpFactory;
    objptr_t<pyx::IObject> xmlFactory;
    objptr_t<pyx::IXmlStreamStorageFactory> xmlStream;
    objptr_t<pyx::remoting::IRemotingSerializer> serializer;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
    VDSTD::CAutoPtr<VDPlugin::InterfaceTable> table;
    VDSTD::CAutoPtr<VDPAR::Params> context;
    Answers answers;
    boost::shared_ptr<IIntaroService> service;
};

TEST_F(IntaroEndToEnd, ListThenInventoryWithoutTenantsPools)
{
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureListAsynk(Login()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0].first, 0) << store.tracer.LastText();
    ASSERT_EQ(answers.received[0].second, 1u);
    EXPECT_EQ(S(answers.last[0].id), "vc-1");
    EXPECT_EQ(answers.last[0].nsxSecurityGroups.size(), 1u);
    EXPECT_FALSE(store.tracer.Contains("failed to get an external IHttpsCertificateHandler"));

    ASSERT_EQ(0, service->LoadInventoryAsynk(Login(), "vc-1"));
    ASSERT_TRUE(answers.WaitFor(2));
    ASSERT_EQ(answers.received[1].first, 0) << store.tracer.LastText();
    const auto& inventory = answers.last[0].inventory;
    ASSERT_TRUE(inventory);
    pyx::types::vector_t<string8_t> ids;
    ASSERT_EQ(0, inventory->GetAllMobIds(ids));
    EXPECT_GT(ids.size(), 50u);
    for (const auto& id : ids)
        EXPECT_NE(S(id), "resgroup-4") << "a tenant's pool is left in the inventory";
    EXPECT_TRUE(store.tracer.Contains(
        "Tenant node has been successfuly removed from inventory: mobId: resgroup-4"));

    // The login is remembered for the infrastructure.
    const ConnectionSettings stored = service->LoadConnectionSettings("vc-1");
    EXPECT_EQ(stored.login, "admin");
    EXPECT_EQ(stored.password, "s3cret");
}

// Without the test CA among the trusted ones the server's certificate is
// the validity logic's to judge: refused, the load fails.
TEST_F(IntaroEndToEnd, TheConsolesHandlerJudgesTheServersCertificate)
{
    class RefusingLogic : public services::ICertificateValidityLogic
    {
    public:
        services::CertificateValidityLogicResult::Type
        CheckValidity(const services::CertificateValidateResults&, const pyx::types::string16_t&,
                      const pyx::types::string16_t&, const services::CertificateHolder&,
                      const pyx::types::vector_t<uint8_t>&) override
        {
            ++asked;
            return services::CertificateValidityLogicResult::Cancel;
        }
        void Cancel() override {}
        std::atomic<int> asked{0};
    };
    testsupport::ScopedEnv untrusted{network_services::kExtraCaFileVariable, nullptr};
    Create();
    const auto logic = boost::make_shared<RefusingLogic>();
    service->SetCertificateValidityLogic(logic);
    ASSERT_EQ(0, service->LoadInfrastructureListAsynk(Login()));
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_LT(answers.received[0].first, 0);
    EXPECT_GT(logic->asked.load(), 0);
}

TEST_F(IntaroEndToEnd, TenantInventoryOnATenantsConsole)
{
    Create(u"w1");
    ASSERT_EQ(0, service->LoadTenantInventoryAsync(Login()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0], (std::pair<int, size_t>(0, 1u))) << store.tracer.LastText();
    const auto& inventory = answers.last[0].inventory;
    ASSERT_TRUE(inventory);
    pyx::types::vector_t<string8_t> children;
    ASSERT_EQ(0, inventory->GetChildrenList(string8_t("resgroup-4"), children));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(S(children[0]), "vm-3");
}

} // namespace
