// The client against the integration server's stand-in, the whole road:
// gzip answers, Basic authentication and the session cookie.
#include "vzm_server_client.h"

#include "iso_timestamp.h"
#include "rest_fixture.h"

#include <intaro_server/intaro_server.h>

namespace {

using vzm_test::S;

// There is no SetUp here: a test calls StartIntaro itself, so that it can choose whether the
// cookie is required. IntaroSettings and Run's checks rely on the data loaded there.
class IntaroEndToEnd : public vzm_test::RestEnvironment
{
protected:
    void StartIntaro(bool requireCookie = false)
    {
        intaro_server::ServerOptions tls;
        tls.certificateChainFile = certificates.ChainFile(testsupport::TestCertificates::kLeaf);
        tls.keyFile = certificates.KeyFile(testsupport::TestCertificates::kLeaf);
        intaro_server::IntaroOptions options;
        // These have to agree with IntaroSettings, or the client is refused.
        options.user = "admin";
        options.password = "s3cret";
        options.requireCookie = requireCookie;
        intaro = std::make_unique<intaro_server::IntaroServer>(tls, options);

        intaro_server::InfrastructureEntry entry;
        entry.id = "vc-1";
        entry.name = "vCenter one";
        entry.serverId = "srv-1";
        intaro->AddInfrastructure(entry);

        shape.datacenters = 2;
        shape.clusters = 3;
        shape.hosts = 5;
        shape.resourcePools = 8;
        shape.folders = 12;
        shape.vms = 40;
        // The first number given to GenerateDelta is the count of modified objects: 5 and 3 make
        // the 8 that Run expects. The flags true, true, false end its polling after the third
        // batch.
        intaro->SetInventoryBatches("vc-1",
                                    {intaro_server::GenerateFirstBatch(shape, "1", true),
                                     intaro_server::GenerateDelta(shape, 5, 2, "2", true),
                                     intaro_server::GenerateDelta(shape, 3, 3, "3", false)},
                                    {"1", "2", "3"});
        intaro->SetSecurityGroups(
            "vc-1", "<nsxSecurityGroups><nsxSecurityGroup id=\"securitygroup-1\"><name>Web</name>"
                    "<vmList><vm id=\"VirtualMachine:vm-7\"><name>vm 7</name></vm></vmList>"
                    "</nsxSecurityGroup></nsxSecurityGroups>");
        intaro->SetServiceProfiles(
            "vc-1", "<nsxServiceProfiles><nsxServiceProfile id=\"serviceprofile-1\"><name>P</name>"
                    "<vendorTemplate id=\"t1\"><name>T</name><idFromVendor>v1</idFromVendor>"
                    "</vendorTemplate></nsxServiceProfile></nsxServiceProfiles>");
        // Version 9 matters twice in Run: it is read from the first answer, then sent back to
        // learn that nothing has changed.
        intaro->SetMappings("vc-1", "<mappings version=\"9\"><changes><addMapping>"
                                    "<mapping vWdxId=\"w1\" vWdxName=\"Tenant server\">"
                                    "<resourcePool>resgroup-4</resourcePool></mapping>"
                                    "</addMapping></changes></mappings>");
        // Filed under "w1", the vWdxId of the mapping above.
        intaro->SetTenantInventory("w1", "<tenantInventory><entry id=\"w1\"><tenant "
                                         "moRef=\"resgroup-4\" name=\"T1\"><object moRef=\"vm-3\" "
                                         "name=\"vm 3\"/></tenant></entry></tenantInventory>");
    }

    // Returns a new object each time, so a test can spoil one field without touching the others.
    // Needs the server from StartIntaro for its address.
    vzm::RestClientSettings IntaroSettings() const
    {
        vzm::RestClientSettings settings;
        settings.address = intaro->Address().c_str();
        settings.userName = "admin";
        settings.password = "s3cret";
        return settings;
    }

    void Run(bool requireCookie);

