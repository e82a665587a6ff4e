// The engine's entry table and the text of a parse error.
#include "loc_dict_impl.h"

#include <pyx/textconv.h>

namespace loc_dict {

std::string ExpectationFailure::ParseErrorText() const
{
    std::string text = "parse error at ";
    if (!m_file.empty()) {
        text += " file ";
        text += m_file;
        if (m_line != -1) {
            text += " line ";
            text += std::to_string(m_line);
        }
    }
    if (m_column != -1) {
        text += " column ";
        text += std::to_string(m_column);
    }
    text += "'";
    // An unpaired surrogate cannot reach UTF-8; such a unit is left out.
    std::string narrow;
    if (pyx::text::Utf16ToUtf8(m_text.data(), m_text.data() + m_text.size(), narrow, 0) != 0) {
        narrow.clear();
        for (char16_t c : m_text)
            if (c < 0xD800 || c > 0xDFFF)
                pyx::text::Utf16ToUtf8(&c, &c + 1, narrow, static_cast<uint32_t>(narrow.size()));
    }
    text += narrow;
    text += "'";
    if (m_column != -1) {
        // One blank right-aligned in a field as wide as the column number.
        text.append(m_column > 1 ? static_cast<size_t>(m_column) : 1, ' ');
        text += "^- here";
    }
    return text;
}

namespace detail {

size_t LocDictImpl::TextHash::operator()(const Text& text) const noexcept
{
    return std::hash<std::u16string>()(text);
}

void LocDictImpl::AddEntry(Text key, Text value)
{
    m_entries[std::move(key)] = std::move(value);
}

bool LocDictImpl::GetString(const Text& key, Text& value) const
{
    // Entries change only while files are loaded, before the dictionary is
    // shared (the same contract as the plural rule and the formats), so
    // lookups read them without the lock: threads formatting on one
    // dictionary then meet only at the placeholder cache.
    auto found = m_entries.find(key);
    if (found == m_entries.end())
        return false;
    value = found->second;
    return true;
}

} // namespace detail
} // namespace loc_dict
