// The module entry through a real dynamic load of the test module, as the
// service manager loads component modules.
#include <pyx/module.h>

#include "test_module/test_module_interfaces.h"

#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <win32/module.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace pyx_test_module;
using testsupport::CountingAllocator;
using testsupport::FakeLocator;
using testsupport::RecordingTracer;

// A sink that counts what it receives.
class CountingSink final : public ITestEvents
{
public:
    // The count starts at 1 for the test's own hold, and Release never deletes because the sink
    // lives on the stack. A final count of 1 shows that references taken elsewhere were given
    // back.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    // The comma operator records the call and then returns 0 as the result.
    pyx::result_t OnText(const pyx::types::string8_t&) override { return ++texts, 0; }
    pyx::result_t OnNumber(int32_t value) override { return numbers.push_back(value), 0; }

    uint32_t refs = 1;
    int texts = 0;
    std::vector<int32_t> numbers;
};

class ModuleEntry : public ::testing::Test
{
protected:
    // The module is loaded once for the whole suite. The entry points are looked up by name as
    // untyped addresses, so the casts must match the exported signatures.
    static void SetUpTestSuite()
    {
        s_module = win32::LoadModule(PYX_TEST_MODULE_PATH);
        ASSERT_NE(s_module, nullptr) << PYX_TEST_MODULE_PATH;
        s_getFactory = reinterpret_cast<pyx::GetObjectFactoryFunction>(
            win32::GetProcAddress(s_module, "pyxGetObjectFactory"));
        s_canUnload = reinterpret_cast<pyx::CanUnloadModuleFunction>(
            win32::GetProcAddress(s_module, "pyxCanUnloadModule"));
    }
    static void TearDownTestSuite()
    {
        // The function pointers lead into the module, so nothing may call them after this.
        if (s_module)
            win32::FreeModule(s_module);
        s_module = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(s_getFactory, nullptr);
        ASSERT_NE(s_canUnload, nullptr);
        // The unload answer covers the whole module: 0 when nothing is alive, 1 while a factory or
        // object is. A leftover from an earlier test would spoil the checks in this one.
        ASSERT_EQ(s_canUnload(), 0) << "an earlier test left an object alive";
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
    }
    // Runs after the test body, when its local pointers have released their objects, and before
    // the fixture's fakes are destroyed.
    void TearDown() override { EXPECT_EQ(s_canUnload(), 0); }

    pyx::objptr_t<pyx::IObjectFactory> Factory(pyx::clsid_t clsid)
    {
        pyx::objptr_t<pyx::IObjectFactory> factory;
        EXPECT_EQ(s_getFactory(&locator, clsid, factory.Ref()), pyx::sOK);
        return factory;
    }

    static win32::ModuleHandle s_module;
    static pyx::GetObjectFactoryFunction s_getFactory;
    static pyx::CanUnloadModuleFunction s_canUnload;

    // The allocator and tracer stand before the locator that serves them, so they are destroyed
    // after it.
    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
};

win32::ModuleHandle ModuleEntry::s_module = nullptr;
pyx::GetObjectFactoryFunction ModuleEntry::s_getFactory = nullptr;
pyx::CanUnloadModuleFunction ModuleEntry::s_canUnload = nullptr;

TEST_F(ModuleEntry, EveryClassIdGivesAFactoryAnsweringOnlyItsInterfaces)
{
    for (pyx::clsid_t clsid : {kMultiClassId, kFailingFinalClassId, kDispatcherClassId}) {
        pyx::objptr_t<pyx::IObjectFactory> factory = Factory(clsid);
        ASSERT_TRUE(factory) << std::hex << clsid;
        EXPECT_EQ(s_canUnload(), 1);

        // The queried pointers are raw, so the reference that each successful query adds has to be
        // released by hand. Otherwise the factory would outlive the loop pass and TearDown would
        // fail.
        void* asObject = nullptr;
        void* asFactory = nullptr;
        ASSERT_EQ(factory->QueryInterface(0, &asObject), pyx::sOK);
        ASSERT_EQ(factory->QueryInterface(pyx::IObjectFactory::IID, &asFactory), pyx::sOK);
        EXPECT_EQ(asObject, factory.get());
        EXPECT_EQ(asFactory, factory.get());
        static_cast<pyx::IObject*>(asObject)->Release();
        static_cast<pyx::IObject*>(asFactory)->Release();

        void* refused = &asObject;
        EXPECT_EQ(factory->QueryInterface(IAlpha::IID, &refused), pyx::eInterfaceNotSupported);
        EXPECT_EQ(refused, nullptr);
    }
    // No service was asked for: a factory holds no locator.
    EXPECT_EQ(locator.Lookups(), 0u);
}

