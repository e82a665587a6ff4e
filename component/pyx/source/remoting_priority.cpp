// Thread priorities carried by a remote call, read and set through the
// platform's thread priorities; the platform has no page priority.
#include "remoting_internal.h"

#include <win32/thread.h>

#include <cstring>

namespace pyx {
namespace remoting {
namespace internal {

result_t RequestBuffer::Append(const unsigned char* bytes, uint32_t n) noexcept
{
    if (n > 0xFFFFFFFFu - m_size)
        return eOutOfMemory;
    const uint32_t size = m_size + n;
    unsigned char* block = nullptr;
    if (m_allocator) {
        block = static_cast<unsigned char*>(m_allocator->Alloc(size));
    } else {
        block = static_cast<unsigned char*>(pyx::detail::ProcessHeapAlloc(size));
    }
    if (!block)
        return eOutOfMemory;
    if (m_size)
        std::memcpy(block, m_data, m_size);
    std::memcpy(block + m_size, bytes, n);
    Free();
    m_data = block;
    m_size = size;
    return sOK;
}

void RequestBuffer::Free() noexcept
{
    if (!m_data)
        return;
    if (m_allocator)
        m_allocator->Free(m_data);
    else
        pyx::detail::ProcessHeapFree(m_data);
    m_data = nullptr;
}

int32_t StandardPriorityLevel(int32_t priority) noexcept
{
    if (priority <= -15)
        return -15;
    if (priority <= -3)
        return -2;
    if (priority <= 2)
        return priority;
    if (priority <= 14)
        return 2;
    return 15;
}

int32_t QueryCpuPriority() noexcept
{
    int32_t level = 0;
    if (!win32::GetCurrentThreadPriority(&level))
        return 0;
    return StandardPriorityLevel(level);
}

int32_t QueryIoPriority() noexcept
{
    int32_t priority = 0;
    if (!win32::GetCurrentThreadIoPriority(&priority))
        return win32::kIoPriorityNormal;
    return priority;
}

int32_t QueryPagePriority() noexcept
{
    return 5;
}

void SetCpuPriority(int32_t level) noexcept
{
    (void)win32::SetCurrentThreadPriority(StandardPriorityLevel(level));
}

void SetIoPriority(int32_t priority) noexcept
{
    (void)win32::SetCurrentThreadIoPriority(priority);
}

void SetPagePriority(int32_t) noexcept {}

uint16_t CapturePriorities(uint16_t staticAttributes, unsigned char record[4]) noexcept
{
    uint16_t marked = 0;
    record[0] = record[1] = record[2] = priority_code::Normal;
    record[3] = 0;
    if (staticAttributes & static_attr::CpuPriority) {
        if (QueryCpuPriority() == -1) {
            record[0] = priority_code::CpuBelowNormal;
            marked |= static_attr::CpuPriority;
        }
    }
    if (staticAttributes & static_attr::IoPriority) {
        if (QueryIoPriority() == 0) {
            record[1] = priority_code::IoVeryLow;
            marked |= static_attr::IoPriority;
        }
    }
    if (staticAttributes & static_attr::PagePriority) {
        const int32_t page = QueryPagePriority() < 5 ? 2 : 5;
        if (page == 2) {
            record[2] = priority_code::PageLow;
            marked |= static_attr::PagePriority;
        }
    }
    return marked;
}

void PrioritySaver::SaveAndApply(uint16_t staticAttributes, const unsigned char record[4]) noexcept
{
    if (staticAttributes & static_attr::CpuPriority) {
        m_cpu = QueryCpuPriority();
        m_haveRawCpu = win32::GetCurrentThreadRawPriority(&m_rawCpu);
    }
    if (staticAttributes & static_attr::IoPriority) {
        m_io = QueryIoPriority();
        m_haveRawIo = win32::GetCurrentThreadRawIoPriority(&m_rawIo);
    }
    if (staticAttributes & static_attr::PagePriority)
        m_page = QueryPagePriority() < 5 ? 2 : 5;

    if ((staticAttributes & static_attr::CpuPriority) &&
        record[0] == priority_code::CpuBelowNormal) {
        SetCpuPriority(-1);
        m_applied |= static_attr::CpuPriority;
    }
    if ((staticAttributes & static_attr::IoPriority) && record[1] == priority_code::IoVeryLow) {
        SetIoPriority(0);
        m_applied |= static_attr::IoPriority;
    }
    if ((staticAttributes & static_attr::PagePriority) && record[2] == priority_code::PageLow) {
        SetPagePriority(2);
        m_applied |= static_attr::PagePriority;
    }
}

void PrioritySaver::Restore() noexcept
{
    if (m_applied & static_attr::CpuPriority) {
        if (m_haveRawCpu)
            (void)win32::SetCurrentThreadRawPriority(m_rawCpu);
        else
            SetCpuPriority(m_cpu);
    }
    if (m_applied & static_attr::IoPriority) {
        if (m_haveRawIo)
            (void)win32::SetCurrentThreadRawIoPriority(m_rawIo);
        else
            SetIoPriority(m_io);
    }
    if (m_applied & static_attr::PagePriority)
        SetPagePriority(m_page);
    m_applied = 0;
}

} // namespace internal
} // namespace remoting
} // namespace pyx
