#include <pyx/string.h>

#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pyx::types::string16_t;
using pyx::types::string8_t;
using testsupport::CountingAllocator;

// Every test checks that the strings gave back every block and reference.
class StringTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        EXPECT_EQ(m_a.LiveBlocks(), 0u);
        EXPECT_EQ(m_b.LiveBlocks(), 0u);
        EXPECT_EQ(m_a.RefCount(), 1u);
        EXPECT_EQ(m_b.RefCount(), 1u);
    }
    pyx::Allocator<char> A8() { return pyx::Allocator<char>(&m_a); }
    pyx::Allocator<char16_t> A16() { return pyx::Allocator<char16_t>(&m_a); }
    pyx::Allocator<char> B8() { return pyx::Allocator<char>(&m_b); }

    CountingAllocator m_a;
    CountingAllocator m_b;
};

TEST_F(StringTest, Utf16CapacitySequence)
{
    string16_t s(A16());
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(s.capacity(), 7u);
    EXPECT_EQ(s.c_str()[0], u'\0');
    // {units appended, capacity afterwards, live blocks, bytes of the block}
    struct Step
    {
        uint32_t append;
        bool atOnce; // one append of all units, else unit by unit
        uint32_t capacity;
        size_t blocks;
        size_t bytes;
    };
    const Step steps[] = {{7, false, 7, 0, 0},   {1, false, 14, 1, 30},    {6, false, 14, 1, 30},
                          {1, false, 28, 1, 58}, {100, true, 115, 1, 232}, {1, false, 230, 1, 462}};
    const std::u16string units(100, u'y');
    for (const Step& step : steps) {
        if (step.atOnce) {
            s.append(units.data(), step.append);
        } else {
            for (uint32_t i = 0; i < step.append; ++i)
                s.push_back(u'x');
        }
        EXPECT_EQ(s.capacity(), step.capacity);
        EXPECT_EQ(m_a.LiveBlocks(), step.blocks);
        if (step.blocks) {
            EXPECT_EQ(m_a.BlockSize(s.data()), step.bytes);
        }
        EXPECT_EQ(s.c_str()[s.size()], u'\0');
    }
    EXPECT_EQ(s.size(), 116u);
}

TEST_F(StringTest, NarrowCapacitySequence)
{
    const std::string hundred(100, 'h');
    struct Case
    {
        const char* name;
        std::function<string8_t(const pyx::Allocator<char>&)> build;
        uint32_t capacity;
        size_t bytes; // 0 = inline
    };
    const Case cases[] = {
        {"15 characters stay inline", [](auto& a) { return string8_t("123456789012345", a); }, 15,
         0},
        {"15 + 1 doubles",
         [](auto& a) {
             string8_t s("123456789012345", a);
             s.append("6");
             return s;
         },
         30, 31},
        {"100 onto an empty string",
         [&](auto& a) {
             string8_t s(a);
             s.append(hundred.data(), 100);
             return s;
         },
         100, 101},
        {"counted constructor sizes exactly",
         [&](auto& a) { return string8_t(hundred.data(), 20, a); }, 20, 21},
        {"reserved construction", [](auto& a) { return string8_t(pyx::types::reserve_tag, 40, a); },
         40, 41},
        {"random-access range grows once",
         [&](auto& a) { return string8_t(hundred.begin(), hundred.end(), a); }, 100, 101},
        {"single-pass range grows by doubling",
         [&](auto& a) {
             std::istringstream in(hundred);
             return string8_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
                              a);
         },
         120, 121},
        {"reserve never shrinks",
         [](auto& a) {
             string8_t s(pyx::types::reserve_tag, 50, a);
             s.reserve(10);
             return s;
         },
         50, 51},
        {"fill constructor", [](auto& a) { return string8_t(20, 'z', a); }, 20, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        string8_t s = c.build(A8());
        EXPECT_EQ(s.capacity(), c.capacity);
        EXPECT_EQ(c.bytes ? m_a.BlockSize(s.data()) : m_a.LiveBlocks(), c.bytes);
        EXPECT_EQ(s.c_str()[s.size()], '\0');
    }
}

