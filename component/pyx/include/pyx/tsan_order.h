// Orderings that ThreadSanitizer cannot see for itself, told to it where they
// happen: a hand-over through code that is not instrumented (Qt's event
// queue, whose lock and reference counts live in the Qt library) or through
// a lock it takes for another one (a named mutex, one pthread mutex mapped
// at a different address by every handle). VZM_THREAD_SANITIZER is defined
// in a ThreadSanitizer build (g++ or clang); outside one every call is
// nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VZM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VZM_THREAD_SANITIZER 1
#endif
#endif

#if defined(VZM_THREAD_SANITIZER)
extern "C" {
void __tsan_acquire(void* address);
void __tsan_release(void* address);
}
#endif

namespace pyx {

// What the calling thread did so far is seen as done before whatever a
// thread does after its TsanAcquire on the same address.
inline void TsanRelease(const void* address) noexcept
{
#if defined(VZM_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(address));
#else
    (void)address;
#endif
}

inline void TsanAcquire(const void* address) noexcept
{
#if defined(VZM_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(address));
#else
    (void)address;
#endif
}

} // namespace pyx
