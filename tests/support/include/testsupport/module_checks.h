// The contract of a component module's entry, checked the same way for every
// module: the class table (each class id, 0, an unknown id and the reserved
// id), the factories' and objects' QueryInterface, the lock counter behind
// pyxCanUnloadModule, and creation without an allocator, without a tracer
// and with the first allocation failing. Each module's test lists its
// classes; the code that runs the table is here.
#pragma once

#include <pyx/iallocator.h>
#include <pyx/itracer.h>
#include <pyx/module.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>
#include <testsupport/schema_module.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace testsupport {

struct ModuleClass
{
    pyx::clsid_t clsid;
    pyx::iid_t iid;     // the one interface its objects answer besides 0
    pyx::iid_t foreign; // an interface they must refuse
};

// Serves what a class needs beyond the allocator and the tracer (other
// services its constructor takes); may serve nothing.
using ServeExtras = std::function<void(FakeLocator&)>;

inline void ExpectQueryInterface(pyx::IObject* object, pyx::iid_t iid, pyx::result_t expected)
{
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(object->QueryInterface(iid, &out), expected) << std::hex << iid;
    EXPECT_EQ(out == nullptr, expected != pyx::sOK) << std::hex << iid;
    if (expected == pyx::sOK && out) {
        EXPECT_EQ(out, static_cast<void*>(object)) << std::hex << iid;
        static_cast<pyx::IObject*>(out)->Release();
    }
}

// The whole table for `module`, whose classes are `classes`. The module must
// have nothing alive on entry; it has nothing alive on return.
inline void ExpectModuleContract(const SchemaModule& module,
                                 const std::vector<ModuleClass>& classes,
                                 const ServeExtras& serveExtras = {})
{
    ASSERT_TRUE(module.IsLoaded()) << module.Path();
    ASSERT_EQ(module.CanUnload(), 0) << module.Path();

    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);
    if (serveExtras)
        serveExtras(locator);

    // Ids the module does not serve.
    std::vector<pyx::clsid_t> unknown = {0, 0x12345678u};
#ifdef NDEBUG
    unknown.push_back(pyx::kReservedClassId);
#endif
    for (pyx::clsid_t clsid : unknown) {
        pyx::IObjectFactory* factory = reinterpret_cast<pyx::IObjectFactory*>(1);
        EXPECT_EQ(module.GetObjectFactory(&locator, clsid, &factory), pyx::eNotImplemented)
            << std::hex << clsid;
        EXPECT_EQ(factory, nullptr);
        EXPECT_EQ(module.CanUnload(), 0);
    }

    for (const ModuleClass& c : classes) {
        SCOPED_TRACE(testing::Message() << "class 0x" << std::hex << c.clsid);
        pyx::objptr_t<pyx::IObjectFactory> factory;
        ASSERT_EQ(module.GetObjectFactory(&locator, c.clsid, factory.Ref()), pyx::sOK);
        ASSERT_TRUE(factory);
        EXPECT_EQ(module.CanUnload(), 1);
        ExpectQueryInterface(factory.get(), 0, pyx::sOK);
        ExpectQueryInterface(factory.get(), pyx::IObjectFactory::IID, pyx::sOK);
        ExpectQueryInterface(factory.get(), c.iid, pyx::eInterfaceNotSupported);

        pyx::objptr_t<pyx::IObject> object;
        ASSERT_EQ(factory->CreateInstance(&locator, 0, object.Ref()), pyx::sOK);
        ASSERT_TRUE(object);
        ExpectQueryInterface(object.get(), 0, pyx::sOK);
        ExpectQueryInterface(object.get(), c.iid, pyx::sOK);
        ExpectQueryInterface(object.get(), c.foreign, pyx::eInterfaceNotSupported);
        ExpectQueryInterface(object.get(), pyx::IObjectFactory::IID, pyx::eInterfaceNotSupported);

        void* refused = reinterpret_cast<void*>(1);
        EXPECT_EQ(factory->CreateInstance(&locator, c.foreign, &refused),
                  pyx::eInterfaceNotSupported);
        EXPECT_EQ(refused, nullptr);

        factory.reset();
        EXPECT_EQ(module.CanUnload(), 1) << "the object still lives";
        object.reset();
        EXPECT_EQ(module.CanUnload(), 0);

        // Creation failures leave nothing alive.
        ASSERT_EQ(module.GetObjectFactory(&locator, c.clsid, factory.Ref()), pyx::sOK);
        struct Failure
        {
            const char* what;
            std::function<void(FakeLocator&, CountingAllocator&)> arrange;
            pyx::result_t expected; // 0: any failure
        };
        const Failure failures[] = {
            {"no allocator",
             [](FakeLocator& l, CountingAllocator&) { l.Withdraw(pyx::IAllocator::IID); }, 0},
            {"no tracer", [](FakeLocator& l, CountingAllocator&) { l.Withdraw(pyx::ITracer::IID); },
             0},
            {"first allocation fails", [](FakeLocator&, CountingAllocator& a) { a.FailAt(1); },
             pyx::eOutOfMemory},
        };
        for (const Failure& failure : failures) {
            CountingAllocator failingAllocator;
            RecordingTracer failingTracer;
            FakeLocator failing;
            failing.Serve(pyx::IAllocator::IID, &failingAllocator);
            failing.Serve(pyx::ITracer::IID, &failingTracer);
            if (serveExtras)
                serveExtras(failing);
            failure.arrange(failing, failingAllocator);
            void* out = reinterpret_cast<void*>(1);
            const pyx::result_t created = factory->CreateInstance(&failing, c.iid, &out);
            if (failure.expected)
                EXPECT_EQ(created, failure.expected) << failure.what;
            else
                EXPECT_LT(created, 0) << failure.what;
            EXPECT_TRUE(out == nullptr || out == reinterpret_cast<void*>(1)) << failure.what;
            EXPECT_EQ(failingAllocator.LiveBlocks(), 0u) << failure.what;
            EXPECT_EQ(module.CanUnload(), 1) << failure.what << ": only the factory lives";
        }
        factory.reset();
        EXPECT_EQ(module.CanUnload(), 0);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

} // namespace testsupport
