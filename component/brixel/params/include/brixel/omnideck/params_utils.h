// Helpers over console parameter trees shared by the params converter and
// the settings exchange.
#pragma once

#include <console/vdpar.h>
#include <pyx/itracer.h>
#include <pyx/results.h>

namespace utils {

// An empty container into `params` (VDPAR_CreateParams); the handle is null
// again when creation raises, and the error passes on.
void CreateParams(VDSTD::CAutoPtr<VDPAR::Params>& params);

// Frees the array through VDSTD_FreeArrayWSTR. Never raises.
void FreeWstrArray(VDSTD::AKWSTRARR* array) noexcept;

// The container held by the params value "[root]" of `params` (null when the
// value holds none), through the console's throwing getter.
void GetRootParams(VDSTD::CAutoPtr<VDPAR::Params>& out, const VDPAR::Params* params);

} // namespace utils

namespace brixel {
namespace omnideck {

// Inside a catch handler: answers the failure code of the exception in
// flight. A console error (a null one stands for "VDSTD" 1183) is reported
// with VDERR::SayFailure at level 5 under "ParamsConverter" and becomes a
// pyx::RuntimeError with the error's source position and message; that
// exception, or any other, is traced at level 300 through `tracer` (null
// traces nothing) and mapped to its result code.
pyx::result_t HandleConverterException(pyx::ITracer* tracer) noexcept;

} // namespace omnideck
} // namespace brixel
