#include <pyx/exceptions.h>

#include <pyx/iservicelocator.h>
#include <pyx/itracer.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <new>
#include <stdexcept>

namespace pyx {

namespace detail {
const char* const kObjectClientFile = "pyx\\rtl\\error_handling\\../objclient";
} // namespace detail

// --- Exception -----------------------------------------------------------------

Exception::~Exception() = default;

Exception::Exception(const Exception& other)
    : std::exception(other), m_file(other.m_file), m_line(other.m_line), m_subcode(other.m_subcode),
      m_description(other.m_description),
      m_nested(other.m_nested ? other.m_nested->Clone() : nullptr)
{
}

Exception& Exception::operator=(const Exception& other)
{
    if (this != &other) {
        std::unique_ptr<Exception> nested(other.m_nested ? other.m_nested->Clone() : nullptr);
        m_description = other.m_description;
        m_file = other.m_file;
        m_line = other.m_line;
        m_subcode = other.m_subcode;
        m_nested = std::move(nested);
    }
    return *this;
}

string16_t Exception::GetDescription() const
{
    return m_description;
}

string16_t Exception::GetDisplayText() const
{
    try {
        string16_t text = text::MbToString16(what());
        detail::FormatTarget formatter(text);
        formatter << " - " << GetDescription() << ". At ";
        if (m_file)
            text.append(text::MbToString16(m_file));
        formatter << "(" << m_line << ") ";
        return text;
    } catch (const std::bad_alloc&) {
        return string16_t();
    }
}

void Exception::SetNested(const Exception& nested)
{
    m_nested.reset(nested.Clone());
}

void Exception::AppendDescription(const char* text)
{
    if (!text)
        return;
    for (; *text; ++text) {
        const char16_t unit = static_cast<unsigned char>(*text);
        m_description.push_back(unit);
    }
}

void Exception::AppendDescription(const char16_t* text, uint32_t length)
{
    if (text && length)
        m_description.append(text, length);
}

void Exception::AppendDescriptionSigned(long long value)
{
    const detail::FormatSpec spec;
    if (value < 0)
        detail::FormatAppendNumber(
            m_description, spec,
            static_cast<uint64_t>(0ull - static_cast<unsigned long long>(value)), 10, u"-", 1);
    else
        detail::FormatAppendNumber(m_description, spec, static_cast<uint64_t>(value), 10, nullptr,
                                   0);
}

void Exception::AppendDescriptionUnsigned(unsigned long long value)
{
    const detail::FormatSpec spec;
    detail::FormatAppendNumber(m_description, spec, static_cast<uint64_t>(value), 10, nullptr, 0);
}

// --- concrete classes --------------------------------------------------------------

namespace {

// "iid:" and eight hexadecimal digits, after ": " when the text so far is not
// empty.
void AppendIid(string16_t& text, iid_t iid)
{
    detail::FormatTarget formatter(text);
    if (!text.empty())
        formatter << ": ";
    formatter << "iid:" << detail::FormattedValue<int32_t>(static_cast<int32_t>(iid), 8, u'0');
}

} // namespace

const char* RuntimeError::what() const noexcept
{
    return "RuntimeError";
}
const char* CheckFailedException::what() const noexcept
{
    return "CheckFailedException";
}
const char* ResultCodeException::what() const noexcept
{
    return "ResultCodeException";
}
const char* CheckResultFailedException::what() const noexcept
{
    return "CheckResultFailedException";
}
const char* GetInterfaceException::what() const noexcept
{
    return "GetInterfaceException";
}
const char* CreateInstanceException::what() const noexcept
{
    return "CreateInstanceException";
}
const char* InvalidArgumentException::what() const noexcept
{
    return "InvalidArgumentException";
}
const char* SystemException::what() const noexcept
{
    return "SystemException";
}
const char* BadQueryInterfaceException::what() const noexcept
{
    return "BadQueryInterfaceException";
}

void ResultCodeException::AppendResultText(string16_t& target) const
{
    detail::FormatTarget formatter(target);
    if (!target.empty())
        formatter << ": ";
    formatter << detail::FormattedText{"0x"} << detail::FormattedValue<int32_t>(m_code, 8, u'0')
              << " (" << detail::GetResultCodeText(m_code) << ")";
}

string16_t ResultCodeException::GetDescription() const
{
    string16_t text = GetDescriptionText();
    AppendResultText(text);
    return text;
}

string16_t GetInterfaceException::GetDescription() const
{
    string16_t text = ResultCodeException::GetDescription();
    AppendIid(text, m_iid);
    return text;
}

string16_t CreateInstanceException::GetDescription() const
{
    string16_t text = ResultCodeException::GetDescription();
    AppendIid(text, m_iid);
    return text;
}

string16_t BadQueryInterfaceException::GetDescription() const
{
    string16_t text = GetDescriptionText();
    AppendIid(text, m_iid);
    return text;
}

namespace contract {
const char* RequireViolation::what() const noexcept
{
    return "RequireViolation";
}
const char* InvariantViolation::what() const noexcept
{
    return "InvariantViolation";
}
const char* EnsureViolation::what() const noexcept
{
    return "EnsureViolation";
}
} // namespace contract

// --- exception in flight to result code --------------------------------------------

namespace detail {

namespace {

// One record of its own per traced exception; nothing is written when the
// tracer gives no record.
template <class Value>
void TraceCaught(ITracer* tracer, uint32_t level, const char* prefix, const Value& value) noexcept
{
    TraceLine(tracer, level, prefix ? prefix : "", value);
}

result_t MapCurrentException(ITracer* tracer, uint32_t level, const char* prefix) noexcept
{
    if (!std::current_exception())
        return eUnknownException;
    try {
        throw;
    } catch (const contract::RequireViolation& e) {
        TraceCaught(tracer, level, prefix, static_cast<const Exception&>(e));
        return eRequireViolation;
    } catch (const contract::InvariantViolation& e) {
        TraceCaught(tracer, level, prefix, static_cast<const Exception&>(e));
        return eInvariantViolation;
    } catch (const contract::EnsureViolation& e) {
        TraceCaught(tracer, level, prefix, static_cast<const Exception&>(e));
        return eEnsureViolation;
    } catch (const ResultCodeException& e) {
        TraceCaught(tracer, level, prefix, static_cast<const Exception&>(e));
        // A positive code is a success and is passed on; only 0 would hide
        // the failure.
        return e.GetCode() == 0 ? eUnexpected : e.GetCode();
    } catch (const Exception& e) {
        TraceCaught(tracer, level, prefix, e);
        return eUnknownException;
    } catch (const std::bad_alloc& e) {
        TraceCaught(tracer, level, prefix, e.what());
        return eOutOfMemory;
    } catch (const std::length_error& e) {
        TraceCaught(tracer, level, prefix, e.what());
        return eOutOfMemory;
    } catch (const std::exception& e) {
        TraceCaught(tracer, level, prefix, e.what());
        return eUnknownException;
    } catch (...) {
        return eUnknownException;
    }
}

} // namespace

result_t ResultFromCurrentException() noexcept
{
    return MapCurrentException(nullptr, 0, nullptr);
}

result_t ResultFromCurrentException(ITracer* tracer, uint32_t level, const char* prefix) noexcept
{
    return MapCurrentException(tracer, level, prefix);
}

result_t TraceError(ITracer* tracer, const char* prefix) noexcept
{
    return MapCurrentException(tracer, trace_level::Error, prefix);
}

result_t TraceErrorThroughLocator(IServiceLocator* locator, const char* prefix) noexcept
{
    ITracer* tracer = nullptr;
    if (locator) {
        void* out = nullptr;
        try {
            if (PYX_SUCCEEDED(locator->GetInterface(ITracer::IID, 0, &out)))
                tracer = static_cast<ITracer*>(out);
        } catch (...) {
            // A locator that throws gives no tracer; the exception in flight
            // is still the one to map.
            tracer = nullptr;
        }
    }
    const result_t result = MapCurrentException(tracer, trace_level::Error, prefix);
    if (tracer)
        tracer->Release();
    return result;
}

} // namespace detail
} // namespace pyx
