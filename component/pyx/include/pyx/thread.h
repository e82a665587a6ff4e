// Worker threads of the framework: a holder that runs one heap runnable on a
// new thread and joins it, the two waits over platform handles, and holders
// of an unnamed semaphore and an unnamed auto-reset event.
//
//     pyx::Thread m_worker;
//     ...
//     const pyx::result_t started = m_worker.Start(*this, &Service::WorkerMain);
//
// None of these holders is synchronised: one owner starts, joins and
// destroys each of them.
#pragma once

#include <pyx/base.h>

#include <win32/sync.h>

#include <type_traits>
#include <utility>

namespace pyx {

// What a Thread runs. Created on the heap by the starter; the thread
// destroys it after Run returns (or Start does, when no thread could be
// started). Run must let no exception leave it: nothing on the new thread
// catches one.
class ThreadRunnableBase
{
public:
    // The thread's exit code.
    virtual int32_t Run() = 0;
    // Deletes the runnable.
    virtual void Destroy() = 0;

protected:
    ~ThreadRunnableBase() = default;
};

namespace detail {

template <class Object, class Result, class MemFn> class ThreadRunnableMemFn;

// Calls a member function without arguments on an object that outlives the
// thread.
template <class T>
class ThreadRunnableMemFn<T&, int, int (T::*)()> final : public ThreadRunnableBase
{
public:
    ThreadRunnableMemFn(T& object, int (T::*memFn)()) noexcept : m_object(object), m_memFn(memFn) {}
    int32_t Run() override { return (m_object.*m_memFn)(); }
    void Destroy() override { delete this; }

private:
    T& m_object;
    int (T::*m_memFn)();
};

// Calls its own copy of a function object.
template <class F> class ThreadRunnableFn final : public ThreadRunnableBase
{
public:
    explicit ThreadRunnableFn(F fn) : m_fn(std::move(fn)) {}
    int32_t Run() override { return static_cast<int32_t>(m_fn()); }
    void Destroy() override { delete this; }

private:
    F m_fn;
};

} // namespace detail

// Owns the handle of at most one started thread.
class Thread
{
public:
    Thread() noexcept = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    // Blocks until a started thread has ended, then closes its handle.
    ~Thread();

    // Starts a thread that runs the runnable at once. Takes ownership of the
    // runnable whatever the outcome. Returns 0 when the thread runs, the
    // mapped platform error when it could not be created (the holder has no
    // handle afterwards), 0x80000046 for a null runnable, and 0x8000006A
    // while the thread of an earlier Start still runs: that thread is
    // neither abandoned nor replaced, and the holder keeps joining it.
    result_t Start(ThreadRunnableBase* runnable);

    // Runs object.memFn() on the new thread; the object must outlive it.
    // Throws std::bad_alloc before any thread is created.
    template <class T> result_t Start(T& object, int (T::*memFn)())
    {
        return Start(new detail::ThreadRunnableMemFn<T&, int, int (T::*)()>(object, memFn));
    }
    // Runs a copy of fn on the new thread. Throws std::bad_alloc before any
    // thread is created.
    template <class F,
              std::enable_if_t<!std::is_convertible<F, ThreadRunnableBase*>::value, int> = 0>
    result_t Start(F fn)
    {
        return Start(new detail::ThreadRunnableFn<F>(std::move(fn)));
    }

    // Waits without time-out: 0 when the handle is signalled, 0x80010106
    // when the wait is abandoned, else the mapped platform error.
    static result_t Join(win32::Handle handle);

    // Closes the handle without waiting and forgets the thread, which goes on
    // running if it has not ended. For a thread that ends the object holding
    // it (it must not wait for itself), and for a holder whose thread is
    // known to have ended. Does nothing without a handle.
    void Close() noexcept;

    // Null until a thread was started.
    win32::Handle GetHandle() const noexcept { return m_handle; }
    uint32_t GetThreadId() const noexcept { return m_threadId; }

private:
    uint32_t m_threadId = 0;
    win32::Handle m_handle = nullptr;
};

// Waits up to timeoutMs milliseconds (never alertable): 0 when signalled, 1
// on time-out, 0x80010106 when abandoned, else the mapped platform error.
result_t WaitForHandle(win32::Handle handle, uint32_t timeoutMs);

// An unnamed semaphore, count 0 to 0x7FFFFFFF, starting at 0.
class Semaphore
{
public:
    Semaphore() noexcept = default;
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    ~Semaphore();

    // Creates a new semaphore, closing the one held before. 0 or the mapped
    // platform error (the holder then has no handle).
    result_t Create();
    win32::Handle GetHandle() const noexcept { return m_handle; }

private:
    win32::Handle m_handle = nullptr;
};

// An unnamed auto-reset event, created not signalled.
class Event
{
public:
    Event() noexcept = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    // As Semaphore::Create.
    result_t Create();
    win32::Handle GetHandle() const noexcept { return m_handle; }

private:
    win32::Handle m_handle = nullptr;
};

} // namespace pyx
