// The exception family of the framework. Inside a deliverable failures
// travel as these exceptions; at every interface border one catch-all turns
// the exception in flight back into a result code (ResultFromCurrentException,
// TraceError, TraceErrorThroughLocator) and traces it where a tracer is at
// hand:
//     catch (...) {
//         return pyx::detail::TraceError(m_tracer, nullptr);
//     }
//
// Exceptions are values: thrown by value, caught by reference. Texts are
// appended to the description before the throw:
//     throw pyx::RuntimeError(__FILE__, __LINE__, u"Cannot open ") << name << ", " << 5;
// The source file is kept as a pointer to the literal and never copied.
//
// The classes have default visibility so that they can be caught across
// module borders.
#pragma once

#include <pyx/format.h>
#include <pyx/results.h>
#include <pyx/results_text.h>
#include <pyx/string.h>

#include <cstdint>
#include <exception>
#include <memory>
#include <type_traits>

namespace pyx {

class ITracer;
class IServiceLocator;

namespace detail {

// A field value set on an exception after its construction, in a chain:
//     throw pyx::SystemException() << pyx::detail::ErrorDescription(u"...")
//         << pyx::detail::ErrorResult(code) << pyx::detail::ErrorFile(__FILE__)
//         << pyx::detail::ErrorLine(__LINE__);
template <class Tag, class T> struct ExceptionInfoHolder
{
    T value;
};

struct DescriptionInfoTag;
struct ResultInfoTag;
struct FileInfoTag;
struct LineInfoTag;

using DescriptionInfo = ExceptionInfoHolder<DescriptionInfoTag, string16_t>;
using ResultInfo = ExceptionInfoHolder<ResultInfoTag, result_t>;
using FileInfo = ExceptionInfoHolder<FileInfoTag, const char*>;
using LineInfo = ExceptionInfoHolder<LineInfoTag, int32_t>;

// Replaces the description.
inline DescriptionInfo ErrorDescription(string16_t text)
{
    return DescriptionInfo{static_cast<string16_t&&>(text)};
}
// Sets the result code (classes of the ResultCodeException branch only).
inline ResultInfo ErrorResult(result_t code) noexcept
{
    return ResultInfo{code};
}
// `file` must outlive the exception (a literal).
inline FileInfo ErrorFile(const char* file) noexcept
{
    return FileInfo{file};
}
inline LineInfo ErrorLine(int32_t line) noexcept
{
    return LineInfo{line};
}

// The source location that the object-client helpers give their exceptions
// (lines 73 creation, 104 GetInterface, 131 QueryInterface).
extern const char* const kObjectClientFile;
constexpr int32_t kCreateInstanceLine = 73;
constexpr int32_t kGetInterfaceLine = 104;
constexpr int32_t kQueryInterfaceLine = 131;

} // namespace detail

// The root of the family. what() is answered by each concrete class with its
// own class name.
class PYX_EXPORT Exception : public std::exception
{
public:
    ~Exception() override;

    // The human-readable text: the description, extended by the classes
    // below. Lets std::bad_alloc pass.
    virtual string16_t GetDescription() const;
    // Throws a copy of the most derived object.
    [[noreturn]] virtual void Rethrow() const = 0;
    // A heap copy of the most derived object; the caller owns it.
    virtual Exception* Clone() const = 0;

    // One line: class name, " - ", description, ". At ", file, "(", line,
    // ") ". Empty when memory runs out while it is built. Lets std::bad_cast
    // pass when the class name or file is not valid multibyte text.
    string16_t GetDisplayText() const;

    const char* GetFile() const noexcept { return m_file; }
    int32_t GetLine() const noexcept { return m_line; }
    int32_t GetSubcode() const noexcept { return m_subcode; }
    // The description field alone.
    const string16_t& GetDescriptionText() const noexcept { return m_description; }
    // The inner exception, or null; owned by this exception.
    const Exception* GetNested() const noexcept { return m_nested.get(); }

    void SetDescription(const string16_t& description) { m_description = description; }
    // `file` must outlive the exception (a literal); null means no location.
    void SetFile(const char* file) noexcept { m_file = file; }
    void SetLine(int32_t line) noexcept { m_line = line; }
    // Stores a clone of `nested` (replacing any earlier one).
    void SetNested(const Exception& nested);

protected:
    Exception() noexcept = default;
    Exception(const char* file, int32_t line) noexcept : m_file(file), m_line(line) {}
    Exception(const char* file, int32_t line, const string16_t& description)
        : m_file(file), m_line(line), m_description(description)
    {
    }
    // Copies the location, subcode and description (with its allocator) and
    // clones the nested exception.
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);

