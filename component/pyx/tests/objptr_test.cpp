/*
 * Checks three layers of ownership: a smart pointer over reference-counted objects, the helpers
 * that fetch interfaces or create objects and hand back such pointers, and holders that own a
 * described structure together with its allocator. Fakes on the stack count or log the calls made
 * on them, so a leaked or surplus reference shows up as a wrong number. Where a test needs the
 * final counts, it closes an inner scope first. The fakes have to outlive the pointers to them and
 * are therefore declared earlier.
 */
#include <pyx/objptr.h>

#include <pyx/anydescrptr.h>
#include <pyx/exceptions.h>
#include <pyx/objclient.h>
#include <pyx/object.h>
#include <pyx/results.h>
#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

using testsupport::CountingAllocator;
using testsupport::FakeLocator;

// An object that records its AddRef and Release calls in one shared journal
// and is "destroyed" (flagged, not freed) when its count reaches 0.
class Probe final : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x50B50001u;

    // A null journal turns the recording off. The name is kept as a pointer, so pass a literal or
    // something that lives as long as the probe.
    Probe(std::vector<std::string>* journal, const char* name) : m_journal(journal), m_name(name) {}

    uint32_t AddRef() override
    {
        if (m_journal)
            m_journal->push_back(std::string("AddRef ") + m_name);
        return ++m_count;
    }
    // Nothing is freed at 0, so a test can still read the probe or reference it again afterwards.
    // The count is unsigned: one Release too many wraps it to 4294967295, and a later check for 0
    // fails.
    uint32_t Release() override
    {
        if (m_journal)
            m_journal->push_back(std::string("Release ") + m_name);
        if (--m_count == 0)
            destroyed = true;
        return m_count;
    }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }

    uint32_t count() const { return m_count; }
    bool destroyed = false;

private:
    std::vector<std::string>* m_journal;
    const char* m_name;
    uint32_t m_count = 0;
};

TEST(ObjPtr, ConstructionCopyAndMoveCount)
{
    Probe probe(nullptr, "p");
    {
        pyx::objptr_t<Probe> a(&probe);
        EXPECT_EQ(probe.count(), 1u);
        pyx::objptr_t<Probe> b(a);
        EXPECT_EQ(probe.count(), 2u);
        // The reference moves from b to c, so the count stays 2 and b has nothing to release. At
        // the end of the scope a, c and base give back three.
        pyx::objptr_t<Probe> c(std::move(b));
        EXPECT_EQ(probe.count(), 2u);
        EXPECT_FALSE(b);
        EXPECT_EQ(c.get(), &probe);
        pyx::objptr_t<pyx::IObject> base(c); // converting copy
        EXPECT_EQ(probe.count(), 3u);
    }
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_TRUE(probe.destroyed);
}

TEST(ObjPtr, SelfAssignmentKeepsTheLastReference)
{
    Probe probe(nullptr, "p");
    pyx::objptr_t<Probe> only(&probe);
    ASSERT_EQ(probe.count(), 1u);

    pyx::objptr_t<Probe>& alias = only;
    // With a count of 1, releasing the old pointer before adding the new reference would reach 0
    // and destroy the object that is being assigned.
    only = alias;
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_FALSE(probe.destroyed);
    only = only.get(); // from the raw pointer it already holds
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_FALSE(probe.destroyed);
    only = std::move(alias);
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_EQ(only.get(), &probe);
}

TEST(ObjPtr, AssignmentAddRefsTheNewBeforeReleasingTheOld)
{
    std::vector<std::string> journal;
    Probe first(&journal, "first");
    Probe second(&journal, "second");
    pyx::objptr_t<Probe> p(&first);
    journal.clear();

    // The order matters when the old object holds the only reference to the new one: releasing
    // first would destroy both.
    p = &second;
    EXPECT_EQ(journal, (std::vector<std::string>{"AddRef second", "Release first"}));
    EXPECT_TRUE(first.destroyed);

    journal.clear();
    pyx::objptr_t<Probe> other(&first);
    journal.clear();
    p = std::move(other); // moves: no AddRef, the old one released
    EXPECT_EQ(journal, (std::vector<std::string>{"Release second"}));
    EXPECT_FALSE(other);
}

TEST(ObjPtr, DetachAndAttachMoveAReferenceWithoutCounting)
{
    std::vector<std::string> journal;
    Probe probe(&journal, "p");
    pyx::objptr_t<Probe> from(&probe);
    pyx::objptr_t<Probe> to;
    journal.clear();

    // Detach gives up the pointer without Release and Attach takes it without AddRef, so together
    // they leave the count at 1. Detach alone would leak a reference, and Attach alone would
    // release one too many.
    to.Attach(from.Detach());
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(from);
    EXPECT_EQ(to.get(), &probe);
    EXPECT_EQ(probe.count(), 1u);

    pyx::objptr_t<Probe> swapped;
    swapped.swap(to);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(swapped.get(), &probe);
}

