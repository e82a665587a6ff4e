// Texts of result codes and the mapping from Windows error codes. The tables
// are constant data; every lookup has a default text, so a text is never
// missing.
#pragma once

#include <pyx/format.h>
#include <pyx/results.h>
#include <pyx/string.h>

namespace pyx {

// The text of a general (facility 0), platform (facility 1) or host HTTP
// client (facility 0x2001) code; codes of any other facility read "Unknown
// result code". Throws std::bad_alloc when the string cannot be allocated.
string16_t GetResultCodeName(result_t code);

// Maps a Windows error code (as GetLastError returns it) to a result code:
// known errors to their named codes, other errors below 0x10000 to
// 0x8007xxxx, a result-like 0x8007xxxx value (xxxx not 0) as its low 16
// bits. Never answers success for anything but error 0: every other value,
// wrapped 0 included, is 0x80010100.
result_t ResultFromWin32Error(uint32_t error) noexcept;

namespace detail {

// The constant narrow text behind GetResultCodeName.
const char* GetResultCodeText(result_t code) noexcept;
// The text FormatResult writes: the tables of the task manager, task
// scheduler, settings manager and service manager for their facilities,
// GetResultCodeText for every other code.
const char* GetFullResultText(result_t code) noexcept;

// Appends the text of a result to a text being formatted and returns the
// formatter: "failed" or "succeeded", ", ", the code's text (cut to the
// formatter's precision, like every text written through it), " (", "0x"
// and the code as eight lower-case hexadecimal digits, ")". Throws
// std::bad_alloc when the target cannot grow.
FormatTarget& FormatResult(FormatTarget& formatter, result_t code);

} // namespace detail
} // namespace pyx
