// The trace forms of the inventory store: ids between "[ `" and "' ]",
// failures ending in ". Error: " with the code's name and ".", and the
// framework's check trace of a failed step.
#pragma once

#include <pyx/results_text.h>
#include <pyx/string.h>
#include <pyx/trace.h>

#include <cstdint>

namespace vzm {
namespace inventory {

// «text»: the text between the opener "[ `" and the closer "' ]".
struct Quoted
{
    const pyx::types::string8_t& text;
};
struct Quoted16
{
    const pyx::string16_t& text;
};
struct QuotedNumber
{
    uint32_t value;
};

inline pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const Quoted& q)
{
    return stream << "[ `" << q.text << "' ]";
}
inline pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const Quoted16& q)
{
    return stream << "[ `" << q.text << "' ]";
}
inline pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const QuotedNumber& q)
{
    return stream << "[ `" << static_cast<unsigned long long>(q.value) << "' ]";
}

// ". Error: " + name + ".".
struct ErrorName
{
    pyx::result_t code;
};
inline pyx::detail::TraceStream& operator<<(pyx::detail::TraceStream& stream, const ErrorName& e)
{
    return stream << ". Error: " << pyx::detail::GetResultCodeText(e.code) << ".";
}

// The check trace of a failed step at level 300: file ":" line "("
// expression "),(PYX_SUCCEEDED(_result)) failed: result = 0x........".
// Returns `result`.
inline pyx::result_t TraceCheck(pyx::ITracer* tracer, const char* file, int32_t line,
                                const char* expression, pyx::result_t result) noexcept
{
    if (PYX_FAILED(result))
        pyx::detail::TraceLine(
            tracer, pyx::trace_level::Error,
            pyx::detail::TraceCheckLocation{file, line, expression, "PYX_SUCCEEDED(_result)"},
            "result = ", pyx::detail::TraceResult{result});
    return result;
}

// The check trace of a failed condition: "...(bool) failed: result = false".
inline void TraceCheckFalse(pyx::ITracer* tracer, const char* file, int32_t line,
                            const char* expression, const char* condition = "bool") noexcept
{
    pyx::detail::TraceLine(tracer, pyx::trace_level::Error,
                           pyx::detail::TraceCheckLocation{file, line, expression, condition},
                           "result = false");
}

} // namespace inventory
} // namespace vzm

// A step whose failure is traced in the check form and returned.
#define VZM_INVENTORY_CHECK(_tracer, _file, _expression)                                           \
    ::vzm::inventory::TraceCheck((_tracer), (_file), __LINE__, #_expression, (_expression))
