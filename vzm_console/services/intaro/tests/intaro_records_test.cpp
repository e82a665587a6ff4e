// The pure parts of the Intaro service: facade settings and the default
// port, the tenant credential, storage keys and stored times, the tenant
// inventory and the inventory helper, and the records' sharing of
// inventories.
#include "services/intaro/tests/intaro_fixture.h"
#include "services/intaro/url.h"
#include "services/intaro/utils.h"

#include <inventory_schema/mob_info.h>

#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>

#include <boost/date_time/posix_time/posix_time.hpp>

namespace {

using namespace intarotest;
using services::intaro::tenant::kTenantRootMobId;
using services::intaro::tenant::TenantInventoryObject;

std::vector<std::string> Ids(const pyx::types::vector_t<string8_t>& ids)
{
    std::vector<std::string> result;
    for (const auto& id : ids)
        result.push_back(S(id));
    return result;
}

TEST(IntaroHelpers, DefaultPortAndFacadeSettings)
{
    using services::intaro::AddDefaultPort;
    EXPECT_EQ(AddDefaultPort("srv", "7271"), "srv:7271");
    EXPECT_EQ(AddDefaultPort("srv:7271", "7271"), "srv:7271");
    EXPECT_EQ(AddDefaultPort("srv:9000", "7271"), "srv:9000");
    EXPECT_EQ(AddDefaultPort("[::1]", "7271"), "[::1]:7271");
    EXPECT_EQ(AddDefaultPort("https://srv", "7271"), "https://srv:7271");
    EXPECT_EQ(AddDefaultPort("https://srv/api?x#f", "7271"), "https://srv:7271/api?x#f");
    EXPECT_EQ(AddDefaultPort("srv", ""), "srv");
    EXPECT_THROW(AddDefaultPort("", "7271"), pyx::network::UrlSyntaxError);

    ConnectionSettings settings;
    settings.address = "srv";
    settings.login = "admin";
    settings.password = "pw";
    settings.useDomainAuth = true;
    const auto made = services::intaro::MakeVcFacadeSettings(settings);
    EXPECT_EQ(S(made.address), "srv:7271");
    EXPECT_EQ(S(made.userName), "admin");
    EXPECT_EQ(S(made.password), "pw");
    EXPECT_EQ(S(made.uuid), "");
    EXPECT_EQ(S(made.locale), "en");
    EXPECT_EQ(S(made.certificate), "");
    EXPECT_EQ(made.checkMode, 0);
    EXPECT_EQ(made.infoProvider, 1);
    EXPECT_EQ(made.authType, 2);
    settings.useDomainAuth = false;
    EXPECT_EQ(services::intaro::MakeVcFacadeSettings(settings).authType, 0);
}

TEST(IntaroHelpers, TenantCredential)
{
    EXPECT_EQ(services::intaro::MakeCredentialDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(services::intaro::MakeCredentialDigest(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    ConnectionSettings request;
    request.address = "srv";
    request.login = "someone";
    request.password = "their own";
    request.useDomainAuth = true;
    request.savePassword = true;
    const ConnectionSettings tenant = services::intaro::BuildTenantCredential("abc", request);
    EXPECT_EQ(tenant.login, "wvfvmabrtmb");
    EXPECT_EQ(tenant.password, "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_FALSE(tenant.useDomainAuth);
    EXPECT_EQ(tenant.address, "srv");
    EXPECT_TRUE(tenant.savePassword);
}

TEST(IntaroHelpers, StorageKeysCannotReachOtherKeys)
{
    using services::intaro::MakeSettingsKeyPath;
    EXPECT_EQ(MakeSettingsKeyPath("Last"), u"INTARO\\Last\\");
    EXPECT_EQ(MakeSettingsKeyPath("inf-1"), u"INTARO\\inf-1\\");
    EXPECT_EQ(MakeSettingsKeyPath("a\\..\\b"), u"INTARO\\a%5C..%5Cb\\");
    EXPECT_EQ(MakeSettingsKeyPath("50%"), u"INTARO\\50%25\\");
    EXPECT_THROW(MakeSettingsKeyPath(""), pyx::CheckFailedException);
}

TEST(IntaroHelpers, StoredTimeIsAFileTimeOfWholeSeconds)
{
    using namespace boost::posix_time;
    const ptime time(boost::gregorian::date(2024, 1, 2),
                     hours(3) + minutes(4) + seconds(5) + milliseconds(678));
    const auto bytes = services::intaro::ToStoredTime(time);
    uint64_t ticks = 0;
    for (int i = 7; i >= 0; --i)
        ticks = (ticks << 8) | bytes[i];
    // 2024-01-02 03:04:05 UTC as 100-ns ticks since 1601.
    EXPECT_EQ(ticks, 133486382450000000ull);
    EXPECT_EQ(services::intaro::FromStoredTime(bytes.data(), 8),
              ptime(boost::gregorian::date(2024, 1, 2), hours(3) + minutes(4) + seconds(5)));
    const uint8_t zero[8] = {};
    EXPECT_TRUE(services::intaro::FromStoredTime(zero, 8).is_not_a_date_time());
    EXPECT_THROW(services::intaro::FromStoredTime(zero, 7), pyx::CheckResultFailedException);
}

class TenantInventoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(InventorySchema().RegisterDescriptors(0xFED7BB5Eu, registry));
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        locator.Serve(pyx::IStructMetaInfoRegistry::IID,
                      static_cast<pyx::IStructMetaInfoRegistry*>(&registry));
    }
    objptr_t<TenantInventoryObject> Make(const vzm::TenantInventoryEntry* entry)
    {
        TenantInventoryObject* object = nullptr;
        EXPECT_EQ(0, TenantInventoryObject::CreateObject(&locator, &object));
        objptr_t<TenantInventoryObject> held;
        held.Attach(object);
        if (entry && object)
            object->Init(*entry);
        return held;
    }
    static vzm::TenantInfo Pool(const char* moRef, std::vector<const char*> vms)
    {
        vzm::TenantInfo pool;
        pool.moRef = string8_t(moRef);
        pool.name = pyx::string16_t(u"pool");
        for (const char* vm : vms) {
            facade::nsx::MobIdNameTuple tuple;
            tuple.id = string8_t(vm);
            tuple.name = pyx::string16_t(vm[0] == 'v' ? u"first" : u"second");
            pool.objects.push_back(tuple);
        }
        return pool;
    }
    static const inv::MobInfoBase* Record(const pyx::types::variant_t& value)
    {
        const auto& holder = value.Get<pyx::anydescrptr_holder_t<void>>();
        return static_cast<const inv::MobInfoBase*>(holder.get());
    }

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::MetaInfoRegistry registry;
    testsupport::FakeLocator locator;
};

TEST_F(TenantInventoryTest, AnEntryWithoutTenantsIsTheRootAlone)
{
    const auto empty = Make(nullptr);
    inv::validity_t validity;
    EXPECT_EQ(0, empty->GetValidity(validity));
    EXPECT_EQ(static_cast<uint32_t>(validity), 0u);
    string8_t root;
    EXPECT_EQ(empty->GetRootMobId(root), pyx::eNotFound);

    vzm::TenantInventoryEntry entry;
    entry.id = string8_t("entry-7");
    const auto inventory = Make(&entry);
    EXPECT_EQ(0, inventory->GetValidity(validity));
    EXPECT_EQ(static_cast<uint32_t>(validity), 1u);
    pyx::types::vector_t<string8_t> ids;
    EXPECT_EQ(0, inventory->GetAllMobIds(ids));
    EXPECT_EQ(Ids(ids), std::vector<std::string>{kTenantRootMobId});
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t(kTenantRootMobId), ids));
    EXPECT_TRUE(ids.empty());

    pyx::types::variant_t value;
    ASSERT_EQ(0, inventory->GetData(string8_t(kTenantRootMobId), 0xCC263B4Cu, value));
    const auto* rootRecord =
        static_cast<const inv::mob_info::VirtualInfrastructure*>(Record(value));
    EXPECT_EQ(rootRecord->mobType, inv::mob_type::VirtualInfrastructure);
    EXPECT_EQ(S(rootRecord->infrastructureId), "entry-7");
    EXPECT_TRUE(rootRecord->name.empty());
    EXPECT_EQ(inventory->GetData(string8_t(kTenantRootMobId), 1u, value), pyx::eNotFound);
}

TEST_F(TenantInventoryTest, PoolsAndMachines)
{
    vzm::TenantInventoryEntry entry;
    entry.id = string8_t("entry-1");
    // "vm-2" is listed under both pools; its later record wins.
    entry.tenants.push_back(Pool("pool-b", {"vm-2", "vm-1"}));
    entry.tenants.push_back(Pool("pool-a", {"wm-2"}));
    entry.tenants[1].objects[0].id = string8_t("vm-2");
    const auto inventory = Make(&entry);

    pyx::types::vector_t<string8_t> ids;
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t(kTenantRootMobId), ids));
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"pool-a", "pool-b"}));
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t("pool-b"), ids));
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"vm-1", "vm-2"}));
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t("pool-a"), ids));
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"vm-2"}));
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t("vm-1"), ids));
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(inventory->GetChildrenList(string8_t("nobody"), ids), pyx::eNotFound);
    string8_t parent;
    EXPECT_EQ(inventory->GetParentId(string8_t("vm-1"), parent), pyx::eNotImplemented);

    pyx::types::variant_t value;
    ASSERT_EQ(0, inventory->GetData(string8_t("vm-2"), 0xCC263B4Cu, value));
    EXPECT_EQ(Record(value)->mobType, inv::mob_type::VirtualMachine);
    EXPECT_EQ(Record(value)->name, pyx::string16_t(u"second"));
    ASSERT_EQ(0, inventory->GetData(string8_t("pool-a"), 0xCC263B4Cu, value));
    EXPECT_EQ(Record(value)->mobType, inv::mob_type::ResourcePool);
}

