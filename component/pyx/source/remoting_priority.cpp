// Thread priorities carried by a remote call. The scheduling priority is the
// thread's nice value read as a standard level; the I/O priority is the
// thread's I/O scheduling class (the idle class is "very low"); the platform
// has no page priority.
#include "remoting_internal.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace pyx {
namespace remoting {
namespace internal {

namespace {

constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;

pid_t ThreadId() noexcept
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// nice -20..19 as a priority level: the highest nice is idle, the lowest
// time-critical.
int32_t LevelFromNice(int nice) noexcept
{
    if (nice >= 19)
        return -15;
    if (nice >= 10)
        return -2;
    if (nice >= 1)
        return -1;
    if (nice == 0)
        return 0;
    if (nice > -10)
        return 1;
    if (nice > -20)
        return 2;
    return 15;
}

int NiceFromLevel(int32_t level) noexcept
{
    switch (StandardPriorityLevel(level)) {
    case -15:
        return 19;
    case -2:
        return 10;
    case -1:
        return 5;
    case 0:
        return 0;
    case 1:
        return -5;
    case 2:
        return -10;
    default:
        return -20;
    }
}

bool ReadNice(int* nice) noexcept
{
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
    if (value == -1 && errno != 0)
        return false;
    *nice = value;
    return true;
}

void WriteNice(int nice) noexcept
{
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), nice);
}

bool ReadIoPrio(int* value) noexcept
{
    const long answer = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, ThreadId());
    if (answer < 0)
        return false;
    *value = static_cast<int>(answer);
    return true;
}

void WriteIoPrio(int value) noexcept
{
    (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, ThreadId(), value);
}

} // namespace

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
    int nice = 0;
    if (!ReadNice(&nice))
        return 0;
    return StandardPriorityLevel(LevelFromNice(nice));
}

int32_t QueryIoPriority() noexcept
{
    int value = 0;
    if (!ReadIoPrio(&value))
        return 2;
    return (value >> kIoprioClassShift) == kIoprioClassIdle ? 0 : 2;
}

int32_t QueryPagePriority() noexcept
{
    return 5;
}

void SetCpuPriority(int32_t level) noexcept
{
    WriteNice(NiceFromLevel(level));
}

void SetIoPriority(int32_t priority) noexcept
{
    // Very low is the idle class; anything else lets the class follow the
    // scheduling priority again.
    WriteIoPrio(priority == 0 ? (kIoprioClassIdle << kIoprioClassShift) : 0);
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
        m_haveRawCpu = ReadNice(&m_rawCpu);
    }
    if (staticAttributes & static_attr::IoPriority) {
        m_io = QueryIoPriority();
        m_haveRawIo = ReadIoPrio(&m_rawIo);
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
            WriteNice(m_rawCpu);
        else
            SetCpuPriority(m_cpu);
    }
    if (m_applied & static_attr::IoPriority) {
        if (m_haveRawIo)
            WriteIoPrio(m_rawIo);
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
