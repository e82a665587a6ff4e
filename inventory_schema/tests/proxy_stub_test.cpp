// The proxy/stub factory of inventory_schema and the inventory's ten
// interfaces called through its proxies and stubs over the host's loopback
// connection, with and without null flags.
#include "inventory_module.h"

#include <inventory/iinventory.h>
#include <inventory/iinventory_builder.h>
#include <inventory/iinventory_events.h>
#include <inventory/iinventory_events_subscription.h>
#include <inventory/iinventory_loader.h>
#include <inventory/iinventory_manager.h>
#include <inventory/iinventory_tools.h>
#include <inventory/iinventory_updater.h>
#include <inventory/imob_id_converter.h>
#include <inventory/imob_id_finder.h>

#include <pyx/objptr.h>
#include <pyx/remoting.h>
#include <pyx/results.h>
#include <pyx/string.h>
#include <pyx/variant.h>
#include <pyx/vector.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_remoting.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using inventory_test::Module;
using pyx::objptr_t;
using pyx::result_t;
using pyx::types::string8_t;
using pyx::types::variant_t;
using testsupport::LocalObject;
using namespace vzm::inventory;
using StringList = pyx::types::vector_t<string8_t>;

std::string Text(const string8_t& s)
{
    return std::string(s.c_str(), s.size());
}
std::vector<std::string> Texts(const StringList& list)
{
    std::vector<std::string> texts;
    for (const string8_t& s : list)
        texts.push_back(Text(s));
    return texts;
}
StringList List(std::initializer_list<const char*> items)
{
    StringList list;
    for (const char* item : items)
        list.push_back(string8_t(item));
    return list;
}

// The map order, which the factory lists and enumerates.
const std::vector<uint32_t> kMapOrder = {
    0x7BD7A217u, // IInventory
    0x68DC00A4u, // IInventoryBuilder
    0x4FEC0F04u, // IInventoryLoader
    0x44DF8A54u, // IInventoryManager
    0x5A94E8E7u, // IInventoryTools
    0x8CB48C4Bu, // IInventoryUpdater
    0xA338AA38u, // IInventoryEvents
    0x1C0D61F8u, // IInventoryEventsSubscription
    0x99E8D56Du, // IMobIdConverter
    0xB65E081Cu, // IMobIdFinder
};

// --- the factory ------------------------------------------------------------------------

class Factory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        factory = Module().Create<pyx::IProxyStubFactory>(&locator,
                                                          inventory_test::kProxyStubFactoryClassId);
        ASSERT_TRUE(factory);
    }

    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    objptr_t<pyx::IProxyStubFactory> factory;
};

TEST_F(Factory, ListsAndEnumeratesTheMapInOrder)
{
    objptr_t<pyx::detail::IProxyStubFactoryExplorer> explorer;
    ASSERT_EQ(factory->QueryInterface(pyx::detail::IProxyStubFactoryExplorer::IID, explorer.Ref()),
              pyx::sOK);
    pyx::types::vector_t<pyx::detail::ProxyStubFactoryRecord> records;
    ASSERT_EQ(explorer->EnumerateFactories(records), pyx::sOK);
    std::vector<uint32_t> listed;
    for (const pyx::detail::ProxyStubFactoryRecord& record : records)
        listed.push_back(record.iid);
    EXPECT_EQ(listed, kMapOrder);

    objptr_t<pyx::IPSFactoryRegistry2> registry;
    ASSERT_EQ(factory->QueryInterface(pyx::IPSFactoryRegistry2::IID, registry.Ref()), pyx::sOK);
    pyx::types::vector_t<uint32_t> ids;
    ids.push_back(0xDEADu); // replaced: the vector is sized to the map
    ASSERT_EQ(registry->GetInterfaceIds(ids), pyx::sOK);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), kMapOrder);
    EXPECT_EQ(registry->Reserved3(), pyx::eNotSupported);
    EXPECT_EQ(registry->Reserved4(), pyx::eNotSupported);
}