TEST_F(ModuleEntry, UnknownClassIdNullsTheOutPointer)
{
    // An address that is never dereferenced; finding null afterwards proves that the call wrote
    // it.
    pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
    EXPECT_EQ(s_getFactory(&locator, 0x00C0FFEEu, &out), pyx::eNotImplemented);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(s_getFactory(&locator, kMultiClassId, nullptr), pyx::eInvalidArgument);
}

#ifdef NDEBUG
TEST_F(ModuleEntry, ReservedClassIdIsUnknownInARelease)
{
    pyx::IObjectFactory* out = reinterpret_cast<pyx::IObjectFactory*>(0x1);
    EXPECT_EQ(s_getFactory(&locator, 0xBAD1BAD1u, &out), pyx::eNotImplemented);
    EXPECT_EQ(out, nullptr);
}
#else
TEST_F(ModuleEntry, ReservedClassIdEndsADebugProcess)
{
    // In this style the child process runs the test binary afresh instead of continuing from a
    // fork, which matters when other threads exist. The call that ends the process happens in that
    // child, so the suite goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            pyx::IObjectFactory* out = nullptr;
            s_getFactory(&locator, 0xBAD1BAD1u, &out);
        },
        "");
}
#endif

TEST_F(ModuleEntry, TwoFactoriesForOneClassAreDistinct)
{
    pyx::objptr_t<pyx::IObjectFactory> first = Factory(kMultiClassId);
    pyx::objptr_t<pyx::IObjectFactory> second = Factory(kMultiClassId);
    EXPECT_NE(first.get(), second.get());
    first.reset();
    // One factory is gone, but the second still keeps the module in use and must work on its own.
    EXPECT_EQ(s_canUnload(), 1);
    pyx::objptr_t<IAlpha> alpha;
    EXPECT_EQ(second->CreateInstance(&locator, IAlpha::IID, alpha.Ref()), pyx::sOK);
    EXPECT_EQ(alpha->Alpha(), 1);
}