TEST(ObjPtr, RefReleasesAndExposesTheEmptyField)
{
    Probe held(nullptr, "held");
    Probe stored(nullptr, "stored");
    pyx::objptr_t<Probe> p(&held);

    // Ref releases the held object at once, before anything is stored, and then exposes the
    // address of the pointer's own field. A write through it becomes the new value of p without an
    // AddRef.
    pyx::detail::OutRef<Probe> ref = p.Ref();
    EXPECT_TRUE(held.destroyed);
    ASSERT_EQ(*ref.get(), nullptr);
    stored.AddRef(); // the reference a callee hands over
    *ref.get() = &stored;
    EXPECT_EQ(p.get(), &stored);
    p.reset();
    EXPECT_TRUE(stored.destroyed);
}

// ---------------------------------------------------------------------------

class IWidget : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x51D6E701u;
    virtual int32_t Value() = 0;

protected:
    ~IWidget() = default;
};

class IOther : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x51D6E702u;

protected:
    ~IOther() = default;
};

class Widget : public pyx::ObjectRootEx<pyx::NoServiceStrategy>, public IWidget
{
public:
    using Interfaces = pyx::InterfaceList<IWidget>;
    explicit Widget(int32_t value = 7, pyx::result_t finalResult = pyx::sOK)
        : m_value(value), m_finalResult(finalResult)
    {
    }
    pyx::result_t FinalConstruct() { return m_finalResult; }
    int32_t Value() override { return m_value; }

private:
    int32_t m_value;
    pyx::result_t m_finalResult;
};

// A locator that stores an object and still answers a failure.
class StoringFailingLocator final : public pyx::IServiceLocator
{
public:
    explicit StoringFailingLocator(pyx::IObject* stored) : m_stored(stored) {}
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void**) override
    {
        return pyx::eInterfaceNotSupported;
    }
    pyx::result_t GetInterface(pyx::iid_t, uint32_t, void** out) override
    {
        // The reference is real even though the call fails, so a caller that ignores the stored
        // pointer on failure would leave its count at 1.
        m_stored->AddRef();
        *out = m_stored;
        return pyx::eAccessDenied;
    }

private:
    pyx::IObject* m_stored;
};

TEST(ObjClient, GetInterfaceHandsOverTheLocatorsReference)
{
    CountingAllocator allocator; // outlives the locator that serves it
    FakeLocator locator;
    locator.Serve(pyx::IAllocator::IID, &allocator);
    const uint32_t before = allocator.RefCount();
    {
        // The locator has already counted this reference, and the returned pointer adopts it. A
        // further AddRef would give before + 2 and leave one behind after the scope.
        pyx::objptr_t<pyx::IAllocator> got = pyx::GetInterface<pyx::IAllocator>(&locator);
        EXPECT_EQ(got.get(), &allocator);
        EXPECT_EQ(allocator.RefCount(), before + 1);
    }
    EXPECT_EQ(allocator.RefCount(), before);
}

TEST(ObjClient, GetInterfaceFailureThrowsWithIdCodeAndLocation)
{
    FakeLocator locator;
    try {
        pyx::GetInterface<pyx::ITracer>(&locator);
        FAIL() << "no exception";
    } catch (const pyx::GetInterfaceException& e) {
        EXPECT_EQ(e.GetIid(), pyx::ITracer::IID);
        EXPECT_EQ(e.GetCode(), pyx::eInterfaceNotSupported);
        // File and line are compared literally. The three throwing helpers share this file string
        // and differ in the line: 104 here, 131 for QueryInterface and 73 for CreateInstance.
        EXPECT_STREQ(e.GetFile(), "pyx\\rtl\\error_handling\\../objclient");
        EXPECT_EQ(e.GetLine(), 104);
    }

    // A locator that stores something and fails: what it stored is released.
    Probe stray(nullptr, "stray");
    StoringFailingLocator storing(&stray);
    try {
        pyx::GetInterface<pyx::IAllocator>(&storing, 3);
        FAIL() << "no exception";
    } catch (const pyx::GetInterfaceException& e) {
        EXPECT_EQ(e.GetCode(), pyx::eAccessDenied);
    }
    EXPECT_EQ(stray.count(), 0u);
}

