// Trace records of the UI framework: "UI\t" followed by the values, where
// QString values are written as UTF-8. Never throws.
#pragma once

#include <storage/ui_trace.h>

#include <QByteArray>
#include <QString>

#include <string>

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

template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    try {
        framework::services::detail::TraceUi(level, TraceArg(values)...);
    } catch (...) {
        // Memory ran out while converting a text: the record is dropped.
    }
}

// Inside a catch block: the exception in flight traced at level 300 after
// `prefix`, by the framework's error trace function.
inline void TraceCurrentError(const std::string& prefix) noexcept
{
    pyx::detail::TraceError(::GetTracer(), prefix.c_str());
}

} // namespace detail
} // namespace ui
} // namespace framework
