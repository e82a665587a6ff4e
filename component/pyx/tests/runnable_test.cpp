/*
 * Exercises runnable members, which let an object hand out IRunnable pointers to its own private
 * functions, and auto objects, which live on the stack behind a counted interface. The fixture
 * serves an allocator and a tracer through a locator, creates an owner from them and releases it
 * after each test. A test sets how the owner's functions end, calls Run through the interface,
 * then checks the returned code, the owner's counters and the traced lines. Both kinds of object
 * answer 0 to AddRef and Release, because their lifetime belongs to the owner or the scope.
 */
#include <pyx/runnable.h>

#include <pyx/autoobject.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <pyx/thread.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using pyx::IRunnable;
using testsupport::CountingAllocator;
using testsupport::FakeLocator;
using testsupport::RecordingTracer;

// What an owner's member does when it is run.
enum class Outcome
{
    Return,
    ThrowResultCode,
    ThrowStd,
    ThrowUnknown,
};

// The code and text matter for ThrowResultCode alone; the other outcomes ignore them.
void Act(Outcome outcome, pyx::result_t code, const char16_t* text)
{
    switch (outcome) {
    case Outcome::Return:
        return;
    case Outcome::ThrowResultCode:
        throw pyx::ResultCodeException(__FILE__, __LINE__, code, text);
    case Outcome::ThrowStd:
        throw std::runtime_error("connection lost");
    case Outcome::ThrowUnknown:
        // An int does not derive from std::exception, so it gets past handlers for exception
        // classes and needs a catch-all.
        throw 42;
    }
}

class IProbe : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x5EC0A1B2u;
    virtual IRunnable* PullRunnable() = 0;
    virtual IRunnable* PushRunnable() = 0;

protected:
    // Protected and not virtual, so an object cannot be deleted through this interface; it has to
    // go through Release.
    ~IProbe() = default;
};

// An owner as the module's classes are built: the three services, runnable
// members that call private member functions.
class Owner : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>, public IProbe
{
public:
    using Interfaces = pyx::InterfaceList<IProbe>;

    explicit Owner(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    // The pointer leads into the owner itself and adds no reference, so it is valid only while the
    // owner lives.
    IRunnable* PullRunnable() override { return &m_pullUpdatesRunnable; }
    IRunnable* PushRunnable() override { return &m_pushUpdatesRunnable; }

    Outcome pull = Outcome::Return;
    Outcome push = Outcome::Return;
    Outcome stale = Outcome::Return;
    // Read by the pull and push functions. The stale check throws a fixed eNotFound instead, so
    // its failure can be told from a push failure with this default.
    pyx::result_t code = pyx::eInvalidArgument;
    int pulls = 0;
    int pushes = 0;
    int staleChecks = 0;
    // Shows that the runnable found its way back to the right owner object, not merely to some
    // callable function.
    const Owner* seenBy = nullptr;

private:
    void PullUpdates()
    {
        // Counted before Act, which may throw, so failed runs count too.
        ++pulls;
        seenBy = this;
        Act(pull, code, u"pull failed");
    }
    void PushUpdates()
    {
        ++pushes;
        Act(push, code, u"push failed");
    }
    void PullIfStale()
    {
        ++staleChecks;
        Act(stale, pyx::eNotFound, u"stale check failed");
    }
    // Two steps, each guarded on its own; the second one's result is Run's.
    pyx::result_t RunPushUpdates() noexcept
    {
        // The result of this step is dropped. An exception has to be stopped inside the step,
        // because one that left this noexcept function would end the program.
        pyx::detail::RunRunnableStep(GetTracer(), [this] { PushUpdates(); });
        return pyx::detail::RunRunnableStep(GetTracer(), [this] { PullIfStale(); });
    }

    int m_padding = 0; // the runnable members do not sit at the owner's start
    // PullUpdates returns nothing and may throw, so Run's code has to come from the adapter: sOK
    // after a normal return, a mapped failure after an exception.
    PYX_RUNNABLE_MEMFUN0(Owner, m_pullUpdatesRunnable, PullUpdates);
    PYX_RUNNABLE_MEMBER(Owner, m_pushUpdatesRunnable, RunPushUpdates);
};

using OwnerObject = pyx::Object<Owner, pyx::LocatorObjectFactory>;

class RunnableAdapter : public ::testing::Test
{
protected:
    // Both services are served before the owner is created, since creation already works through
    // the locator.
    void SetUp() override
    {
        m_locator.Serve(pyx::IAllocator::IID, &m_allocator);
        m_locator.Serve(pyx::ITracer::IID, &m_tracer);
        ASSERT_EQ(OwnerObject::CreateObject(&m_locator, &m_owner), pyx::sOK);
    }
    void TearDown() override
    {
        // TearDown runs even when the assertion in SetUp has failed, and the owner may then still
        // be null.
        if (m_owner)
            m_owner->Release();
        // Has to follow the Release above, which gives up the one reference held since creation;
        // until then the owner's memory is still in use.
        EXPECT_EQ(m_allocator.LiveBlocks(), 0u);
    }

