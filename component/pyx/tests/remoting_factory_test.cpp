// The proxy/stub factories: the static factory of a module, the factory of
// one entry and the fast factory over a run of entries.
#include "remoting_fakes.h"

#include <gtest/gtest.h>

namespace {

using namespace remoting_fakes;
using pyx::result_t;
using pyx::remoting::ProxyStubContextRef;
using pyx::remoting::ProxyStubMapEntry;

// Creators that count their calls and build ICalc proxies and stubs.
std::atomic<uint32_t> g_creatorCalls{0};
result_t CountingProxy(void* memory, const pyx::remoting::ProxyStubContext* context,
                       const uint64_t* handle, pyx::IObject** out) noexcept
{
    ++g_creatorCalls;
    return kCalcEntry.createProxy(memory, context, handle, out);
}
result_t CountingStub(void* memory, const pyx::remoting::ProxyStubContext* context,
                      pyx::IObject* local, pyx::IObject** out) noexcept
{
    ++g_creatorCalls;
    return kCalcEntry.createStub(memory, context, local, out);
}

constexpr pyx::iid_t kCountedIid = 0x5A5A00FFu;
const ProxyStubMapEntry kEntries[] = {
    kCalcEntry,
    {&CountingProxy, &CountingStub, kCalcEntry.proxySize, kCalcEntry.stubSize, kCountedIid},
};

struct Parameters
{
    static const pyx::remoting::ProxyStubMap kMap;
};
const pyx::remoting::ProxyStubMap Parameters::kMap{kEntries, 2};

// A local object that answers no interface.
class NoCalc final : public Counted<pyx::IObject>
{
public:
    result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
};

using StaticFactory = pyx::Object<pyx::remoting::detail::ProxyStubStaticFactoryImpl<Parameters>,
                                  pyx::LocatorObjectFactory>;

class FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.locator.Serve(pyx::remoting::IRemotingSerializer::IID, &services.serializer);
        StaticFactory* made = nullptr;
        ASSERT_EQ(StaticFactory::CreateObject(&services.locator, &made), pyx::sOK);
        factory.Attach(made);
        g_creatorCalls = 0;
    }
    void TearDown() override
    {
        factory.reset();
        // The serializer goes before the locator that serves it.
        services.locator.Withdraw(pyx::remoting::IRemotingSerializer::IID);
        EXPECT_EQ(services.allocator.LiveBlocks(), 0u);
    }
    pyx::IProxyStubFactory* Factory()
    {
        return static_cast<pyx::IProxyStubFactory*>(factory.get());
    }
    template <class I> pyx::objptr_t<I> Query()
    {
        pyx::objptr_t<I> out;
        EXPECT_EQ(pyx::QueryInterface(factory.get(), out.Ref()), pyx::sOK);
        return out;
    }

    RemotingServices services;
    pyx::objptr_t<StaticFactory> factory;
};

TEST_F(FactoryTest, QueryInterfaceOfTheStaticFactory)
{
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(factory->QueryInterface(0, &first), pyx::sOK);
    ASSERT_EQ(factory->QueryInterface(pyx::IProxyStubFactory::IID, &second), pyx::sOK);
    EXPECT_EQ(first, second);
    void* registry = nullptr;
    void* registry2 = nullptr;
    ASSERT_EQ(factory->QueryInterface(pyx::IPSFactoryRegistry::IID, &registry), pyx::sOK);
    ASSERT_EQ(factory->QueryInterface(pyx::IPSFactoryRegistry2::IID, &registry2), pyx::sOK);
    EXPECT_EQ(registry, registry2);
    void* other = &services;
    EXPECT_EQ(factory->QueryInterface(pyx::IPSFactory::IID, &other), pyx::eInterfaceNotSupported);
    EXPECT_EQ(other, nullptr);
    for (int i = 0; i < 4; ++i)
        factory->Release();
    EXPECT_EQ(static_cast<pyx::IPSFactoryRegistry*>(registry)->Reserved3(), pyx::eNotSupported);
    EXPECT_EQ(static_cast<pyx::IPSFactoryRegistry*>(registry)->Reserved4(), pyx::eNotSupported);
}

