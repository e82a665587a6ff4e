// One trace record of the plug-in's UI side: "UI\t" followed by the values,
// written through the process tracer; nothing is written while there is no
// tracer or it refuses the level. Never throws.
#pragma once

#include <base_services.h>

#include <pyx/exceptions.h>
#include <pyx/trace.h>

#include <cstdint>

namespace framework {
namespace services {
namespace detail {

template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    pyx::detail::TraceLine(::GetTracer(), level, "UI\t", values...);
}

// The result-code border of a storage operation: an exception leaving
// `body` is traced after `prefix` (which starts with "UI\t") and answered as
// its result code, memory running out as 0x80000041.
template <class Body> pyx::result_t GuardedUi(const char* prefix, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return pyx::detail::TraceError(::GetTracer(), prefix);
    }
}

} // namespace detail
} // namespace services
} // namespace framework
