/*
 * Serves memory from malloc while recording the requested size of each live block, so that tests
 * can look for leaks and make chosen requests fail. Alloc and Realloc pass through ShouldFail
 * before they touch any block, and the mutex guards the block table together with the failure
 * settings.
 */
#include <testsupport/counting_allocator.h>

#include <cstdlib>

namespace testsupport {

namespace {
// malloc(0) may answer null; a one-byte block keeps zero-sized requests
// distinguishable from failures.
void* RawAlloc(uint32_t size)
{
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

// Leaked blocks are freed here, so a test has to ask for LiveBlocks before the allocator goes.
CountingAllocator::~CountingAllocator()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& block : m_blocks)
        std::free(const_cast<void*>(block.first));
}

uint32_t CountingAllocator::AddRef()
{
    return m_refs.Increment();
}

// Reaching zero deletes nothing: the lifetime is that of the object the test declared.
uint32_t CountingAllocator::Release()
{
    return m_refs.Decrement();
}

pyx::result_t CountingAllocator::QueryInterface(pyx::iid_t iid, void** out)
{
    if (iid == pyx::IAllocator::IID || iid == 0) {
        AddRef();
        *out = static_cast<pyx::IAllocator*>(this);
        return 0;
    }
    if (out)
        *out = nullptr;
    return static_cast<pyx::result_t>(0x80000001u);
}

// Counts from now: after 5 requests FailAt(2) makes the 7th fail, once. Zero cancels a pending
// failure.
void CountingAllocator::FailAt(uint32_t n)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failAt = n == 0 ? 0 : m_requests + n;
}

void CountingAllocator::FailAll(bool fail)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failAll = fail;
}

// The caller must hold m_mutex. Requests failed by FailAll are counted too, so a FailAt number
// passed meanwhile no longer fires.
bool CountingAllocator::ShouldFail()
{
    ++m_requests;
    if (m_failAll)
        return true;
    if (m_failAt != 0 && m_requests == m_failAt) {
        m_failAt = 0;
        return true;
    }
    return false;
}

void* CountingAllocator::Alloc(uint32_t size)
{
    ++m_allocCalls;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ShouldFail())
        return nullptr;
    void* block = RawAlloc(size);
    // The requested size is recorded, so a zero-sized block counts as 0 bytes although one was
    // allocated.
    if (block)
        m_blocks[block] = size;
    return block;
}

void* CountingAllocator::Realloc(void* block, uint32_t size)
{
    ++m_reallocCalls;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (ShouldFail())
        return nullptr;
    // Like realloc, a null block means a new allocation; it still counts as a Realloc call.
    if (block == nullptr) {
        void* fresh = RawAlloc(size);
        if (fresh)
            m_blocks[fresh] = size;
        return fresh;
    }
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        std::abort(); // a block that is not ours: the test found a real fault
    m_blocks.erase(it);
    // A size of zero must not reach realloc, which might free the block.
    void* moved = std::realloc(block, size == 0 ? 1 : size);
    if (!moved) {
        m_blocks[block] = 0;
        return nullptr;
    }
    m_blocks[moved] = size;
    return moved;
}

void CountingAllocator::Free(void* block)
{
    ++m_freeCalls;
    if (block == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        std::abort(); // freed twice or through the wrong allocator
    m_blocks.erase(it);
    std::free(block);
}

size_t CountingAllocator::LiveBlocks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

size_t CountingAllocator::LiveBytes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t total = 0;
    for (auto& block : m_blocks)
        total += block.second;
    return total;
}

// Zero means an unknown block or a zero-sized one; IsZeroSized tells them apart.
size_t CountingAllocator::BlockSize(const void* block) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_blocks.find(block);
    return it == m_blocks.end() ? 0 : it->second;
}

bool CountingAllocator::IsZeroSized(const void* block) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_blocks.find(block);
    return it != m_blocks.end() && it->second == 0;
}

} // namespace testsupport
