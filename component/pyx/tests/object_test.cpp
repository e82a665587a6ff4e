/*
 * Drives reference-counted objects from creation to their last Release and checks that references,
 * memory blocks and module lock units come back to where they started. The fixture serves a
 * counting allocator and a recording tracer through a fake locator, and the class under test
 * writes its life events into a journal the fixture owns. Factories build the objects themselves,
 * so a test steers a creation beforehand, through the journal, the locator or constructor
 * arguments, and then reads the result code and the counters. Later tests cover objects made
 * without a locator, lock units alone and a class that carries its own count.
 */
#include <pyx/object.h>

#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CountingAllocator;
using testsupport::FakeLocator;
using testsupport::RecordingTracer;

class IFirst : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x0B1EC701u;
    virtual int32_t First() = 0;

protected:
    ~IFirst() = default;
};

class ISecond : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x0B1EC702u;
    virtual int32_t Second() = 0;

protected:
    ~ISecond() = default;
};

// What the test classes tell about their life.
struct Journal
{
    std::vector<std::string> events;
    pyx::result_t finalResult = pyx::sOK;
    bool throwInConstructor = false;
};
// Tracked reads this without a null check, so a Tracked must be created and destroyed while an
// ObjectLifetime fixture exists.
Journal* g_journal = nullptr;

// The order of the interface list matters: a query for id 0 yields the first entry, here IFirst.
class Tracked : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                public IFirst,
                public ISecond
{
public:
    using Interfaces = pyx::InterfaceList<IFirst, ISecond>;

    explicit Tracked(pyx::IServiceLocator* locator) : ObjectRootEx(locator)
    {
        // Throws before the event is written, and ~Tracked does not run for an object whose
        // constructor never finished, so the journal stays empty on this path. The ObjectRootEx
        // base is already complete and is destroyed by the unwinding.
        if (g_journal->throwInConstructor)
            throw pyx::RuntimeError(__FILE__, __LINE__, u"constructor refused");
        g_journal->events.push_back("construct");
    }
    ~Tracked() { g_journal->events.push_back("destruct"); }

    pyx::result_t FinalConstruct()
    {
        g_journal->events.push_back("FinalConstruct");
        return g_journal->finalResult;
    }
    void FinalRelease() { g_journal->events.push_back("FinalRelease"); }

    int32_t First() override { return 1; }
    int32_t Second() override { return 2; }
};

using TrackedObject = pyx::Object<Tracked, pyx::LocatorObjectFactory>;

// A locator that serves an allocator, a tracer and itself, as the service
// host does.
class ObjectLifetime : public ::testing::Test
{
protected:
    ObjectLifetime()
    {
        g_journal = &journal;
        locator.Serve(pyx::IAllocator::IID, &allocator);
        locator.Serve(pyx::ITracer::IID, &tracer);
        lockBefore = pyx::detail::ModuleLockCount();
    }
    ~ObjectLifetime() override { g_journal = nullptr; }

    int32_t LockDelta() const { return pyx::detail::ModuleLockCount() - lockBefore; }

    // Declaration order matters: members are destroyed in reverse, so the locator goes first and
    // can still release the allocator and tracer it serves.
    Journal journal;
    CountingAllocator allocator;
    RecordingTracer tracer;
    FakeLocator locator;
    int32_t lockBefore = 0;
};

