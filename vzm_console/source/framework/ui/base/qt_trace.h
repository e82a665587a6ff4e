// Trace records of the UI framework: "UI\t" followed by the values, where
// QString values are written as UTF-8. Never throws.
#pragma once

#include <storage/ui_trace.h>

#include <QByteArray>
#include <QString>

#include <string>
#include <type_traits>
#include <utility>

namespace framework {
namespace ui {
namespace detail {

template <class T> const T& TraceArg(const T& value) noexcept
{
    return value;
}

inline std::string TraceArg(const QString& value)
{
    return value.toStdString();
}

inline std::string TraceArg(const QByteArray& value)
{
    return value.toStdString();
}

// The values are converted only once the tracer has taken the level: a line
// the level drops costs no conversion of its texts.
template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    pyx::detail::TraceRecord record;
    if (!record.Begin(::GetTracer(), level))
        return;
    pyx::detail::TraceStream stream(&record); // commits what was written
    try {
        stream << "UI\t";
        (void)(stream << ... << TraceArg(values));
    } catch (...) {
        // Memory ran out while converting a text: the line ends there.
    }
}

// Inside a catch block: the exception in flight traced at level 300 after
// `prefix`, by the framework's error trace function.
inline void TraceCurrentError(const std::string& prefix) noexcept
{
    pyx::detail::TraceError(::GetTracer(), prefix.c_str());
}

} // namespace detail

// The border of a Qt slot (and of any call Qt or a script makes into the
// UI): the one place where an exception leaving `body` is traced at level
// 300 after `prefix`, as `detail::TraceCurrentError` does, and goes no
// further. This form answers nothing. Never throws.
template <class Body> void Guarded(const char* prefix, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), prefix);
    }
}

// The same border for a body that answers a value: its value, or `failed`
// once an exception has left it and been traced.
template <class Failed, class Body>
std::invoke_result_t<Body&> Guarded(const char* prefix, Failed&& failed, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        pyx::detail::TraceError(::GetTracer(), prefix);
    }
    return std::forward<Failed>(failed);
}

} // namespace ui
} // namespace framework
