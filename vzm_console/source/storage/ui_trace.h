// One trace record of the plug-in's UI side: "UI\t" followed by the values,
// written through the process tracer; nothing is written while there is no
// tracer or it refuses the level. Never throws.
#pragma once

#include <base_services.h>

#include <pyx/trace.h>

#include <cstdint>

namespace framework {
namespace services {
namespace detail {

template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    pyx::detail::TraceLine(::GetTracer(), level, "UI\t", values...);
}

} // namespace detail
} // namespace services
} // namespace framework
