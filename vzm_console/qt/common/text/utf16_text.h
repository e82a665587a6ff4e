// Product texts (pyx and standard UTF-16 strings) as QStrings, code unit for
// code unit. QString::fromUtf16 and QString::fromStdU16String read their
// input as encoded bytes: a leading U+FEFF is dropped as a byte-order mark
// and a leading U+FFFE makes them byte-swap the rest ("\uFFFEa" comes out as
// "\u6100"). A product text is never such an encoding, so every unit is
// taken as it is, the two marks and unpaired surrogates included.
#pragma once

#include <pyx/string.h>

#include <QtCore/QString>

#include <climits>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace framework {
namespace utils {

// `size` units from `text`; a null `text` (with `size` 0) gives a null
// QString, as QString::fromUtf16 does. Throws std::length_error above
// INT_MAX units, which a QString cannot hold.
inline QString Utf16ToQString(const char16_t* text, size_t size)
{
    if (size > static_cast<size_t>(INT_MAX))
        throw std::length_error("a text of more than INT_MAX UTF-16 units");
    return QString(reinterpret_cast<const QChar*>(text), static_cast<int>(size));
}

inline QString Utf16ToQString(const pyx::types::string16_t& text)
{
    return Utf16ToQString(text.data(), text.size());
}

inline QString Utf16ToQString(const std::u16string& text)
{
    return Utf16ToQString(text.data(), text.size());
}

} // namespace utils
} // namespace framework
