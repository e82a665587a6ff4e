// One trace record of the plug-in's UI side: "UI\t" followed by the values,
// written through the process tracer; nothing is written while there is no
// tracer or it refuses the level. Never throws.
#pragma once

#include <base_services.h>

#include <pyx/guarded.h>
#include <pyx/trace.h>

#include <cstdint>
#include <utility>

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
template <class Body> pyx::result_t GuardedUi(const char* prefix, Body&& body) noexcept
{
    return pyx::Guarded(::GetTracer(), prefix, std::forward<Body>(body));
}

} // namespace detail
} // namespace services
} // namespace framework