TEST_F(TenantInventoryTest, IdsOrderAsSignedBytes)
{
    vzm::TenantInventoryEntry entry;
    entry.tenants.push_back(Pool("pool", {"b", "ab", "a", "\xC3\xA9"}));
    const auto inventory = Make(&entry);
    pyx::types::vector_t<string8_t> ids;
    EXPECT_EQ(0, inventory->GetChildrenList(string8_t("pool"), ids));
    EXPECT_EQ(Ids(ids), (std::vector<std::string>{"\xC3\xA9", "a", "ab", "b"}));
}

TEST_F(TenantInventoryTest, InventoryHelperChecksTheRoot)
{
    vzm::TenantInventoryEntry entry;
    entry.tenants.push_back(Pool("pool-a", {"vm-1"}));
    const auto tenant = Make(&entry);
    const objptr_t<inv::IInventory> inventory(static_cast<inv::IInventory*>(tenant.get()));
    const services::intaro::InventoryHelper helper(inventory);
    EXPECT_EQ(S(helper.GetRootMobId()), kTenantRootMobId);
    EXPECT_TRUE(helper.GetUuid().empty());
    EXPECT_TRUE(helper.GetName().empty());
    EXPECT_EQ(helper.GetInventory().get(), inventory.get());

    auto failure = [](const objptr_t<inv::IInventory>& candidate) {
        try {
            services::intaro::InventoryHelper rejected(candidate);
        } catch (const pyx::Exception& e) {
            const pyx::string16_t text = e.GetDisplayText();
            return std::string(text.data(), text.data() + text.size());
        }
        return std::string("accepted");
    };
    EXPECT_NE(failure(objptr_t<inv::IInventory>()).find("InventoryHelper: inventory is null"),
              std::string::npos);
    EXPECT_NE(failure(Make(nullptr).get()).find("Failed to get root node"), std::string::npos);
    RevalidatedInventory* poolRooted = nullptr;
    ASSERT_EQ(0, RevalidatedInventory::CreateObject(&poolRooted, inventory.get(), 0u,
                                                    std::string("pool-a")));
    objptr_t<inv::IInventory> wrongRoot;
    wrongRoot.Attach(poolRooted);
    EXPECT_NE(failure(wrongRoot).find("Invalid root Infrastructure type"), std::string::npos);
}

