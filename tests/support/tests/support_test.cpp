#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

TEST(CountingAllocator, FailsExactlyTheNthRequestAndTracksBlocks)
{
    CountingAllocator alloc;
    alloc.FailAt(2);
    void* a = alloc.Alloc(10);
    void* b = alloc.Alloc(10);
    void* c = alloc.Realloc(a, 20);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(alloc.LiveBlocks(), 1u);
    EXPECT_EQ(alloc.BlockSize(c), 20u);
    alloc.Free(c);
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
    EXPECT_EQ(alloc.AllocCalls(), 2u);
    EXPECT_EQ(alloc.ReallocCalls(), 1u);
}

TEST(RecordingTracer, FollowsTheRecordProtocol)
{
    RecordingTracer tracer;
    pyx::detail::TraceRecord record;
    ASSERT_TRUE(record.Begin(&tracer, 700));
    std::memcpy(record.buffer, "abc", 3);
    // Growth keeps what was written.
    ASSERT_EQ(tracer.BeginRecord(1000, &record, 2048), 0);
    std::memcpy(record.buffer + 3, "def", 3);
    record.Commit(6);
    record.Commit(6); // a second commit does nothing
    auto lines = tracer.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 700u);
    EXPECT_EQ(lines[0].text, "abcdef");
    EXPECT_EQ(tracer.OpenRecords(), 0u);

    tracer.SetMaxLevel(500);
    pyx::detail::TraceRecord filtered;
    EXPECT_FALSE(filtered.Begin(&tracer, 700));
    EXPECT_EQ(filtered.buffer, nullptr);
    EXPECT_FALSE(filtered.Begin(nullptr, 300));
}

TEST(FakeLocator, ServesWhatItWasGivenAndCountsReferences)
{
    FakeLocator locator;
    {
        RecordingTracer tracer;
        locator.Serve(pyx::ITracer::IID, &tracer);
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(locator.GetInterface(pyx::ITracer::IID, 0, &out), 0);
        EXPECT_EQ(out, static_cast<pyx::ITracer*>(&tracer));
        EXPECT_EQ(tracer.RefCount(), 3u);
        static_cast<pyx::ITracer*>(out)->Release();
        locator.Withdraw(pyx::ITracer::IID);
        EXPECT_EQ(tracer.RefCount(), 1u);
    }
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(locator.GetInterface(pyx::IAllocator::IID, 0, &out),
              static_cast<pyx::result_t>(0x80000001u));
    EXPECT_EQ(out, nullptr);
    locator.FailWith(pyx::IAllocator::IID, static_cast<pyx::result_t>(0x80000041u));
    EXPECT_EQ(locator.GetInterface(pyx::IAllocator::IID, 0, &out),
              static_cast<pyx::result_t>(0x80000041u));
}
