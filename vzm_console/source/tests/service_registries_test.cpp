/*
 * Exercises the service registry, the locator registry, object creation, the scope lock and module
 * loading, with small fakes standing around them. Many checks rest on reference counts: the fakes
 * defined here start at one and do not delete themselves, so a higher count means that something
 * still holds them. The registry tests register objects, look them up through Ask, which gives its
 * reference back at once, and compare results, addresses and counts. A fake has to outlive
 * whatever holds it, so the order of declarations and of the explicit resets matters.
 */
#include "critical_section.h"
#include "module_object.h"
#include "service_registries.h"
#include "tests/host_test_support.h"

#include <pyx/exceptions.h>
#include <pyx/objptr.h>
#include <pyx/refcount.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <set>
#include <thread>
#include <vector>

namespace {

using pyx::iid_t;
using pyx::result_t;

// Put into an out pointer before a call, so that a callee which writes null can be told from one
// that leaves the pointer alone. It is compared, not meant to be dereferenced.
void* const kSentinel = reinterpret_cast<void*>(0x1234);

// An object that answers 0 and the interface ids it was given, all at its own
// address; the test owns the first reference.
class TestService final : public pyx::IObject
{
public:
    explicit TestService(std::initializer_list<iid_t> iids) : m_iids(iids) {}
    uint32_t AddRef() override { return m_refs.Increment(); }
    // Only counts down and does not delete at zero, which is what lets the tests keep services as
    // locals and fixture members.
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(iid_t iid, void** out) override
    {
        // Id 0 is answered without being in the set; another id has to be listed.
        if (iid != 0 && m_iids.count(iid) == 0) {
            *out = nullptr;
            return pyx::eInterfaceNotSupported;
        }
        // The reference added here belongs to the caller, who must release it.
        AddRef();
        *out = this;
        return pyx::sOK;
    }
    uint32_t Refs() const { return m_refs.Value(); }

private:
    std::set<iid_t> m_iids;
    // Starts at one for the test itself, so Refs() == 1 means that nobody else holds the object.
    pyx::detail::RefCount m_refs{1};
};

// Attach takes over the reference that creation handed out instead of adding one, so the registry
// dies with the last objptr_t. A creation failure is reported with EXPECT, because the ASSERT
// macros cannot be used in a function that returns a value.
pyx::objptr_t<pyx::ServiceRegistryObject> NewRegistry(pyx::IAllocator* allocator = nullptr)
{
    pyx::ServiceRegistryObject* created = nullptr;
    EXPECT_EQ(0, pyx::CreateSimpleObject<pyx::ServiceRegistry>(nullptr, &created, allocator));
    pyx::objptr_t<pyx::ServiceRegistryObject> registry;
    registry.Attach(created);
    return registry;
}

result_t Register(pyx::IServiceRegistry* registry, uint32_t key, std::vector<iid_t> iids,
                  pyx::IObject* object)
{
    // An empty vector gives two equal pointers, which the registry sees as an empty range.
    return registry->RegisterService(key, iids.data(), iids.data() + iids.size(), object);
}

// Asks and releases; returns the result and the object answered (or the
// sentinel when *out was left alone).
std::pair<result_t, void*> Ask(pyx::IServiceLocator* locator, iid_t iid, uint32_t serviceId)
{
    // After the release below, the returned address is good for comparison only: the caller no
    // longer owns a reference to it. The cast from void* needs the answered interface pointer to
    // be valid as an IObject pointer at the same address.
    void* out = kSentinel;
    const result_t result = locator->GetInterface(iid, serviceId, &out);
    if (PYX_SUCCEEDED(result) && out)
        static_cast<pyx::IObject*>(out)->Release();
    return {result, out};
}

class ServiceRegistryTest : public ::testing::Test
{
protected:
    // The services outlive the registry that holds them.
    TestService seven{0x11, 0x22};
    TestService three{0x22};
    // Declared after the services and therefore destroyed before them, so its final Release calls
    // reach objects that still exist.
    pyx::objptr_t<pyx::ServiceRegistryObject> registry = NewRegistry();
    pyx::IServiceRegistry* reg() { return registry.get(); }
    pyx::IServiceLocator* loc() { return registry.get(); }
};

TEST_F(ServiceRegistryTest, FindsServicesByInterfaceAndKey)
{
    // The higher key goes in first. When id 0 later answers `three` for 0x22, that shows that the
    // smallest key wins and not the earliest registration.
    ASSERT_EQ(0, Register(reg(), 7, {0x11, 0x22}, &seven));
    ASSERT_EQ(0, Register(reg(), 3, {0x22}, &three));

    // Service id 0 means any key, and interface id 0 means whatever object the key holds. The
    // failing rows expect the sentinel, so a failed GetInterface must leave *out untouched.
    struct Case
    {
        iid_t iid;
        uint32_t serviceId;
        result_t result;
        void* answer;
    } cases[] = {
        {0x22, 0, 0, &three},                              // smallest key
        {0x22, 7, 0, &seven},                              // exact key
        {0x22, 3, 0, &three},                              //
        {0x11, 0, 0, &seven},                              //
        {0x11, 3, pyx::eInterfaceNotSupported, kSentinel}, // key 3 lacks 0x11
        {0x33, 0, pyx::eInterfaceNotSupported, kSentinel}, // nobody
        {0, 7, 0, &seven},                                 // the object of key 7
        {0, 3, 0, &three},                                 //
        {0, 9, pyx::eInterfaceNotSupported, kSentinel},    // no key 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << std::hex << "iid 0x" << c.iid << " id " << c.serviceId);
        const auto answer = Ask(loc(), c.iid, c.serviceId);
        EXPECT_EQ(c.result, answer.first);
        EXPECT_EQ(c.answer, answer.second);
    }
    // One reference of its own plus two entries makes 3, and one plus one makes 2 for `three`. The
    // counts would also be higher if a lookup above had kept its reference.
    EXPECT_EQ(3u, seven.Refs()); // one per entry
    EXPECT_EQ(2u, three.Refs());
}

TEST_F(ServiceRegistryTest, KeysAreUniqueAndUnregisterAnswersWhetherSomethingWent)
{
    ASSERT_EQ(0, Register(reg(), 7, {0x11, 0x22}, &seven));
    // A taken key is refused even when the ids and the object differ, and the next line shows that
    // an empty id list does not get round this. The refused object must gain no reference, hence
    // the count of 1 for `three`.
    EXPECT_EQ(pyx::eAlreadyDone, Register(reg(), 7, {0x33}, &three));
    EXPECT_EQ(pyx::eAlreadyDone, Register(reg(), 7, {}, &three));
    EXPECT_EQ(2u, registry->EntryCount());
    EXPECT_EQ(1u, three.Refs());

    EXPECT_EQ(0, reg()->UnregisterService(7));
    EXPECT_EQ(1u, seven.Refs());
    EXPECT_EQ(0u, registry->EntryCount());
    EXPECT_EQ(0, Register(reg(), 7, {0x33}, &three));
    EXPECT_EQ(0, reg()->UnregisterService(7));
    // The second removal finds nothing and says so with sFalse, which is a different answer from
    // the 0 of a real removal.
    EXPECT_EQ(pyx::sFalse, reg()->UnregisterService(7));
    EXPECT_EQ(1u, three.Refs());
}

TEST_F(ServiceRegistryTest, EmptyListRecordsNothingAndRepeatedIdsGiveTwoEntries)
{
    // With no ids there is nothing to store, so the call succeeds, takes no reference and does not
    // occupy key 9.
    EXPECT_EQ(0, Register(reg(), 9, {}, &seven));
    EXPECT_EQ(0u, registry->EntryCount());
    EXPECT_EQ(0, Register(reg(), 9, {}, &seven)); // the key is still free

    // Ids are not deduplicated: two equal ids make two entries with a reference each, 1 + 2 = 3,
    // and a single UnregisterService must take both away again.
    ASSERT_EQ(0, Register(reg(), 5, {0x33, 0x33}, &three));
    EXPECT_EQ(2u, registry->EntryCount());
    EXPECT_EQ(3u, three.Refs());
    EXPECT_EQ(0, reg()->UnregisterService(5));
    EXPECT_EQ(0u, registry->EntryCount());
    EXPECT_EQ(1u, three.Refs());
}

TEST_F(ServiceRegistryTest, OwnInterfacesWinForServiceIdZeroOnly)
{
    // Claims the registry's own interface id, to see who answers for it: the registry when the
    // service id is 0, the registered service when its key 5 is named.
    TestService impostor{pyx::IServiceRegistry::IID};
    ASSERT_EQ(0, Register(reg(), 5, {pyx::IServiceRegistry::IID}, &impostor));

    // Each answer is compared with the pointer of the interface asked for, because one object that
    // implements two interfaces may have a different address for each.
    EXPECT_EQ(static_cast<void*>(reg()), Ask(loc(), pyx::IServiceRegistry::IID, 0).second);
    EXPECT_EQ(static_cast<void*>(loc()), Ask(loc(), pyx::IServiceLocator::IID, 0).second);
    EXPECT_EQ(static_cast<void*>(&impostor), Ask(loc(), pyx::IServiceRegistry::IID, 5).second);

    void* out = kSentinel;
    // QueryInterface sets *out to null on failure, unlike GetInterface, which leaves it as it was.
    EXPECT_EQ(pyx::eInterfaceNotSupported, reg()->QueryInterface(0x12345678u, &out));
    EXPECT_EQ(nullptr, out);
    // `impostor` is a local and dies before the fixture's registry. Without this line the registry
    // would later release an object that is gone.
    reg()->UnregisterService(5);
}

TEST_F(ServiceRegistryTest, RefusesNullObject)
{
    EXPECT_EQ(pyx::eInvalidArgument, Register(reg(), 1, {0x11}, nullptr));
}

TEST(ServiceRegistryRollbackTest, RegistrationFailingHalfWayLeavesNoEntry)
{
    // Lives outside the inner block, so that the live blocks can be counted after the registry
    // itself has been destroyed.
    testsupport::CountingAllocator allocator;
    {
        auto registry = NewRegistry(&allocator);
        TestService first{0x1};
        TestService second{0x2, 0x3, 0x4};
        ASSERT_EQ(0, Register(registry.get(), 1, {0x1}, &first));

        // The second insertion of key 2 needs a larger block: refuse it.
        allocator.FailAt(2);
        // Registration is all or nothing. Entries of key 2 stored before the refused allocation
        // must be taken out again and their references returned, while the entry of key 1 stays.
        EXPECT_EQ(pyx::eOutOfMemory, Register(registry.get(), 2, {0x2, 0x3, 0x4}, &second));
        EXPECT_EQ(1u, registry->EntryCount());
        EXPECT_EQ(1u, second.Refs());
        EXPECT_EQ(pyx::eInterfaceNotSupported, Ask(registry.get(), 0x2, 0).first);
        // Asks by key alone, so that an entry left behind under another id of key 2 would be found
        // too.
        EXPECT_EQ(pyx::eInterfaceNotSupported, Ask(registry.get(), 0, 2).first);

        // The key is free again.
        EXPECT_EQ(0, Register(registry.get(), 2, {0x2, 0x3, 0x4}, &second));
        // One entry of key 1 and three of key 2.
        EXPECT_EQ(4u, registry->EntryCount());
        EXPECT_EQ(static_cast<void*>(&first), Ask(registry.get(), 0x1, 0).second);
        // The services were declared after the registry and would be destroyed first, so the
        // registry has to go by hand while they still exist.
        registry.reset();
        EXPECT_EQ(1u, first.Refs());
        EXPECT_EQ(1u, second.Refs());
    }
    EXPECT_EQ(0u, allocator.LiveBlocks());
}

TEST(ServiceRegistryLifeTest, DestroyedRegistryReleasesItsServices)
{
    TestService service{0x11};
    {
        auto registry = NewRegistry();
        // The service itself knows only 0x11, yet 0x12 is recorded as well: registration goes by
        // the list it is given. That makes two entries and a count of 3.
        ASSERT_EQ(0, Register(registry.get(), 1, {0x11, 0x12}, &service));
        EXPECT_EQ(3u, service.Refs());
    }
    EXPECT_EQ(1u, service.Refs());
}

// --- locator registry ----------------------------------------------------------

pyx::objptr_t<pyx::ServiceLocatorRegistryObject> NewLocatorRegistry()
{
    pyx::ServiceLocatorRegistryObject* created = nullptr;
    EXPECT_EQ(0, pyx::CreateSimpleObject<pyx::ServiceLocatorRegistry>(nullptr, &created));
    pyx::objptr_t<pyx::ServiceLocatorRegistryObject> registry;
    registry.Attach(created);
    return registry;
}

class LocatorRegistryTest : public ::testing::Test
{
protected:
    TestService served{0x77};
    testsupport::FakeLocator a, b, c;
    // Last member, so it is destroyed first and can still release the locators it holds.
    pyx::objptr_t<pyx::ServiceLocatorRegistryObject> registry = NewLocatorRegistry();
    pyx::IServiceLocatorRegistry* reg() { return registry.get(); }
    pyx::IServiceLocator* loc() { return registry.get(); }
};

// With A, B and C in this order, only eInterfaceNotSupported passes the question on; another
// failure is final and goes back to the caller.
TEST_F(LocatorRegistryTest, AsksLocatorsInOrderUntilOneAnswersOtherThanNoInterface)
{
    ASSERT_EQ(0, reg()->AddLocator(&a));
    ASSERT_EQ(0, reg()->AddLocator(&b));
    ASSERT_EQ(0, reg()->AddLocator(&c));
    a.FailWith(0x46, pyx::eInvalidArgument);
    // C could answer 0x46, so a walk that skipped over A's failure would succeed here and be
    // noticed.
    c.Serve(0x46, &served);
    c.Serve(0x77, &served);

    EXPECT_EQ(pyx::eInvalidArgument, Ask(loc(), 0x46, 0).first); // A's failure stops the walk
    EXPECT_EQ(0u, c.Lookups());
    EXPECT_EQ(static_cast<void*>(&served), Ask(loc(), 0x77, 0).second); // only C serves it
    // A was asked for 0x46 and for 0x77, while B and C were reached only by the second question.
    EXPECT_EQ(2u, a.Lookups());
    EXPECT_EQ(1u, b.Lookups());
    EXPECT_EQ(1u, c.Lookups());
    EXPECT_EQ(pyx::eInterfaceNotSupported, Ask(loc(), 0x99, 0).first);

    EXPECT_EQ(0, reg()->RemoveLocator(&b));
    EXPECT_EQ(pyx::eNotFound, reg()->RemoveLocator(&b));
    EXPECT_EQ(1u, b.RefCount());
    registry->Clear();
    c.Withdraw(0x46);
    c.Withdraw(0x77);
}

TEST_F(LocatorRegistryTest, LocatorAddedTwiceIsAskedTwiceAndOwnSideAnswersFirst)
{
    // With no locators at all, the result is the same as when all of them decline, and *out is
    // left alone.
    EXPECT_EQ(std::make_pair(pyx::eInterfaceNotSupported, kSentinel), Ask(loc(), 0x99, 0));
    ASSERT_EQ(0, reg()->AddLocator(&a));
    ASSERT_EQ(0, reg()->AddLocator(&a));
    // One reference of its own and one for each of the two places in the list, which is also why a
    // single lookup asks it twice.
    EXPECT_EQ(3u, a.RefCount());
    Ask(loc(), 0x99, 0);
    EXPECT_EQ(2u, a.Lookups());
    EXPECT_EQ(static_cast<void*>(reg()), Ask(loc(), pyx::IServiceLocatorRegistry::IID, 0).second);
    EXPECT_EQ(static_cast<void*>(loc()), Ask(loc(), pyx::IServiceLocator::IID, 0).second);
    // Unchanged from before: the registry answered for its own interfaces without asking the
    // locators.
    EXPECT_EQ(2u, a.Lookups());
    Ask(loc(), pyx::IServiceLocatorRegistry::IID, 4); // a service id goes to the locators
    // The service id is not 0, so the registry does not answer for itself and both places in the
    // list are asked: 2 + 2 = 4.
    EXPECT_EQ(4u, a.Lookups());
    EXPECT_EQ(pyx::eInvalidArgument, reg()->AddLocator(nullptr));
    registry.reset();
    EXPECT_EQ(1u, a.RefCount());
}

// Removes itself and adds a successor while it is being asked.
class MutatingLocator final : public pyx::IServiceLocator
{
public:
    MutatingLocator(pyx::IServiceLocatorRegistry* registry, pyx::IServiceLocator* successor)
        : m_registry(registry), m_successor(successor)
    {
    }
    uint32_t AddRef() override { return m_refs.Increment(); }
    uint32_t Release() override { return m_refs.Decrement(); }
    result_t QueryInterface(iid_t, void**) override { return pyx::eInterfaceNotSupported; }
    result_t GetInterface(iid_t, uint32_t, void**) override
    {
        // The first question changes the list from inside the registry's own lookup; clearing
        // m_registry makes that happen once. Declining afterwards sends the walk on to the next
        // locator, which is how the test sees which list is being walked.
        ++asked;
        if (m_registry) {
            // This drops the registry's reference while the method is still running. The object
            // survives because it is a local of the test and Release does not delete.
            EXPECT_EQ(0, m_registry->RemoveLocator(this));
            EXPECT_EQ(0, m_registry->AddLocator(m_successor));
            m_registry = nullptr;
        }
        return pyx::eInterfaceNotSupported;
    }
    int asked = 0;
    uint32_t Refs() const { return m_refs.Value(); }

private:
    // Plain pointers without references: the registry and the successor must exist until the first
    // question has been asked.
    pyx::IServiceLocatorRegistry* m_registry;
    pyx::IServiceLocator* m_successor;
    pyx::detail::RefCount m_refs{1};
};

TEST_F(LocatorRegistryTest, LookupWalksTheListAsItWasWhenItStarted)
{
    // The list is {mutating, b} when the first lookup starts and {b, c} when it ends. The first
    // walk must still use the former, the second one the latter.
    MutatingLocator mutating(reg(), &c);
    ASSERT_EQ(0, reg()->AddLocator(&mutating));
    ASSERT_EQ(0, reg()->AddLocator(&b));

    Ask(loc(), 0x99, 0);
    EXPECT_EQ(1, mutating.asked);
    EXPECT_EQ(1u, b.Lookups()); // still in the list the lookup walks
    EXPECT_EQ(0u, c.Lookups()); // added during the lookup: not in it
    // The reference of the list and one that a lookup may have held are both gone once the call
    // returns.
    EXPECT_EQ(1u, mutating.Refs());

    Ask(loc(), 0x99, 0);
    EXPECT_EQ(1, mutating.asked);
    EXPECT_EQ(2u, b.Lookups());
    EXPECT_EQ(1u, c.Lookups());
    EXPECT_EQ(2u, registry->LocatorCount());
}

TEST_F(LocatorRegistryTest, ConcurrentLookupsWhileLocatorsComeAndGo)
{
    // Only A serves 0x77, and it is added before the readers start. Adding and removing B and C
    // must therefore not cause a single failed lookup.
    a.Serve(0x77, &served);
    ASSERT_EQ(0, reg()->AddLocator(&a));
    std::atomic<bool> stop{false};
    std::atomic<int> misses{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            while (!stop.load()) {
                if (Ask(loc(), 0x77, 0).first != 0)
                    ++misses;
            }
        });
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(0, reg()->AddLocator(&b));
        ASSERT_EQ(0, reg()->AddLocator(&c));
        ASSERT_EQ(0, reg()->RemoveLocator(&b));
        ASSERT_EQ(0, reg()->RemoveLocator(&c));
    }
    stop = true;
    // The readers have to be finished before the counts below are read, since a running lookup may
    // still hold references to the locators.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(0, misses.load()); // A, always first, was never lost
    // Back at one after 2000 rounds: no lookup kept a reference to a locator that was removed
    // while it ran.
    EXPECT_EQ(1u, b.RefCount());
    EXPECT_EQ(1u, c.RefCount());
    registry.reset();
    EXPECT_EQ(1u, a.RefCount());
    a.Withdraw(0x77);
    EXPECT_EQ(1u, served.Refs());
}

