// Text helpers of the console plug-in's framework.
#pragma once

#include <pyx/results.h>
#include <pyx/textconv.h>

#include <new>
#include <string>
#include <typeinfo>

namespace framework {
namespace utils {

// Multibyte std::string -> wide text (std::u16string on this platform).
// Throws std::bad_alloc when memory runs out and std::bad_cast when the text
// is not valid in the multibyte encoding.
inline std::u16string StdStringToWString(const std::string& text)
{
    std::u16string result;
    const pyx::result_t converted =
        pyx::text::MbToUtf16(text.data(), text.data() + text.size(), result, 0);
    if (converted == pyx::eOutOfMemory)
        throw std::bad_alloc();
    if (PYX_FAILED(converted))
        throw std::bad_cast();
    return result;
}

} // namespace utils
} // namespace framework