    // The description builders behind operator<<.
    void AppendDescription(const char* text);
    void AppendDescription(const char16_t* text, uint32_t length);
    void AppendDescriptionSigned(long long value);
    void AppendDescriptionUnsigned(unsigned long long value);

private:
    const char* m_file = nullptr;
    int32_t m_line = 0;
    int32_t m_subcode = 0;
    string16_t m_description;
    std::unique_ptr<Exception> m_nested;
};

// Gives Derived its Rethrow and Clone (both keep the most derived type) and
// the description builders that return Derived, so that a throw statement
// chains texts.
template <class Derived, class Base> class PYX_EXPORT ExceptionBase : public Base
{
public:
    [[noreturn]] void Rethrow() const override { throw static_cast<const Derived&>(*this); }
    Exception* Clone() const override { return new Derived(static_cast<const Derived&>(*this)); }

    // Narrow text is widened byte by byte.
    Derived& operator<<(const char* text)
    {
        this->AppendDescription(text);
        return self();
    }
    Derived& operator<<(const types::string8_t& text)
    {
        for (char c : text) {
            const char16_t unit = static_cast<unsigned char>(c);
            this->AppendDescription(&unit, 1);
        }
        return self();
    }
    Derived& operator<<(const char16_t* text)
    {
        this->AppendDescription(text, pyx::char_traits<char16_t>::length(text));
        return self();
    }
    Derived& operator<<(const string16_t& text)
    {
        this->AppendDescription(text.data(), text.size());
        return self();
    }
    Derived& operator<<(char c)
    {
        const char16_t unit = static_cast<unsigned char>(c);
        this->AppendDescription(&unit, 1);
        return self();
    }
    // Integers in decimal, signed or unsigned as declared.
    template <class I,
              std::enable_if_t<std::is_integral<I>::value && !std::is_same<I, bool>::value &&
                                   !std::is_same<I, char>::value,
                               int> = 0>
    Derived& operator<<(I value)
    {
        if (std::is_signed<I>::value)
            this->AppendDescriptionSigned(static_cast<long long>(value));
        else
            this->AppendDescriptionUnsigned(static_cast<unsigned long long>(value));
        return self();
    }

    Derived& operator<<(const detail::DescriptionInfo& info)
    {
        self().SetDescription(info.value);
        return self();
    }
    Derived& operator<<(const detail::ResultInfo& info)
    {
        self().SetCode(info.value);
        return self();
    }
    Derived& operator<<(const detail::FileInfo& info)
    {
        self().SetFile(info.value);
        return self();
    }
    Derived& operator<<(const detail::LineInfo& info)
    {
        self().SetLine(info.value);
        return self();
    }

protected:
    using Base::Base;

private:
    Derived& self() noexcept { return static_cast<Derived&>(*this); }
};

class PYX_EXPORT RuntimeError : public ExceptionBase<RuntimeError, Exception>
{
public:
    RuntimeError(const char* file, int32_t line, const string16_t& description)
        : ExceptionBase(file, line, description)
    {
    }
    const char* what() const noexcept override;
};

// A failed check; texts are appended with operator<<.
class PYX_EXPORT CheckFailedException : public ExceptionBase<CheckFailedException, Exception>
{
public:
    CheckFailedException(const char* file, int32_t line) noexcept : ExceptionBase(file, line) {}
    const char* what() const noexcept override;
};

// An exception that carries a result code. GetDescription: the description,
// ": " when it is not empty, "0x" and eight hexadecimal digits, " (", the
// code's text, ")".
class PYX_EXPORT ResultCodeException : public ExceptionBase<ResultCodeException, Exception>
{
public:
    ResultCodeException(const char* file, int32_t line, result_t code,
                        const string16_t& description)
        : ExceptionBase(file, line, description), m_code(code)
    {
    }
    // Without a location.
    ResultCodeException(result_t code, const string16_t& description)
        : ExceptionBase(nullptr, 0, description), m_code(code)
    {
    }

    const char* what() const noexcept override;
    string16_t GetDescription() const override;

    result_t GetCode() const noexcept { return m_code; }
    void SetCode(result_t code) noexcept { m_code = code; }

protected:
    // For classes that have no code yet (an attribute sets it).
    ResultCodeException(const char* file, int32_t line, result_t code) noexcept
        : ExceptionBase(file, line), m_code(code)
    {
    }
    // The ResultCodeException text, into `target`.
    void AppendResultText(string16_t& target) const;

private:
    result_t m_code;
};

// A call returned a failure; texts are appended with operator<<.
class PYX_EXPORT CheckResultFailedException
    : public ExceptionBase<CheckResultFailedException, ResultCodeException>
{
public:
    CheckResultFailedException(const char* file, int32_t line, result_t code) noexcept
        : ExceptionBase(file, line, code)
    {
    }
    const char* what() const noexcept override;
};