// --- allocator, creation, exceptions, locks ----------------------------------------

TEST(AllocStdTest, AnswersOnlyItsInterfaceAndUsesTheHeap)
{
    pyx::AllocStdObject* created = nullptr;
    ASSERT_EQ(0, pyx::CreateSimpleObject<pyx::AllocStd>(nullptr, &created));
    pyx::objptr_t<pyx::AllocStdObject> allocator;
    allocator.Attach(created);

    void* out = kSentinel;
    EXPECT_EQ(0, allocator->QueryInterface(pyx::IAllocator::IID, &out));
    EXPECT_EQ(static_cast<pyx::IAllocator*>(allocator.get()), out);
    // Gives back the reference that the successful QueryInterface added.
    allocator->Release();
    EXPECT_EQ(pyx::eInterfaceNotSupported, allocator->QueryInterface(pyx::ITracer::IID, &out));
    EXPECT_EQ(nullptr, out);

    void* block = allocator->Alloc(16);
    ASSERT_NE(nullptr, block);
    // The old pointer is void after a successful Realloc, so only the new block is freed.
    block = allocator->Realloc(block, 4096);
    ASSERT_NE(nullptr, block);
    allocator->Free(block);
}

// Its constructor throws on purpose, so creating one fails after memory for it has been requested
// but before an object exists.
struct ThrowingClass : pyx::IObject
{
    using Interfaces = pyx::InterfaceList<pyx::IObject>;
    ThrowingClass() { throw std::bad_alloc(); }
};

