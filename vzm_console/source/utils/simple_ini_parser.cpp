#include "utils/simple_ini_parser.h"

#include <pyx/exceptions.h>
#include <pyx/textconv.h>

#include <boost/make_shared.hpp>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace framework {
namespace utils {

namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Letters, digits and "_"; text outside ASCII counts as letters, so that
// names written in other scripts are kept.
bool IsWord(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c >= 0x80;
}

std::u16string Trim(const std::u16string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first]))
        ++first;
    while (last > first && IsSpace(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

void SkipSpace(const std::u16string& text, size_t& at)
{
    while (at < text.size() && IsSpace(text[at]))
        ++at;
}

// The rest of the line is empty or a ";" comment.
bool EndsLine(const std::u16string& text, size_t at)
{
    SkipSpace(text, at);
    return at == text.size() || text[at] == u';';
}

// "[" name "]" with optional blanks inside and a trailing comment.
bool MatchSection(const std::u16string& line, std::u16string& name)
{
    size_t at = 1;
    SkipSpace(line, at);
    const size_t first = at;
    while (at < line.size() && (IsWord(line[at]) || line[at] == u'-'))
        ++at;
    if (at == first)
        return false;
    const size_t last = at;
    SkipSpace(line, at);
    if (at == line.size() || line[at] != u']')
        return false;
    if (!EndsLine(line, at + 1))
        return false;
    name = line.substr(first, last - first);
    return true;
}

// key "=" value, the value up to a ";" and trimmed at its end; false when
// the line is no key line or the value is empty.
bool MatchKey(const std::u16string& line, std::u16string& key, std::u16string& value)
{
    size_t at = 0;
    const size_t first = at;
    while (at < line.size() && (IsWord(line[at]) || line[at] == u'-' || line[at] == u'@'))
        ++at;
    if (at == first)
        return false;
    key = line.substr(first, at - first);
    SkipSpace(line, at);
    if (at == line.size() || line[at] != u'=')
        return false;
    ++at;
    SkipSpace(line, at);
    const size_t end = line.find(u';', at);
    value = Trim(line.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at));
    return !value.empty();
}

// UTF-8 to UTF-16. Invalid bytes become U+FFFD; a surrogate written in the
// three-byte form is kept as that unit, so that the caller's strict
// conversion back can refuse it.
std::u16string DecodeLine(const std::string& bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            text.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool valid = i + extra < bytes.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (next & 0x3F);
        }
        const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || code < minimum[extra] || code > 0x10FFFF) {
            text.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            code -= 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            text.push_back(static_cast<char16_t>(code));
        }
        i += extra + 1;
    }
    return text;
}

// File names handed to the operating system are UTF-8.
std::string ToUtf8Path(const std::u16string& path)
{
    std::string bytes;
    pyx::text::Utf16ToUtf8(path.data(), path.data() + path.size(), bytes, 0);
    return bytes;
}

const SimpleIniParser::KeyTable& EmptyKeys()
{
    static const SimpleIniParser::KeyTable empty;
    return empty;
}

} // namespace

class SimpleIniParserImpl
{
public:
    // Reads the lines of `in` to its end; false when the stream failed
    // other than by reaching its end.
    bool Read(std::istream& in)
    {
        std::u16string section;
        std::string bytes;
        while (std::getline(in, bytes)) {
            const std::u16string line = Trim(DecodeLine(bytes));
            if (line.empty() || line[0] == u';')
                continue;
            if (line[0] == u'[') {
                std::u16string name;
                if (MatchSection(line, name))
                    section = name;
                continue;
            }
            SimpleIniParser::KeyTable& keys = sections[section];
            std::u16string key;
            std::u16string value;
            if (MatchKey(line, key, value))
                keys[key] = value;
        }
        return !in.bad();
    }

    std::map<std::u16string, SimpleIniParser::KeyTable> sections;
};

SimpleIniParser::SimpleIniParser(std::unique_ptr<SimpleIniParserImpl> impl)
    : m_impl(std::move(impl))
{
}

SimpleIniParser::~SimpleIniParser() = default;

std::vector<std::u16string> SimpleIniParser::GetSectionNames() const
{
    std::vector<std::u16string> names;
    for (const auto& section : m_impl->sections)
        names.push_back(section.first);
    return names;
}

SimpleIniParser::Section SimpleIniParser::GetSection(const std::u16string& name) const
{
    const auto found = m_impl->sections.find(name);
    return Section(found == m_impl->sections.end() ? EmptyKeys() : found->second);
}

std::vector<std::u16string> SimpleIniParser::Section::GetKeyNames() const
{
    std::vector<std::u16string> names;
    for (const auto& key : *m_keys)
        names.push_back(key.first);
    return names;
}

const std::u16string& SimpleIniParser::Section::GetValue(const std::u16string& key) const
{
    const auto found = m_keys->find(key);
    if (found == m_keys->end())
        throw std::out_of_range("key not found");
    return found->second;
}

bool SimpleIniParser::Section::TryGetValue(const std::u16string& key, std::u16string& value) const
{
    const auto found = m_keys->find(key);
    if (found == m_keys->end())
        return false;
    value = found->second;
    return true;
}

boost::shared_ptr<SimpleIniParser> CreateSimpleIniParser(const std::u16string& path)
{
    std::ifstream in(ToUtf8Path(path), std::ios::binary);
    if (!in.is_open())
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "SimpleIniParserImpl: failed to open ini file: "
            << pyx::string16_t(path.data(), path.size());
    auto impl = std::make_unique<SimpleIniParserImpl>();
    if (!impl->Read(in))
        throw pyx::CheckFailedException(__FILE__, __LINE__)
            << "SimpleIniParserImpl: failed while reading file";
    return boost::make_shared<SimpleIniParser>(std::move(impl));
}

boost::shared_ptr<SimpleIniParser> CreateSimpleIniParserFromText(const std::string& text)
{
    std::istringstream in(text);
    auto impl = std::make_unique<SimpleIniParserImpl>();
    impl->Read(in);
    return boost::make_shared<SimpleIniParser>(std::move(impl));
}

} // namespace utils
} // namespace framework
