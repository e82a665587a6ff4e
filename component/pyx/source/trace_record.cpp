/*
 * Hands a record's text to its tracer once, making repeated commits do nothing.
 */
#include <pyx/itracer.h>

namespace pyx {
namespace detail {

void TraceRecord::Commit(uint32_t length) noexcept
{
    if (buffer == nullptr)
        return;
    char* old = buffer;
    buffer = nullptr;
    tracer->CommitRecord(old, length);
}

} // namespace detail
} // namespace pyx