    // Declared in this order so that the locator, which holds references to
    // both services, goes first.
    CountingAllocator m_allocator;
    RecordingTracer m_tracer;
    FakeLocator m_locator;
    OwnerObject* m_owner = nullptr;
};

TEST_F(RunnableAdapter, RunCallsTheOwnersMember)
{
    IRunnable* runnable = m_owner->PullRunnable();
    EXPECT_EQ(runnable->Run(), pyx::sOK);
    EXPECT_EQ(runnable->Run(), pyx::sOK);
    EXPECT_EQ(m_owner->pulls, 2);
    // The cast gives the address of the Owner part, the same one that "this" has inside
    // PullUpdates.
    EXPECT_EQ(m_owner->seenBy, static_cast<const Owner*>(m_owner));
    EXPECT_EQ(m_owner->pushes, 0);
    EXPECT_TRUE(m_tracer.Lines().empty());
}

TEST_F(RunnableAdapter, FailuresAreTracedAt300AndMapped)
{
    struct Case
    {
        Outcome outcome;
        pyx::result_t code;
        pyx::result_t expected;
        // Just the start of the line is compared: rfind with position 0 can match at index 0
        // alone, so further text may follow.
        const char* traced; // null: nothing traced
    };
    // An exception that carries code 0 would read as a success, so the second row expects Run to
    // return eUnexpected instead.
    const Case cases[] = {
        {Outcome::ThrowResultCode, pyx::eInvalidArgument, pyx::eInvalidArgument,
         "ResultCodeException - pull failed: 0x80000046 (Invalid argument)"},
        {Outcome::ThrowResultCode, 0, pyx::eUnexpected, "ResultCodeException - pull failed"},
        {Outcome::ThrowStd, 0, pyx::eUnknownException, "connection lost"},
        {Outcome::ThrowUnknown, 0, pyx::eUnknownException, nullptr},
    };
    IRunnable* runnable = m_owner->PullRunnable();
    for (const Case& c : cases) {
        m_tracer.Clear();
        m_owner->pull = c.outcome;
        m_owner->code = c.code;
        EXPECT_EQ(runnable->Run(), c.expected) << static_cast<int>(c.outcome);
        const auto lines = m_tracer.Lines();
        if (c.traced == nullptr) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Stops the test here on a wrong count, since lines[0] would be out of range on an empty
        // list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, 300u);
        // No prefix: the line starts with the exception's own text.
        EXPECT_EQ(lines[0].text.rfind(c.traced, 0), 0u) << lines[0].text;
    }
    EXPECT_EQ(m_owner->pulls, 4);
    EXPECT_EQ(m_tracer.OpenRecords(), 0u);
}

// In the last row both steps throw: each traces its own line, which makes 2, and Run returns
// eNotFound from the second. In the second row the push failure shows up in the trace but not in
// the result.
TEST_F(RunnableAdapter, GuardedStepsRunOnTheirOwn)
{
    IRunnable* runnable = m_owner->PushRunnable();
    struct Case
    {
        Outcome push;
        Outcome stale;
        pyx::result_t expected;
        size_t lines;
    };
    const Case cases[] = {
        {Outcome::Return, Outcome::Return, pyx::sOK, 0},
        {Outcome::ThrowResultCode, Outcome::Return, pyx::sOK, 1}, // the second step's result
        {Outcome::Return, Outcome::ThrowResultCode, pyx::eNotFound, 1},
        {Outcome::ThrowStd, Outcome::ThrowResultCode, pyx::eNotFound, 2},
    };
    // The owner's counters are not reset between rows, so they are compared with a running total.
    int runs = 0;
    for (const Case& c : cases) {
        m_tracer.Clear();
        m_owner->push = c.push;
        m_owner->stale = c.stale;
        EXPECT_EQ(runnable->Run(), c.expected);
        ++runs;
        EXPECT_EQ(m_owner->pushes, runs);
        EXPECT_EQ(m_owner->staleChecks, runs) << "the second step runs after a failed first";
        EXPECT_EQ(m_tracer.Lines().size(), c.lines);
    }
}

// Each pass releases once more than it adds, three too many after the loop. A runnable that really
// counted would have destroyed itself or its owner by then.
TEST_F(RunnableAdapter, CountsNothingAndAnswersIRunnable)
{
    IRunnable* runnable = m_owner->PullRunnable();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(runnable->AddRef(), 0u);
        EXPECT_EQ(runnable->Release(), 0u);
        EXPECT_EQ(runnable->Release(), 0u);
    }
    void* byZero = nullptr;
    void* byId = nullptr;
    EXPECT_EQ(runnable->QueryInterface(0, &byZero), pyx::sOK);
    EXPECT_EQ(runnable->QueryInterface(IRunnable::IID, &byId), pyx::sOK);
    EXPECT_EQ(byZero, static_cast<void*>(runnable));
    EXPECT_EQ(byId, byZero);

