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

} // namespace helpers
} // namespace brixel
