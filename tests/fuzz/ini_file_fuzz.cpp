// The ini parser on any file: malformed lines are skipped, never an error;
// what it reads, written back as sections and key lines, reads again to the
// same tables; CR LF line ends read like LF ones.
#include "utils/simple_ini_parser.h"

#include <pyx/textconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Tables = std::map<std::u16string, std::map<std::u16string, std::u16string>>;

// The parser reads a file's bytes in memory by the rules it reads the file
// with (its own test holds the two together), so that a run tries
// thousands of inputs a second rather than writing each to disk.
Tables Read(const std::string& bytes)
{
    const auto parser = framework::utils::CreateSimpleIniParserFromText(bytes);
    Tables tables;
    for (const std::u16string& name : parser->GetSectionNames()) {
        const auto section = parser->GetSection(name);
        auto& keys = tables[name];
        for (const std::u16string& key : section.GetKeyNames()) {
            std::u16string value;
            if (!section.TryGetValue(key, value) || value != section.GetValue(key))
                std::abort(); // two lookups of one key disagree
            keys[key] = value;
        }
    }
    return tables;
}

// UTF-8, with a lone surrogate in its three-byte form: the parser keeps such
// a unit as it reads it.
void AppendUtf8(const std::u16string& text, std::string& out)
{
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p < end) {
        uint32_t codePoint = 0;
        p += pyx::text::Utf16Decode(p, end, codePoint);
        char bytes[4];
        out.append(bytes, pyx::text::EncodeUtf8(codePoint, bytes));
    }
}

// The tables as a file: the section without a name first (the map sorts it
// there), each section opened by its line and made to exist by a line that
// matches nothing, so that one without keys is read again too.
std::string Write(const Tables& tables)
{
    std::string out;
    for (const auto& section : tables) {
        if (!section.first.empty()) {
            out += "[";
            AppendUtf8(section.first, out);
            out += "]\n";
        }
        out += "#\n";
        for (const auto& entry : section.second) {
            AppendUtf8(entry.first, out);
            out += "=";
            AppendUtf8(entry.second, out);
            out += "\n";
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Tables tables = Read(bytes);
    if (Read(Write(tables)) != tables)
        std::abort(); // what was read does not read back from its written form

    std::string crlf;
    for (char c : bytes) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    if (Read(crlf) != tables)
        std::abort(); // CR LF line ends read differently
    return 0;
}
