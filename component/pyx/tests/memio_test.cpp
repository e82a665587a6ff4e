/*
 * Checks the stream that CreateMemoryIO puts over a string the caller owns. Writable and ReadOnly
 * pick the kind of stream through the constness of the string pointer, and the tests compare the
 * stream's results with the string itself through Text and with its place through Position. Writes
 * and size changes act directly on that string, so it is declared before the stream and outlives
 * it. The position is separate from the size: it may lie past the end, and resizing leaves it
 * alone.
 */
#include <pyx/memio.h>

#include <pyx/object.h>
#include <pyx/objptr.h>
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using pyx::IIO;
using pyx::objptr_t;
using pyx::types::string8_t;

// The first value that no longer fits in 32 bits; used both as a position and as a size that must
// be refused.
constexpr uint64_t kFourGigabytes = uint64_t{1} << 32;

// Copies by length, so zero bytes inside the text survive and gaps filled by a write can be
// compared.
std::string Text(const string8_t& s)
{
    return std::string(s.data(), s.size());
}

// The setup check is an EXPECT because an ASSERT needs a function that returns void. After a
// failure the caller goes on with whatever pointer was stored.
objptr_t<IIO> Writable(string8_t& text)
{
    objptr_t<IIO> io;
    EXPECT_EQ(pyx::memory_io::CreateMemoryIO(&text, io.Ref()), pyx::sOK);
    return io;
}

objptr_t<IIO> ReadOnly(const string8_t& text)
{
    objptr_t<IIO> io;
    EXPECT_EQ(pyx::memory_io::CreateMemoryIO(&text, io.Ref()), pyx::sOK);
    return io;
}

// Starts with all bits set, so a call that reports success without storing a position can't pass
// for position 0.
uint64_t Position(IIO* io)
{
    uint64_t position = ~uint64_t{0};
    EXPECT_EQ(io->GetPosition(&position), pyx::sOK);
    return position;
}

