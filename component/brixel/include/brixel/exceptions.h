// The errors of the application-core helpers. Both carry a message and a
// result code (0x8000004B until the failing step's result is attached):
//     throw brixel::helpers::Exception(u"Failed to init Brenn")
//         << pyx::detail::ErrorResult(code) << pyx::detail::ErrorFile(__FILE__)
//         << pyx::detail::ErrorLine(__LINE__);
#pragma once

#include <pyx/exceptions.h>

namespace brixel {
namespace helpers {

// GetDescription: "message" : result text.
class PYX_EXPORT Exception : public ExceptionBase<Exception, pyx::ResultCodeException>
{
public:
    explicit Exception(const pyx::string16_t& message) : ExceptionBase(message) {}
    const char* what() const noexcept override;
};

// An error about a named object (a module path, ...). GetDescription:
// "message" 'name': result text.
class PYX_EXPORT NamedObjectError : public ExceptionBase<NamedObjectError, pyx::ResultCodeException>
{
public:
    NamedObjectError(const pyx::string16_t& message, const pyx::string16_t& name)
        : ExceptionBase(message), m_name(name)
    {
    }
    const char* what() const noexcept override;
    void AppendDetails(pyx::detail::FormatTarget& formatter) const;
    const pyx::string16_t& GetName() const noexcept { return m_name; }

private:
    pyx::string16_t m_name;
};

} // namespace helpers
} // namespace brixel