TEST_F(Factory, AnswersItsInterfacesAndRefusesOthers)
{
    for (pyx::iid_t iid : {0u, 0x0CB0DB9Cu, 0x1058C6CDu, 0x75D05098u, 0xA96F285Bu}) {
        objptr_t<pyx::IObject> answered;
        EXPECT_EQ(factory->QueryInterface(iid, answered.Ref()), pyx::sOK) << std::hex << iid;
        EXPECT_TRUE(answered);
    }
    objptr_t<pyx::IObject> refused;
    EXPECT_EQ(factory->QueryInterface(0x9C6D308Au, refused.Ref()), pyx::eInterfaceNotSupported);
    EXPECT_FALSE(refused);
}

TEST_F(Factory, GivesPerInterfaceFactoriesForMappedIdsOnly)
{
    objptr_t<pyx::IPSFactoryRegistry2> registry;
    ASSERT_EQ(factory->QueryInterface(pyx::IPSFactoryRegistry2::IID, registry.Ref()), pyx::sOK);
    for (uint32_t iid : kMapOrder) {
        objptr_t<pyx::IPSFactory> single;
        EXPECT_EQ(registry->GetFactory(iid, single.Ref()), pyx::sOK) << std::hex << iid;
        EXPECT_TRUE(single);
    }
    // The diff builder is handed out by the manager but has no proxy here.
    objptr_t<pyx::IPSFactory> none;
    EXPECT_EQ(registry->GetFactory(IInventoryDiffBuilder::IID, none.Ref()), pyx::eNotFound);
    EXPECT_FALSE(none);
}

TEST_F(Factory, RefusesForeignConnectionsAndUnknownInterfaces)
{
    const pyx::remoting::ProxyStubContext context{&locator, &allocator, &tracer, nullptr,
                                                  nullptr,  nullptr,    nullptr, 0};
    const pyx::remoting::ProxyStubContextRef foreign{&context, 0x069B45D6u};
    const pyx::remoting::ProxyStubContextRef ours{&context, pyx::remoting::kProxyStubContextTag};
    const size_t blocks = allocator.LiveBlocks();
    pyx::IObject* out = nullptr;
    EXPECT_EQ(factory->CreateProxy(IInventory::IID, foreign, 5, &out), pyx::eInvalidVersion);
    EXPECT_EQ(factory->CreateStub(IInventory::IID, foreign, &locator, &out), pyx::eInvalidVersion);
    EXPECT_EQ(factory->CreateProxy(IInventoryDiffBuilder::IID, ours, 5, &out), pyx::eNotFound);
    EXPECT_EQ(factory->CreateStub(IInventoryDiffBuilder::IID, ours, &locator, &out),
              pyx::eNotFound);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(allocator.LiveBlocks(), blocks) << "nothing was made";
}

// --- the local objects -----------------------------------------------------------------

// Records the calls it serves as "Method(arguments)".
struct Journal
{
    std::vector<std::string> calls;
    std::string Last() const { return calls.empty() ? std::string() : calls.back(); }
};

class FakeConverter final : public LocalObject<IMobIdConverter>, public Journal
{
public:
    result_t ConvertMobId(const string8_t& mobId, string8_t& converted) override
    {
        calls.push_back("ConvertMobId(" + Text(mobId) + ")");
        converted = string8_t(("to:" + Text(mobId)).c_str());
        return 1;
    }
    result_t ConvertMobIdBack(const string8_t& mobId, string8_t& converted) override
    {
        calls.push_back("ConvertMobIdBack(" + Text(mobId) + ")");
        converted = string8_t(("from:" + Text(mobId)).c_str());
        return 2;
    }
};

