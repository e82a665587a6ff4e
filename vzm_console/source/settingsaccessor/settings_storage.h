// Every access of the settings accessors to the console's settings
// storages and task parameters: the arguments are checked, the console is
// called, console errors become result codes, and what was read or written
// is traced.
//
// Only console errors (VDERR::Error*) are caught here; every caught error is
// reported with VDERR::SayFailure, a null one as a new "VDSTD" 1183. Other
// exceptions pass to the caller.
//
// Results: 0; 0x80000046 for a null argument (before any console call);
// 0x8000004c when a section or the task parameters are missing (console
// codes 1125 and 1186); 0x80000045 when the console refuses a write (1184);
// 0x80000040 for any other console error.
//
// Trees are traced as two records: the headline at the operation's level,
// and at level 1000 the headline followed by the tree's dump (secrets
// masked), built only when the tracer takes that record.
#pragma once

#include <console/console_objects.h>
#include <console/vdpar.h>
#include <pyx/itracer.h>
#include <pyx/results.h>
#include <pyx/trace.h>
#include <utils/params_utils.h>

#include <base_services.h>

namespace framework {
namespace detail {

// The level of parameter-tree dumps.
constexpr uint32_t kTreeTraceLevel = pyx::trace_level::Debug;

// The headline ("UI\t" first) at `level`, then the headline and the dump of
// `tree` at kTreeTraceLevel.
template <class... Parts>
void TraceWithTree(uint32_t level, VDPAR::Params* tree, const Parts&... parts)
{
    pyx::ITracer* tracer = GetTracer();
    pyx::detail::TraceLine(tracer, level, "UI\t", parts...);
    pyx::detail::TraceRecord record;
    if (record.Begin(tracer, kTreeTraceLevel))
        pyx::detail::WriteTraceRecord(record, "UI\t", parts...,
                                      ::utils::DumpVDParams(u"", u"", tree, true));
}

// The error's message, "(null)" when it has none.
inline const char16_t* MessageOf(const VDERR::Error* error)
{
    const char16_t* message = error ? error->GetMessage() : nullptr;
    return message ? message : u"(null)";
}

} // namespace detail
} // namespace framework

// Whether the section can be read. Traces nothing.
pyx::result_t IsSSPresent(VDSS::SettingsStorage* storage, const char16_t* product,
                          const char16_t* version, const char16_t* section);

// Reads the section into *out (which then holds it).
pyx::result_t ReadSS(VDSS::SettingsStorage* storage, const char16_t* product,
                     const char16_t* version, const char16_t* section,
                     VDSTD::CAutoPtr<VDPAR::Params>* out);

// Creates the product, version and section levels as needed (an existing
// level is not an error) and writes the container into the section. A
// failed creation step writes nothing.
pyx::result_t SaveSS(VDSS::SettingsStorage* storage, const char16_t* product,
                     const char16_t* version, const char16_t* section, VDPAR::Params* params);

// A copy of the task parameters into *out; 0x8000004c (and *out untouched)
// when the object holds none.
pyx::result_t ReadTaskSettings(VDPAR::Params* taskParams, VDSTD::CAutoPtr<VDPAR::Params>* out);

// Sets every value of `source` into `target` by name (a value replaces the
// old one whole). "TASK_SETTINGS_BASE" is removed from the target only when
// the source has none, after the other values are written: a failure part
// way never leaves the task without its settings.
pyx::result_t SaveTaskSettings(VDPAR::Params* target, VDPAR::Params* source);
