// Shared parts of the proxy and stub engines: little-endian words, exact
// growth of a request block, and the thread priorities that a call may carry.
#pragma once

#include <pyx/remoting_layer.h>

#include <cstdint>

namespace pyx {
namespace remoting {
namespace internal {

inline void PutWord(unsigned char* to, uint32_t value) noexcept
{
    to[0] = static_cast<unsigned char>(value);
    to[1] = static_cast<unsigned char>(value >> 8);
    to[2] = static_cast<unsigned char>(value >> 16);
    to[3] = static_cast<unsigned char>(value >> 24);
}

inline uint32_t GetWord(const unsigned char* from) noexcept
{
    return static_cast<uint32_t>(from[0]) | (static_cast<uint32_t>(from[1]) << 8) |
           (static_cast<uint32_t>(from[2]) << 16) | (static_cast<uint32_t>(from[3]) << 24);
}

// A block that grows by exact reallocation: appending n bytes allocates
// size + n bytes, copies and frees the old block. The allocator is not
// counted here; null is the process heap.
class RequestBuffer
{
public:
    RequestBuffer(IAllocator* allocator, void* block, uint32_t size) noexcept
        : m_allocator(allocator), m_data(static_cast<unsigned char*>(block)), m_size(size)
    {
    }
    RequestBuffer(const RequestBuffer&) = delete;
    RequestBuffer& operator=(const RequestBuffer&) = delete;
    ~RequestBuffer() { Free(); }

    // 0x80000041 when the new block cannot be had (the old one stays).
    result_t Append(const unsigned char* bytes, uint32_t n) noexcept;
    void Free() noexcept;

    const unsigned char* data() const noexcept { return m_data; }
    uint32_t size() const noexcept { return m_size; }

private:
    IAllocator* m_allocator;
    unsigned char* m_data;
    uint32_t m_size;
};

// The standard level of a scheduling priority: -15 and below -15, -14 to -3
// become -2, -2 to 2 stay, 3 to 14 become 2, 15 and above 15.
int32_t StandardPriorityLevel(int32_t priority) noexcept;

// The calling thread's priorities in the forms the engines compare.
// CPU: the standard level (-1 is below normal).
int32_t QueryCpuPriority() noexcept;
// I/O: 0 very low, 1 low, 2 normal; 2 when the query fails.
int32_t QueryIoPriority() noexcept;
// Page: 5 normal; the platform has no page priority, so 5 always.
int32_t QueryPagePriority() noexcept;
// Setting them; a failure is not reported.
void SetCpuPriority(int32_t level) noexcept;
void SetIoPriority(int32_t priority) noexcept;
void SetPagePriority(int32_t priority) noexcept;

// Captures the priorities named by `staticAttributes` into a 4-byte record
// {CPU, I/O, page, 0}; answers the bits whose priority is not normal (the
// record is worth sending only then).
uint16_t CapturePriorities(uint16_t staticAttributes, unsigned char record[4]) noexcept;

// Saved, applied and restored around one call on the stub side.
class PrioritySaver
{
public:
    PrioritySaver() noexcept = default;
    PrioritySaver(const PrioritySaver&) = delete;
    PrioritySaver& operator=(const PrioritySaver&) = delete;
    ~PrioritySaver() { Restore(); }

    // Saves the priorities named by `staticAttributes`, then applies the
    // record for them.
    void SaveAndApply(uint16_t staticAttributes, const unsigned char record[4]) noexcept;
    // Restores what was applied; a second call does nothing.
    void Restore() noexcept;
    uint16_t Applied() const noexcept { return m_applied; }

private:
    int32_t m_cpu = 0;
    int32_t m_io = 2;
    int32_t m_page = 5;
    // The exact values the platform reported, restored as they were.
    int32_t m_rawCpu = 0;
    int32_t m_rawIo = 0;
    bool m_haveRawCpu = false;
    bool m_haveRawIo = false;
    uint16_t m_applied = 0;
};

} // namespace internal
} // namespace remoting
} // namespace pyx