class FakeInventory final : public LocalObject<IInventory>, public Journal
{
public:
    result_t GetValidity(validity_t& validity) override
    {
        calls.push_back("GetValidity(" + std::to_string(validity.value()) + ")");
        validity = validity_t::FromValue(3);
        return 0;
    }
    result_t GetRootMobId(string8_t& rootMobId) override
    {
        calls.push_back("GetRootMobId(" + Text(rootMobId) + ")");
        rootMobId = "vc-1";
        return 0;
    }
    result_t GetParentId(const string8_t& mobId, string8_t& parentMobId) override
    {
        calls.push_back("GetParentId(" + Text(mobId) + ")");
        parentMobId = "group-v3";
        return 0;
    }
    result_t GetChildrenList(const string8_t& mobId, StringList& children) override
    {
        calls.push_back("GetChildrenList(" + Text(mobId) + "," + std::to_string(children.size()) +
                        ")");
        children.push_back(string8_t("vm-17"));
        return 0;
    }
    result_t GetData(const string8_t& mobId, uint32_t propId, variant_t& value) override
    {
        calls.push_back("GetData(" + Text(mobId) + "," + std::to_string(propId) + ")");
        value = variant_t(pyx::string16_t(u"значение"));
        return 0;
    }
    result_t GetAllMobIds(StringList& mobIds) override
    {
        calls.push_back("GetAllMobIds");
        mobIds = List({"vc-1", "group-v3", "vm-17"});
        return 0;
    }
};

// The builder and the updater share one journal so that a test sees which
// method an index reached.
template <class I> class FakeChanger final : public LocalObject<I>, public Journal
{
public:
    result_t GetInventory(IInventory** inventory) override
    {
        calls.push_back("GetInventory");
        *inventory = &this->inventory;
        this->inventory.AddRef();
        return 0;
    }
    result_t GetMobIdConverter(IMobIdConverter** out) override
    {
        calls.push_back("GetMobIdConverter");
        *out = &converter;
        converter.AddRef();
        return 0;
    }
    result_t Commit() override
    {
        calls.push_back("Commit");
        return 0;
    }
    result_t AddMobId(const string8_t& mobId) override
    {
        calls.push_back("AddMobId(" + Text(mobId) + ")");
        return 0;
    }
    result_t SetParent(const string8_t& mobId, const string8_t& parentMobId) override
    {
        calls.push_back("SetParent(" + Text(mobId) + "," + Text(parentMobId) + ")");
        return 0;
    }
    result_t SetData(const string8_t& mobId, uint32_t propId, const variant_t& value) override
    {
        calls.push_back("SetData(" + Text(mobId) + "," + std::to_string(propId) + "," +
                        std::to_string(value.GetTag()) + ")");
        return 0;
    }
    // The builder only.
    result_t SetRoot(const string8_t& mobId)
    {
        calls.push_back("SetRoot(" + Text(mobId) + ")");
        return 0;
    }
    // The updater only.
    result_t DelMobId(const string8_t& mobId)
    {
        calls.push_back("DelMobId(" + Text(mobId) + ")");
        return 0;
    }

    FakeInventory inventory;
    FakeConverter converter;
};
using FakeBuilder = FakeChanger<IInventoryBuilder>;
using FakeUpdater = FakeChanger<IInventoryUpdater>;

class FakeDiffBuilder final : public LocalObject<IInventoryDiffBuilder>
{
public:
    result_t AddMobId(const string8_t&) override { return pyx::eNotImplemented; }
    result_t GetRootMobId(string8_t&) override { return pyx::eNotImplemented; }
    result_t SetRoot(const string8_t&) override { return pyx::eNotImplemented; }
    result_t SetParent(const string8_t&, const string8_t&) override { return pyx::eNotImplemented; }
    result_t GetData(const string8_t&, uint32_t, pyx::types::variant_t&) override
    {
        return pyx::eNotImplemented;
    }
    result_t SetData(const string8_t&, uint32_t, const pyx::types::variant_t&) override
    {
        return pyx::eNotImplemented;
    }
    result_t Commit() override { return pyx::eNotImplemented; }
};

class FakeManager final : public LocalObject<IInventoryManager>, public Journal
{
public:
    template <class I, class T> result_t HandOut(I** out, T& object, const char* call)
    {
        calls.push_back(call);
        *out = &object;
        object.AddRef();
        return 0;
    }
    result_t GetInventoryView(IInventory** out) override
    {
        return HandOut(out, view, "GetInventoryView");
    }
    result_t CreateInventoryUpdater(IInventoryUpdater** out) override
    {
        return HandOut(out, updater, "CreateInventoryUpdater");
    }
    result_t BuildNewInventory(IInventoryBuilder** out) override
    {
        return HandOut(out, builder, "BuildNewInventory");
    }
    result_t CreateInventoryDiffBuilder(IInventoryDiffBuilder** out) override
    {
        return HandOut(out, diff, "CreateInventoryDiffBuilder");
    }
    result_t GetFullInventory(IInventory** out) override
    {
        return HandOut(out, full, "GetFullInventory");
    }