TEST_F(StringTest, SelfAppendAcrossReallocation)
{
    for (const char* start : {"abc", "0123456789abcdef", "12345678"}) {
        string8_t s(start, A8());
        const std::string expected = std::string(start) + start;
        s.append(s.data(), s.size()); // the source lives in the block being replaced
        EXPECT_EQ(std::string(s.c_str()), expected);
        s.append(s, 1, 2);
        EXPECT_EQ(std::string(s.c_str()), expected + std::string(start).substr(1, 2));
    }
    string16_t w(u"1234567", A16());
    w.append(w.data(), w.size());
    EXPECT_EQ(w, u"12345671234567");
}

TEST_F(StringTest, AliasedInsertMatchesInsertOfACopy)
{
    // {start, pos, offset of the inserted part, its length}; inline, in-place
    // on the heap and reallocating cases.
    struct Case
    {
        const char* start;
        uint32_t pos;
        uint32_t from;
        uint32_t count;
    };
    const Case cases[] = {
        {"abcdef", 2, 0, 4},
        {"abcdef", 0, 3, 3},
        {"abcdef", 6, 0, 6},
        {"abcdefghijklmnopqrst", 5, 2, 10},
        {"abcdefghijklmnopqrst", 19, 0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " pos " << c.pos);
        std::string expected(c.start);
        expected.insert(c.pos, std::string(c.start).substr(c.from, c.count));

        string8_t aliased(c.start, A8());
        aliased.reserve(30); // room: the in-place path must not read shifted text
        aliased.insert(c.pos, aliased.data() + c.from, c.count);
        EXPECT_EQ(std::string(aliased.c_str()), expected);

        string8_t tight(c.start, A8());
        tight.insert(c.pos, tight.data() + c.from, c.count);
        EXPECT_EQ(std::string(tight.c_str()), expected);
    }
}

TEST_F(StringTest, InsertPositionBeyondTheEndIsRefused)
{
    string8_t s("abc", A8());
    try {
        s.insert(4, "x", 1);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "pyx::basic_string_t::insert");
    }
    EXPECT_EQ(s, "abc");
    s.insert(3, "d");
    EXPECT_EQ(s, "abcd");
}

TEST_F(StringTest, CopyAssignmentTransfersOrKeepsTheAllocator)
{
    string8_t source("a source text longer than inline", B8());
    string8_t target("a target text longer than inline too", A8());
    target = source;
    EXPECT_EQ(target.get_allocator().get(), &m_b);
    EXPECT_TRUE(m_b.Owns(target.data()));
    EXPECT_EQ(m_a.LiveBlocks(), 0u); // the old block went back to its own allocator
    EXPECT_EQ(target, source);

    string8_t same("a long text of the same allocator", B8());
    const char* block = same.data();
    const string8_t shortText("short", B8());
    same = shortText;
    EXPECT_EQ(same.data(), block); // same allocator, large enough: block kept
    EXPECT_EQ(same, "short");

    string8_t longer("a text that outgrows the short one's block", B8());
    same = longer;
    EXPECT_NE(same.data(), block);
    EXPECT_EQ(same, longer);
}

TEST_F(StringTest, MoveTakesBlockOrCopiesInlineCharacters)
{
    string8_t small("tiny", A8());
    string8_t movedSmall(std::move(small));
    EXPECT_EQ(movedSmall, "tiny");
    EXPECT_EQ(movedSmall.capacity(), 15u);
    EXPECT_EQ(movedSmall.get_allocator().get(), &m_a);

    string8_t big("a heap string of some length", A8());
    const char* block = big.data();
    string8_t movedBig(std::move(big));
    EXPECT_EQ(movedBig.data(), block);
    EXPECT_EQ(big.size(), 0u);
    EXPECT_EQ(big.capacity(), 15u);
    EXPECT_EQ(big.get_allocator().get(), &m_a); // the source keeps its handle
    const char* again = "reused after the move, on the heap again";
    big = again;
    EXPECT_EQ(big, again);
    EXPECT_TRUE(m_a.Owns(big.data()));

    string8_t target("old contents on the heap of A", A8());
    target = string8_t("moved in from B, long enough", B8());
    EXPECT_EQ(target.get_allocator().get(), &m_b);
}

