// Builder of registry key paths below "SOFTWARE". Parts are joined with one
// backslash, the registry's own separator.
#pragma once

#include <string>

namespace framework {
namespace services {

class RegistryPath
{
public:
    RegistryPath() : m_path(u"SOFTWARE") {}
    // "SOFTWARE" followed by `part`.
    explicit RegistryPath(const std::u16string& part) : RegistryPath() { Append(part); }

    // Adds one backslash unless the text already ends in one, then `part`;
    // an empty part changes nothing.
    RegistryPath& Append(const std::u16string& part)
    {
        if (part.empty())
            return *this;
        if (m_path.empty() || m_path.back() != u'\\')
            m_path += u'\\';
        m_path += part;
        return *this;
    }

    const std::u16string& String() const noexcept { return m_path; }

private:
    std::u16string m_path;
};

} // namespace services
} // namespace framework
