/*
 * Tests the test doubles themselves: the counting allocator, the recording tracer, the fake
 * locator and the in-memory storage. Other tests draw conclusions from their counters and scripted
 * failures, so the exact counts are checked here, including how failed calls are counted.
 */
#include <pyx/results.h>

#include <testsupport/counting_allocator.h>
#include <testsupport/fake_locator.h>
#include <testsupport/memory_storage.h>
#include <testsupport/recording_tracer.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
    // Realloc replaced a's block with c's and the failed request for b left none, so one block is
    // live.
    EXPECT_EQ(alloc.LiveBlocks(), 1u);
    EXPECT_EQ(alloc.BlockSize(c), 20u);
    alloc.Free(c);
    EXPECT_EQ(alloc.LiveBlocks(), 0u);
    // The failed Alloc counts as a call too; Realloc has its own counter.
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
    // Goes through record.buffer again, because growth may have moved the buffer. Bytes 3 to 5
    // follow "abc", and Commit(6) covers both parts.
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
    // Level 300 would pass the limit of 500, so the refusal here comes from the null tracer.
    EXPECT_FALSE(filtered.Begin(nullptr, 300));
}

TEST(FakeLocator, ServesWhatItWasGivenAndCountsReferences)
{
    FakeLocator locator;
    {
        RecordingTracer tracer;
        locator.Serve(pyx::ITracer::IID, &tracer);
        // Starts as a non-null dummy so that the check shows the call really wrote the pointer.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(locator.GetInterface(pyx::ITracer::IID, 0, &out), 0);
        EXPECT_EQ(out, static_cast<pyx::ITracer*>(&tracer));
        // One reference is the tracer's own, one came with Serve and one with GetInterface. The
        // Release and Withdraw below bring it back to 1.
        EXPECT_EQ(tracer.RefCount(), 3u);
        static_cast<pyx::ITracer*>(out)->Release();
        // The tracer dies at the end of this block while the locator lives on, so the locator must
        // let go of it first.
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

// Small nodes are searched in order and large ones through an index: both
// must answer the same, also after a value is replaced and after a failure.
TEST(MemoryStorage, FindsValuesByNameInSmallAndLargeNodes)
{
    using pyx::types::variant_t;
    auto root = testsupport::MemoryStorage::CreateRoot();
    for (int count : {3, 40}) {
        pyx::objptr_t<pyx::IStorage> node;
        ASSERT_EQ(root->CreateNode(std::to_string(count).c_str(), node.Ref()), pyx::sOK);
        for (int i = 0; i < count; ++i) {
            const variant_t value{uint32_t(i)};
            ASSERT_EQ(node->SetValue(("v" + std::to_string(i)).c_str(), &value, 0), pyx::sOK);
        }
        const variant_t replaced(uint32_t(1000));
        ASSERT_EQ(node->SetValue("v1", &replaced, 0), pyx::sOK);
        // Set on the root but takes effect in the child node, and for one call: the first write of
        // "late" fails, the second succeeds.
        root->FailSetValue("late", 1, pyx::eAccessDenied);
        const variant_t late(uint32_t(7));
        EXPECT_EQ(node->SetValue("late", &late, 0), pyx::eAccessDenied);
        ASSERT_EQ(node->SetValue("late", &late, 0), pyx::sOK);

        uint32_t stored = 0;
        ASSERT_EQ(node->GetValuesCount(&stored), pyx::sOK);
        // Replacing "v1" and the failed write add no value, so only "late" comes on top: 4 and 41.
        EXPECT_EQ(stored, uint32_t(count + 1));
        for (int i = 0; i < count; ++i) {
            variant_t read(uint32_t(0));
            ASSERT_EQ(node->GetValue(("v" + std::to_string(i)).c_str(), &read, 0), pyx::sOK);
            EXPECT_EQ(read.Get<uint32_t>(), i == 1 ? 1000u : uint32_t(i)) << count << " " << i;
        }
        variant_t read(uint32_t(0));
        EXPECT_EQ(node->GetValue("late", &read, 0), pyx::sOK);
        EXPECT_EQ(read.Get<uint32_t>(), 7u);
        // "v" is a prefix of stored names, and "v400" extends "v4" of the larger node; neither may
        // match, as names are compared whole.
        EXPECT_EQ(node->GetValue("v", &read, 0), pyx::eFileNotFound);
        EXPECT_EQ(node->GetValue("v400", &read, 0), pyx::eFileNotFound);
    }
    // 3 and 40 first writes, plus three more per node: the replacement, the failed "late" and the
    // repeated one. Failed calls count, and the root counts for its child nodes.
    EXPECT_EQ(root->SetValueCalls(), 3u + 40u + 6u);
}