TEST_F(FactoryTest, ContextChecksComeBeforeTheLookup)
{
    const auto context = services.ProxyContext(0);
    const uint32_t allocations = services.allocator.AllocCalls();
    pyx::IObject* out = nullptr;
    const ProxyStubContextRef wrongTag{&context, 0x069B45D6u};
    const ProxyStubContextRef noContext{nullptr, pyx::remoting::kProxyStubContextTag};
    const ProxyStubContextRef good{&context, pyx::remoting::kProxyStubContextTag};
    EXPECT_EQ(Factory()->CreateProxy(0xDEADu, wrongTag, 7, &out), pyx::eInvalidVersion);
    EXPECT_EQ(Factory()->CreateStub(kCountedIid, noContext, nullptr, &out), pyx::eInvalidVersion);
    EXPECT_EQ(Factory()->CreateProxy(0xDEADu, good, 7, &out), pyx::eNotFound);
    EXPECT_EQ(services.allocator.AllocCalls(), allocations);
    EXPECT_EQ(g_creatorCalls, 0u);
}

TEST_F(FactoryTest, ProxiesAndStubsThroughTheStaticFactory)
{
    const auto proxyContext = services.ProxyContext(0);
    pyx::IObject* proxy = nullptr;
    ASSERT_EQ(Factory()->CreateProxy(kCountedIid, {&proxyContext, 0x069B45D5u}, 9, &proxy),
              pyx::sOK);
    EXPECT_EQ(g_creatorCalls, 1u);
    EXPECT_EQ(services.allocator.BlockSize(proxy), kCalcEntry.proxySize);
    EXPECT_EQ(proxy->Release(), 0u);

    Calc local;
    const auto stubContext = services.StubContext(0);
    pyx::IObject* stub = nullptr;
    ASSERT_EQ(Factory()->CreateStub(ICalc::IID, {&stubContext, 0x069B45D5u}, &local, &stub),
              pyx::sOK);
    EXPECT_EQ(local.Refs(), 2u);
    EXPECT_EQ(stub->Release(), 0u);
    EXPECT_EQ(local.Refs(), 1u);

    // A local object without the interface: the creator fails, the block
    // goes back.
    NoCalc other;
    EXPECT_EQ(Factory()->CreateStub(ICalc::IID, {&stubContext, 0x069B45D5u}, &other, &stub),
              pyx::eInterfaceNotSupported);
    EXPECT_EQ(stub, nullptr);
}

TEST_F(FactoryTest, AnAllocatorWithoutMemoryCallsNoCreator)
{
    const auto context = services.ProxyContext(0);
    services.allocator.FailAt(1);
    pyx::IObject* out = reinterpret_cast<pyx::IObject*>(&services);
    EXPECT_EQ(Factory()->CreateProxy(kCountedIid, {&context, 0x069B45D5u}, 9, &out),
              pyx::eOutOfMemory);
    EXPECT_EQ(g_creatorCalls, 0u);
    EXPECT_EQ(out, reinterpret_cast<pyx::IObject*>(&services));
}

TEST_F(FactoryTest, GetInterfaceIdsReplacesTheVector)
{
    auto registry = Query<pyx::IPSFactoryRegistry2>();
    pyx::types::vector_t<uint32_t> ids;
    ids.append(20, 0xFFu);
    EXPECT_EQ(registry->GetInterfaceIds(ids), pyx::sOK);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ICalc::IID);
    EXPECT_EQ(ids[1], kCountedIid);
}

TEST_F(FactoryTest, EnumerateFactoriesNamesAFastFactoryOverTheMap)
{
    auto explorer = Query<pyx::detail::IProxyStubFactoryExplorer>();
    pyx::types::vector_t<pyx::detail::ProxyStubFactoryRecord> records;
    records.resize(5);
    ASSERT_EQ(explorer->EnumerateFactories(records), pyx::sOK);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].factory, records[1].factory);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(records[i].index, i);
        EXPECT_EQ(records[i].iid, kEntries[i].iid);
    }
    // A record's factory with its index reaches the same entry.
    const auto context = services.ProxyContext(0);
    pyx::IObject* proxy = nullptr;
    ASSERT_EQ(records[1].factory->CreateProxy(1, {&context, 0x069B45D5u}, 3, &proxy), pyx::sOK);
    EXPECT_EQ(g_creatorCalls, 1u);
    proxy->Release();
    EXPECT_EQ(records[1].factory->CreateProxy(2, {&context, 0x069B45D5u}, 3, &proxy),
              pyx::eNotFound);
    EXPECT_EQ(records[1].factory->CreateProxy(0, {&context, 1}, 3, &proxy), pyx::eInvalidVersion);
    // The fast factory names itself.
    pyx::objptr_t<pyx::detail::IProxyStubFactoryExplorer> fast;
    ASSERT_EQ(pyx::QueryInterface(records[0].factory, fast.Ref()), pyx::sOK);
    pyx::types::vector_t<pyx::detail::ProxyStubFactoryRecord> again;
    ASSERT_EQ(fast->EnumerateFactories(again), pyx::sOK);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].factory, records[0].factory);
}