TEST_F(StringTest, SwapExchangesHeapBlockAndInlineCharacters)
{
    string8_t a("inline", A8());
    string8_t b("a heap string of B's allocator", B8());
    const char* block = b.data();
    a.swap(b);
    EXPECT_EQ(a.data(), block);
    EXPECT_EQ(a.get_allocator().get(), &m_b);
    EXPECT_EQ(b, "inline");
    EXPECT_EQ(b.capacity(), 15u);
    EXPECT_EQ(b.get_allocator().get(), &m_a);

    string16_t x(u"abc");
    string16_t y(u"defghi");
    x.swap(y);
    EXPECT_EQ(x, u"defghi");
    EXPECT_EQ(y, u"abc");
}

TEST_F(StringTest, CompareOrdersByCharacterSignedness)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {{"ab", "abc", -1}, {"abc", "abc", 0}, {"b", "abc", 1}, {"", "", 0},
                          {"", "a", -1},     {"\x80", "A", -1}}; // narrow characters are signed
    for (const Case& c : cases) {
        EXPECT_EQ(string8_t(c.a).compare(string8_t(c.b)), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(string8_t(c.b).compare(c.a), -c.result);
    }
    EXPECT_EQ(string16_t(u"\xFF01").compare(u"A"), 1); // UTF-16 units are unsigned
    EXPECT_TRUE(string16_t(u"a") < string16_t(u"b"));

    const string16_t list[] = {u"one", u"two", u"three"};
    EXPECT_EQ(pyx::types::find_string(std::begin(list), std::end(list), string16_t(u"two")),
              list + 1);
    EXPECT_EQ(pyx::types::find_string(std::begin(list), std::end(list), string16_t(u"four")),
              std::end(list));
}

TEST_F(StringTest, EraseAndPartialAppendBounds)
{
    string8_t s("abcdef");
    s.erase_impl(6, 3);
    EXPECT_EQ(s, "abcdef");
    s.erase_impl(1, 2);
    EXPECT_EQ(s, "adef");
    s.erase_impl(2, 100);
    EXPECT_EQ(s, "ad");

    string8_t other("xyz");
    s.append(other, 3, 5);
    EXPECT_EQ(s, "ad");
    s.append(other, 1, 5);
    EXPECT_EQ(s, "adyz");
}