    FakeInventory view;
    FakeInventory full;
    FakeUpdater updater;
    FakeBuilder builder;
    FakeDiffBuilder diff;
};

class FakeTools final : public LocalObject<IInventoryTools>, public Journal
{
public:
    result_t GetSelfMobId(string8_t& mobId) override
    {
        calls.push_back("GetSelfMobId");
        mobId = "vm-self";
        return 0;
    }
    result_t GetMobIdsByType(mob_type_t type, StringList& mobIds) override
    {
        calls.push_back("GetMobIdsByType(" + std::to_string(type.value()) + ")");
        mobIds.push_back(string8_t("host-9"));
        return 0;
    }
};

// Reads the inventory it is handed, which calls back into the caller's
// object through the connection.
class FakeEvents final : public LocalObject<IInventoryEvents>, public Journal
{
public:
    std::string RootOf(IInventory* inventory)
    {
        if (!inventory)
            return "null";
        string8_t root;
        inventory->GetRootMobId(root);
        return Text(root);
    }
    result_t OnInventoryChanged(IInventory* inventory) override
    {
        calls.push_back("OnInventoryChanged(" + RootOf(inventory) + ")");
        return 0;
    }
    result_t OnInventoryUpdated(IInventory* inventory, const StringList& added,
                                const StringList& removed, const StringList& changed) override
    {
        calls.push_back("OnInventoryUpdated(" + RootOf(inventory) + "," +
                        std::to_string(added.size()) + "," + std::to_string(removed.size()) + "," +
                        std::to_string(changed.size()) + ")");
        return 0;
    }
    result_t OnValidityChanged(IInventory* inventory, validity_t oldValidity,
                               validity_t newValidity) override
    {
        calls.push_back("OnValidityChanged(" + RootOf(inventory) + "," +
                        std::to_string(oldValidity.value()) + "," +
                        std::to_string(newValidity.value()) + ")");
        return 0;
    }
};

class FakeSubscription final : public LocalObject<IInventoryEventsSubscription>, public Journal
{
public:
    // Raises one event on the sink, back through the connection.
    result_t Subscribe(IInventoryEvents* events) override
    {
        calls.push_back(std::string("Subscribe(") + (events ? "sink" : "null") + ")");
        return events ? events->OnInventoryChanged(nullptr) : 0;
    }
    result_t Unsubscribe(IInventoryEvents* events) override
    {
        calls.push_back(std::string("Unsubscribe(") + (events ? "sink" : "null") + ")");
        return 0;
    }
};

class FakeLoader final : public LocalObject<IInventoryLoader>, public Journal
{
public:
    static std::string Narrow(const pyx::string16_t& path)
    {
        std::string text;
        for (char16_t c : path)
            text += c < 0x80 ? static_cast<char>(c) : '?';
        return text;
    }
    result_t LoadFromFile(const pyx::string16_t& path) override
    {
        calls.push_back("LoadFromFile(" + Narrow(path) + ")");
        return 0;
    }
    result_t SaveToFile(const pyx::string16_t& path) override
    {
        calls.push_back("SaveToFile(" + Narrow(path) + ")");
        return 0;
    }
};

