// The Intaro service's trace forms, shared by its parts: every line starts
// with "UI", a tab and "IntaroService: "; entries name the operation the
// way the service's traces always have.
#pragma once

#include <framework/ui/base/qt_trace.h>

#include <pyx/exceptions.h>
#include <pyx/itracer.h>
#include <pyx/trace.h>

#include <cstdint>
#include <string>
#include <utility>

namespace services {
namespace intaro {

constexpr uint32_t kTraceError = 300;
constexpr uint32_t kTraceWarning = 500;
constexpr uint32_t kTraceInfo = 700;
constexpr uint32_t kTraceDetail = 800;

// The qualified names in the service's traces are part of its trace
// contract and keep the spelling they have always had.
constexpr const char* kQualified = "services::intaro::`anonymous-namespace'::IntaroService::";

class IntaroTrace
{
public:
    explicit IntaroTrace(pyx::ITracer* tracer) : m_tracer(tracer) {}

    pyx::ITracer* Tracer() const { return m_tracer; }

    template <class... Values> void operator()(uint32_t level, const Values&... values) const
    {
        pyx::detail::TraceLine(m_tracer, level, "UI\t", "IntaroService: ", values...);
    }
    // The entry of `name` at level 800.
    void Entry(const char* name) const { (*this)(kTraceDetail, kQualified, name); }
    // Inside a handler: the exception in flight as a result code, traced at
    // level 300 after the UI tag and `prefix`.
    pyx::result_t CurrentException(const std::string& prefix) const
    {
        return framework::ui::TraceCaught(m_tracer, prefix);
    }
    // `body`'s answer, or the code of what it throws, traced with `prefix`:
    // the UI side's border through the service's tracer.
    template <class Body> pyx::result_t Guarded(const char* prefix, Body&& body) const
    {
        return framework::ui::GuardSlot(m_tracer, prefix, std::forward<Body>(body));
    }

private:
    pyx::ITracer* m_tracer;
};

} // namespace intaro
} // namespace services
