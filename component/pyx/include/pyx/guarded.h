// The result-code border: the one place where an exception leaving a body of
// code becomes a result code at an interface that must not throw.
#pragma once

#include <pyx/exceptions.h>

namespace pyx {

// Runs `body` (which returns a result_t) and answers its result. An
// exception leaving it is traced at level 300 after `prefix` (null is no
// prefix) through `tracer` (null traces nothing) and answered as its result
// code (memory running out is 0x80000041; the full mapping is
// detail::ResultFromCurrentException's). Never throws.
template <class Body> result_t Guarded(ITracer* tracer, const char* prefix, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return detail::TraceError(tracer, prefix);
    }
}

// The same border without a trace: for code that has no tracer to report to.
template <class Body> result_t Guarded(Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return detail::ResultFromCurrentException();
    }
}

} // namespace pyx
