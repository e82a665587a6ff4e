// The host module pyx_host_threads.so: the thread-pool factory and the timer
// service as the service manager creates and registers them (see
// docs/infrastructure-standins.md for the manifest lines). Components take
// both from the service locator with class id 0.
#include <pyx_host/thread_services.h>

#include <pyx/module.h>
#include <pyx/object.h>
#include <pyx/results.h>

namespace pyx_host {
namespace {

constexpr pyx::clsid_t kThreadPoolFactoryClassId = 0x5E17B001u;
constexpr pyx::clsid_t kTimerServiceClassId = 0x5E17B002u;

class ThreadPoolFactoryService : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                 public pyx::IThreadPoolFactory
{
public:
    using Interfaces = pyx::InterfaceList<pyx::IThreadPoolFactory>;

    explicit ThreadPoolFactoryService(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t FinalConstruct() { return CreateThreadPoolFactory(m_inner.Ref()); }

    pyx::result_t CreatePool(const pyx::ThreadPoolSettings* settings, void* reserved,
                             pyx::IWorkerPool** pool) override
    {
        return m_inner->CreatePool(settings, reserved, pool);
    }

protected:
    ~ThreadPoolFactoryService() = default;

private:
    pyx::objptr_t<pyx::IThreadPoolFactory> m_inner;
};

// Offers the timer's service face only; the test hook stays with the tests
// that create the timer directly.
class TimerServiceService : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                            public pyx::ITimerService
{
public:
    using Interfaces = pyx::InterfaceList<pyx::ITimerService>;

    explicit TimerServiceService(pyx::IServiceLocator* locator) : ObjectRootEx(locator) {}

    pyx::result_t FinalConstruct() { return CreateTimerService(m_inner.Ref()); }

    pyx::result_t ScheduleOnce(pyx::IRunnable* runnable, uint32_t delayMs) override
    {
        return m_inner->ScheduleOnce(runnable, delayMs);
    }
    pyx::result_t Reserved4() override { return m_inner->Reserved4(); }
    pyx::result_t Schedule(pyx::IRunnable* runnable, uint32_t periodMs) override
    {
        return m_inner->Schedule(runnable, periodMs);
    }
    pyx::result_t Reserved6() override { return m_inner->Reserved6(); }
    pyx::result_t Unschedule(pyx::IRunnable* runnable) override
    {
        return m_inner->Unschedule(runnable);
    }

protected:
    ~TimerServiceService() = default;

private:
    pyx::objptr_t<TestableTimerService> m_inner;
};

const pyx::ClassEntry kClasses[] = {
    pyx::ClassEntryFor<ThreadPoolFactoryService>(kThreadPoolFactoryClassId),
    pyx::ClassEntryFor<TimerServiceService>(kTimerServiceClassId),
};

} // namespace
} // namespace pyx_host

PYX_MODULE_ENTRY(pyx::MakeClassTable(pyx_host::kClasses))
