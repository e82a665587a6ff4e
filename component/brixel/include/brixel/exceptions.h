// The errors of the application-core helpers. All carry a message and a
// result code (0x8000004B until the failing step's result is attached):
//     throw brixel::helpers::Exception(u"Failed to init Brenn")
//         << pyx::detail::ErrorResult(code) << pyx::detail::ErrorFile(__FILE__)
//         << pyx::detail::ErrorLine(__LINE__);
#pragma once

#include <pyx/exceptions.h>
#include <pyx/format.h>
#include <pyx/string.h>

#include <cstdint>

namespace brixel {
namespace helpers {

// The exceptions of the console plug-in's helpers: a message and a result
// code (0x8000004B until the failing step's result is attached), no location
// until attributes give one. GetDescription: the message in double quotes
// and a blank, the class's details (Derived::AppendDetails, which must be
// public), ": " and the result text of pyx::detail::FormatResult.
template <class Derived, class Base>
class PYX_EXPORT ExceptionBase : public pyx::ExceptionBase<Derived, Base>
{
public:
    pyx::string16_t GetDescription() const override
    {
        pyx::string16_t text;
        pyx::detail::FormatTarget formatter(text);
        formatter << "\"" << this->GetDescriptionText() << "\" ";
        static_cast<const Derived&>(*this).AppendDetails(formatter);
        formatter << ": ";
        pyx::detail::FormatResult(formatter, this->GetCode());
        return text;
    }

    // No details by default.
    void AppendDetails(pyx::detail::FormatTarget&) const {}

protected:
    explicit ExceptionBase(const pyx::string16_t& message)
        : pyx::ExceptionBase<Derived, Base>(nullptr, 0, pyx::eUnspecifiedError, message)
    {
    }
};

// A structure descriptor could not be had for a serialization id. Details:
// "{serid:0x" and eight hexadecimal digits "}".
class PYX_EXPORT SerializableObjectError
    : public ExceptionBase<SerializableObjectError, pyx::ResultCodeException>
{
public:
    SerializableObjectError(const pyx::string16_t& description, uint32_t serid)
        : ExceptionBase(description), m_serid(serid)
    {
    }
    const char* what() const noexcept override;
    void AppendDetails(pyx::detail::FormatTarget& formatter) const;
    uint32_t GetSerid() const noexcept { return m_serid; }

private:
    uint32_t m_serid;
};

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