class FakeFinder final : public LocalObject<IMobIdFinder>, public Journal
{
public:
    result_t FindMobId(const pyx::string16_t& machineUuid, const pyx::string16_t& configFile,
                       string8_t& mobId) override
    {
        calls.push_back("FindMobId(" + FakeLoader::Narrow(machineUuid) + "," +
                        FakeLoader::Narrow(configFile) + ")");
        mobId = "vm-by-config";
        return 0;
    }
    result_t FindMobIdByUuid(pyx::guid_t uuid, string8_t& mobId) override
    {
        calls.push_back("FindMobIdByUuid(" + std::to_string(uuid.Data1) + "," +
                        std::to_string(uuid.Data4[7]) + ")");
        mobId = "vm-by-uuid";
        return 0;
    }
    result_t FindMobIdByInstanceUuid(pyx::guid_t instanceUuid, string8_t& mobId) override
    {
        calls.push_back("FindMobIdByInstanceUuid(" + std::to_string(instanceUuid.Data1) + ")");
        mobId = "vm-by-instance";
        return 0;
    }
    result_t FindMobIdByLocationId(pyx::guid_t locationId, string8_t& mobId) override
    {
        calls.push_back("FindMobIdByLocationId(" + std::to_string(locationId.Data1) + ")");
        mobId = "vm-by-location";
        return 0;
    }
};

// --- calls over the loopback -------------------------------------------------------------

// Parameter: the connection's options (with and without null flags).
class Remote : public ::testing::TestWithParam<uint32_t>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Module().IsLoaded()) << Module().Path();
        ASSERT_EQ(loopback.Open(Module(), inventory_test::kProxyStubFactoryClassId, GetParam()),
                  pyx::sOK);
    }
    void TearDown() override
    {
        EXPECT_EQ(loopback.connection->LiveHandles(), 0u) << "a proxy or stub outlived its call";
        EXPECT_TRUE(loopback.services.tracer.Lines().empty())
            << loopback.services.tracer.LastText();
        loopback.Close();
        EXPECT_EQ(loopback.services.allocator.LiveBlocks(), 0u);
    }

    testsupport::SchemaLoopback loopback;
};

TEST_P(Remote, InventoryMethodsReachTheirSlotsAndSendInOutValuesBack)
{
    FakeInventory local;
    {
        objptr_t<IInventory> remote = loopback.Connect<IInventory>(&local);
        ASSERT_TRUE(remote);

        validity_t validity = validity_t::FromValue(9);
        EXPECT_EQ(remote->GetValidity(validity), 0);
        EXPECT_EQ(validity.value(), 3u);
        string8_t root("old");
        EXPECT_EQ(remote->GetRootMobId(root), 0);
        EXPECT_EQ(Text(root), "vc-1");
        string8_t parent;
        EXPECT_EQ(remote->GetParentId(string8_t("vm-17"), parent), 0);
        EXPECT_EQ(Text(parent), "group-v3");
        StringList children = List({"kept"});
        EXPECT_EQ(remote->GetChildrenList(string8_t("group-v3"), children), 0);
        EXPECT_EQ(Texts(children), (std::vector<std::string>{"kept", "vm-17"}));
        variant_t value;
        EXPECT_EQ(remote->GetData(string8_t("vm-17"), 7, value), 0);
        ASSERT_TRUE(value.Is<pyx::string16_t>());
        EXPECT_TRUE(value.Get<pyx::string16_t>() == pyx::string16_t(u"значение"));
        StringList all;
        EXPECT_EQ(remote->GetAllMobIds(all), 0);
        EXPECT_EQ(Texts(all), (std::vector<std::string>{"vc-1", "group-v3", "vm-17"}));
    }
    EXPECT_EQ(local.calls, (std::vector<std::string>{
                               "GetValidity(9)", "GetRootMobId(old)", "GetParentId(vm-17)",
                               "GetChildrenList(group-v3,1)", "GetData(vm-17,7)", "GetAllMobIds"}));
    EXPECT_EQ(local.Refs(), 1u);
}