    // Starts out non-null, so that the reset to null by the failed query can be seen.
    void* other = &byId;
    EXPECT_EQ(runnable->QueryInterface(IProbe::IID, &other), pyx::eInterfaceNotSupported);
    EXPECT_EQ(other, nullptr);

    // Still usable, and the owner's own count was never touched.
    EXPECT_EQ(runnable->Run(), pyx::sOK);
    EXPECT_EQ(m_owner->AddRef(), 2u);
    EXPECT_EQ(m_owner->Release(), 1u);
}

TEST_F(RunnableAdapter, RunsOnAnotherThread)
{
    IRunnable* runnable = m_owner->PullRunnable();
    pyx::Thread thread;
    ASSERT_EQ(thread.Start([runnable] { return runnable->Run(); }), pyx::sOK);
    // The join has to come before the counter is read: pulls is a plain int written by the other
    // thread.
    EXPECT_EQ(pyx::Thread::Join(thread.GetHandle()), pyx::sOK);
    EXPECT_EQ(m_owner->pulls, 1);
}

// Auto objects over plain classes and over a self-counting class.
class IGreeter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x2AC7DBA7u;
    virtual int Greet() = 0;

protected:
    ~IGreeter() = default;
};

class Greeter : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IGreeter
{
public:
    using Interfaces = pyx::InterfaceList<IGreeter>;
    explicit Greeter(int value) : m_value(value) {}
    int Greet() override { return m_value; }

private:
    int m_value;
};

// Brings its own reference count from its base class, unlike Greeter, so the auto object has to
// override counting that already exists.
class CountedGreeter : public pyx::SimpleObjectBase<pyx::NoServiceStrategy, IGreeter>
{
public:
    int Greet() override { return 9; }
};

TEST(AutoObject, LivesWithItsScope)
{
    // The lock count is shared by the whole module, so it is compared with its earlier value
    // rather than with 0.
    const int32_t locksBefore = pyx::detail::ModuleLockCount();
    {
        pyx::AutoObject<Greeter> greeter(5);
        EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore) << "no lock unit of its own";
        EXPECT_EQ(greeter.AddRef(), 0u);
        EXPECT_EQ(greeter.Release(), 0u);
        EXPECT_EQ(greeter.Release(), 0u);

        IGreeter* byId = nullptr;
        ASSERT_EQ(greeter.QueryInterface(IGreeter::IID, reinterpret_cast<void**>(&byId)), pyx::sOK);
        void* byZero = nullptr;
        ASSERT_EQ(greeter.QueryInterface(0, &byZero), pyx::sOK);
        EXPECT_EQ(byZero, static_cast<void*>(byId));
        EXPECT_EQ(byId->Greet(), 5);

        void* other = &byZero;
        EXPECT_EQ(greeter.QueryInterface(IRunnable::IID, &other), pyx::eInterfaceNotSupported);
        EXPECT_EQ(other, nullptr);
    }
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore);
}

TEST(AutoObject, OverSelfCountingClassKeepsItsRules)
{
    const int32_t locksBefore = pyx::detail::ModuleLockCount();
    {
        pyx::AutoObject<CountedGreeter> greeter;
        // The class's own lock unit, held for as long as the auto object.
        EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore + 1);
        EXPECT_EQ(greeter.AddRef(), 0u);
        EXPECT_EQ(greeter.Release(), 0u); // would delete a counted object
        EXPECT_EQ(greeter.Release(), 0u);

        void* found = nullptr;
        ASSERT_EQ(greeter.QueryInterface(IGreeter::IID, &found), pyx::sOK);
        // The cast from void* is right only because the query stored an IGreeter pointer; no
        // address adjustment happens here.
        EXPECT_EQ(static_cast<IGreeter*>(found)->Greet(), 9);

        // No match leaves the out pointer as it was.
        void* other = &found;
        EXPECT_EQ(greeter.QueryInterface(IRunnable::IID, &other), pyx::eInterfaceNotSupported);
        EXPECT_EQ(other, static_cast<void*>(&found));
    }
    // The extra unit is given back by the destructor at the end of the scope, as the Release calls
    // destroyed nothing.
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore);
}

} // namespace
