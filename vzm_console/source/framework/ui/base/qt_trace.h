// Trace lines of the plug-in's UI side, and the border of every call that Qt
// or a script makes into it. A line begins with the UI tag "UI\t", which the
// functions here write themselves; QString values are written as UTF-8.
// Nothing here throws.
#pragma once

#include <storage/ui_trace.h>

#include <QByteArray>
#include <QString>

#include <string>
#include <type_traits>
#include <utility>

namespace framework {
namespace ui {

// The tag at the start of the UI side's lines.
constexpr char kUiTraceTag[] = "UI\t";

// What comes before an exception's description in a line of the border: the
// UI tag and a text (what a text converts to), or the text alone (Untagged)
// for the lines that have always begun with words of their own ("UI:
// WindowNotifier: ...", "VCenterViewModel: ..."). A null text is empty. It
// holds pointers only, and lives for the call it is handed to.
class TracePrefix
{
public:
    TracePrefix(const char* text) noexcept : TracePrefix(kUiTraceTag, text) {}
    TracePrefix(const std::string& text) noexcept : TracePrefix(text.c_str()) {}

    const char* Tag() const noexcept { return m_tag; }
    const char* Text() const noexcept { return m_text; }

private:
    friend TracePrefix Untagged(const char* text) noexcept;
    TracePrefix(const char* tag, const char* text) noexcept : m_tag(tag), m_text(text ? text : "")
    {
    }

    const char* m_tag;
    const char* m_text;
};

inline TracePrefix Untagged(const char* text) noexcept
{
    return TracePrefix("", text);
}

inline TracePrefix Untagged(const std::string& text) noexcept
{
    return Untagged(text.c_str());
}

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

} // namespace detail

// One line at `level`: the UI tag, then the values. They are converted only
// once the tracer has taken the level: a line the level drops costs no
// conversion of its texts.
template <class... Values> void TraceUi(uint32_t level, const Values&... values) noexcept
{
    pyx::detail::TraceRecord record;
    if (!record.Begin(::GetTracer(), level))
        return;
    pyx::detail::TraceStream stream(&record); // commits what was written
    try {
        // Unqualified, so that a value's own TraceArg is found beside it.
        using detail::TraceArg;
        stream << kUiTraceTag;
        (void)(stream << ... << TraceArg(values));
    } catch (...) {
        // Memory ran out while converting a text: the line ends there.
    }
}

// Inside a catch block: the exception in flight traced through `tracer` at
// level 300, after `prefix`, and answered as its result code (memory running
// out is 0x80000041; the rest as pyx::detail::ResultFromCurrentException
// maps them). A null tracer traces nothing.
inline pyx::result_t TraceCaught(pyx::ITracer* tracer, TracePrefix prefix) noexcept
{
    if (*prefix.Tag() == '\0')
        return pyx::detail::TraceError(tracer, prefix.Text());
    std::string line;
    bool joined = true;
    try {
        line = prefix.Tag();
        line += prefix.Text();
    } catch (...) {
        // No room for the joined text: the line keeps the text alone.
        joined = false;
    }
    // Out of the handler above, the exception in flight is the caller's
    // again.
    return pyx::detail::TraceError(tracer, joined ? line.c_str() : prefix.Text());
}

// The same through the process tracer.
inline pyx::result_t TraceCaught(TracePrefix prefix) noexcept
{
    return TraceCaught(::GetTracer(), prefix);
}

// The border of a Qt slot (and of any call Qt or a script makes into the
// UI): the one place where an exception leaving `body` is traced at level
// 300 after `prefix` (TraceCaught) and goes no further. This form answers
// nothing.
template <class Body> void GuardSlot(TracePrefix prefix, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        TraceCaught(prefix);
    }
}

// The same border for a body that answers a value: its value, or `failed`
// once an exception has left it and been traced.
template <class Failed, class Body>
std::invoke_result_t<Body&> GuardSlot(TracePrefix prefix, Failed&& failed, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        TraceCaught(prefix);
    }
    return std::forward<Failed>(failed);
}

// The same border for a body that answers a result code, traced through
// `tracer`: the body's code, or that of the exception that left it.
template <class Body>
pyx::result_t GuardSlot(pyx::ITracer* tracer, TracePrefix prefix, Body&& body) noexcept
{
    try {
        return body();
    } catch (...) {
        return TraceCaught(tracer, prefix);
    }
}

} // namespace ui
} // namespace framework
