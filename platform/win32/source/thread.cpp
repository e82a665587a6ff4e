#include "win32/thread.h"

#include "kernel_object.h"
#include "win32/last_error.h"

#include <cerrno>
#include <ctime>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace win32 {

namespace {

// A running thread holds one reference, its handle another. The handle is
// signalled only once the system thread has been joined, so that a waiter
// may unload the module whose code the thread ran: the thread's last
// instructions (in that module) have run by then.
class ThreadObject final : public KernelObject
{
public:
    ThreadObject(ThreadRoutine routine, void* argument)
        : KernelObject(Kind::kThread), m_routine(routine), m_argument(argument)
    {
    }

    // Starts the system thread and waits until it has told its id.
    int Start()
    {
        AddRef(); // the thread's own reference
        const int err = pthread_create(&m_thread, nullptr, &ThreadObject::Main, this);
        if (err != 0) {
            Release();
            return err;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return m_id != 0; });
        return 0;
    }

    uint32_t id()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_id;
    }

    uint32_t ExitCode()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_finished ? m_exitCode : kStillActive;
    }

    bool Wait(uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!WaitUntil(m_cv, lock, timeoutMs, [this] { return m_finished; })) {
            return false;
        }
        if (!m_joining) {
            // The routine has returned; the thread has only its last steps
            // left, so the join below is short whatever the time-out was.
            m_joining = true;
            lock.unlock();
            pthread_join(m_thread, nullptr);
            lock.lock();
            m_joined = true;
            m_cv.notify_all();
        }
        m_cv.wait(lock, [this] { return m_joined; });
        return true;
    }

    void OnHandleClosed() override
    {
        // Nobody can wait any more: let the system reclaim the thread when it
        // ends, unless a wait has joined it already.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_joining) {
            m_joining = true;
            pthread_detach(m_thread);
        }
    }

private:
    static void* Main(void* self) noexcept
    {
        static_cast<ThreadObject*>(self)->Run();
        return nullptr;
    }

    void Run() noexcept
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_id = GetCurrentThreadId();
        }
        m_cv.notify_all();
        // noexcept: an exception leaving the routine ends the process.
        const uint32_t exitCode = m_routine(m_argument);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_exitCode = exitCode;
            m_finished = true;
        }
        m_cv.notify_all();
        Release();
    }

    const ThreadRoutine m_routine;
    void* const m_argument;
    pthread_t m_thread{};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    uint32_t m_id = 0;
    uint32_t m_exitCode = kStillActive;
    bool m_finished = false;
    bool m_joining = false; // a wait joins, or the handle closed and detached
    bool m_joined = false;
};

} // namespace

Handle CreateThread(ThreadRoutine routine, void* argument, uint32_t* threadId)
{
    if (routine == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return nullptr;
    }
    ThreadObject* thread = new (std::nothrow) ThreadObject(routine, argument);
    if (thread == nullptr) {
        SetLastError(kErrorNotEnoughMemory);
        return nullptr;
    }
    const int err = thread->Start();
    if (err != 0) {
        thread->Release();
        // EAGAIN here means the system's thread limit, not a retry.
        SetLastError(err == EAGAIN ? kErrorMaxThreadsReached : Win32ErrorFromErrno(err));
        return nullptr;
    }
    if (threadId != nullptr) {
        *threadId = thread->id();
    }
    return thread;
}

bool GetExitCodeThread(Handle thread, uint32_t* exitCode)
{
    if (thread == nullptr || reinterpret_cast<uintptr_t>(thread) == ~uintptr_t{0} ||
        thread->kind() != KernelObject::Kind::kThread) {
        SetLastError(kErrorInvalidHandle);
        return false;
    }
    if (exitCode == nullptr) {
        SetLastError(kErrorInvalidParameter);
        return false;
    }
    *exitCode = static_cast<ThreadObject*>(thread)->ExitCode();
    return true;
}

uint32_t GetCurrentThreadId() noexcept
{
    return static_cast<uint32_t>(gettid());
}

void Sleep(uint32_t milliseconds) noexcept
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == kInfinite) {
        for (;;) {
            pause();
        }
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000),
                       static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void SwitchToThread() noexcept
{
    sched_yield();
}

uint32_t GetNumberOfProcessors() noexcept
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<uint32_t>(count);
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

// --- priorities of the calling thread ---------------------------------------------
//
// The scheduling priority is the thread's nice value read as a standard
// level (the highest nice is idle, the lowest time-critical); the I/O
// priority is the thread's I/O scheduling class, the idle class being "very
// low".

namespace {

constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassShift = 13;
constexpr int kIoprioClassIdle = 3;

pid_t ThreadId() noexcept
{
    return gettid();
}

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
    switch (level) {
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

} // namespace

bool GetCurrentThreadRawPriority(int32_t* raw) noexcept
{
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()));
    if (value == -1 && errno != 0)
        return false;
    *raw = value;
    return true;
}

bool SetCurrentThreadRawPriority(int32_t raw) noexcept
{
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), raw) == 0;
}

bool GetCurrentThreadRawIoPriority(int32_t* raw) noexcept
{
    const long answer = ::syscall(SYS_ioprio_get, kIoprioWhoProcess, ThreadId());
    if (answer < 0)
        return false;
    *raw = static_cast<int32_t>(answer);
    return true;
}

bool SetCurrentThreadRawIoPriority(int32_t raw) noexcept
{
    return ::syscall(SYS_ioprio_set, kIoprioWhoProcess, ThreadId(), raw) == 0;
}

bool GetCurrentThreadPriority(int32_t* level) noexcept
{
    int32_t nice = 0;
    if (!GetCurrentThreadRawPriority(&nice))
        return false;
    *level = LevelFromNice(nice);
    return true;
}

bool SetCurrentThreadPriority(int32_t level) noexcept
{
    return SetCurrentThreadRawPriority(NiceFromLevel(level));
}

bool GetCurrentThreadIoPriority(int32_t* priority) noexcept
{
    int32_t raw = 0;
    if (!GetCurrentThreadRawIoPriority(&raw))
        return false;
    *priority =
        (raw >> kIoprioClassShift) == kIoprioClassIdle ? kIoPriorityVeryLow : kIoPriorityNormal;
    return true;
}

bool SetCurrentThreadIoPriority(int32_t priority) noexcept
{
    return SetCurrentThreadRawIoPriority(
        priority == kIoPriorityVeryLow ? (kIoprioClassIdle << kIoprioClassShift) : 0);
}

} // namespace win32
