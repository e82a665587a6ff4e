#include <brixel/exceptions.h>

namespace brixel {
namespace helpers {

const char* Exception::what() const noexcept
{
    return "Exception";
}

const char* NamedObjectError::what() const noexcept
{
    return "NamedObjectError";
}

void NamedObjectError::AppendDetails(pyx::detail::FormatTarget& formatter) const
{
    formatter << "'" << m_name << "'";
}

const char* SerializableObjectError::what() const noexcept
{
    return "SerializableObjectError";
}

void SerializableObjectError::AppendDetails(pyx::detail::FormatTarget& formatter) const
{
    formatter << pyx::detail::FormattedText{"{serid:"} << pyx::detail::FormattedText{"0x"}
              << pyx::detail::FormattedValue<int32_t>(static_cast<int32_t>(m_serid), 8, u'0')
              << pyx::detail::FormattedText{"}"};
}

} // namespace helpers
} // namespace brixel