// Every refusal text, with the string left as it was. The counts are checked
// before any character is read, so no large text is needed.
TEST_F(StringTest, RefusalTexts)
{
    const char* const dummy = "0123456789";
    const char16_t* const dummy16 = u"0123456789";
    struct Case
    {
        const char* name;
        std::function<void(string8_t&, string16_t&)> call;
        bool outOfRange;
        const char* text;
    };
    const Case cases[] = {
        {"growth", [&](string8_t& s, string16_t&) { s.append(dummy, 0xFFFFFFF4u); }, false,
         "pyx::basic_string_t::reserve_extra()"},
        {"growth utf16", [&](string8_t&, string16_t& w) { w.append(dummy16, 0x7FFFFFF5u); }, false,
         "pyx::basic_string_t::reserve_extra()"},
        {"reserve", [](string8_t& s, string16_t&) { s.reserve(0xFFFFFFFFu); }, false,
         "pyx::basic_string_t::reserve_extra()"},
        {"gap", [&](string8_t& s, string16_t&) { s.assign(dummy, 0xFFFFFFFEu); }, false,
         "pyx::basic_string_t::resize_extra_at"},
        {"gap utf16", [&](string8_t&, string16_t& w) { w.assign(dummy16, 0x7FFFFFFFu); }, false,
         "pyx::basic_string_t::resize_extra_at"},
        {"insert", [&](string8_t& s, string16_t&) { s.insert(0, dummy, 0xFFFFFFF4u); }, false,
         "pyx::basic_string_t::insert"},
        {"insert utf16", [&](string8_t&, string16_t& w) { w.insert(0, dummy16, 0x7FFFFFF5u); },
         false, "pyx::basic_string_t::insert"},
        {"counted constructor",
         [&](string8_t&, string16_t&) { (void)string8_t(dummy, 0xFFFFFFFFu); }, false,
         "pyx::basic_string_t constructor"},
        {"counted constructor utf16",
         [&](string8_t&, string16_t&) { (void)string16_t(dummy16, 0x80000000u); }, false,
         "pyx::basic_string_t constructor"},
        {"fill constructor", [](string8_t&, string16_t&) { (void)string8_t(0xFFFFFFFFu, 'x'); },
         false, "pyx::basic_string_t fill constructor"},
        {"partial append", [](string8_t& s, string16_t&) { s.append(string8_t("abc"), 4, 0); },
         true, "pyx::basic_string_t::append()"},
        {"erase", [](string8_t& s, string16_t&) { s.erase_impl(11, 0); }, true,
         "pyx::basic_string_t::erase_impl"},
        {"insert position", [](string8_t& s, string16_t&) { s.insert(11, "x", 1); }, true,
         "pyx::basic_string_t::insert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        string8_t s(dummy, A8());
        string16_t w(dummy16, A16());
        const uint32_t allocations = m_a.AllocCalls();
        try {
            c.call(s, w);
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_FALSE(c.outOfRange);
            EXPECT_STREQ(e.what(), c.text);
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.outOfRange);
            EXPECT_STREQ(e.what(), c.text);
        }
        EXPECT_EQ(m_a.AllocCalls(), allocations);
        EXPECT_EQ(s, dummy);
        EXPECT_EQ(w, dummy16);
    }
}

TEST_F(StringTest, RefusedAllocationLeavesTheStringUnchanged)
{
    string8_t s("0123456789", A8());
    m_a.FailAt(1);
    EXPECT_THROW(s.append("0123456789"), std::bad_alloc);
    EXPECT_EQ(s, "0123456789");
    EXPECT_EQ(s.capacity(), 15u);

    // A constructor that fails gives its handle back.
    m_a.FailAt(1);
    EXPECT_THROW(string8_t("a text that needs a heap block", A8()), std::bad_alloc);
    // 70 characters one by one: blocks of 30, 60, then 120, which is refused.
    std::istringstream in(std::string(70, 'q'));
    m_a.FailAt(3);
    EXPECT_THROW(
        (void)string8_t(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), A8()),
        std::bad_alloc);
}

TEST_F(StringTest, ConstructionAssignmentAndResize)
{
    EXPECT_EQ(string8_t(nullptr).size(), 0u);
    EXPECT_EQ(string16_t(static_cast<const char16_t*>(nullptr)).c_str()[0], u'\0');

    string16_t s(u"hello", A16());
    s.resize(9, u'!');
    EXPECT_EQ(s, u"hello!!!!");
    s.resize(2);
    EXPECT_EQ(s, u"he");
    EXPECT_EQ(s.capacity(), 14u);
    s.assign(u"a longer text on the heap");
    const char16_t* block = s.data();
    s.assign(s.data() + 2, 6); // assign from itself
    EXPECT_EQ(s, u"longer");
    EXPECT_EQ(s.data(), block);

    EXPECT_EQ(pyx::string16_t(u"ab") + u"cd", u"abcd");
    s.clear();
    EXPECT_TRUE(s.empty());
}

} // namespace
