#include <pyx/contracts.h>

#include <sstream>

namespace code_contracts {

namespace {

std::string BuildWhat(const SourceInfo& info, const std::string& description)
{
    // The line runs straight into "Description: " (no separator): the text
    // stays as it has always been written to the logs.
    std::ostringstream text;
    text << "Contract Violation! "
         << "Violated argument '" << (info.expression ? info.expression : "") << "' at "
         << (info.function ? info.function : "") << " at " << (info.file ? info.file : "") << ":"
         << info.line << "Description: " << description;
    return text.str();
}

} // namespace

ContractViolationException::ContractViolationException(const SourceInfo& info,
                                                       const std::string& description)
    : std::runtime_error(BuildWhat(info, description)), m_info(info), m_description(description)
{
}

template class NullPointerException<RequireViolationException>;
template class NullPointerException<InvariantViolationException>;
template class NotNullPointerException<InvariantViolationException>;

namespace detail {

const char* const kFalseDescription = "boolean value or expression result is false";
const char* const kTrueDescription = "boolean value or expression result is true";
const char* const kNullDescription = "unexpected null pointer";
const char* const kNotNullDescription = "unexpected not null pointer";

void ThrowRequireViolation(const SourceInfo& info)
{
    throw RequireViolationException(info, kFalseDescription);
}

void ThrowInvariantViolation(const SourceInfo& info, bool value)
{
    throw InvariantViolationException(info, value ? kTrueDescription : kFalseDescription);
}

void ThrowRequireNull(const SourceInfo& info)
{
    throw NullPointerException<RequireViolationException>(info, kNullDescription);
}

void ThrowInvariantNull(const SourceInfo& info)
{
    throw NullPointerException<InvariantViolationException>(info, kNullDescription);
}

void ThrowInvariantNotNull(const SourceInfo& info)
{
    throw NotNullPointerException<InvariantViolationException>(info, kNotNullDescription);
}

} // namespace detail
} // namespace code_contracts