TEST(CreateSimpleObjectTest, ConstructionFailureIsTracedThroughTheLocatorAndThrownAsCreateInstance)
{
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    // The creation call is handed no tracer; it has to find this one by asking the locator for the
    // ITracer interface.
    locator.Serve(pyx::ITracer::IID, &tracer);
    pyx::Object<ThrowingClass, pyx::SimpleObjectFactory>* out = nullptr;
    // The std::bad_alloc must not leave the function: it comes back as eOutOfMemory, with the out
    // pointer still null.
    EXPECT_EQ(pyx::eOutOfMemory, pyx::CreateSimpleObject<ThrowingClass>(&locator, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_TRUE(tracer.Contains("Exception during object construction: "));
    locator.Withdraw(pyx::ITracer::IID);

    try {
        pyx::CreateSimpleObjectOrThrow<ThrowingClass>();
        FAIL() << "no exception";
    } catch (const pyx::CreateInstanceException& e) {
        EXPECT_EQ(pyx::eOutOfMemory, e.GetCode());
        EXPECT_EQ(0u, e.GetIid());
        EXPECT_EQ(nullptr, e.GetFile());
        EXPECT_EQ(0, e.GetLine());
        EXPECT_STREQ("CreateInstanceException", e.what());
        EXPECT_EQ(hosttest::S16("0x80000041 (Out of memory): iid:00000000"), e.GetDescription());
        // The caller owns the clone. The cast checks that it kept the derived type, and Rethrow
        // below must likewise throw the derived class and not a sliced base.
        std::unique_ptr<pyx::Exception> clone(e.Clone());
        EXPECT_NE(nullptr, dynamic_cast<pyx::CreateInstanceException*>(clone.get()));
        EXPECT_THROW(e.Rethrow(), pyx::CreateInstanceException);
    }
}

TEST(CriticalSectionTest, ScopeLockIsRecursiveAndRefusesOutOfTurnUse)
{
    pyx::CriticalSection section;
    // A Lock enters the section when constructed and leaves it when destroyed, with Unlock and
    // Relock allowed only in alternation in between.
    pyx::CriticalSection::Lock outer(section);
    {
        pyx::CriticalSection::Lock inner(section); // same thread enters again
        EXPECT_TRUE(inner.IsHeld());
    }
    // The lock is already held, so taking it again through the same object is an error, although a
    // second Lock object on this thread is welcome.
    EXPECT_THROW(outer.Relock(), pyx::LockError);
    outer.Unlock();
    EXPECT_FALSE(outer.IsHeld());
    try {
        outer.Unlock();
        FAIL() << "no exception";
    } catch (const pyx::LockError& e) {
        EXPECT_STREQ("LockError", e.what());
    }
    // Gets in only if this thread has left the section completely. Had `inner` or `outer` kept one
    // level of it, the join would not return.
    std::thread other([&] { pyx::CriticalSection::Lock lock(section); });
    other.join(); // free again for other threads
    outer.Relock();
    EXPECT_TRUE(outer.IsHeld());
}

// --- module objects -----------------------------------------------------------------

TEST(ModuleObjectTest, CreatesObjectsThroughTheExportedFactory)
{
#ifndef PYX_TEST_MODULE_PATH
    // Without a path to the test module there is nothing to load, so the test is skipped rather
    // than failed.
    GTEST_SKIP() << "the pyx test module is not built";
#else
    framework::services::ModuleHandle module;
    ASSERT_EQ(0u, module.Load(hosttest::S16(PYX_TEST_MODULE_PATH)));
    testsupport::CountingAllocator allocator;
    testsupport::RecordingTracer tracer;
    testsupport::FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    locator.Serve(pyx::ITracer::IID, &tracer);

    void* out = nullptr;
    EXPECT_EQ(0, framework::services::CreateModuleObject(module, &locator, 0x7E57A001u, 0x7E570001u,
                                                         &out));
    ASSERT_NE(nullptr, out);
    // Released before the module is freed below, because the object's code lives in the module.
    static_cast<pyx::IObject*>(out)->Release();
    // Differs from the successful call only in the last number: a module that is loaded and has
    // its factory can still turn a request down.
    EXPECT_EQ(pyx::eNotImplemented, framework::services::CreateModuleObject(
                                        module, &locator, 0x7E57A001u, 0x0BADC1A5u, &out));
    EXPECT_EQ(0u, module.Free());
    EXPECT_FALSE(module.IsLoaded());
    locator.Withdraw(pyx::IAllocator::IID);
    locator.Withdraw(pyx::ITracer::IID);
    // What was allocated through the served allocator has been given back by now.
    EXPECT_EQ(0u, allocator.LiveBlocks());
#endif
}

TEST(ModuleObjectTest, MissingModuleAndMissingExportGiveTheirResults)
{
    framework::services::ModuleHandle module;
    // A failed load returns a nonzero code and leaves the handle unloaded.
    EXPECT_EQ(126u, module.Load(hosttest::S16("/nonexistent/module.so")));
    EXPECT_FALSE(module.IsLoaded());

    // A library that does load but lacks the factory export, so the failure comes from the symbol
    // look-up and not from loading.
    ASSERT_EQ(0u, module.Load(hosttest::S16("libm.so.6")));
    void* out = kSentinel;
    EXPECT_EQ(pyx::eSymbolNotFound,
              framework::services::CreateModuleObject(module, nullptr, 1, 1, &out));
}

} // namespace