TEST_F(ModuleEntry, CreatedObjectAnswersEachListedInterface)
{
    pyx::objptr_t<pyx::IObjectFactory> factory = Factory(kMultiClassId);
    pyx::objptr_t<pyx::IObject> byZero;
    ASSERT_EQ(factory->CreateInstance(&locator, 0, byZero.Ref()), pyx::sOK);
    // Interface id 0 and IAlpha give the same address, which the cast to void pointers compares
    // without any conversion between bases.
    pyx::objptr_t<IAlpha> alpha = pyx::QueryInterface<IAlpha>(byZero);
    EXPECT_EQ(static_cast<void*>(alpha.get()), static_cast<void*>(byZero.get()));
    // The temporary pointer releases its reference at the end of the statement, so these queries
    // don't disturb the unload checks below.
    EXPECT_EQ(pyx::QueryInterface<IBeta>(byZero)->Beta(), 2);
    EXPECT_EQ(pyx::QueryInterface<IGamma>(byZero)->Gamma(), 3);

    // The object outlives its factory and keeps the module loaded.
    factory.reset();
    EXPECT_EQ(s_canUnload(), 1);
    // byZero still holds the same object, so the module stays in use until that reference goes
    // too.
    alpha.reset();
    EXPECT_EQ(s_canUnload(), 1);
    byZero.reset();
    EXPECT_EQ(s_canUnload(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

// Each failure of CreateInstance: the result, what is written to the out
// pointer, whether it traced, and that no object is left once the factory
// is released.
TEST_F(ModuleEntry, CreateInstanceFailurePathsLeaveTheLockCountAlone)
{
    // Tells apart an out pointer that was left alone from one that was set to null.
    void* const kUntouched = reinterpret_cast<void*>(0x1);
    struct Case
    {
        const char* name;
        pyx::clsid_t clsid;
        pyx::iid_t iid;
        // Sets up one failure on the case's own fakes. Lambdas without captures convert to this
        // plain function pointer.
        void (*arrange)(FakeLocator&, CountingAllocator&);
        pyx::result_t expected;
        bool nullsOut;
        bool traced;
    } cases[] = {
        {"no allocator", kMultiClassId, IAlpha::IID,
         [](FakeLocator& l, CountingAllocator&) {
             l.FailWith(pyx::IAllocator::IID, pyx::eAccessDenied);
         },
         pyx::eAccessDenied, false, false},
        {"no block", kMultiClassId, IAlpha::IID,
         [](FakeLocator&, CountingAllocator& a) { a.FailAt(1); }, pyx::eOutOfMemory, false, true},
        {"no tracer", kMultiClassId, IAlpha::IID,
         [](FakeLocator& l, CountingAllocator&) { l.Withdraw(pyx::ITracer::IID); },
         pyx::eInterfaceNotSupported, false, false},
        {"failing FinalConstruct", kFailingFinalClassId, IAlpha::IID,
         [](FakeLocator&, CountingAllocator&) {}, kFinalConstructFailure, false, false},
        {"unanswered interface", kMultiClassId, 0x0BADF00Du,
         [](FakeLocator&, CountingAllocator&) {}, pyx::eInterfaceNotSupported, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New fakes for each row, so an arranged failure can't reach the next one.
        CountingAllocator caseAllocator;
        RecordingTracer caseTracer;
        FakeLocator caseLocator;
        caseLocator.Serve(pyx::IAllocator::IID, &caseAllocator);
        caseLocator.Serve(pyx::ITracer::IID, &caseTracer);
        c.arrange(caseLocator, caseAllocator);

        pyx::objptr_t<pyx::IObjectFactory> factory;
        // Made after the failure has been arranged, yet it must succeed: a factory needs neither
        // the allocator nor the tracer, so the first block requested, the one FailAt(1) refuses,
        // is the object's.
        ASSERT_EQ(s_getFactory(&caseLocator, c.clsid, factory.Ref()), pyx::sOK);
        void* out = kUntouched;
        EXPECT_EQ(factory->CreateInstance(&caseLocator, c.iid, &out), c.expected);
        // In the row that expects null, construction succeeds and the query for the interface is
        // refused; that query writes the null. The earlier failures never get as far as the out
        // pointer.
        EXPECT_EQ(out, c.nullsOut ? nullptr : kUntouched);
        EXPECT_EQ(caseTracer.Lines().size(), c.traced ? 1u : 0u);
        if (c.traced) {
            EXPECT_NE(caseTracer.LastText().find("Exception during object construction: "),
                      std::string::npos);
        }
        EXPECT_EQ(caseAllocator.LiveBlocks(), 0u);
        EXPECT_EQ(s_canUnload(), 1); // the factory alone
        factory.reset();
        EXPECT_EQ(s_canUnload(), 0);
        // One reference means that neither the factory nor the failed object kept a hold on the
        // locator.
        EXPECT_EQ(caseLocator.RefCount(), 1u);
    }
}

TEST_F(ModuleEntry, DispatcherClassFansOutThroughTheModule)
{
    pyx::objptr_t<pyx::IObjectFactory> factory = Factory(kDispatcherClassId);
    pyx::objptr_t<ITestEvents> events;
    ASSERT_EQ(factory->CreateInstance(&locator, 0, events.Ref()), pyx::sOK);
    pyx::objptr_t<ITestEventsSubscription> subscription =
        pyx::QueryInterface<ITestEventsSubscription>(events);

    CountingSink sink;
    ASSERT_EQ(subscription->Subscribe(&sink), pyx::sOK);
    EXPECT_EQ(events->OnNumber(5), pyx::sOK);
    EXPECT_EQ(events->OnText(pyx::types::string8_t("x")), pyx::sOK);
    // The sink is declared last and so destroyed first. It has to be unsubscribed before the scope
    // ends, or the dispatcher would be left with a dead object.
    ASSERT_EQ(subscription->Unsubscribe(&sink), pyx::sOK);
    EXPECT_EQ(events->OnNumber(6), pyx::sOK);
    // The 6 sent after unsubscribing must not arrive, so the list holds the 5 alone.
    EXPECT_EQ(sink.numbers, std::vector<int32_t>{5});
    EXPECT_EQ(sink.texts, 1);
    EXPECT_EQ(sink.refs, 1u);
}

TEST_F(ModuleEntry, GetTracerExportAnswersNull)
{
    // Exported under the decorated name of `pyx::ITracer* GetTracer()`.
    using GetTracerFunction = pyx::ITracer* (*)();
    // The name follows the Itanium C++ ABI: _Z, the length 9, GetTracer, and v for no parameters.
    // The return type isn't part of it, so a changed return type would still be found and the cast
    // has to be kept in step.
    auto getTracer =
        reinterpret_cast<GetTracerFunction>(win32::GetProcAddress(s_module, "_Z9GetTracerv"));
    ASSERT_NE(getTracer, nullptr);
    EXPECT_EQ(getTracer(), nullptr);
}

} // namespace