TEST_P(Remote, BuilderAndUpdaterIndexesReachTheirOwnMethods)
{
    // Index 4 is SetParent on the builder and DelMobId on the updater;
    // index 5 is SetRoot on the builder and SetParent on the updater.
    FakeBuilder builder;
    FakeUpdater updater;
    {
        objptr_t<IInventoryBuilder> remoteBuilder = loopback.Connect<IInventoryBuilder>(&builder);
        objptr_t<IInventoryUpdater> remoteUpdater = loopback.Connect<IInventoryUpdater>(&updater);
        ASSERT_TRUE(remoteBuilder && remoteUpdater);
        const variant_t value(uint32_t{5});
        EXPECT_EQ(remoteBuilder->Commit(), 0);
        EXPECT_EQ(remoteBuilder->AddMobId(string8_t("a")), 0);
        EXPECT_EQ(remoteBuilder->SetParent(string8_t("a"), string8_t("p")), 0);
        EXPECT_EQ(remoteBuilder->SetRoot(string8_t("r")), 0);
        EXPECT_EQ(remoteBuilder->SetData(string8_t("a"), 11, value), 0);
        EXPECT_EQ(remoteUpdater->Commit(), 0);
        EXPECT_EQ(remoteUpdater->AddMobId(string8_t("b")), 0);
        EXPECT_EQ(remoteUpdater->DelMobId(string8_t("b")), 0);
        EXPECT_EQ(remoteUpdater->SetParent(string8_t("b"), string8_t("q")), 0);
        EXPECT_EQ(remoteUpdater->SetData(string8_t("b"), 12, value), 0);

        // Objects handed out: a proxy of the local inventory and converter.
        objptr_t<IInventory> inventory;
        EXPECT_EQ(remoteBuilder->GetInventory(inventory.Ref()), 0);
        ASSERT_TRUE(inventory);
        EXPECT_NE(static_cast<IInventory*>(&builder.inventory), inventory.get());
        string8_t root;
        EXPECT_EQ(inventory->GetRootMobId(root), 0);
        EXPECT_EQ(Text(root), "vc-1");
        objptr_t<IMobIdConverter> converter;
        EXPECT_EQ(remoteUpdater->GetMobIdConverter(converter.Ref()), 0);
        ASSERT_TRUE(converter);
        string8_t converted;
        EXPECT_EQ(converter->ConvertMobIdBack(string8_t("x"), converted), 2);
        EXPECT_EQ(Text(converted), "from:x");
    }
    const std::string tag = std::to_string(variant_t(uint32_t{5}).GetTag());
    EXPECT_EQ(builder.calls,
              (std::vector<std::string>{"Commit", "AddMobId(a)", "SetParent(a,p)", "SetRoot(r)",
                                        "SetData(a,11," + tag + ")", "GetInventory"}));
    EXPECT_EQ(updater.calls,
              (std::vector<std::string>{"Commit", "AddMobId(b)", "DelMobId(b)", "SetParent(b,q)",
                                        "SetData(b,12," + tag + ")", "GetMobIdConverter"}));
    EXPECT_EQ(builder.inventory.Refs(), 1u);
    EXPECT_EQ(updater.converter.Refs(), 1u);
}

TEST_P(Remote, ManagerHandsOutProxiesExceptForTheDiffBuilder)
{
    FakeManager manager;
    {
        objptr_t<IInventoryManager> remote = loopback.Connect<IInventoryManager>(&manager);
        ASSERT_TRUE(remote);
        objptr_t<IInventory> view, full;
        objptr_t<IInventoryUpdater> updater;
        objptr_t<IInventoryBuilder> builder;
        EXPECT_EQ(remote->GetInventoryView(view.Ref()), 0);
        EXPECT_EQ(remote->CreateInventoryUpdater(updater.Ref()), 0);
        EXPECT_EQ(remote->BuildNewInventory(builder.Ref()), 0);
        EXPECT_EQ(remote->GetFullInventory(full.Ref()), 0);
        ASSERT_TRUE(view && updater && builder && full);
        EXPECT_EQ(updater->DelMobId(string8_t("gone")), 0);
        EXPECT_EQ(builder->SetRoot(string8_t("root")), 0);

        // No stub exists for it (the factory answers 0x8000004C): the
        // object cannot leave its process, and the call fails without
        // handing anything out.
        IInventoryDiffBuilder* diff = nullptr;
        EXPECT_TRUE(PYX_FAILED(remote->CreateInventoryDiffBuilder(&diff)));
        EXPECT_EQ(diff, nullptr);
        loopback.services.tracer.Clear();
    }
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"GetInventoryView", "CreateInventoryUpdater",
                                                       "BuildNewInventory", "GetFullInventory",
                                                       "CreateInventoryDiffBuilder"}));
    EXPECT_EQ(manager.updater.Last(), "DelMobId(gone)");
    EXPECT_EQ(manager.builder.Last(), "SetRoot(root)");
    EXPECT_EQ(manager.diff.Refs(), 1u);
    EXPECT_EQ(manager.view.Refs(), 1u);
}