TEST(ObjClient, NonThrowingFormsReturnTheCodeAndLeaveNull)
{
    FakeLocator locator;
    locator.FailWith(pyx::IAllocator::IID, pyx::eAccessDenied);
    pyx::objptr_t<pyx::IAllocator> allocator;
    EXPECT_EQ(pyx::GetInterface(&locator, allocator.Ref()), pyx::eAccessDenied);
    EXPECT_FALSE(allocator);
    // A null locator is answered with a code, not dereferenced.
    EXPECT_EQ(pyx::GetInterface(nullptr, allocator.Ref()), pyx::eInvalidArgument);

    Probe stray(nullptr, "stray");
    StoringFailingLocator storing(&stray);
    // The stored stray must be released before the call returns, so `allocator` ends empty and the
    // probe's count goes from 1 back to 0.
    EXPECT_EQ(pyx::GetInterface(&storing, 0, allocator.Ref()), pyx::eAccessDenied);
    EXPECT_FALSE(allocator);
    EXPECT_EQ(stray.count(), 0u);

    pyx::objptr_t<IWidget> widget = pyx::CreateInstance<Widget>();
    pyx::objptr_t<IOther> other;
    EXPECT_EQ(pyx::QueryInterface(widget, other.Ref()), pyx::eInterfaceNotSupported);
    EXPECT_FALSE(other);
    pyx::objptr_t<IWidget> same;
    EXPECT_EQ(pyx::QueryInterface(widget, same.Ref()), pyx::sOK);
    EXPECT_EQ(same.get(), widget.get());
}

TEST(ObjClient, QueryInterfaceThrowsWithIdAndLocation)
{
    pyx::objptr_t<IWidget> widget = pyx::CreateInstance<Widget>(42);
    EXPECT_EQ(pyx::QueryInterface<IWidget>(widget)->Value(), 42);
    try {
        pyx::QueryInterface<IOther>(widget);
        FAIL() << "no exception";
    } catch (const pyx::BadQueryInterfaceException& e) {
        EXPECT_EQ(e.GetIid(), IOther::IID);
        EXPECT_STREQ(e.GetFile(), "pyx\\rtl\\error_handling\\../objclient");
        EXPECT_EQ(e.GetLine(), 131);
    }
}

TEST(ObjClient, CreateInstanceThrowsTheCreationResult)
{
    const int32_t before = pyx::detail::ModuleLockCount();
    try {
        // Widget is built, then its FinalConstruct returns eInvalidState; that code travels in the
        // exception, and the half-made object gives back its lock unit.
        pyx::CreateInstance<Widget>(1, pyx::eInvalidState);
        FAIL() << "no exception";
    } catch (const pyx::CreateInstanceException& e) {
        EXPECT_EQ(e.GetCode(), pyx::eInvalidState);
        EXPECT_STREQ(e.GetFile(), "pyx\\rtl\\error_handling\\../objclient");
        EXPECT_EQ(e.GetLine(), 73);
    }
    EXPECT_EQ(pyx::detail::ModuleLockCount(), before);
}

// ---------------------------------------------------------------------------
// Structure holders

struct Sample
{
    std::string text;
    int32_t number = 0;
};

// The helper object of Sample; counts its operations.
class SampleHelper final : public pyx::SerObjDescriptorHelper
{
public:
    // `place` is raw memory of sufficient size and alignment with no live Sample in it. A null
    // source asks for a default-constructed value.
    void Construct(void* place, const void* source) override
    {
        if (source)
            ::new (place) Sample(*static_cast<const Sample*>(source));
        else
            ::new (place) Sample();
    }
    // A refused allocation returns null with nothing constructed. The allocator is used without a
    // check, so it must not be null.
    void* Create(const void* source, pyx::IAllocator* allocator) override
    {
        void* block = allocator->Alloc(sizeof(Sample));
        if (block)
            Construct(block, source);
        return block;
    }
    // Ends the object's life but frees no memory; the block goes back to the allocator as a
    // separate step.
    void Destroy(void* object) override
    {
        ++destroyed;
        static_cast<Sample*>(object)->~Sample();
    }
    // Unlike Construct, this needs a live Sample at the destination, because assignment works on
    // its existing string.
    void CopyAssign(const void* source, void* destination) override
    {
        *static_cast<Sample*>(destination) = *static_cast<const Sample*>(source);
    }
    bool Move(void*, void*) override { return false; }

    int destroyed = 0;
};

constexpr pyx::types::serid_t kSampleId = 0x5C85A23Cu;

class AnyDescrHolder : public ::testing::Test
{
protected:
    AnyDescrHolder() : descriptor{kSampleId, "Sample", sizeof(Sample), &terminator, &helper} {}

    // A table without fields: its first record already carries the end mark.
    pyx::SerObjFieldRecord terminator{0,       nullptr, pyx::kSerFieldTableEnd, 0, 0, nullptr, 0,
                                      nullptr, 0};
    SampleHelper helper;
    pyx::SerObjDescriptorEntry descriptor;
    CountingAllocator allocator;
    CountingAllocator other;
    // The long text gives a copy its own heap buffer, which would leak if a holder freed the block
    // without calling Destroy.
    Sample source{"a text long enough to live on the heap, not inline", 5};
};

