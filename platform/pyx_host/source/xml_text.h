// The text forms of the XML storage: storage names as XML names, values as
// attribute or element text, and the writer of a whole document. The
// mapping is described in docs/xml-storage.md.
#pragma once

#include <pyx/base.h>
#include <pyx/variant.h>

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

namespace pyx_host {
namespace xml {

// --- names -------------------------------------------------------------------

// The XML name that stands for the storage name `name` (UTF-8, `size`
// bytes). Characters that may not stand at their place in an XML name, ':'
// and a '_' before 'x' are written as "_xHHHH_" ("_xHHHHHHHH_" above
// U+FFFF); a leading "xml" in any case has its first letter escaped; the
// empty name is "_x_". 0x80000046 for text that is not UTF-8 or holds U+0000.
pyx::result_t EncodeName(const char* name, size_t size, std::string& out);
// True when EncodeName gives `name` back unchanged (plain ASCII name
// characters only), so that the name can be used as it stands.
bool IsPlainName(const char* name, size_t size) noexcept;
// The storage name of an XML name: "_xHHHH_" and "_xHHHHHHHH_" sequences of
// a valid character are replaced, "_x_" alone is the empty name, anything
// else is taken as it is.
void DecodeName(const char* name, std::string& out);
// True when the XML name `raw` decodes to the storage name `name` (`size`
// bytes); allocates nothing.
bool NameMatches(const char* raw, const char* name, size_t size) noexcept;
// False when the XML name `raw` cannot stand for the storage name `name`:
// a first character that is no escape is the name's own first character.
// Most names of a search differ there, so that NameMatches is left to the
// few that may match.
inline bool MayMatch(const char* raw, const char* name, size_t size) noexcept
{
    return raw[0] == '_' || (size != 0 && raw[0] == name[0]);
}

// --- characters --------------------------------------------------------------

// The characters of XML 1.0: tab, line feed, carriage return, U+0020 to
// U+D7FF, U+E000 to U+FFFD and U+10000 to U+10FFFF.
constexpr bool IsXmlChar(uint32_t c) noexcept
{
    return c >= 0x20
               ? (c <= 0xD7FF || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF))
               : (c == 0x9 || c == 0xA || c == 0xD);
}
// The length of the longest prefix of `text` that is strict UTF-8 of XML
// characters (`size` when all of it is).
size_t ValidXmlTextLength(const char* text, size_t size) noexcept;
// True when `name` (UTF-8 of XML characters) is an XML name; ':' is taken
// as a name character, as namespaces use it.
bool IsXmlName(const char* name) noexcept;
// Checks what a document's text holds before it is parsed: strict UTF-8 of
// XML characters throughout, and every character reference outside
// comments, CDATA sections and processing instructions naming an XML
// character (so no "&#0;" can cut a value short). False with the offset of
// the first fault.
bool CheckDocumentCharacters(const char* text, size_t size, size_t& offset) noexcept;

// --- values ------------------------------------------------------------------

// The text of a value. 0x8000005D for alternatives that have no text form
// (empty, marker, object, structure); 0x80000046 for strings that XML cannot
// carry (text that is not UTF-8, unpaired UTF-16 surrogates, characters that
// are no XML characters: U+0000 and the other controls but tab, line feed
// and carriage return, U+FFFE, U+FFFF).
pyx::result_t FormatValue(const pyx::types::variant_t& value, std::string& out);
// Reads `text` into `target` as the alternative its tag asks for (an empty
// variant receives a narrow string). On failure `target` is unchanged:
// 0x8000005D for text that is no value of that alternative, 0x8000005C for
// a byte range of another length, the conversion's code for text that is
// not UTF-8 where UTF-16 is wanted.
pyx::result_t ParseValue(const char* text, size_t size, pyx::types::variant_t& target);

// Date-times (100-ns units since 1601-01-01 UTC) as
// "YYYY-MM-DDThh:mm:ss[.fffffff]Z" for years 1601 to 9999, any other value
// as its decimal count.
void FormatDateTime(uint64_t value, std::string& out);
bool ParseDateTime(const char* text, size_t size, uint64_t& value);

void EncodeBase64(const unsigned char* data, size_t size, std::string& out);
// XML white space between the groups is skipped; padding is required.
bool DecodeBase64(const char* text, size_t size, std::string& bytes);

// --- documents ---------------------------------------------------------------

// The document as UTF-8 text with an XML declaration. Element-only content
// is indented by two spaces per level; an element with text keeps its
// content on one line, so that no white space is added to the text.
void WriteDocument(const pugi::xml_document& document, std::string& out);

} // namespace xml
} // namespace pyx_host
