// What the runtime's waiting loops share: the hint to the processor between
// two looks at a word, and how long a waiter polls before it sleeps.
#pragma once

#include <cstdint>

namespace pyx {
namespace detail {

// The polls of a waiter before it sleeps, on a machine with two or more
// processors; on one, a waiter never busy-waits.
constexpr int32_t kSpinCount = 1000;

// Tells the processor that the caller is polling a word another thread is
// about to change.
inline void PauseHint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

} // namespace detail
} // namespace pyx
