#include <pyx/object.h>

#include <pyx/exceptions.h>

#include <atomic>

namespace pyx {
namespace detail {

namespace {
// Hidden like the rest of the runtime: each module that links the runtime
// has its own counter.
std::atomic<int32_t> g_moduleLockCount{0};
} // namespace

const char* const kConstructionFailurePrefix = "Exception during object construction: ";

void ModuleLockIncrement() noexcept
{
    g_moduleLockCount.fetch_add(1, std::memory_order_relaxed);
}

void ModuleLockDecrement() noexcept
{
    // Release order: whatever the object did before it went away happens
    // before a reader that sees the lower count unloads the module.
    g_moduleLockCount.fetch_sub(1, std::memory_order_release);
}

int32_t ModuleLockCount() noexcept
{
    return g_moduleLockCount.load(std::memory_order_acquire);
}

result_t TraceConstructionFailure(IServiceLocator* locator) noexcept
{
    return TraceErrorThroughLocator(locator, kConstructionFailurePrefix);
}

} // namespace detail
} // namespace pyx
