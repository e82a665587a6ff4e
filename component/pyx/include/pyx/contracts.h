// Contract checks of the console plug-in's own code: preconditions and
// invariants on booleans and pointers. A failed check throws an exception of
// the code_contracts family (ordinary standard exceptions); a passing check
// costs one test and allocates nothing.
//
// Check sites use the macros at the end, which capture the expression text,
// the enclosing function's signature, the file and the line:
//     CONTRACT_REQUIRE(index < count);
//     IStorage* s = CONTRACT_REQUIRE_NOT_NULL(storage);
//     CONTRACT_INVARIANT_FALSE(!m_settingsStorage);
#pragma once

#include <pyx/base.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace code_contracts {

// Where a check was made. The texts are literals of the check site; nothing
// is copied or freed.
struct SourceInfo
{
    const char* expression; // the checked expression as written
    const char* function;   // the compiler's full signature of the enclosing function
    const char* file;       // the compiler's file name of the check site
    int32_t line;
};

// Base of every contract failure. what() is built once, in the constructor:
// "Contract Violation! Violated argument '<expression>' at <function> at
// <file>:<line>Description: <description>". Throws std::bad_alloc when the
// text cannot be built.
class PYX_EXPORT ContractViolationException : public std::runtime_error
{
public:
    ContractViolationException(const SourceInfo& info, const std::string& description);

    const SourceInfo& GetSourceInfo() const noexcept { return m_info; }
    const std::string& GetDescription() const noexcept { return m_description; }

private:
    SourceInfo m_info;
    std::string m_description;
};

class PYX_EXPORT RequireViolationException : public ContractViolationException
{
public:
    using ContractViolationException::ContractViolationException;
};

class PYX_EXPORT InvariantViolationException : public ContractViolationException
{
public:
    using ContractViolationException::ContractViolationException;
};

// A pointer that had to be set is null; Kind is the require or invariant
// exception.
template <class Kind> class PYX_EXPORT NullPointerException : public Kind
{
public:
    using Kind::Kind;
};

// A pointer that had to be still null is set.
template <class Kind> class PYX_EXPORT NotNullPointerException : public Kind
{
public:
    using Kind::Kind;
};

extern template class NullPointerException<RequireViolationException>;
extern template class NullPointerException<InvariantViolationException>;
extern template class NotNullPointerException<InvariantViolationException>;

namespace detail {

// The texts a failed check puts in its exception's description.
extern const char* const kFalseDescription;   // "boolean value or expression result is false"
extern const char* const kTrueDescription;    // "boolean value or expression result is true"
extern const char* const kNullDescription;    // "unexpected null pointer"
extern const char* const kNotNullDescription; // "unexpected not null pointer"

// Check records: the checked value and where it was checked. They live only
// for the duration of the check.
struct BoolCheck
{
    bool value;
    SourceInfo info;
};

template <class P> struct PointerCheck
{
    P& pointer; // raw or smart pointer, tested with !pointer
    SourceInfo info;
};

// Takes lvalues and temporaries alike (a check of a call's result); the
// record refers to the checked object until the end of the full expression.
template <class P>
PointerCheck<std::remove_reference_t<P>> MakePointerCheck(P&& pointer,
                                                          const SourceInfo& info) noexcept
{
    return PointerCheck<std::remove_reference_t<P>>{pointer, info};
}

// Out of line so that the check sites stay small.
[[noreturn]] void ThrowRequireViolation(const SourceInfo& info);
[[noreturn]] void ThrowInvariantViolation(const SourceInfo& info, bool value);
[[noreturn]] void ThrowRequireNull(const SourceInfo& info);
[[noreturn]] void ThrowInvariantNull(const SourceInfo& info);
[[noreturn]] void ThrowInvariantNotNull(const SourceInfo& info);

// Check sites name their file relative to the project: the project root is
// the part of this header's own path in front of its place in the tree. Paths
// outside that root are kept whole.
constexpr char kHeaderPlace[] = "component/pyx/include/pyx/contracts.h";

constexpr unsigned TextLength(const char* text) noexcept
{
    unsigned n = 0;
    while (text[n] != '\0')
        ++n;
    return n;
}

constexpr unsigned ProjectRootLength() noexcept
{
    const char* header = __FILE__;
    const unsigned headerLength = TextLength(header);
    const unsigned placeLength = sizeof(kHeaderPlace) - 1;
    if (headerLength < placeLength)
        return 0;
    const unsigned root = headerLength - placeLength;
    for (unsigned i = 0; i < placeLength; ++i)
        if (header[root + i] != kHeaderPlace[i])
            return 0;
    return root;
}

constexpr unsigned ProjectPrefixLength(const char* file) noexcept
{
    const char* header = __FILE__;
    const unsigned root = ProjectRootLength();
    for (unsigned i = 0; i < root; ++i)
        if (file[i] != header[i])
            return 0; // also stops at the end of a shorter path
    return root;
}

} // namespace detail

