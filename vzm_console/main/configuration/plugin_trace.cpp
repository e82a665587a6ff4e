/*
 * Picks the tracer for the plug-in's records, a test's replacement before the process tracer, and
 * traces the exception being handled.
 */
#include "plugin_trace.h"

#include <base_services.h>

#include <pyx/exceptions.h>

#include <atomic>

namespace product_detail {
namespace {

std::atomic<pyx::ITracer*> g_testTracer{nullptr};

} // namespace

pyx::ITracer* PluginTracer()
{
    // Looked up for every record, so a replaced or stopped tracer takes effect at once.
    pyx::ITracer* tracer = g_testTracer.load();
    return tracer ? tracer : ::GetTracer();
}

pyx::ITracer* SetPluginTracerForTest(pyx::ITracer* tracer)
{
    return g_testTracer.exchange(tracer);
}

void TraceCurrentException(uint32_t level, const std::string& prefix) noexcept
{
    pyx::detail::ResultFromCurrentException(PluginTracer(), level, prefix.c_str());
}

} // namespace product_detail
