// A small ini file read into memory once: "product.cfg" and the window
// descriptions "main.ini". Lookups are exact and case-sensitive; listings
// come out in ascending order, not in file order. Read-only after creation;
// one thread at a time.
#pragma once

#include <framework/idisposable.h>

#include <boost/shared_ptr.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace framework {
namespace utils {

class SimpleIniParserImpl;

class SimpleIniParser : public framework::IDisposable
{
public:
    using KeyTable = std::map<std::u16string, std::u16string>;

    // One section's keys; valid while its parser lives.
    class Section
    {
    public:
        explicit Section(const KeyTable& keys) : m_keys(&keys) {}
        std::vector<std::u16string> GetKeyNames() const;
        // Throws std::out_of_range "key not found" for a missing key.
        const std::u16string& GetValue(const std::u16string& key) const;
        // Copies the value into `value` when the key exists.
        bool TryGetValue(const std::u16string& key, std::u16string& value) const;

    private:
        const KeyTable* m_keys;
    };

    explicit SimpleIniParser(std::unique_ptr<SimpleIniParserImpl> impl);
    ~SimpleIniParser() override;

    std::vector<std::u16string> GetSectionNames() const;
    // The section of that name, or an empty section.
    Section GetSection(const std::u16string& name) const;

private:
    std::unique_ptr<SimpleIniParserImpl> m_impl;
};

// Reads and parses the whole file at `path` (UTF-8 on disk). Throws
// pyx::CheckFailedException "SimpleIniParserImpl: failed to open ini file: "
// and the path, or "SimpleIniParserImpl: failed while reading file".
//
// Lines are trimmed of the six white-space characters of the C locale; a
// line starting with ";" is a comment; "[name]" (letters, digits, "_", "-",
// optional blanks inside the brackets and a trailing ";" comment) opens a
// section; "key = value" (key of letters, digits, "@", "_", "-") sets a key
// of the current section, the value running up to a ";" and trimmed at its
// end. Other lines are skipped. Non-ASCII text counts as letters.
boost::shared_ptr<SimpleIniParser> CreateSimpleIniParser(const std::u16string& path);

// Parses `text`, the bytes of such a file, by the same rules; never throws
// for its content.
boost::shared_ptr<SimpleIniParser> CreateSimpleIniParserFromText(const std::string& text);

} // namespace utils
} // namespace framework