    intaro_server::InventoryShape shape;
    std::unique_ptr<intaro_server::IntaroServer> intaro;
};

// The client reports failures by throwing. The handler turns an exception into a test failure with
// its place of origin and then lists the requests the server saw, the last of which shows how far
// the run got.
TEST_F(IntaroEndToEnd, ListInfoSynchronizerProtectionNsxAndTenants)
{
    try {
        Run(false);
    } catch (const pyx::Exception& e) {
        ADD_FAILURE() << std::string(e.what()) << " at line " << e.GetLine() << " of "
                      << (e.GetFile() ? e.GetFile() : "");
        // Empty if the exception came before StartIntaro had created the server.
        if (intaro)
            for (const auto& request : intaro->Http().Requests())
                ADD_FAILURE() << request.method << " " << request.target;
    }
}

// The order matters: the listed item selects the infrastructure, its info gives the root, and the
// root goes into the synchronizer. The closing check reads the server's whole request log, so this
// client has to be the only one talking to it.
void IntaroEndToEnd::Run(bool requireCookie)
{
    StartIntaro(requireCookie);
    pyx::objptr_t<vzm::VzmServerClient> client;
    client.Attach(new vzm::VzmServerClient(&services.locator, IntaroSettings()));

    pyx::types::vector_t<vzm::InfrastructureListItem> list;
    client->QueryInfrastructures(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(S(list[0].id), "vc-1");
    EXPECT_EQ(list[0].connectionStatus.state, 1);

    // QueryInfrastructureInfo takes no id, so the infrastructure has to be chosen first.
    client->UseInfrastructure(list[0]);
    vzm::InfrastructureInfo info;
    client->QueryInfrastructureInfo(info);
    EXPECT_EQ(S(info.rootId), "group-d1");
    EXPECT_EQ(info.protectionPlatformType, 1);

    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    const vzm::ObjectSetSpec set = vzm::BuildInventoryObjectSetSpec(info.rootId);
    const pyx::types::string8_t sync = client->CreateSynchronizerImpl(&set, filters);
    EXPECT_EQ(S(sync), "sync-1");

    // Poll until the server says there is no more.
    pyx::types::string8_t version;
    std::vector<std::string> versions;
    std::size_t added = 0, modified = 0;
    bool more = true;
    while (more) {
        vzm::ObjectUpdates batch;
        client->PollInventorySync(sync, version, batch);
        versions.push_back(S(batch.version));
        added += batch.addObjects.size();
        modified += batch.modifyObjects.size();
        more = batch.moreDataAvailable;
        version = batch.version;
        // Stops at the fifth batch, so a server that keeps announcing more data cannot hang the
        // test.
        ASSERT_LT(versions.size(), 5u);
    }
    EXPECT_EQ(versions, (std::vector<std::string>{"1", "2", "3"}));
    // The shape has 40 virtual machines besides its other objects, so the added objects must
    // exceed 40.
    EXPECT_GT(added, 40u);
    EXPECT_EQ(modified, 8u);

    // Protection information pushed and pulled back.
    pyx::types::vector_t<vzm::VmProtectionInfo> push;
    push.push_back(vzm::VmProtectionInfo());
    push[0].id = "vm-7";
    push[0].osInfo = "Windows Server 2016 (64-bit)";
    push[0].lastFullScanCompletedTimestamp = vzm::ParseIsoTimestamp("2021-06-10T15:16:39.123Z");
    // Two bits in one mask, 0x21.
    push[0].updates = 0x1 | 0x20;
    client->SetVmProtectionInfoList(u"im/vsphere/vc-1/", "svm-1", push);
    // The text travels percent-encoded: the server holds "Windows%20Server", while the pulled
    // record below must have its blanks back.
    EXPECT_NE(intaro->PushedProtectionInfo("vc-1").find("Windows%20Server"), std::string::npos);
    pyx::types::vector_t<vzm::VmProtectionInfo> pulled;
    client->GetVmProtectionInfoList(u"im/vsphere/vc-1/", "svm-1", pulled);
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_EQ(S(pulled[0].id), "vm-7");
    EXPECT_EQ(S(pulled[0].osInfo), "Windows Server 2016 (64-bit)");
    // Compared with the value that was pushed, so writing the time as text and reading it again
    // must give the same number.
    EXPECT_EQ(pulled[0].lastFullScanCompletedTimestamp, push[0].lastFullScanCompletedTimestamp);

    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxSecurityGroupInfo> groups;
    client->GetSecurityGroups(list[0], true, groups);
    ASSERT_EQ(groups.size(), 1u);
    // The server sent "VirtualMachine:vm-7"; the client keeps the part after the type.
    EXPECT_EQ(S(groups[0].virtualMachines[0].id), "vm-7");
    vzm::vcenter::facade::nsx::NsxSecurityGroupInfo group;
    client->QuerySecurityGroupInfo(list[0], "securitygroup-1", group);
    EXPECT_EQ(group.name, pyx::string16_t(u"Web"));
    pyx::types::vector_t<vzm::vcenter::facade::nsx::NsxServiceProfile> profiles;
    client->GetNsxServiceProfiles(list[0], false, profiles);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].idFromVendor, pyx::string16_t(u"v1"));