TEST_F(FactoryTest, GetFactoryServesOneEntry)
{
    auto registry = Query<pyx::IPSFactoryRegistry2>();
    pyx::IPSFactory* out = reinterpret_cast<pyx::IPSFactory*>(&services);
    EXPECT_EQ(registry->GetFactory(0xDEADu, &out), pyx::eNotFound);
    EXPECT_EQ(out, reinterpret_cast<pyx::IPSFactory*>(&services));

    pyx::objptr_t<pyx::IPSFactory> single;
    ASSERT_EQ(registry->GetFactory(kCountedIid, single.Ref()), pyx::sOK);
    pyx::IObject* made = nullptr;
    // Another interface id, null arguments.
    EXPECT_EQ(single->CreateProxy(ICalc::IID, services.connection.AsObject(), 1, &made),
              pyx::eInterfaceNotSupported);
    EXPECT_EQ(single->CreateProxy(kCountedIid, nullptr, 1, &made), pyx::eInvalidArgument);
    EXPECT_EQ(single->CreateStub(kCountedIid, nullptr, &made), pyx::eInvalidArgument);
    EXPECT_EQ(g_creatorCalls, 0u);

    // Its own context from the locator and the connection.
    ASSERT_EQ(single->CreateProxy(kCountedIid, services.connection.AsObject(), 1, &made), pyx::sOK);
    EXPECT_EQ(g_creatorCalls, 1u);
    made->Release();
    Calc local;
    ASSERT_EQ(single->CreateStub(kCountedIid, &local, &made), pyx::sOK);
    made->Release();
    // A connection without a handle service.
    services.connection.answerHandleService = false;
    EXPECT_EQ(single->CreateProxy(kCountedIid, services.connection.AsObject(), 1, &made),
              pyx::eInterfaceNotSupported);
    // A locator without the serializer.
    services.locator.Withdraw(pyx::remoting::IRemotingSerializer::IID);
    EXPECT_EQ(single->CreateStub(kCountedIid, &local, &made), pyx::eInterfaceNotSupported);
    EXPECT_EQ(g_creatorCalls, 2u);

    // Its listing: one record naming a fast factory.
    pyx::objptr_t<pyx::detail::IProxyStubFactoryExplorer> explorer;
    ASSERT_EQ(pyx::QueryInterface(single, explorer.Ref()), pyx::sOK);
    pyx::types::vector_t<pyx::detail::ProxyStubFactoryRecord> records;
    ASSERT_EQ(explorer->EnumerateFactories(records), pyx::sOK);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].index, 0u);
    EXPECT_EQ(records[0].iid, kCountedIid);
    pyx::objptr_t<pyx::IPSFactory> fast;
    EXPECT_EQ(pyx::QueryInterface(records[0].factory, fast.Ref()), pyx::sOK);
    EXPECT_NE(static_cast<void*>(fast.get()), static_cast<void*>(single.get()));
}

TEST(EmptyEntryTest, RefusesWithoutTouchingItsArguments)
{
    const ProxyStubMapEntry& empty = pyx::remoting::EmptyProxyStubMapEntry();
    EXPECT_EQ(empty.iid, 0u);
    EXPECT_EQ(empty.proxySize, 1u);
    EXPECT_EQ(empty.stubSize, 1u);
    pyx::IObject* out = reinterpret_cast<pyx::IObject*>(0x10);
    uint64_t handle = 1;
    EXPECT_EQ(empty.createProxy(nullptr, nullptr, &handle, &out), pyx::eNotSupported);
    EXPECT_EQ(empty.createStub(nullptr, nullptr, nullptr, &out), pyx::eNotSupported);
    EXPECT_EQ(out, reinterpret_cast<pyx::IObject*>(0x10));
}

} // namespace
