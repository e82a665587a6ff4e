#include <pyx/alloc.h>

#include <pyx/results.h>
#include <testsupport/counting_allocator.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

using testsupport::CountingAllocator;

TEST(AllocateBytes, NullAllocatorUsesProcessHeap)
{
    void* block = pyx::detail::AllocateBytes(nullptr, 64);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[63] = 1; // the whole block is usable
    pyx::detail::FreeBytes(nullptr, block);

    // A process-heap block from AllocateBytes is one the heap helpers accept.
    void* other = pyx::detail::AllocateBytes(nullptr, 8);
    EXPECT_EQ(pyx::detail::ProcessHeapFreeResult(other), pyx::sOK);
}

TEST(AllocateBytes, RefusalThrowsAfterExactlyOneRequest)
{
    CountingAllocator allocator;
    allocator.FailAt(1);
    EXPECT_THROW(pyx::detail::AllocateBytes(&allocator, 16), std::bad_alloc);
    EXPECT_EQ(allocator.AllocCalls(), 1u);
    EXPECT_EQ(allocator.ReallocCalls(), 0u);
}

TEST(AllocateBytes, ZeroSizeIsPassedOnUnchanged)
{
    CountingAllocator allocator;
    void* block = pyx::detail::AllocateBytes(&allocator, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(allocator.Owns(block));
    EXPECT_EQ(allocator.BlockSize(block), 0u);
    pyx::detail::FreeBytes(&allocator, block);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);

    void* heapBlock = pyx::detail::AllocateBytes(nullptr, 0);
    EXPECT_NE(heapBlock, nullptr);
    pyx::detail::FreeBytes(nullptr, heapBlock);
}

// An allocator whose Free throws: the smallest fixture for the noexcept rule.
class ThrowingFreeAllocator final : public pyx::IAllocator
{
public:
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    pyx::result_t QueryInterface(pyx::iid_t, void** out) override
    {
        *out = nullptr;
        return pyx::eInterfaceNotSupported;
    }
    void* Alloc(uint32_t size) override { return std::malloc(size ? size : 1); }
    void* Realloc(void*, uint32_t) override { return nullptr; }
    void Free(void* block) override
    {
        std::free(block);
        throw std::runtime_error("free failed");
    }
};

TEST(FreeBytesDeathTest, ExceptionFromFreeEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ThrowingFreeAllocator allocator;
    void* block = allocator.Alloc(4);
    EXPECT_DEATH(
        {
            try {
                pyx::detail::FreeBytes(&allocator, block);
            } catch (...) {
                std::exit(0); // reaching the caller would be the fault
            }
        },
        "");
    std::free(block);
}

TEST(AllocatorFree, UndoesAnAlloc)
{
    CountingAllocator allocator;
    void* block = allocator.Alloc(12);
    pyx::detail::AllocatorFree(block, &allocator);
    EXPECT_EQ(allocator.FreeCalls(), 1u);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
}

TEST(ProcessHeapHelpers, ResultsOnGoodBlocksAndForeignHeaps)
{
    using namespace pyx::detail;
    void* a = ProcessHeapAlloc(10);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(ProcessHeapFree(a));

    void* b = HeapAllocOn(GetProcessHeapHandle(), 10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(HeapFreeOn(GetProcessHeapHandle(), b, 0), pyx::sOK);

    // Only the process heap exists; another handle is refused.
    int notAHeap = 0;
    EXPECT_EQ(HeapAllocOn(&notAHeap, 10), nullptr);
    void* c = ProcessHeapAlloc(4);
    EXPECT_EQ(HeapFreeOn(&notAHeap, c, 0), pyx::eUnspecifiedError);
    EXPECT_EQ(ProcessHeapFreeResult(c), pyx::sOK);
}

TEST(AllocatorHandle, CountsReferencesAndComparesPointers)
{
    CountingAllocator a;
    CountingAllocator b;
    {
        pyx::Allocator<char> first(&a);
        EXPECT_EQ(a.RefCount(), 2u);
        pyx::Allocator<char16_t> copy(first); // rebinding keeps the allocator
        EXPECT_EQ(a.RefCount(), 3u);
        EXPECT_TRUE(first == copy);
        pyx::Allocator<char> moved(std::move(first));
        EXPECT_EQ(a.RefCount(), 3u);
        EXPECT_EQ(first.get(), nullptr);

        pyx::Allocator<char> other(&b);
        EXPECT_TRUE(moved != other);
        other = moved;
        EXPECT_EQ(b.RefCount(), 1u);
        EXPECT_EQ(a.RefCount(), 4u);
        EXPECT_TRUE(pyx::Allocator<int>() == pyx::Allocator<char>()); // two process-heap handles
    }
    EXPECT_EQ(a.RefCount(), 1u);
    EXPECT_EQ(b.RefCount(), 1u);
}

TEST(AllocatorBuffer, FreesThroughItsHandleThenReleasesIt)
{
    CountingAllocator allocator;
    {
        pyx::detail::AllocatorBuffer buffer(pyx::Allocator<char>(&allocator), 32);
        EXPECT_EQ(allocator.LiveBlocks(), 1u);
        EXPECT_EQ(allocator.RefCount(), 2u);
        pyx::detail::AllocatorBuffer moved(std::move(buffer));
        EXPECT_EQ(buffer.get(), nullptr);
        EXPECT_TRUE(allocator.Owns(moved.get()));
    }
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.RefCount(), 1u);

    allocator.FailAt(1);
    EXPECT_THROW(pyx::detail::AllocatorBuffer(pyx::Allocator<char>(&allocator), 8), std::bad_alloc);
    EXPECT_EQ(allocator.RefCount(), 1u);
}

} // namespace