// The reference count is 1 after creation, 2 after AddRef, then 1 and 0; the Release that returns
// 0 also destroys the object, so the pointer is dead from there on.
TEST_F(ObjectLifetime, CountsFromOneAndDestroysAtZero)
{
    TrackedObject* object = nullptr;
    ASSERT_EQ(TrackedObject::CreateObject(&locator, &object), pyx::sOK);
    EXPECT_EQ(LockDelta(), 1);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    EXPECT_EQ(allocator.BlockSize(object), sizeof(TrackedObject));

    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"construct", "FinalConstruct",
                                                        "FinalRelease", "destruct"}));
    EXPECT_EQ(LockDelta(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    // The strategy gave back every service it took.
    EXPECT_EQ(allocator.RefCount(), 2u); // the test's and the locator's
    EXPECT_EQ(tracer.RefCount(), 2u);
    EXPECT_EQ(locator.RefCount(), 1u);
}

TEST_F(ObjectLifetime, QueryInterfaceOverTheList)
{
    TrackedObject* object = nullptr;
    ASSERT_EQ(TrackedObject::CreateObject(&locator, &object), pyx::sOK);

    void* byZero = nullptr;
    void* byFirst = nullptr;
    void* bySecond = nullptr;
    ASSERT_EQ(object->QueryInterface(0, &byZero), pyx::sOK);
    ASSERT_EQ(object->QueryInterface(IFirst::IID, &byFirst), pyx::sOK);
    ASSERT_EQ(object->QueryInterface(ISecond::IID, &bySecond), pyx::sOK);
    EXPECT_EQ(byZero, byFirst);
    // The void pointer must already be adjusted to the requested interface. IFirst and ISecond are
    // separate bases at different addresses, and a cast from void* back to ISecond corrects
    // nothing.
    EXPECT_EQ(byFirst, static_cast<IFirst*>(object));
    EXPECT_EQ(bySecond, static_cast<ISecond*>(object));
    EXPECT_EQ(static_cast<ISecond*>(bySecond)->Second(), 2);

    // Starts as a non-null address so that the check below proves a failed query writes null.
    void* unlisted = &byZero;
    EXPECT_EQ(object->QueryInterface(0x12345678u, &unlisted), pyx::eInterfaceNotSupported);
    EXPECT_EQ(unlisted, nullptr);

    // Three references were added; the fourth Release is the last.
    EXPECT_EQ(object->Release(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(LockDelta(), 0);
}

// Every way a creation can fail leaves no block, no lock unit and no
// reference behind, and writes nothing to the out pointer.
struct CreationFailure
{
    // Used as the suffix of the generated test name, so it must be unique and hold only letters,
    // digits or underscores.
    const char* name;
    pyx::result_t expected;
    bool traced;
    // Runs before CreateObject. The members are passed in because a lambda outside the fixture
    // cannot reach its protected ones, and the lambda must capture nothing to convert to a plain
    // function pointer.
    void (*arrange)(ObjectLifetime& fixture, FakeLocator& locator, CountingAllocator& allocator,
                    Journal& journal);
};

class ObjectCreationFailure : public ObjectLifetime,
                              public ::testing::WithParamInterface<CreationFailure>
{
};

TEST_P(ObjectCreationFailure, LeavesNothingBehind)
{
    const CreationFailure& failure = GetParam();
    failure.arrange(*this, locator, allocator, journal);
    // Read after arranging, because NoTracer withdraws the tracer from the locator and a fixed 2
    // would not fit that case. FailWith leaves the allocator's count at 2.
    const uint32_t tracerRefs = tracer.RefCount();

    // A marker that is never dereferenced. Starting from null would not tell an untouched pointer
    // from one overwritten with null.
    TrackedObject* untouched = reinterpret_cast<TrackedObject*>(0x1);
    EXPECT_EQ(TrackedObject::CreateObject(&locator, &untouched), failure.expected);
    EXPECT_EQ(untouched, reinterpret_cast<TrackedObject*>(0x1));
    EXPECT_EQ(LockDelta(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.RefCount(), 2u);
    EXPECT_EQ(tracer.RefCount(), tracerRefs);
    EXPECT_EQ(locator.RefCount(), 1u);
    if (failure.traced) {
        ASSERT_EQ(tracer.Lines().size(), 1u);
        EXPECT_EQ(tracer.Lines()[0].level, 300u);
        EXPECT_EQ(tracer.LastText().rfind("Exception during object construction: ", 0), 0u)
            << tracer.LastText();
    } else {
        EXPECT_TRUE(tracer.Lines().empty()) << tracer.LastText();
    }
}

// Codes returned by the locator or by FinalConstruct reach the caller unchanged, so eAccessDenied
// stays eAccessDenied. The constructor's pyx::RuntimeError is mapped to eUnknownException. That
// exception and the missing block are traced, while a returned failure code is not.
INSTANTIATE_TEST_SUITE_P(
    Paths, ObjectCreationFailure,
    ::testing::Values(CreationFailure{"NoAllocator", pyx::eAccessDenied, false,
                                      [](ObjectLifetime&, FakeLocator& l, CountingAllocator&,
                                         Journal&) {
                                          l.FailWith(pyx::IAllocator::IID, pyx::eAccessDenied);
                                      }},
                      CreationFailure{"AllocatorGivesNoBlock", pyx::eOutOfMemory, true,
                                      [](ObjectLifetime&, FakeLocator&, CountingAllocator& a,
                                         Journal&) { a.FailAt(1); }},
                      // The strategy's lookup fails; there is no tracer to trace with.
                      CreationFailure{"NoTracer", pyx::eInterfaceNotSupported, false,
                                      [](ObjectLifetime&, FakeLocator& l, CountingAllocator&,
                                         Journal&) { l.Withdraw(pyx::ITracer::IID); }},
                      CreationFailure{"ConstructorThrows", pyx::eUnknownException, true,
                                      [](ObjectLifetime&, FakeLocator&, CountingAllocator&,
                                         Journal& j) { j.throwInConstructor = true; }},
                      CreationFailure{"FinalConstructFails", pyx::eInvalidArgument, false,
                                      [](ObjectLifetime&, FakeLocator&, CountingAllocator&,
                                         Journal& j) { j.finalResult = pyx::eInvalidArgument; }}),
    [](const ::testing::TestParamInfo<CreationFailure>& info) { return info.param.name; });

// FinalRelease runs even though FinalConstruct failed, so a class's FinalRelease has to cope with
// a FinalConstruct that stopped partway.
TEST_F(ObjectLifetime, FailedFinalConstructRunsFinalReleaseAndDestructor)
{
    journal.finalResult = pyx::eInvalidArgument;
    TrackedObject* object = nullptr;
    EXPECT_EQ(TrackedObject::CreateObject(&locator, &object), pyx::eInvalidArgument);
    EXPECT_EQ(journal.events, (std::vector<std::string>{"construct", "FinalConstruct",
                                                        "FinalRelease", "destruct"}));
}

TEST_F(ObjectLifetime, BlockGoesBackToTheAllocatorItCameFrom)
{
    TrackedObject* object = nullptr;
    ASSERT_EQ(TrackedObject::CreateObject(&locator, &object), pyx::sOK);

    CountingAllocator later;
    // Swaps the served allocator while the object is alive. The object has to keep the allocator
    // it was created with, since asking the locator again on destruction would hand the block to
    // `later`.
    locator.Serve(pyx::IAllocator::IID, &later);
    object->Release();
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.FreeCalls(), 1u);
    EXPECT_EQ(later.FreeCalls(), 0u);
    EXPECT_EQ(allocator.RefCount(), 1u);    // the locator let go of it
    locator.Withdraw(pyx::IAllocator::IID); // `later` goes before the locator
}

TEST_F(ObjectLifetime, CountsAcrossThreads)
{
    TrackedObject* object = nullptr;
    ASSERT_EQ(TrackedObject::CreateObject(&locator, &object), pyx::sOK);
    std::vector<std::thread> threads;
    // The test keeps the creation reference throughout, so the count stays at 1 or above while 8
    // threads make 80000 AddRef and Release pairs. A lost update would destroy the object early or
    // leave the last Release above 0.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([object] {
            for (int i = 0; i < 10000; ++i) {
                object->AddRef();
                object->Release();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(journal.events.back(), "destruct");
    EXPECT_EQ(LockDelta(), 0);
}

// ---------------------------------------------------------------------------

class Plain : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IFirst
{
public:
    using Interfaces = pyx::InterfaceList<IFirst>;
    explicit Plain(bool* destroyed = nullptr, bool fail = false) : m_destroyed(destroyed)
    {
        if (fail)
            throw std::length_error("refused");
    }
    ~Plain()
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    int32_t First() override { return 11; }

private:
    bool* m_destroyed;
};

TEST(ObjectSimple, HeapObjectHoldsALockUnit)
{
    const int32_t before = pyx::detail::ModuleLockCount();
    bool destroyed = false;
    using PlainObject = pyx::Object<Plain, pyx::SimpleObjectFactory>;
    PlainObject* object = nullptr;
    // This factory needs no locator; what follows the out pointer is passed on to the constructor
    // of Plain.
    ASSERT_EQ(PlainObject::CreateObject(&object, &destroyed), pyx::sOK);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 1);
    EXPECT_EQ(object->First(), 11);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);

    // A throwing constructor: mapped code, nothing left, out untouched.
    PlainObject* untouched = nullptr;
    // The std::length_error comes back as eOutOfMemory, and ~Plain does not run.
    EXPECT_EQ(PlainObject::CreateObject(&untouched, nullptr, true), pyx::eOutOfMemory);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

TEST(ObjectSimple, AutoLockUnitsFollowLifetimes)
{
    const int32_t before = pyx::detail::ModuleLockCount();
    {
        pyx::ObjectModuleAutoLockTyped<Plain> unit;
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 1);
        // A copy must take a unit of its own. If it did not, the two destructors would give back
        // two units for one taken and the count would end at before - 1.
        pyx::ObjectModuleAutoLockTyped<Plain> copy(unit);
        EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 2);
    }
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

// A self-counting class.
class SelfCounted : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, IFirst, ISecond>
{
public:
    explicit SelfCounted(bool* destroyed) : m_destroyed(destroyed) {}
    ~SelfCounted() override { *m_destroyed = true; }
    int32_t First() override { return 1; }
    int32_t Second() override { return 2; }

private:
    bool* m_destroyed;
};

TEST(ObjectSimpleBase, CountsFromZeroAndLeavesOutUntouchedOnNoMatch)
{
    const int32_t before = pyx::detail::ModuleLockCount();
    bool destroyed = false;
    // The lock unit is taken by construction alone, while the reference count is still 0 and
    // nobody owns the object.
    SelfCounted* created = new SelfCounted(&destroyed);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before + 1);
    {
        pyx::objptr_t<IFirst> held(created); // the first AddRef makes it 1
        // Here a failed query must leave `out` as it was, whereas the Tracked object sets it to
        // null.
        void* out = &destroyed;
        EXPECT_EQ(held->QueryInterface(0x12345678u, &out), pyx::eInterfaceNotSupported);
        EXPECT_EQ(out, &destroyed);

        void* second = nullptr;
        ASSERT_EQ(held->QueryInterface(ISecond::IID, &second), pyx::sOK);
        void* zero = nullptr;
        ASSERT_EQ(held->QueryInterface(0, &zero), pyx::sOK);
        EXPECT_EQ(zero, held.get());
        // `held` counts 1 and the two queries bring it to 3, so these releases return 2 and 1; the
        // last reference goes when `held` leaves the scope.
        EXPECT_EQ(static_cast<ISecond*>(second)->Release(), 2u);
        EXPECT_EQ(static_cast<IFirst*>(zero)->Release(), 1u);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

} // namespace