// Precondition: the value must be true, else RequireViolationException.
inline void Require(const detail::BoolCheck& check)
{
    if (!check.value)
        detail::ThrowRequireViolation(check.info);
}

// Invariant: the value must be true, else InvariantViolationException.
inline void VerifyInvariant(const detail::BoolCheck& check)
{
    if (!check.value)
        detail::ThrowInvariantViolation(check.info, false);
}

// Invariant written as an expression that must be false (typically a
// negation such as "!m_storage"); a true value throws
// InvariantViolationException.
inline void VerifyInvariantFalse(const detail::BoolCheck& check)
{
    if (check.value)
        detail::ThrowInvariantViolation(check.info, true);
}

// Required pointer: returns the checked pointer itself, so that the check
// can stand inside an expression; a null pointer throws
// NullPointerException<RequireViolationException>.
template <class P> P& RequireNotNull(const detail::PointerCheck<P>& check)
{
    if (!check.pointer)
        detail::ThrowRequireNull(check.info);
    return check.pointer;
}

// Invariant pointer: returns the checked pointer; a null pointer throws
// NullPointerException<InvariantViolationException>.
template <class P> P& VerifyInvariant(const detail::PointerCheck<P>& check)
{
    if (!check.pointer)
        detail::ThrowInvariantNull(check.info);
    return check.pointer;
}

// Invariant that a pointer is still null; a set pointer throws
// NotNullPointerException<InvariantViolationException>.
template <class P> void VerifyInvariantNull(const detail::PointerCheck<P>& check)
{
    if (check.pointer)
        detail::ThrowInvariantNotNull(check.info);
}

} // namespace code_contracts

// The check site's file relative to the project, computed at compile time.
#define CONTRACT_FILE                                                                              \
    (__FILE__ + ::std::integral_constant<unsigned, ::code_contracts::detail::ProjectPrefixLength(  \
                                                       __FILE__)>::value)

#define CONTRACT_SOURCE_INFO(_expr)                                                                \
    (::code_contracts::SourceInfo{#_expr, __PRETTY_FUNCTION__, CONTRACT_FILE, __LINE__})

#define CONTRACT_REQUIRE(_expr)                                                                    \
    ::code_contracts::Require(::code_contracts::detail::BoolCheck{static_cast<bool>(_expr),        \
                                                                  CONTRACT_SOURCE_INFO(_expr)})
#define CONTRACT_INVARIANT(_expr)                                                                  \
    ::code_contracts::VerifyInvariant(::code_contracts::detail::BoolCheck{                         \
        static_cast<bool>(_expr), CONTRACT_SOURCE_INFO(_expr)})
#define CONTRACT_INVARIANT_FALSE(_expr)                                                            \
    ::code_contracts::VerifyInvariantFalse(::code_contracts::detail::BoolCheck{                    \
        static_cast<bool>(_expr), CONTRACT_SOURCE_INFO(_expr)})
#define CONTRACT_REQUIRE_NOT_NULL(_ptr)                                                            \
    ::code_contracts::RequireNotNull(                                                              \
        ::code_contracts::detail::MakePointerCheck(_ptr, CONTRACT_SOURCE_INFO(_ptr)))
#define CONTRACT_INVARIANT_NOT_NULL(_ptr)                                                          \
    ::code_contracts::VerifyInvariant(                                                             \
        ::code_contracts::detail::MakePointerCheck(_ptr, CONTRACT_SOURCE_INFO(_ptr)))
#define CONTRACT_INVARIANT_NULL(_ptr)                                                              \
    ::code_contracts::VerifyInvariantNull(                                                         \
        ::code_contracts::detail::MakePointerCheck(_ptr, CONTRACT_SOURCE_INFO(_ptr)))
