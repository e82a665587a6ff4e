#include <pyx/alloc.h>

#include <pyx/results.h>

#include <cstdlib>
#include <new>

namespace pyx {
namespace detail {

namespace {
// The process heap has no handle of its own here; this address stands for it.
char g_processHeap;

// malloc(0) may answer null; a one-byte block keeps "null" meaning failure.
void* HeapMalloc(uint32_t size) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void* AllocateBytes(IAllocator* allocator, uint32_t size)
{
    void* block = allocator ? allocator->Alloc(size) : HeapMalloc(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void FreeBytes(IAllocator* allocator, void* block) noexcept
{
    if (allocator)
        allocator->Free(block);
    else
        std::free(block);
}

void AllocatorFree(void* block, IAllocator* allocator) noexcept
{
    allocator->Free(block);
}

HeapHandle GetProcessHeapHandle() noexcept
{
    return &g_processHeap;
}

void* ProcessHeapAlloc(uint32_t size) noexcept
{
    return HeapMalloc(size);
}

bool ProcessHeapFree(void* block) noexcept
{
    std::free(block);
    return true;
}

result_t ProcessHeapFreeResult(void* block) noexcept
{
    std::free(block);
    return sOK;
}

void* HeapAllocOn(HeapHandle heap, uint32_t size) noexcept
{
    return heap == GetProcessHeapHandle() ? HeapMalloc(size) : nullptr;
}

result_t HeapFreeOn(HeapHandle heap, void* block, uint32_t /*flags*/) noexcept
{
    if (heap != GetProcessHeapHandle())
        return eUnspecifiedError;
    std::free(block);
    return sOK;
}

} // namespace detail
} // namespace pyx
