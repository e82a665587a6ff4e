// A pyx::IAllocator for tests: counts requests and live blocks, and can be
// told to fail the Nth request.
#pragma once

#include <pyx/iallocator.h>
#include <pyx/refcount.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <unordered_map>

namespace testsupport {

class CountingAllocator final : public pyx::IAllocator
{
public:
    CountingAllocator() = default;
    CountingAllocator(const CountingAllocator&) = delete;
    CountingAllocator& operator=(const CountingAllocator&) = delete;
    // Checks nothing: tests assert on LiveBlocks() themselves.
    ~CountingAllocator();

    uint32_t AddRef() override;
    uint32_t Release() override;
    pyx::result_t QueryInterface(pyx::iid_t iid, void** out) override;
    void* Alloc(uint32_t size) override;
    void* Realloc(void* block, uint32_t size) override;
    void Free(void* block) override;

    // Requests (Alloc and Realloc) are numbered from 1. FailAt(n) makes the
    // nth request from now return null; FailAt(0) disarms it.
    void FailAt(uint32_t n);
    // Every request from now on fails until Reset().
    void FailAll(bool fail);

    uint32_t RefCount() const { return m_refs.Value(); }
    uint32_t AllocCalls() const { return m_allocCalls.load(); }
    uint32_t ReallocCalls() const { return m_reallocCalls.load(); }
    uint32_t FreeCalls() const { return m_freeCalls.load(); }
    size_t LiveBlocks() const;
    size_t LiveBytes() const;
    // Size of a live block, 0 when the block is not one of ours.
    size_t BlockSize(const void* block) const;
    bool Owns(const void* block) const { return BlockSize(block) != 0 || IsZeroSized(block); }

private:
    bool ShouldFail();
    bool IsZeroSized(const void* block) const;

    pyx::detail::RefCount m_refs; // the creator holds the first reference
    std::atomic<uint32_t> m_allocCalls{0};
    std::atomic<uint32_t> m_reallocCalls{0};
    std::atomic<uint32_t> m_freeCalls{0};
    mutable std::mutex m_mutex;
    uint32_t m_requests = 0;
    uint32_t m_failAt = 0;
    bool m_failAll = false;
    std::unordered_map<const void*, size_t> m_blocks;
};

} // namespace testsupport
