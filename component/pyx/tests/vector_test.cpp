/*
 * Checks how vector_t grows, copies, moves, refuses and recovers, with two counting allocators as
 * witnesses. The tests take the vector's own block from one allocator and, where it matters, the
 * strings' characters from the other, so that the counts tell the two apart. After the test body
 * the fixture requires that both allocators have no live blocks and hold a single reference.
 * Several tests first bring a vector to exactly full or leave it room, because inserting takes a
 * different path in each case.
 */
#include <pyx/vector.h>

#include <pyx/string.h>
#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace {

using pyx::types::string16_t;
using pyx::types::vector_t;
using testsupport::CountingAllocator;

// The size matters to the tests below: 16 capacity steps of 16 bytes give a 256-byte block, and
// the count limit for this type is 0x0FFFFFFF.
struct Record16
{
    uint32_t a, b, c, d;
};
static_assert(sizeof(Record16) == 16, "a 16-byte record");

class VectorTest : public ::testing::Test
{
protected:
    // Runs after the test's local vectors are destroyed, so a block still alive here is a leak.
    // The one reference left is the allocator's own; a higher count means a vector or string did
    // not release it.
    void TearDown() override
    {
        EXPECT_EQ(m_a.LiveBlocks(), 0u);
        EXPECT_EQ(m_b.LiveBlocks(), 0u);
        EXPECT_EQ(m_a.RefCount(), 1u);
        EXPECT_EQ(m_b.RefCount(), 1u);
    }
    template <class T> pyx::Allocator<T> A() { return pyx::Allocator<T>(&m_a); }
    template <class T> pyx::Allocator<T> B() { return pyx::Allocator<T>(&m_b); }
    // Joins all elements into one narrow string for easy comparison. Each char16_t is cut to a
    // char, so it suits ASCII texts, and empty elements leave no trace.
    template <class T> std::string Texts(const vector_t<T>& v)
    {
        std::string out;
        for (const T& s : v)
            for (char16_t c : s)
                out += static_cast<char>(c);
        return out;
    }

    CountingAllocator m_a;
    CountingAllocator m_b;
};

TEST_F(VectorTest, CapacitySequences)
{
    vector_t<Record16> records(A<Record16>());
    EXPECT_EQ(records.capacity(), 0u);
    EXPECT_EQ(m_a.AllocCalls(), 0u); // no block until the first growth
    // Capacity after each single append: it doubles whenever the vector is full, as on the fifth
    // append from 4 to 8.
    const uint32_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (uint32_t i = 0; i < 9; ++i) {
        records.append(Record16{i, i, i, i});
        EXPECT_EQ(records.capacity(), expected[i]) << "after " << i + 1;
    }
    // The block is exactly capacity times element size, with no room for a header.
    EXPECT_EQ(m_a.BlockSize(records.data()), 16u * 16u);
    EXPECT_EQ(records[8].d, 8u);

    const unsigned char bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    vector_t<unsigned char> buffer(A<unsigned char>());
    buffer.append(bytes, 10);
    EXPECT_EQ(buffer.capacity(), 10u);
    buffer.append(bytes, 3); // the larger of 2 * size and size + n
    EXPECT_EQ(buffer.capacity(), 20u);
    // Reserving what is already there does nothing, while 21 gives exactly 21: reserve does not
    // double.
    buffer.reserve(20);
    EXPECT_EQ(buffer.capacity(), 20u);
    buffer.reserve(21);
    EXPECT_EQ(buffer.capacity(), 21u);
    // The count comes first, then the value. The size is 13, so the larger of 26 and 13 + 25 = 38
    // is taken.
    buffer.append(25, 0xAB);
    EXPECT_EQ(buffer.capacity(), 38u);

    vector_t<uint32_t> words(A<uint32_t>());
    words.resize(5);
    EXPECT_EQ(words.capacity(), 5u);
    for (uint32_t w : words)
        EXPECT_EQ(w, 0u);
    // Shrinking drops elements but keeps the block. Growing to 11 afterwards compares 2 * 2 with
    // 11 and takes 11.
    words.resize(2);
    EXPECT_EQ(words.size(), 2u);
    EXPECT_EQ(words.capacity(), 5u);
    words.resize(11);
    EXPECT_EQ(words.capacity(), 11u);

    // The number is a capacity, not a size: no elements are created, and with 0 no block is
    // allocated either.
    vector_t<uint32_t> sized(A<uint32_t>(), 7);
    EXPECT_EQ(sized.size(), 0u);
    EXPECT_EQ(sized.capacity(), 7u);
    vector_t<uint32_t> none(A<uint32_t>(), 0);
    EXPECT_EQ(none.data(), nullptr);
}