TEST_P(Remote, ToolsTakeTheObjectKindByValue)
{
    FakeTools tools;
    {
        objptr_t<IInventoryTools> remote = loopback.Connect<IInventoryTools>(&tools);
        ASSERT_TRUE(remote);
        string8_t self;
        EXPECT_EQ(remote->GetSelfMobId(self), 0);
        EXPECT_EQ(Text(self), "vm-self");
        StringList hosts;
        EXPECT_EQ(remote->GetMobIdsByType(mob_type::Host, hosts), 0);
        EXPECT_EQ(Texts(hosts), std::vector<std::string>{"host-9"});
    }
    EXPECT_EQ(tools.calls, (std::vector<std::string>{"GetSelfMobId", "GetMobIdsByType(3)"}));
}

TEST_P(Remote, EventsCarryTheInventoryBackToTheCaller)
{
    FakeEvents events;
    FakeInventory inventory;
    {
        objptr_t<IInventoryEvents> remote = loopback.Connect<IInventoryEvents>(&events);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->OnInventoryChanged(&inventory), 0);
        EXPECT_EQ(remote->OnInventoryUpdated(&inventory, List({"a", "b"}), List({}), List({"c"})),
                  0);
        EXPECT_EQ(remote->OnValidityChanged(&inventory, validity_t::FromValue(1),
                                            validity_t::FromValue(2)),
                  0);
        EXPECT_EQ(remote->OnInventoryChanged(nullptr), 0);
    }
    EXPECT_EQ(events.calls, (std::vector<std::string>{
                                "OnInventoryChanged(vc-1)", "OnInventoryUpdated(vc-1,2,0,1)",
                                "OnValidityChanged(vc-1,1,2)", "OnInventoryChanged(null)"}));
    // Each event's reads of the inventory came back to the caller's object.
    EXPECT_EQ(inventory.calls.size(), 3u);
    EXPECT_EQ(inventory.Refs(), 1u);
}

TEST_P(Remote, SubscriptionTakesTheSinkAndCallsItBack)
{
    FakeSubscription subscription;
    FakeEvents sink;
    {
        objptr_t<IInventoryEventsSubscription> remote =
            loopback.Connect<IInventoryEventsSubscription>(&subscription);
        ASSERT_TRUE(remote);
        EXPECT_EQ(remote->Subscribe(&sink), 0);
        EXPECT_EQ(remote->Unsubscribe(&sink), 0);
        EXPECT_EQ(remote->Subscribe(nullptr), 0);
    }
    EXPECT_EQ(subscription.calls, (std::vector<std::string>{"Subscribe(sink)", "Unsubscribe(sink)",
                                                            "Subscribe(null)"}));
    EXPECT_EQ(sink.calls, std::vector<std::string>{"OnInventoryChanged(null)"});
    EXPECT_EQ(sink.Refs(), 1u);
}

