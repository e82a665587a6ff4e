// The one reference count of every counted object above the platform layer.
//
// Memory ordering: an increment only needs atomicity (relaxed), because
// whoever increments already holds a reference, so the object cannot be
// destroyed concurrently. A decrement is acq_rel: the release half publishes
// every write this thread made to the object before dropping its reference;
// the acquire half, which matters for the thread that reaches zero, makes
// all those writes visible before it destroys the object.
#pragma once

#include <atomic>
#include <cassert>
#include <cstdint>

namespace pyx {
namespace detail {

class RefCount
{
public:
    explicit RefCount(int32_t initial = 1) noexcept : m_count(initial) {}
    RefCount(const RefCount&) = delete;
    RefCount& operator=(const RefCount&) = delete;

    // The count after the increment.
    uint32_t Increment() noexcept
    {
        return static_cast<uint32_t>(m_count.fetch_add(1, std::memory_order_relaxed) + 1);
    }

    // The count after the decrement; 0 means the caller held the last
    // reference and must destroy the object. Going below zero is a broken
    // invariant (a Release without its AddRef).
    uint32_t Decrement() noexcept
    {
        const int32_t count = m_count.fetch_sub(1, std::memory_order_acq_rel) - 1;
        assert(count >= 0 && "reference count below zero");
        return static_cast<uint32_t>(count);
    }

    // A snapshot, for tests and diagnostics only: another thread may change
    // it at once.
    uint32_t Value() const noexcept
    {
        return static_cast<uint32_t>(m_count.load(std::memory_order_acquire));
    }

private:
    std::atomic<int32_t> m_count;
};

} // namespace detail
} // namespace pyx