TEST_F(VectorTest, AppendAndInsertOfOwnElements)
{
    vector_t<uint32_t> v(A<uint32_t>());
    v.append(7u);
    v.append(8u);
    // The next append is meant to reallocate, which it does only when the vector is full.
    ASSERT_EQ(v.size(), v.capacity());
    v.append(v[0]); // reallocates while the value lives in the old block
    EXPECT_EQ(v[2], 7u);

    vector_t<string16_t> s(A<string16_t>());
    s.append(string16_t(u"first, long enough for the heap"));
    s.append(string16_t(u"second"));
    ASSERT_EQ(s.size(), s.capacity());
    s.append(s[0]);
    EXPECT_EQ(s[2], u"first, long enough for the heap");
    // The form with a count, this time with room left: size 3, capacity 4.
    s.append(1, s[1]);
    EXPECT_EQ(s[3], u"second");

    // Insert an element of the vector in front of itself: in place (room
    // left) and reallocating (full).
    vector_t<string16_t> t(A<string16_t>());
    for (const char16_t* text : {u"a", u"b", u"c"})
        t.append(string16_t(text));
    t.reserve(8);
    // The inserted element sits behind the insertion point, so the shift moves it from index 2 to
    // 3 while it is still needed as the source.
    t.insert(t.begin(), t[2]);
    EXPECT_EQ(Texts(t), "cabc");
    // The source is a range of the vector, "bc" at indices 2 and 3 of "cabc", and shifts by two
    // places itself.
    t.insert(t.begin() + 1, t.data() + 2, 2);
    EXPECT_EQ(Texts(t), "cbcabc");
    // Two empty strings fill the vector up to its capacity of 8, which forces the next insert to
    // reallocate. They add nothing to the joined text, hence seven letters for nine elements.
    t.resize(8);
    ASSERT_EQ(t.size(), t.capacity());
    t.insert(t.begin() + 1, t[0]);
    EXPECT_EQ(Texts(t), "ccbcabc");
    EXPECT_EQ(t.size(), 9u);
    EXPECT_EQ(t.capacity(), 16u);

    vector_t<uint32_t> w(A<uint32_t>());
    const uint32_t values[] = {1, 2, 3, 4};
    w.append(values, 4);
    // The vector is full at 4, so the insert moves to a new block. The returned iterator must
    // point at the first inserted element there.
    auto at = w.insert(w.begin() + 2, values, 4);
    EXPECT_EQ(at, w.begin() + 2);
    const uint32_t expected[] = {1, 2, 1, 2, 3, 4, 3, 4};
    ASSERT_EQ(w.size(), 8u);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(w[i], expected[i]);
    w.insert(w.end(), 9u);
    EXPECT_EQ(w.back(), 9u);
}