TEST_P(Remote, SameSignaturesAreToldApartByTheIndexAlone)
{
    FakeLoader loader;
    FakeConverter converter;
    FakeFinder finder;
    {
        objptr_t<IInventoryLoader> remoteLoader = loopback.Connect<IInventoryLoader>(&loader);
        objptr_t<IMobIdConverter> remoteConverter = loopback.Connect<IMobIdConverter>(&converter);
        objptr_t<IMobIdFinder> remoteFinder = loopback.Connect<IMobIdFinder>(&finder);
        ASSERT_TRUE(remoteLoader && remoteConverter && remoteFinder);
        EXPECT_EQ(remoteLoader->SaveToFile(pyx::string16_t(u"/var/inv.xml")), 0);
        EXPECT_EQ(remoteLoader->LoadFromFile(pyx::string16_t(u"/var/инв.xml")), 0);
        string8_t out;
        EXPECT_EQ(remoteConverter->ConvertMobId(string8_t("vm-1"), out), 1);
        EXPECT_EQ(Text(out), "to:vm-1");
        EXPECT_EQ(remoteConverter->ConvertMobIdBack(string8_t("vm-1"), out), 2);
        EXPECT_EQ(Text(out), "from:vm-1");

        pyx::guid_t uuid;
        uuid.Data1 = 0x11223344u;
        uuid.Data4[7] = 0x99;
        pyx::guid_t instance;
        instance.Data1 = 7;
        EXPECT_EQ(remoteFinder->FindMobId(pyx::string16_t(u"4211-aa"),
                                          pyx::string16_t(u"[ds1] vm/vm.vmx"), out),
                  0);
        EXPECT_EQ(Text(out), "vm-by-config");
        EXPECT_EQ(remoteFinder->FindMobIdByUuid(uuid, out), 0);
        EXPECT_EQ(Text(out), "vm-by-uuid");
        EXPECT_EQ(remoteFinder->FindMobIdByInstanceUuid(instance, out), 0);
        EXPECT_EQ(Text(out), "vm-by-instance");
        pyx::guid_t location;
        location.Data1 = 9;
        EXPECT_EQ(remoteFinder->FindMobIdByLocationId(location, out), 0);
        EXPECT_EQ(Text(out), "vm-by-location");
    }
    EXPECT_EQ(loader.calls,
              (std::vector<std::string>{"SaveToFile(/var/inv.xml)", "LoadFromFile(/var/???.xml)"}));
    EXPECT_EQ(converter.calls,
              (std::vector<std::string>{"ConvertMobId(vm-1)", "ConvertMobIdBack(vm-1)"}));
    EXPECT_EQ(finder.calls,
              (std::vector<std::string>{"FindMobId(4211-aa,[ds1] vm/vm.vmx)",
                                        "FindMobIdByUuid(" + std::to_string(0x11223344u) + ",153)",
                                        "FindMobIdByInstanceUuid(7)", "FindMobIdByLocationId(9)"}));
}

TEST_P(Remote, StubsRefuseUnknownMethodIdsAndServeTheRemoteQuery)
{
    FakeInventory inventory;
    FakeBuilder builder;
    struct Case
    {
        pyx::iid_t iid;
        pyx::IObject* local;
        uint32_t firstUnknown;
    };
    const Case cases[] = {{IInventory::IID, &inventory, 6}, {IInventoryBuilder::IID, &builder, 7}};
    for (const Case& c : cases) {
        const uint64_t handle = loopback.Marshal(c.iid, c.local);
        ASSERT_NE(handle, 0u);
        pyx::types::vector_t<unsigned char> empty, reply;
        for (uint32_t word : {c.firstUnknown, 999u, 0x0FFFu, 1001u})
            EXPECT_EQ(loopback.Send(handle, word, empty, reply), pyx::eMethodNotFound)
                << std::hex << c.iid << " " << word;

        // 1000: the remote QueryInterface, answered with the object's own id.
        pyx::types::vector_t<unsigned char> request;
        for (unsigned i = 0; i < 4; ++i)
            request.push_back(static_cast<unsigned char>(c.iid >> (8 * i)));
        ASSERT_EQ(loopback.Send(handle, 1000, request, reply), pyx::sOK);
        ASSERT_EQ(reply.size(), 12u);
        EXPECT_EQ(reply[0] | reply[1] | reply[2] | reply[3], 0) << "the query succeeded";
    }
    loopback.connection->Shutdown();
    EXPECT_EQ(inventory.Refs(), 1u);
    EXPECT_EQ(builder.Refs(), 1u);
}

INSTANTIATE_TEST_SUITE_P(NullFlags, Remote, ::testing::Values(0u, pyx::remoting::kOptionNullFlags),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param ? std::string("WithNullFlags")
                                               : std::string("WithoutNullFlags");
                         });

} // namespace