TEST(MemoryIO, SeekTable)
{
    const string8_t text("0123456789");
    struct Case
    {
        uint64_t start;
        uint32_t origin;
        int64_t offset;
        uint64_t expected;
    };
    // From the end, 10 - 3 gives 7. From position 4, moving by -5 gives -1, which becomes 0. The
    // last row adds the most negative offset to the size, and the sum is still in range, so it
    // clamps like any other negative result.
    const Case cases[] = {
        {0, 2, -3, 7},  // from the end
        {0, 0, -20, 0}, // before the beginning clamps to 0
        {4, 1, 3, 7},   // from the current position
        {4, 1, -5, 0},  //
        {4, 7, 2, 2},   // an unknown origin counts as the beginning
        {0, 2, 5, 15},  // past the end is kept
        {0, 0, int64_t{kFourGigabytes}, kFourGigabytes},
        {0, 2, INT64_MIN, 0},
    };
    for (const Case& c : cases) {
        objptr_t<IIO> io = ReadOnly(text);
        // Origin 0 with a null out pointer sets the starting place; the new position need not be
        // asked for.
        ASSERT_EQ(io->Seek(0, static_cast<int64_t>(c.start), nullptr), pyx::sOK);
        uint64_t reported = 12345;
        EXPECT_EQ(io->Seek(c.origin, c.offset, &reported), pyx::sOK);
        EXPECT_EQ(reported, c.expected) << c.origin << " " << c.offset;
        EXPECT_EQ(Position(io.get()), c.expected);
    }

    // A sum beyond the signed 64-bit range is refused, the position kept.
    objptr_t<IIO> io = ReadOnly(text);
    // The largest signed value is itself a valid position. One more step would overflow, and the
    // refusal must leave the position exactly there.
    ASSERT_EQ(io->Seek(0, INT64_MAX, nullptr), pyx::sOK);
    EXPECT_EQ(io->Seek(1, 1, nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(Position(io.get()), uint64_t{INT64_MAX});
}

TEST(MemoryIO, ReadTable)
{
    const string8_t text("0123456789");
    struct Case
    {
        uint64_t position;
        uint32_t count;
        const char* bytes;
    };
    // Five bytes asked for at position 8 of ten yield the two that are left, and a short read is
    // still a success. The position 2^32 + 1 would become 1 if cut to 32 bits, and so land inside
    // the text.
    const Case cases[] = {
        {0, 4, "0123"},
        {8, 5, "89"},
        {10, 3, ""},
        {15, 3, ""},
        {3, 0, ""},
        {0, 100, "0123456789"},
        {kFourGigabytes + 1, 3, ""},
    };
    for (const Case& c : cases) {
        objptr_t<IIO> io = ReadOnly(text);
        ASSERT_EQ(io->Seek(0, static_cast<int64_t>(c.position), nullptr), pyx::sOK);
        char buffer[128] = {};
        uint32_t read = 77;
        EXPECT_EQ(io->Read(buffer, c.count, &read), pyx::sOK);
        EXPECT_EQ(std::string(buffer, read), c.bytes) << c.position;
        // The position moves by what was read, not by what was asked for, so reading past the end
        // doesn't move it.
        EXPECT_EQ(Position(io.get()), c.position + read);
    }

    objptr_t<IIO> io = ReadOnly(text);
    uint64_t size = 0;
    EXPECT_EQ(io->GetSize(&size), pyx::sOK);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(io->Flush(), pyx::sOK);
}

TEST(MemoryIO, WriteTable)
{
    struct Case
    {
        uint64_t position;
        const char* data;
        // A std::string rather than a char pointer, because the row that writes at position 20
        // expects ten zero bytes between the old text and the z, 21 bytes in all.
        std::string expected;
    };
    const Case cases[] = {
        {2, "ab", "01ab456789"},       // inside: no growth
        {8, "abcde", "01234567abcde"}, // across the end
        {10, "xy", "0123456789xy"},    // at the end
        {20, "z", std::string("0123456789") + std::string(10, '\0') + "z"},
        {0, "", "0123456789"}, // nothing to write
    };
    for (const Case& c : cases) {
        string8_t text("0123456789");
        objptr_t<IIO> io = Writable(text);
        ASSERT_EQ(io->Seek(0, static_cast<int64_t>(c.position), nullptr), pyx::sOK);
        const uint32_t count = static_cast<uint32_t>(std::char_traits<char>::length(c.data));
        uint32_t written = 77;
        EXPECT_EQ(io->Write(c.data, count, &written), pyx::sOK);
        EXPECT_EQ(written, count);
        EXPECT_EQ(Text(text), c.expected) << c.position;
        EXPECT_EQ(Position(io.get()), c.position + count);
    }
}

TEST(MemoryIO, GrowthBeyondTheLimitWritesNothing)
{
    // Ends at and beyond 2^32, and beyond the string's largest size.
    const uint64_t positions[] = {kFourGigabytes - 1, kFourGigabytes, kFourGigabytes + 7,
                                  kFourGigabytes - 2};
    // Ending at 2^32 - 2 + 1 still fits in 32 bits, so that row is stopped by the string's own
    // limit. A fresh string and stream per row keep one refusal from hiding the next.
    for (uint64_t position : positions) {
        string8_t text("0123456789");
        objptr_t<IIO> io = Writable(text);
        ASSERT_EQ(io->Seek(0, static_cast<int64_t>(position), nullptr), pyx::sOK);
        uint32_t written = 77;
        EXPECT_EQ(io->Write("a", 1, &written), pyx::eOutOfMemory) << position;
        // The count must be reset to 0 on failure, so a caller who looks at it alone isn't misled
        // by the old 77.
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(Text(text), "0123456789");
        EXPECT_EQ(Position(io.get()), position);
    }
}

TEST(MemoryIO, FailedAllocationKeepsStringAndPosition)
{
    // Declared outside the block so that it outlives the string and the stream; the block count is
    // read after both are gone.
    testsupport::CountingAllocator allocator;
    {
        string8_t text("0123456789", pyx::Allocator<char>(&allocator));
        objptr_t<IIO> io = Writable(text);
        ASSERT_EQ(io->Seek(0, 8, nullptr), pyx::sOK);
        // Switched on after the string has been built, so the failures hit the growth and not the
        // setup.
        allocator.FailAll(true);
        const std::string big(64, 'q');
        uint32_t written = 77;
        EXPECT_EQ(io->Write(big.data(), 64, &written), pyx::eOutOfMemory);
        EXPECT_EQ(written, 0u);
        EXPECT_EQ(io->SetSize(100), pyx::eOutOfMemory);
        EXPECT_EQ(Text(text), "0123456789");
        EXPECT_EQ(Position(io.get()), 8u);

        allocator.FailAll(false);
        // The same write succeeds on the same stream once memory is available again. It starts at
        // 8 and overwrites the last two characters, so the size is 8 + 64 = 72.
        EXPECT_EQ(io->Write(big.data(), 64, &written), pyx::sOK);
        EXPECT_EQ(text.size(), 72u);
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(MemoryIO, SetSizeResizesWithoutMoving)
{
    string8_t text("0123456789");
    objptr_t<IIO> io = Writable(text);
    ASSERT_EQ(io->Seek(0, 6, nullptr), pyx::sOK);

    EXPECT_EQ(io->SetSize(4), pyx::sOK);
    EXPECT_EQ(Text(text), "0123");
    // Cutting the text to 4 leaves the position at 6, now past the end.
    EXPECT_EQ(Position(io.get()), 6u);
    EXPECT_EQ(io->SetSize(4), pyx::sOK);
    EXPECT_EQ(io->SetSize(7), pyx::sOK);
    // Growing from 4 to 7 fills with zero bytes and doesn't bring the old characters back. The
    // length is passed because the literal contains zeros.
    EXPECT_EQ(Text(text), std::string("0123\0\0\0", 7));
    // A size of 2^32 is refused outright; cut to 32 bits it would be 0 and empty the string.
    EXPECT_EQ(io->SetSize(kFourGigabytes), pyx::eOutOfMemory);
    EXPECT_EQ(text.size(), 7u);

    uint64_t size = 0;
    EXPECT_EQ(io->GetSize(&size), pyx::sOK);
    EXPECT_EQ(size, 7u);
    EXPECT_EQ(io->SetSize(0), pyx::sOK);
    EXPECT_TRUE(text.empty());
}

TEST(MemoryIO, ReadOnlyKindRefusesChanges)
{
    const string8_t text("0123456789");
    objptr_t<IIO> io = ReadOnly(text);
    ASSERT_EQ(io->Seek(0, 3, nullptr), pyx::sOK);
    uint32_t written = 77;
    EXPECT_EQ(io->Write("ab", 2, &written), pyx::eNotSupported);
    EXPECT_EQ(io->SetSize(2), pyx::eNotSupported);
    // A refused write must not advance the position.
    EXPECT_EQ(Position(io.get()), 3u);
    EXPECT_EQ(Text(text), "0123456789");
}

TEST(MemoryIO, WrittenTextReadsBack)
{
    string8_t text;
    objptr_t<IIO> writer = Writable(text);
    uint32_t written = 0;
    ASSERT_EQ(writer->Write("<a>", 3, &written), pyx::sOK);
    ASSERT_EQ(writer->Write("</a>", 4, &written), pyx::sOK);

    // Rewound and cut, as a caller does before it repeats a request.
    objptr_t<IIO> reader = ReadOnly(text);
    char buffer[16] = {};
    uint32_t read = 0;
    ASSERT_EQ(reader->Read(buffer, sizeof(buffer), &read), pyx::sOK);
    EXPECT_EQ(std::string(buffer, read), "<a></a>");

    // SetSize doesn't move the position, which is 7 after the two writes. Without this seek the b
    // would land behind seven zero bytes.
    ASSERT_EQ(writer->Seek(0, 0, nullptr), pyx::sOK);
    ASSERT_EQ(writer->SetSize(0), pyx::sOK);
    ASSERT_EQ(writer->Write("b", 1, &written), pyx::sOK);
    EXPECT_EQ(Text(text), "b");
}

TEST(MemoryIO, InterfacesCountAndModuleLock)
{
    // The count belongs to the whole process, so the test compares with its starting value instead
    // of with 0.
    const int32_t locksBefore = pyx::detail::ModuleLockCount();
    string8_t text("x");
    // A raw pointer, because an objptr_t would release a reference by itself and blur the counts
    // checked below.
    IIO* io = nullptr;
    ASSERT_EQ(pyx::memory_io::CreateMemoryIO(&text, &io), pyx::sOK);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore + 1);

    void* byId = nullptr;
    void* byZero = nullptr;
    ASSERT_EQ(io->QueryInterface(IIO::IID, &byId), pyx::sOK);
    ASSERT_EQ(io->QueryInterface(0, &byZero), pyx::sOK);
    EXPECT_EQ(byId, static_cast<void*>(io));
    EXPECT_EQ(byZero, byId);
    void* other = &byId;
    EXPECT_EQ(io->QueryInterface(0x0000000Bu, &other), pyx::eInterfaceNotSupported);
    EXPECT_EQ(other, nullptr);

    // Creation gave one reference and each successful query another, so AddRef reaches 4. The
    // refused query added none. Four releases then bring the count to 0, and the module lock goes
    // with the last one.
    EXPECT_EQ(io->AddRef(), 4u);
    EXPECT_EQ(io->Release(), 3u);
    EXPECT_EQ(io->Release(), 2u);
    EXPECT_EQ(io->Release(), 1u);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore + 1);
    EXPECT_EQ(io->Release(), 0u);
    EXPECT_EQ(pyx::detail::ModuleLockCount(), locksBefore);
}

TEST(MemoryIO, BadArgumentsAreRefused)
{
    string8_t text("0123");
    // A marker that is never used as a stream. It shows that a null string leaves the out pointer
    // unwritten.
    IIO* io = reinterpret_cast<IIO*>(&text);
    EXPECT_EQ(pyx::memory_io::CreateMemoryIO(static_cast<string8_t*>(nullptr), &io),
              pyx::eInvalidArgument);
    EXPECT_EQ(pyx::memory_io::CreateMemoryIO(static_cast<const string8_t*>(nullptr), &io),
              pyx::eInvalidArgument);
    EXPECT_EQ(io, reinterpret_cast<IIO*>(&text));
    EXPECT_EQ(pyx::memory_io::CreateMemoryIO(&text, nullptr), pyx::eInvalidArgument);

    objptr_t<IIO> stream = Writable(text);
    uint32_t count = 0;
    EXPECT_EQ(stream->Read(nullptr, 2, &count), pyx::eInvalidArgument);
    EXPECT_EQ(stream->Write(nullptr, 2, &count), pyx::eInvalidArgument);
    char buffer[4];
    EXPECT_EQ(stream->Read(buffer, 2, nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(stream->Write("ab", 2, nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(stream->GetPosition(nullptr), pyx::eInvalidArgument);
    EXPECT_EQ(stream->GetSize(nullptr), pyx::eInvalidArgument);
    // None of the refused calls may have changed the text or moved the position.
    EXPECT_EQ(Text(text), "0123");
    EXPECT_EQ(Position(stream.get()), 0u);
}

} // namespace
