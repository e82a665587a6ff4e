// Tracing of the plug-in's entry and start-up: every record goes to the
// process tracer of the base services (nothing before they start and after
// they stop), or to the tracer a test put in its place.
#pragma once

#include <pyx/trace.h>

#include <cstdint>
#include <string>

namespace product_detail {

constexpr uint32_t kTraceError = 300;
constexpr uint32_t kTraceWarning = 500;
constexpr uint32_t kTraceInfo = 700;
constexpr uint32_t kTraceDetail = 800;

pyx::ITracer* PluginTracer();
// Replaces the process tracer for the plug-in's records (null restores it);
// answers the one set before. The caller keeps the tracer alive.
pyx::ITracer* SetPluginTracerForTest(pyx::ITracer* tracer);

// One record "UI\t" followed by `values`.
template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    pyx::detail::TraceLine(PluginTracer(), level, "UI\t", values...);
}

// Inside a catch block: `prefix` followed by the exception's description.
void TraceCurrentException(uint32_t level, const std::string& prefix) noexcept;

// A name for traces: "(null)" for a null text.
inline const char* TraceName(const char* name) noexcept
{
    return name ? name : "(null)";
}

} // namespace product_detail