TEST_F(TenantInventoryTest, RecordsShareTheirInventory)
{
    vzm::TenantInventoryEntry entry;
    const auto first = Make(&entry);
    const auto third = Make(&entry);
    InfrastructureDataList list;
    for (inv::IInventory* inventory :
         {static_cast<inv::IInventory*>(first.get()), static_cast<inv::IInventory*>(nullptr),
          static_cast<inv::IInventory*>(third.get())}) {
        services::intaro::InfrastructureData record;
        record.inventory = inventory;
        services::intaro::NsxSecurityGroupInfo group;
        for (const char* vm : {"vm-2", "vm-1"}) {
            services::intaro::VirtualMachineRef ref;
            ref.id = string8_t(vm);
            group.virtualMachines.push_back(ref);
        }
        record.nsxSecurityGroups.push_back(group);
        list.push_back(record);
    }
    const uint32_t before = first->AddRef() - 1;
    first->Release();
    {
        const InfrastructureDataList copy = list;
        ASSERT_EQ(copy.size(), 3u);
        EXPECT_EQ(copy[0].inventory.get(), list[0].inventory.get());
        EXPECT_FALSE(copy[1].inventory);
        EXPECT_EQ(S(copy[2].nsxSecurityGroups[0].virtualMachines[0].id), "vm-2");
        EXPECT_EQ(first->AddRef() - 1, before + 1);
        first->Release();
    }
    EXPECT_EQ(first->AddRef() - 1, before);
    first->Release();
}

} // namespace