TEST_F(AnyDescrHolder, EmptyHolderReleasesOnlyItsAllocator)
{
    const uint32_t refs = allocator.RefCount();
    {
        pyx::anydescrptr_holder_t<void> holder;
        EXPECT_EQ(holder.type_id(), 0u);
        // The allocator is referenced even when there is no object, so the holder owes one Release
        // but no Destroy and no Free.
        holder.Take(nullptr, &descriptor, &allocator);
        EXPECT_EQ(allocator.RefCount(), refs + 1);
    }
    EXPECT_EQ(allocator.RefCount(), refs);
    EXPECT_EQ(helper.destroyed, 0);
    EXPECT_EQ(allocator.FreeCalls(), 0u);
}

TEST_F(AnyDescrHolder, FullHolderDestroysFreesThenReleases)
{
    const uint32_t refs = allocator.RefCount();
    {
        pyx::anydescrptr_holder_t<void> holder;
        holder.CopyFrom(&source, &descriptor, &allocator);
        ASSERT_TRUE(holder);
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
        EXPECT_EQ(static_cast<Sample*>(holder.get())->text, source.text);
        EXPECT_EQ(holder.type_id(), kSampleId);
    }
    EXPECT_EQ(helper.destroyed, 1);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.RefCount(), refs);
}

TEST_F(AnyDescrHolder, ResetKeepsDescriptorAndAllocator)
{
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&source, &descriptor, &allocator);
    // Only the structure goes. The holder has to forget its pointer, or the second reset would
    // raise `destroyed` to 2.
    holder.reset();
    EXPECT_FALSE(holder);
    EXPECT_EQ(holder.type_id(), kSampleId);
    EXPECT_EQ(holder.allocator(), &allocator);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    holder.reset(); // nothing left to destroy
    EXPECT_EQ(helper.destroyed, 1);
}

TEST_F(AnyDescrHolder, FailedCopyLeavesTheHolderUnchanged)
{
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&source, &descriptor, &allocator);
    void* held = holder.get();

    // The copy has to succeed before the old structure is given up. Both failures, a refused block
    // and a null allocator, end in std::bad_alloc with the first block still held.
    allocator.FailAt(1);
    EXPECT_THROW(holder.CopyFrom(&source, &descriptor, &allocator), std::bad_alloc);
    EXPECT_THROW(holder.CopyFrom(&source, &descriptor, nullptr), std::bad_alloc);
    EXPECT_EQ(holder.get(), held);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
}

TEST_F(AnyDescrHolder, AssignCopiesWithTheGivenOrTheSourcesAllocator)
{
    pyx::anydescrptr_holder_t<void> full;
    full.CopyFrom(&source, &descriptor, &allocator);

    pyx::anydescrptr_holder_t<void> same(full);
    EXPECT_EQ(same.allocator(), &allocator);
    EXPECT_NE(same.get(), full.get());
    EXPECT_EQ(static_cast<Sample*>(same.get())->number, 5);

    // The second argument overrides the allocator of the source, so this copy's block comes from
    // `other`.
    pyx::anydescrptr_holder_t<void> elsewhere(full, &other);
    EXPECT_EQ(elsewhere.allocator(), &other);
    EXPECT_TRUE(other.Owns(elsewhere.get()));

    pyx::anydescrptr_holder_t<void> empty;
    elsewhere.Assign(empty);
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(other.LiveBlocks(), 0u);

    // Destroying the old structure first would leave nothing to copy from. The two live blocks are
    // those of `full` and `same`.
    same = same; // self-assignment copies nothing
    EXPECT_EQ(allocator.LiveBlocks(), 2u);
}

TEST_F(AnyDescrHolder, DescribedPointerNeverFreesItsStructure)
{
    pyx::anydescrptr_holder_t<void> holder;
    holder.CopyFrom(&source, &descriptor, &allocator);
    const uint32_t refs = allocator.RefCount();
    {
        pyx::anydescrptr_t<void> view(holder);
        EXPECT_EQ(view.get(), holder.get());
        EXPECT_EQ(view.descriptor(), &descriptor);
        EXPECT_EQ(view.allocator(), nullptr);

        // `counted` and `copy` take one reference each, giving refs + 2; the move hands over the
        // one of `copy` and changes nothing. Closing the scope returns both but leaves the
        // structure to `holder`.
        pyx::anydescrptr_t<void> counted(holder.get(), &descriptor, &allocator);
        pyx::anydescrptr_t<void> copy(counted);
        EXPECT_EQ(allocator.RefCount(), refs + 2);
        pyx::anydescrptr_t<void> moved(std::move(copy));
        EXPECT_EQ(allocator.RefCount(), refs + 2);
        EXPECT_EQ(copy.get(), nullptr);
    }
    EXPECT_EQ(allocator.RefCount(), refs);
    EXPECT_EQ(helper.destroyed, 0);
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
}

} // namespace