// A service locator did not answer an interface. GetDescription: the
// ResultCodeException text, ": iid:" and the id as eight hexadecimal digits.
class PYX_EXPORT GetInterfaceException
    : public ExceptionBase<GetInterfaceException, ResultCodeException>
{
public:
    GetInterfaceException(iid_t iid, const char* file, int32_t line, result_t code) noexcept
        : ExceptionBase(file, line, code), m_iid(iid)
    {
    }
    const char* what() const noexcept override;
    string16_t GetDescription() const override;
    iid_t GetIid() const noexcept { return m_iid; }

private:
    iid_t m_iid;
};

// Creating an object through its factory failed; located at the object-client
// header, with interface id 0. Described like GetInterfaceException.
class PYX_EXPORT CreateInstanceException
    : public ExceptionBase<CreateInstanceException, ResultCodeException>
{
public:
    explicit CreateInstanceException(result_t code) noexcept
        : ExceptionBase(detail::kObjectClientFile, detail::kCreateInstanceLine, code)
    {
    }
    const char* what() const noexcept override;
    string16_t GetDescription() const override;
    iid_t GetIid() const noexcept { return m_iid; }

private:
    iid_t m_iid = 0;
};

// Always carries 0x80000046.
class PYX_EXPORT InvalidArgumentException
    : public ExceptionBase<InvalidArgumentException, ResultCodeException>
{
public:
    InvalidArgumentException(const char* file, int32_t line, const string16_t& description)
        : ExceptionBase(file, line, eInvalidArgument, description)
    {
    }
    const char* what() const noexcept override;
};

// A failed platform call. The default form has code 0 and no location; the
// thrower attaches description, code, file and line as attributes.
class PYX_EXPORT SystemException : public ExceptionBase<SystemException, ResultCodeException>
{
public:
    SystemException() noexcept : ExceptionBase(nullptr, 0, 0) {}
    SystemException(const char* file, int32_t line, result_t code, const string16_t& description)
        : ExceptionBase(file, line, code, description)
    {
    }
    const char* what() const noexcept override;
};

// An object did not answer an interface. GetDescription: the description,
// ": " when it is not empty, "iid:" and eight hexadecimal digits.
class PYX_EXPORT BadQueryInterfaceException
    : public ExceptionBase<BadQueryInterfaceException, Exception>
{
public:
    BadQueryInterfaceException(iid_t iid, const char* file, int32_t line) noexcept
        : ExceptionBase(file, line), m_iid(iid)
    {
    }
    const char* what() const noexcept override;
    string16_t GetDescription() const override;
    iid_t GetIid() const noexcept { return m_iid; }

private:
    iid_t m_iid;
};

// Contract violations of the framework. Nothing in this system throws them;
// the border conversion maps them to 0x80000073, 0x80000074 and 0x80000075.
namespace contract {

class PYX_EXPORT RequireViolation : public ExceptionBase<RequireViolation, Exception>
{
public:
    RequireViolation(const char* file, int32_t line, const string16_t& description)
        : ExceptionBase(file, line, description)
    {
    }
    const char* what() const noexcept override;
};

class PYX_EXPORT InvariantViolation : public ExceptionBase<InvariantViolation, Exception>
{
public:
    InvariantViolation(const char* file, int32_t line, const string16_t& description)
        : ExceptionBase(file, line, description)
    {
    }
    const char* what() const noexcept override;
};

class PYX_EXPORT EnsureViolation : public ExceptionBase<EnsureViolation, Exception>
{
public:
    EnsureViolation(const char* file, int32_t line, const string16_t& description)
        : ExceptionBase(file, line, description)
    {
    }
    const char* what() const noexcept override;
};

} // namespace contract

namespace detail {

// Exception in flight to result code, called inside a catch block. The
// mapping, tried in this order: the contract violations 0x80000073..75; a
// ResultCodeException its code (0x80000040 for code 0); any other
// pyx::Exception 0x80000072; std::bad_alloc and std::length_error
// 0x80000041; any other std::exception and anything else 0x80000072. Called
// outside a catch block it answers 0x80000072. Never throws.
result_t ResultFromCurrentException() noexcept;
// The same, tracing the exception as one record at `level`: the prefix (null
// is empty), then the exception's display text, or what() for standard
// exceptions. Exceptions of no known type are not traced. A null tracer, or a
// tracer that gives no record, traces nothing.
result_t ResultFromCurrentException(ITracer* tracer, uint32_t level, const char* prefix) noexcept;
// Traced at level 300.
result_t TraceError(ITracer* tracer, const char* prefix) noexcept;
// Traced at level 300 through the locator's tracer (released afterwards);
// untraced when the locator is null or has no tracer.
result_t TraceErrorThroughLocator(IServiceLocator* locator, const char* prefix) noexcept;

} // namespace detail
} // namespace pyx