// Every refusal text; the counts are checked before any allocation.
TEST_F(VectorTest, RefusalTexts)
{
    const Record16 record{};
    const unsigned char byte = 0;
    const uint32_t word = 0;
    // The calls pass a pointer to a single element with a huge count, so the length has to be
    // refused before the source is read.
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    vector_t<Record16> records(A<Record16>());
    records.append(record);
    vector_t<unsigned char> bytes(A<unsigned char>());
    bytes.append(byte);
    vector_t<uint32_t> words(A<uint32_t>());
    words.resize(2);
    // The vectors already hold elements, so the sum is what goes over: 2 + 0x3FFFFFFE is
    // 0x40000000 words, one more than allowed. For bytes, 1 + 0xFFFFFFFF would wrap to 0 in 32
    // bits, so a plain sum would look small.
    const Case cases[] = {
        {"records beyond 0x0FFFFFFF", [&] { records.append(&record, 0x0FFFFFFFu); },
         "vector::append"},
        {"bytes beyond 0xFFFFFFFF", [&] { bytes.append(&byte, 0xFFFFFFFFu); }, "vector::append"},
        {"copies beyond max", [&] { words.append(0x3FFFFFFEu, word); }, "vector::append"},
        {"resize beyond max", [&] { words.resize(0x40000000u); }, "vector::append"},
        {"reserve beyond max", [&] { words.reserve(0x40000000u); }, "vector::reserve"},
        {"insert beyond max", [&] { words.insert(words.begin(), &word, 0x3FFFFFFEu); },
         "vector::insert"},
        {"capacity construction beyond max",
         [&] { vector_t<uint32_t> v(A<uint32_t>(), 0x40000000u); }, "construct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t allocations = m_a.AllocCalls();
        try {
            c.call();
            // Records the failure without leaving the function, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(m_a.AllocCalls(), allocations);
    }
    EXPECT_EQ(records.size(), 1u);
    EXPECT_EQ(words.size(), 2u);

    // At the largest count the length test passes and the allocator decides.
    m_a.FailAll(true);
    EXPECT_THROW(records.append(&record, 0x0FFFFFFEu), std::bad_alloc);
    m_a.FailAll(false);
}

TEST_F(VectorTest, CopyAssignmentTakesTheSourceAllocator)
{
    vector_t<uint32_t> source(B<uint32_t>());
    source.append(3, 42u);
    vector_t<uint32_t> target(A<uint32_t>());
    target.append(5, 1u);
    // The target drops its block in A and allocates from B, so its allocator changes along with
    // its contents.
    target = source;
    EXPECT_EQ(target.get_allocator().get(), &m_b);
    EXPECT_TRUE(m_b.Owns(target.data()));
    EXPECT_EQ(target.capacity(), 3u); // exactly the source's size
    EXPECT_EQ(target[2], 42u);
    EXPECT_EQ(m_a.LiveBlocks(), 0u);

    vector_t<uint32_t> empty(A<uint32_t>());
    vector_t<uint32_t> copy(empty);
    EXPECT_EQ(copy.data(), nullptr);
}

TEST_F(VectorTest, MovedFromVectorKeepsItsAllocatorAndAcceptsAppends)
{
    vector_t<uint32_t> v(A<uint32_t>());
    v.append(1u);
    const uint32_t* block = v.data();
    vector_t<uint32_t> moved(std::move(v));
    EXPECT_EQ(moved.data(), block);
    EXPECT_EQ(v.data(), nullptr);
    EXPECT_EQ(v.size(), 0u);
    // Only block and size leave a moved-from vector. It keeps the allocator, which the append
    // below needs for a new block.
    EXPECT_EQ(v.get_allocator().get(), &m_a);
    v.append(2u);
    EXPECT_TRUE(m_a.Owns(v.data()));

    vector_t<uint32_t> other(B<uint32_t>());
    // The allocators are swapped together with the blocks; otherwise A's block would later be
    // handed to B to free.
    other.swap(moved);
    EXPECT_EQ(other.data(), block);
    EXPECT_EQ(other.get_allocator().get(), &m_a);
    EXPECT_EQ(moved.get_allocator().get(), &m_b);
}

TEST_F(VectorTest, StringsAreDestroyedAndCopiedThroughTheirOwnOperations)
{
    {
        // The vector's block comes from A and the characters from B, so B's count equals the
        // number of live strings. It stays at 5 although the vector reallocates on the way.
        vector_t<string16_t> v(A<string16_t>());
        for (int i = 0; i < 5; ++i)
            v.append(string16_t(u"a string on the heap of B", B<char16_t>()));
        EXPECT_EQ(m_b.LiveBlocks(), 5u);
        v.resize(3);
        EXPECT_EQ(m_b.LiveBlocks(), 3u);
        v.clear();
        EXPECT_EQ(m_b.LiveBlocks(), 0u);
        EXPECT_EQ(v.capacity(), 8u);
        // Leaves one string in the vector, so that its destructor has to destroy an element as
        // well as free the block.
        v.append(string16_t(u"another heap string of B", B<char16_t>()));
    }
    EXPECT_EQ(m_b.LiveBlocks(), 0u);
    EXPECT_EQ(m_a.LiveBlocks(), 0u);
}

TEST_F(VectorTest, FailedElementCopyLeavesTheVectorAsItWas)
{
    vector_t<string16_t> v(A<string16_t>());
    // This string owns one block of B and each of the two appended copies another: the 3 that must
    // remain after every failure.
    const string16_t element(u"a heap string of B's allocator", B<char16_t>());
    v.append(element);
    v.append(element);
    const string16_t* block = v.data();

    // The second copy of three fails: the first is destroyed, the new block
    // freed, the old block and elements kept.
    m_b.FailAt(2);
    EXPECT_THROW(v.append(3, element), std::bad_alloc);
    EXPECT_EQ(v.data(), block);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(m_a.LiveBlocks(), 1u);
    EXPECT_EQ(m_b.LiveBlocks(), 3u);

    m_b.FailAt(1);
    EXPECT_THROW(v.append(element), std::bad_alloc); // reallocating one-element path
    v.reserve(4);
    // Makes the second element differ from the first, so that a wrong order after the failed
    // insert would show.
    v[1] = string16_t(u"the second, moved by the shift", B<char16_t>());
    m_b.FailAt(1);
    // There is room now, so elements are shifted within the block before the copy fails, and they
    // have to be moved back.
    EXPECT_THROW(v.insert(v.begin(), element),
                 std::bad_alloc); // in place: the shifted elements return
    EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], element);
    EXPECT_EQ(v[1], u"the second, moved by the shift");
    EXPECT_EQ(m_b.LiveBlocks(), 3u);
}

} // namespace
