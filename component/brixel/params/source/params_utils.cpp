/*
 * Helpers that create console parameter trees and take them apart, plus the handler that turns the
 * exception in flight into a result code. The handler rethrows with a bare throw, so it must be
 * called from inside a catch block.
 */
#include <brixel/omnideck/params_utils.h>

#include <pyx/exceptions.h>
#include <pyx/textconv.h>

namespace utils {

void CreateParams(VDSTD::CAutoPtr<VDPAR::Params>& params)
{
    params.Reset();
    params.Attach(VDPAR_CreateParams());
}

void FreeWstrArray(VDSTD::AKWSTRARR* array) noexcept
{
    VDSTD_FreeArrayWSTR(array);
}

void GetRootParams(VDSTD::CAutoPtr<VDPAR::Params>& out, const VDPAR::Params* params)
{
    VDSTD::CAutoPtr<VDPAR::Value> root(VDPAR::GetValue(params, u"[root]"));
    out.Attach(root->GetParams());
}

} // namespace utils

namespace brixel {
namespace omnideck {

pyx::result_t HandleConverterException(pyx::ITracer* tracer) noexcept
{
    // The runtime error names the console error's source file by pointer:
    // the error stays alive until the exception has been traced.
    VDSTD::CAutoPtr<VDERR::Error> error;
    // An exception thrown from the inner handler skips its sibling handlers and lands in the outer
    // catch, so a converted console error and any other exception both end in the same TraceError
    // call.
    try {
        try {
            throw;
        } catch (VDERR::Error* raised) {
            // A null pointer can be thrown as well; a kNullError error stands in for it, so the
            // calls below have an object to work on.
            error.Attach(raised
                             ? raised
                             : VDERR_CreateError("VDSTD", VDERR::kNullError, __FILE__, __LINE__));
            VDERR::SayFailure(5, error.get(), u"ParamsConverter", __FILE__, __LINE__);
            const char16_t* message = error->GetMessage();
            throw pyx::RuntimeError(error->GetFile(), error->GetLine(),
                                    pyx::text::ToString16(message ? message : u""));
        }
    } catch (...) {
        return pyx::detail::TraceError(tracer, nullptr);
    }
}

} // namespace omnideck
} // namespace brixel
