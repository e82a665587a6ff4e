// The Intaro service over the real road: the GUI facade of infra_manager,
// its client and server handler, the integration server's stand-in over
// TLS (its certificate judged by the handler the service registers), and
// the inventory store.
#include "services/intaro/tests/intaro_fixture.h"

#include <testsupport/intaro_road.h>
#include <testsupport/wait_until.h>

// After the road's inventory headers, whose names Qt's keyword macros (which
// the mappers bring in) would take.
#include <qt/common/mappers/mapper_tables.h>

#include <chrono>

namespace {

using namespace intarotest;

class IntaroEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        road.intaro->AddInfrastructure(entry);
        intaro_server::InventoryShape shape;
        shape.datacenters = 1;
        shape.clusters = 2;
        shape.hosts = 4;
        shape.resourcePools = 6;
        shape.folders = 4;
        shape.vms = 60;
        road.intaro->SetInventoryBatches(
            "vc-1", {intaro_server::GenerateFirstBatch(shape, "1", false)}, {"1"});
        road.intaro->SetSecurityGroups(
            "vc-1", "<nsxSecurityGroups><nsxSecurityGroup id=\"securitygroup-1\">"
                    "<name>Web</name></nsxSecurityGroup></nsxSecurityGroups>");
        road.intaro->SetMappings("vc-1", "<mappings version=\"9\"><changes><addMapping>"
                                         "<mapping vWdxId=\"w1\" vWdxName=\"Tenant server\">"
                                         "<resourcePool>resgroup-4</resourcePool></mapping>"
                                         "</addMapping></changes></mappings>");
        road.intaro->SetTenantInventory("w1",
                                        "<tenantInventory><entry id=\"vc-1\"><tenant "
                                        "moRef=\"resgroup-4\" name=\"T1\"><object moRef=\"vm-3\" "
                                        "name=\"vm 3\"/></tenant></entry></tenantInventory>");
    }
    void TearDown() override { service.reset(); }

    void Create(const char16_t* tenant = nullptr)
    {
        service = road.CreateService(tenant);
        answers.Connect(*service);
    }
    ConnectionSettings Login() const { return road.Login(); }

    testsupport::IntaroRoad road;
    testsupport::RecordingTracer& tracer = road.store.tracer;
    Answers answers;
    boost::shared_ptr<IIntaroService> service;
};

TEST_F(IntaroEndToEnd, ListThenInventoryWithoutTenantsPools)
{
    Create();
    ASSERT_EQ(0, service->LoadInfrastructureListAsynk(Login()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0].first, 0) << tracer.LastText();
    ASSERT_EQ(answers.received[0].second, 1u);
    EXPECT_EQ(S(answers.last[0].id), "vc-1");
    EXPECT_EQ(answers.last[0].nsxSecurityGroups.size(), 1u);
    EXPECT_FALSE(tracer.Contains("failed to get an external IHttpsCertificateHandler"));

    ASSERT_EQ(0, service->LoadInventoryAsynk(Login(), "vc-1"));
    ASSERT_TRUE(answers.WaitFor(2));
    ASSERT_EQ(answers.received[1].first, 0) << tracer.LastText();
    const auto& inventory = answers.last[0].inventory;
    ASSERT_TRUE(inventory);
    pyx::types::vector_t<string8_t> ids;
    ASSERT_EQ(0, inventory->GetAllMobIds(ids));
    EXPECT_GT(ids.size(), 50u);
    for (const auto& id : ids)
        EXPECT_NE(S(id), "resgroup-4") << "a tenant's pool is left in the inventory";
    EXPECT_TRUE(tracer.Contains(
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
    // The host's code for a refused certificate, which the pages show as
    // such, and the trace of the load says what is wrong with it.
    EXPECT_EQ(answers.received[0].first, network_services::kHttpErrorInvalidPeerCertificate);
    EXPECT_EQ(framework::mappers::ToUiResultCode(service->GetLastResult()),
              ResultCode::InvalidPeerCertificate);
    EXPECT_TRUE(tracer.Contains("The server certificate's issuer is not trusted: 0xa0010002"))
        << tracer.LastText();
    EXPECT_GT(logic->asked.load(), 0);
}

TEST_F(IntaroEndToEnd, TenantInventoryOnATenantsConsole)
{
    Create(u"w1");
    ASSERT_EQ(0, service->LoadTenantInventoryAsync(Login()));
    ASSERT_TRUE(answers.WaitFor(1));
    ASSERT_EQ(answers.received[0], (std::pair<int, size_t>(0, 1u))) << tracer.LastText();
    const auto& inventory = answers.last[0].inventory;
    ASSERT_TRUE(inventory);
    pyx::types::vector_t<string8_t> children;
    ASSERT_EQ(0, inventory->GetChildrenList(string8_t("resgroup-4"), children));
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(S(children[0]), "vm-3");
}

// A stop while the server holds the inventory's answer back: the facade's
// shutdown ends the request, and the load answers that it was cancelled.
TEST_F(IntaroEndToEnd, AStopEndsALoadTheServerHoldsBack)
{
    Create();
    road.intaro->HoldPolls(true);
    ASSERT_EQ(0, service->LoadInventoryAsynk(Login(), "vc-1"));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return road.intaro->HeldPolls() > 0; }));
    const auto stopped = std::chrono::steady_clock::now();
    EXPECT_EQ(0, service->StopConnection());
    // The held poll is ended, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(30));
    road.intaro->HoldPolls(false);
    ASSERT_TRUE(answers.WaitFor(1));
    EXPECT_EQ(answers.received[0], (std::pair<int, size_t>(static_cast<int>(0x80000051u), 0u)));
}

} // namespace
