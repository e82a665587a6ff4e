#include <pyx/itracer.h>

namespace pyx {
namespace detail {

namespace {
constexpr uint32_t kInitialRecordSize = 512;
}

bool TraceRecord::Begin(ITracer* t, uint32_t level) noexcept
{
    buffer = nullptr;
    if (t == nullptr)
        return false;
    if (t->BeginRecord(level, this, kInitialRecordSize) != 0 || buffer == nullptr) {
        buffer = nullptr;
        return false;
    }
    tracer = t;
    return true;
}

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