    vzm::TenantsInfoUpdates updates;
    // True means that changes were delivered. The second call passes the version just received and
    // gets false.
    EXPECT_TRUE(client->QueryResourcePoolMappings(list[0], u"", u"", updates));
    EXPECT_EQ(updates.version, pyx::string16_t(u"9"));
    ASSERT_EQ(updates.addMappings.size(), 1u);
    EXPECT_FALSE(client->QueryResourcePoolMappings(list[0], u"", u"9", updates));
    vzm::TenantInventory tenants;
    client->QueryTenantInventory(u"w1", tenants);
    ASSERT_EQ(tenants.entries.size(), 1u);
    EXPECT_EQ(S(tenants.entries[0].tenants[0].objects[0].id), "vm-3");

    // Basic once after the first 401, then the session cookie; every answer
    // with a body came gzip-encoded.
    const auto seen = intaro->Http().Requests();
    // Guards the fixed indexes 0 and 1 below and makes sure that the loop has requests to look at.
    ASSERT_GT(seen.size(), 4u);
    EXPECT_FALSE(seen[0].HasHeader("Authorization"));
    EXPECT_TRUE(seen[1].HasHeader("Authorization"));
    // Starts at 2, since the first two requests are the refused one and its repetition with
    // credentials, made before a session cookie could be expected.
    for (std::size_t i = 2; i < seen.size(); ++i) {
        EXPECT_NE(seen[i].Header("Cookie").find(intaro_server::kSessionCookie), std::string::npos)
            << seen[i].target;
        EXPECT_EQ(seen[i].Header("Accept-Encoding"), "gzip");
    }
}

// The same run and the same checks, but with a server told to insist on the cookie.
TEST_F(IntaroEndToEnd, ServesASessionThatRequiresTheCookie)
{
    try {
        Run(true);
    } catch (const pyx::Exception& e) {
        ADD_FAILURE() << std::string(e.what()) << " at line " << e.GetLine();
    }
}

// TestConnection reports by return value, so the three outcomes are compared as codes: 0 for
// success, one code for refused credentials and another for an unusable address.
TEST_F(IntaroEndToEnd, TestsTheConnection)
{
    StartIntaro();
    EXPECT_EQ(vzm::VzmServerClient::TestConnection(&services.locator, IntaroSettings()), 0);
    vzm::RestClientSettings wrong = IntaroSettings();
    wrong.password = "wrong";
    EXPECT_EQ(vzm::VzmServerClient::TestConnection(&services.locator, wrong), pyx::eAccessDenied);
    // Taken afresh, so that the wrong password is not carried into the address case.
    wrong = IntaroSettings();
    wrong.address = "http://127.0.0.1:1";
    EXPECT_EQ(vzm::VzmServerClient::TestConnection(&services.locator, wrong),
              pyx::eInvalidArgument);
}

// An interrupted poll must look like an empty batch of the version already held, so the caller can
// simply ask again without losing a change.
TEST_F(IntaroEndToEnd, AnUnavailableSynchronizerEndsThePolling)
{
    StartIntaro();
    pyx::objptr_t<vzm::VzmServerClient> client;
    client.Attach(new vzm::VzmServerClient(&services.locator, IntaroSettings()));
    // Filled by hand with an id and a type, so no list query is needed before UseInfrastructure.
    vzm::InfrastructureListItem item;
    item.id = "vc-1";
    item.type = "vsphere";
    client->UseInfrastructure(item);
    pyx::types::vector_t<vzm::FilterSpec> filters;
    vzm::BuildInventoryFilterSpecs(filters);
    const pyx::types::string8_t sync = client->CreateSynchronizerImpl(nullptr, filters);
    vzm::ObjectUpdates batch;
    client->PollInventorySync(sync, "", batch);
    EXPECT_EQ(S(batch.version), "1");
    for (int status : {503, 203}) {
        // The last argument limits the interruption to one poll, so each status affects just the
        // poll that follows it.
        intaro->InterruptPolls("vc-1", status, 1);
        // The same batch object is passed again and still holds the first batch's objects. Finding
        // addObjects empty shows that the client clears it.
        client->PollInventorySync(sync, "1", batch);
        EXPECT_EQ(S(batch.version), "1");
        EXPECT_FALSE(batch.moreDataAvailable);
        EXPECT_TRUE(batch.addObjects.empty());
    }
    // Still asks from version 1, and the second batch arrives as if nothing had happened between.
    client->PollInventorySync(sync, "1", batch);
    EXPECT_EQ(S(batch.version), "2");
}

} // namespace
