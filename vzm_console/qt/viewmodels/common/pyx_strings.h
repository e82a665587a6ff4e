// Texts between the pages' Qt side and the settings structures: the pyx
// UTF-16 text holds the same UTF-16 code units as the QString.
#pragma once

#include <pyx/string.h>

#include <qt/common/text/utf16_text.h>

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace framework {
namespace utils {

// Throws std::bad_alloc when memory runs out.
inline pyx::types::string16_t QStringToPyxString(const QString& text)
{
    return pyx::types::string16_t(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<pyx::types::string16_t::size_type>(text.size()));
}

inline QString PyxStringToQString(const pyx::types::string16_t& text)
{
    return Utf16ToQString(text);
}

// The services' and the inventory's narrow ids and names are UTF-8, both
// ways (never Latin-1).
inline QString FromUtf8(const pyx::types::string8_t& text)
{
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

inline pyx::types::string8_t ToUtf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return pyx::types::string8_t(bytes.constData(),
                                 static_cast<pyx::types::string8_t::size_type>(bytes.size()));
}

} // namespace utils
} // namespace framework
