// The grammars of the dictionary: expressions, placeholders and the plural
// rule, date and time values and formats. Each grammar is a recursive-descent
// parser over UTF-16 units that tries its alternatives in order, backs up to
// the start of an alternative that does not match, and throws SyntaxError at
// a commitment point whose announced part is missing. All state lives in the
// call: any number of threads may parse at once.
#pragma once

#include "model.h"

#include <cstddef>
#include <cstdint>

namespace loc_dict {
namespace detail {

// A syntax error at `position`, an index into the parsed text.
struct SyntaxError
{
    size_t position;
};

// Nesting deeper than this (parentheses, prefix operators, or a chain of
// two-operand operators counted as left-nested depth) is a syntax error, so
// that parsing, evaluating and destroying a tree stay within the stack.
constexpr int kMaxDepth = 256;

// Character classes, tested unit by unit (a surrogate half is in none).
// Blank: White_Space without LF, VT, FF, CR, U+2028 and U+2029.
bool IsBlank(char16_t c) noexcept;
// The Unicode White_Space property.
bool IsWhiteSpace(char16_t c) noexcept;
// Alphabetic, or general category Nd.
bool IsAlnum(char16_t c) noexcept;
bool IsAlphabetic(char16_t c) noexcept;
// Space, tab, LF, VT, FF and CR.
inline bool IsCSpace(char16_t c) noexcept
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// True when `literal` (zero-terminated) stands in `text` at `pos`.
inline bool LiteralAt(const char16_t* text, size_t size, size_t pos,
                      const char16_t* literal) noexcept
{
    for (size_t i = 0; literal[i]; ++i)
        if (pos + i >= size || text[pos + i] != literal[i])
            return false;
    return true;
}

// An integer token at `pos` (no skipping): an optional sign directly followed
// by decimal digits whose value fits 32 bits signed. On a match `pos` moves
// past it; otherwise it is left alone.
bool ReadIntegerToken(const char16_t* text, size_t size, size_t& pos, int32_t& value) noexcept;

// The 1-based line and column of `pos` in `text`: LF, a lone CR and CR LF end
// a line; a tab moves to the next tab stop, 4 columns apart.
void PositionOf(const char16_t* text, size_t size, size_t pos, int32_t& line,
                int32_t& column) noexcept;

// An expression from `pos` (white space before it is skipped). False, with
// `pos` unchanged, when no expression begins there; on success `pos` is
// after its last token.
bool ParseExpression(const char16_t* text, size_t size, size_t& pos, Expr& out);

// The start rule NamedParam from `pos`. Sets out.name and appends each case
// to out.cases as soon as it is complete. False when the text holds no name
// (empty or blanks only).
bool ParseNamedParam(const char16_t* text, size_t size, size_t& pos, NamedParam& out);

// Date and time values with white space skipping; false for a no-match.
bool ParseDateValue(const char16_t* text, size_t size, DateValue& out);
bool ParseTimeValue(const char16_t* text, size_t size, TimeValue& out);
bool ParseDateTimeValue(const char16_t* text, size_t size, DateTimeValue& out);
// A "DateTime", "Date" or "Time" format block; false for a no-match.
bool ParseDateTimeFormat(const char16_t* text, size_t size, DateTimeFormat& out);

} // namespace detail
} // namespace loc_dict
