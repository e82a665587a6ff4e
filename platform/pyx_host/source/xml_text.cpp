/*
 * Turns names, typed values and whole documents into XML text and back. A name that needs no
 * escape is passed by a table check; otherwise each unsuitable character becomes "_x", its hex
 * digits and "_", and lookups compare against that stored form without building the decoded one.
 * Values are written by the kind of the variant and read by the kind the target already has. The
 * writer walks a pugixml tree with its own stack of open elements, choosing escapes, CDATA and
 * indentation so that text reads back unchanged. Raw document bytes are checked by a scan that
 * needs no tree.
 */
#include "xml_text.h"

#include <pyx/results.h>
#include <pyx/textconv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pyx_host {
namespace xml {

namespace {

using pyx::result_t;
using pyx::types::variant_t;

// --- names ---------------------------------------------------------------------

bool IsNameStartChar(uint32_t c) noexcept
{
    // The colon is left out although XML allows it in names, so EncodeName escapes it: "a:b"
    // becomes "a_x003A_b". IsXmlName, which judges names as they stand in XML, admits it
    // separately.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) noexcept
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

const char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly `digits` digits, highest first and with leading zeros: 0x41 with 4 digits is
// shifted by 12, 8, 4 and 0 and gives "0041". Bits above the asked digits are dropped, so the
// caller must ask for 8 once a code point passes 0xFFFF.
void AppendHex(std::string& out, uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out.push_back(kHexDigits[(value >> shift) & 0xF]);
}

int HexValue(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The code point of "_x" + `digits` hex digits + "_" at `p`, or -1.
int64_t EscapeAt(const char* p, int digits) noexcept
{
    if (p[0] != '_' || p[1] != 'x')
        return -1;
    uint32_t value = 0;
    // The terminating NUL is no hex digit, so a name that ends inside a would-be escape returns
    // from this loop before any byte past its end is read. Eight digits fill the 32 bits of
    // `value` exactly.
    for (int i = 0; i < digits; ++i) {
        const int digit = HexValue(p[2 + i]);
        if (digit < 0)
            return -1;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    if (p[2 + digits] != '_')
        return -1;
    // These values stand for no character, so the sequence is not an escape but literal text:
    // DecodeName leaves "_xD800_" as it is.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return -1;
    return value;
}

// XML reserves names that begin with "xml" in any letter case. IsPlainName and EncodeName both ask
// here, so that the quick check and the encoder agree on them.
bool StartsWithXml(const char* name, size_t size) noexcept
{
    return size >= 3 && (name[0] == 'x' || name[0] == 'X') && (name[1] == 'm' || name[1] == 'M') &&
           (name[2] == 'l' || name[2] == 'L');
}

// --- values ----------------------------------------------------------------------

bool IsXmlSpace(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Narrows the caller's range in place. Text of white space only ends with first equal to last,
// which the number, bool and date parsers refuse as empty.
void Trim(const char*& first, const char*& last) noexcept
{
    while (first != last && IsXmlSpace(*first))
        ++first;
    while (last != first && IsXmlSpace(last[-1]))
        --last;
}

// Strict UTF-8 of characters XML can carry.
bool IsStorableUtf8(const char* p, size_t size) noexcept
{
    return ValidXmlTextLength(p, size) == size;
}

// Appends to `out`. Three euro signs show the sizing: three units give 3 + 4 = 7 bytes of room,
// two signs fill 6, the one byte left is under 4, so the room grows by 1 + 4 to 12, and the final
// cut leaves 9.
result_t Utf16ToXmlText(const char16_t* p, const char16_t* end, std::string& out)
{
    // Written through a pointer, then cut to what was written: a push per
    // character was most of the cost. The room starts at a byte a unit and
    // grows by a byte a unit left whenever one character might not fit, so
    // that only text of many-byte characters takes more than it needs.
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(end - p) + 4);
    char* w = &out[start];
    char* limit = &out[0] + out.size();
    while (p != end) {
        // Four bytes is the longest UTF-8 sequence, so after this check neither branch below can
        // write past the room. Resizing may move the buffer, so the write position is carried over
        // as an index and both pointers are taken anew.
        if (limit - w < 4) {
            const size_t written = static_cast<size_t>(w - &out[0]);
            out.resize(out.size() + static_cast<size_t>(end - p) + 4);
            w = &out[0] + written;
            limit = &out[0] + out.size();
        }
        const char16_t unit = *p;
        // Printable ASCII is its own UTF-8. Control characters must go the long way to the
        // IsXmlChar test, as XML takes only some of them.
        if (unit >= 0x20 && unit < 0x80) {
            *w++ = static_cast<char>(unit);
            ++p;
            continue;
        }
        uint32_t codePoint;
        const uint32_t used = pyx::text::Utf16Decode(p, end, codePoint);
        // A lone surrogate decodes as its own value, which is no XML character.
        if (!IsXmlChar(codePoint)) {
            // Removes what this call added, so a refused text leaves `out` as long as it was.
            out.resize(start);
            return pyx::eInvalidArgument;
        }
        w += pyx::text::EncodeUtf8(codePoint, w);
        p += used;
    }
    out.resize(static_cast<size_t>(w - &out[0]));
    return pyx::sOK;
}

result_t XmlTextToUtf16(const char* p, size_t size, pyx::string16_t& out)
{
    // At most one unit a byte: a character of two or more bytes gives at
    // most two units.
    const char* end = p + size;
    out.clear();
    // Sized for the worst case at once, so the loop needs no check for room. A four-byte character
    // gives a surrogate pair, two units out of four, and the last resize cuts off what was not
    // used.
    out.resize(static_cast<uint32_t>(size));
    char16_t* const first = out.data();
    char16_t* w = first;
    while (p != end) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            *w++ = static_cast<char16_t>(byte);
            ++p;
            continue;
        }
        uint32_t codePoint;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        // Nothing consumed means malformed UTF-8. Going on would leave `p` where it is and the
        // loop without an end.
        if (used == 0) {
            out.clear();
            return pyx::eInvalidArgument;
        }
        w += pyx::text::EncodeUtf16(codePoint, w);
        p += used;
    }
    out.resize(static_cast<uint32_t>(w - first));
    return pyx::sOK;
}

// The longest texts, those of the lowest int64_t and the highest uint64_t, have 20 characters, so
// the buffer cannot be too small and the error code needs no look. to_chars writes no terminator,
// hence the explicit end.
template <class I> void AppendInteger(std::string& out, I value)
{
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, written.ptr);
}

void AppendDouble(std::string& out, double value)
{
    // to_chars would spell these "nan" and "inf"; the spellings here are those of XML Schema, and
    // ParseDouble accepts just these (and "+INF").
    if (std::isnan(value)) {
        out += "NaN";
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-INF" : "INF";
        return;
    }
    char buffer[32];
    // The shortest text that reads back as the same double.
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, written.ptr);
}

// The whole trimmed text must be one number that fits the type I: "300" fails for uint8_t by the
// error code, "12a" because parsing stops before `last`. The '+' is stepped over by hand, as
// from_chars takes none.
template <class I> bool ParseInteger(const char* first, const char* last, I& value)
{
    Trim(first, last);
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    if (std::is_unsigned<I>::value && *first == '-')
        return false;
    const auto parsed = std::from_chars(first, last, value);
    return parsed.ec == std::errc() && parsed.ptr == last;
}

bool ParseDouble(const char* first, const char* last, double& value)
{
    Trim(first, last);
    const std::string text(first, last);
    if (text == "NaN") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "INF" || text == "+INF") {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (text == "-INF") {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    const char* begin = first;
    if (begin != last && *begin == '+')
        ++begin;
    if (begin == last)
        return false;
    // from_chars would also take "inf" and "nan" in other spellings.
    const char c = *begin == '-' ? (begin + 1 != last ? begin[1] : '\0') : *begin;
    // One character after an optional '-' decides: "-.5" passes with '.', "-inf" stops at 'i', and
    // a lone "-" yields the NUL and fails.
    if (!((c >= '0' && c <= '9') || c == '.'))
        return false;
    const auto parsed = std::from_chars(begin, last, value);
    // A number too large for a double, such as "1e999", comes back with an error code and is
    // refused rather than read as infinity.
    return parsed.ec == std::errc() && parsed.ptr == last;
}

// Case matters: "True" is refused. The size is compared before the bytes, so memcmp never looks
// past `last`, and `value` is left alone on failure.
bool ParseBool(const char* first, const char* last, bool& value)
{
    Trim(first, last);
    const size_t size = static_cast<size_t>(last - first);
    if ((size == 4 && std::memcmp(first, "true", 4) == 0) || (size == 1 && *first == '1')) {
        value = true;
        return true;
    }
    if ((size == 5 && std::memcmp(first, "false", 5) == 0) || (size == 1 && *first == '0')) {
        value = false;
        return true;
    }
    return false;
}

// --- calendar ------------------------------------------------------------------

constexpr uint64_t kTicksPerSecond = 10000000u;
// 864000000000 ticks. The product needs 64 bits, which it has because kTicksPerSecond is a
// uint64_t.
constexpr uint64_t kTicksPerDay = 86400u * kTicksPerSecond;
// Days from 0000-03-01 (the epoch of the civil-date arithmetic) to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584694;

// Days since 0000-03-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) noexcept
{
    // Years run from March here, so that a leap day is the last day of its year; January and
    // February count to the year before. For 1601-01-01 the year becomes 1600, the era 4,
    // yearOfEra 0 and dayOfYear 306, which gives 4 * 146097 + 306 = 584694, the value of
    // kDaysTo1601.
    year -= month <= 2;
    // An era is a 400-year cycle, after which the calendar repeats. The division truncates, which
    // equals rounding down only for years that are not negative; the callers here pass 1601 to
    // 10000.
    const int64_t era = year / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // With March as month 0, (153 * m + 2) / 5 counts the days before month m: 31 for April (m =
    // 1), 61 for May (m = 2). Adding -3 to the unsigned month wraps round to the small number that
    // is meant.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<int64_t>(dayOfEra);
}

// The inverse of DaysFromCivil for day counts that are not negative. 584694 gives era 4, dayOfEra
// 306, yearOfEra 0 and mp 10, hence day 1 and month 1, and the step for January makes the year
// 1601.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) noexcept
{
    const int64_t era = days / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes out the leap days before dividing by 365. On the last day of an era the terms give
    // 146096 - 100 + 4 - 1 = 145999 and so year 399; without the last term it would be 146000 /
    // 365 = 400, a year too many.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2);
}

bool IsLeap(int64_t year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, as it indexes the table.
unsigned DaysInMonth(int64_t year, unsigned month) noexcept
{
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The first tick of 10000-01-01.
const uint64_t kCalendarEnd =
    static_cast<uint64_t>(DaysFromCivil(10000, 1, 1) - kDaysTo1601) * kTicksPerDay;

// The buffer is filled from the right, so 7 with two digits gives "07". At most 20 digits fit, and
// digits of `value` above the asked count are lost, so the caller has to know that its value fits.
void AppendPadded(std::string& out, uint64_t value, int digits)
{
    char buffer[20];
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buffer, static_cast<size_t>(digits));
}

// Takes exactly `digits` digits and moves `p` past them. On failure `p` may have moved part of the
// way, so a caller has to give up rather than try another form from there.
bool ReadDigits(const char*& p, const char* end, int digits, unsigned& value) noexcept
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        if (p == end || *p < '0' || *p > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
    }
    return true;
}

bool Expect(const char*& p, const char* end, char c) noexcept
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

// --- base64 --------------------------------------------------------------------

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Also the answer for '=' and white space, which DecodeBase64 deals with before it asks here.
    return -1;
}

// --- writer ----------------------------------------------------------------------

void AppendCharReference(std::string& out, unsigned char c)
{
    out += "&#";
    AppendInteger(out, static_cast<unsigned>(c));
    out.push_back(';');
}

// The bytes AppendEscaped stops at: bit 1 in attribute values, bit 2 in
// text (the terminator in both). Every value written passes through it, so
// the plain runs are found by table.
struct EscapeTable
{
    constexpr EscapeTable() : stops()
    {
        for (unsigned c = 0; c < 256; ++c) {
            const bool markup = c == '&' || c == '<' || c == '>';
            // Tab and line feed differ between the two cases: a parser turns them into spaces in
            // an attribute value but keeps them in text. The double quote matters only in
            // attributes, since OpenTag delimits them with it; for the same reason an apostrophe
            // needs no escape.
            const bool attribute = c < 0x20 || markup || c == '"';
            const bool text = (c < 0x20 && c != '\t' && c != '\n') || markup;
            stops[c] = static_cast<unsigned char>((attribute ? 1 : 0) | (text ? 2 : 0));
        }
    }
    unsigned char stops[256];
};
constexpr EscapeTable kEscapes;

// `run` marks the first byte not yet copied. For the text "a<b" the loop stops at '<', appends "a"
// and the reference, moves `run` on to 'b', and appends "b" when it meets the terminator.
void AppendEscaped(std::string& out, const char* text, bool attribute)
{
    const unsigned char stop = attribute ? 1 : 2;
    const char* run = text;
    // No end condition is needed: the terminator has both stop bits set, so the scan halts there,
    // copies the last run and returns in case 0.
    for (const char* p = text;; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(kEscapes.stops[c] & stop))
            continue;
        out.append(run, static_cast<size_t>(p - run));
        run = p + 1;
        switch (c) {
        case 0:
            return;
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Tabs, line breaks and carriage returns in attributes and
            // carriage returns anywhere would be normalised by a reader.
            AppendCharReference(out, c);
            break;
        }
    }
}

// Text in CDATA sections. A carriage return inside a section would be read
// as a line feed, so it stands between sections as "&#13;"; "]]>" cannot
// stand inside a section, so the section ends after "]]" and a new one
// starts. The empty text is one empty section.
void AppendCdata(std::string& out, const char* text)
{
    if (!*text) {
        out += "<![CDATA[]]>";
        return;
    }
    bool open = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            if (open)
                out += "]]>";
            open = false;
            out += "&#13;";
            continue;
        }
        // A section is opened only when a character needs it, so a carriage return at either end
        // of the text gets no empty section beside it. "a", a carriage return and "b" become a
        // section, the reference and a second section.
        if (!open)
            out += "<![CDATA[";
        open = true;
        // Each look ahead happens only after a ']' was seen, which is not the terminator, so it
        // stays within the text. "a]]>b" gives one section with "a]]" and another with ">b"; the
        // second is left open, so `open` remains true.
        if (p[0] == ']' && p[1] == ']' && p[2] == '>') {
            out += "]]]]><![CDATA[>";
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    if (open)
        out += "]]>";
}

// Two spaces for each level. WriteTree calls this only within elements that hold no text, where
// the added white space does not become part of a value.
void AppendIndent(std::string& out, int depth)
{
    out.push_back('\n');
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

bool IsText(const pugi::xml_node& node) noexcept
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// True for text of XML white space only.
bool IsBlank(const char* text) noexcept
{
    for (; *text; ++text)
        if (!IsXmlSpace(*text))
            return false;
    return true;
}

// Everything of a node but the content of an element.
void WriteLeaf(std::string& out, const pugi::xml_node& node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
        // White space beside other nodes would be dropped by a reader (a
        // document may hold it through references such as "&#10;"): it goes
        // as CDATA, as the storage writes white-space-only text itself.
        if (IsBlank(node.value()) && (node.previous_sibling() || node.next_sibling()))
            AppendCdata(out, node.value());
        else
            AppendEscaped(out, node.value(), false);
        break;
    case pugi::node_cdata:
        AppendCdata(out, node.value());
        break;
    case pugi::node_comment:
        out += "<!--";
        out += node.value();
        out += "-->";
        break;
    case pugi::node_pi:
        out += "<?";
        out += node.name();
        if (*node.value()) {
            out.push_back(' ');
            out += node.value();
        }
        out += "?>";
        break;
    // A declaration or a DOCTYPE leaves no output.
    default:
        break;
    }
}

// An element whose content is still being written.
struct OpenElement
{
    pugi::xml_node element;
    pugi::xml_node next; // the next child to write
    // Serves only the indentation; it starts again at 0 below mixed content and so may be less
    // than the real depth.
    int depth;
    bool mixed; // holds text: nothing is added between its children
};

// Writes the start tag; an element with content is pushed so that its
// children follow, an empty one is closed at once.
void OpenTag(std::string& out, const pugi::xml_node& element, int depth,
             std::vector<OpenElement>& open)
{
    out.push_back('<');
    out += element.name();
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        out.push_back(' ');
        out += attribute.name();
        out += "=\"";
        AppendEscaped(out, attribute.value(), true);
        out.push_back('"');
    }
    const pugi::xml_node first = element.first_child();
    // A read-only document keeps an element's first text in the element.
    const char* embedded = element.value();
    // An empty CDATA section is still a child, so an element that holds only the empty text
    // written that way keeps its start and end tags.
    if (!first && !*embedded) {
        out += "/>";
        return;
    }
    out.push_back('>');
    bool mixed = *embedded != '\0';
    // One text child anywhere is enough: an indent added beside it could be read back as part of
    // the content. CDATA sections count as text here too.
    for (pugi::xml_node child = first; child && !mixed; child = child.next_sibling())
        mixed = IsText(child);
    if (*embedded) {
        // As for a text node: white space beside child elements is CDATA.
        if (first && IsBlank(embedded))
            AppendCdata(out, embedded);
        else
            AppendEscaped(out, embedded, false);
    }
    // The children are not written here. With embedded text alone `first` is null, so WriteTree
    // finds nothing left to write in this entry and closes the element on its next turn.
    open.push_back(OpenElement{element, first, depth, mixed});
}

// One top-level node and everything below it, without recursion, so that
// the depth of the tree costs no stack.
void WriteTree(std::string& out, const pugi::xml_node& top, std::vector<OpenElement>& open)
{
    if (top.type() != pugi::node_element) {
        WriteLeaf(out, top);
        return;
    }
    // `open` must come in empty. If the element turned out empty, OpenTag pushed nothing and the
    // loop below does not run.
    OpenTag(out, top, 0, open);
    while (!open.empty()) {
        // The reference holds only until OpenTag pushes onto the vector. That is why `next` is
        // advanced and the child's depth worked out before that call, and why nothing reads
        // `current` after it.
        OpenElement& current = open.back();
        if (!current.next) {
            // The end tag gets its own line at the level of its start tag. In mixed content, and
            // for an element with just text, it must follow the last character directly.
            if (!current.mixed)
                AppendIndent(out, current.depth);
            out += "</";
            out += current.element.name();
            out.push_back('>');
            open.pop_back();
            continue;
        }
        const pugi::xml_node child = current.next;
        current.next = child.next_sibling();
        if (!current.mixed)
            AppendIndent(out, current.depth + 1);
        // Inside text nothing may be added before or after a child element;
        // the indentation of its own element-only content starts again at 0
        // and is dropped on reading.
        const int depth = current.mixed ? 0 : current.depth + 1;
        if (child.type() == pugi::node_element)
            OpenTag(out, child, depth, open); // may move `current`
        else
            WriteLeaf(out, child);
    }
}

} // namespace

// The length of the longest beginning of the text that is well-formed UTF-8 and holds only
// characters XML allows: `size` when all of it is good, else the offset of the first bad
// character.
size_t ValidXmlTextLength(const char* text, size_t size) noexcept
{
    const char* p = text;
    const char* end = text + size;
    while (p != end) {
#if defined(__SSE2__)
        // Sixteen bytes at a time while they are printable ASCII: a signed
        // compare below 0x20 also catches every byte from 0x80 up.
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const unsigned mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20))));
            if (mask == 0) {
                p += 16;
                continue;
            }
            // Bit i of the mask stands for byte i, so the lowest set bit is the first byte that
            // needs a closer look. With a tab at index 5 after plain text, `p` moves on by 5 and
            // the code below judges the tab.
            p += __builtin_ctz(mask);
            break;
        }
        // The text may end exactly with a block of sixteen, and reading *p would then go past it.
        if (p == end)
            break;
#endif
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte >= 0x20 && byte < 0x80) {
            ++p;
            continue;
        }
        uint32_t codePoint = byte;
        uint32_t used = 1;
        if (byte >= 0x80)
            used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0 || !IsXmlChar(codePoint))
            break;
        p += used;
    }
    return static_cast<size_t>(p - text);
}

bool IsXmlName(const char* name) noexcept
{
    // The common case: ASCII letters, digits and "_-.:" only.
    const char* p = name;
    if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || *p == '_' || *p == ':') {
        for (++p; (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                  (*p >= '0' && *p <= '9') || *p == '_' || *p == '-' || *p == '.' || *p == ':';
             ++p) {
        }
        // Stopping earlier proves nothing yet, since the name may go on with letters outside
        // ASCII. It is then checked again from its start, decoded.
        if (*p == '\0')
            return true;
    }
    const char* end = name + std::strlen(name);
    bool first = true;
    for (p = name; p != end; first = false) {
        uint32_t codePoint = static_cast<unsigned char>(*p);
        uint32_t used = 1;
        if (codePoint >= 0x80)
            used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0)
            return false;
        if (codePoint != ':' && !(first ? IsNameStartChar(codePoint) : IsNameChar(codePoint)))
            return false;
        p += used;
    }
    // `first` is still true only if the loop never ran, so the empty name is refused.
    return !first;
}

namespace {

// The first of the characters a, b and c in [p, end), or end.
const char* FindAny(const char* p, const char* end, char a, char b, char c) noexcept
{
#if defined(__SSE2__)
    // The three characters need not differ; a caller that looks for two passes one of them twice.
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, va), _mm_cmpeq_epi8(bytes, vb)),
                         _mm_cmpeq_epi8(bytes, vc));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        // The lowest bit is the earliest byte in the block, whichever of the three it matched.
        if (mask)
            return p + __builtin_ctz(mask);
    }
#endif
    for (; p != end; ++p)
        if (*p == a || *p == b || *p == c)
            return p;
    return end;
}

// The character reference at `p` (just after "&#"), when it is one: its
// value in `value` and the position after its ';' in `next`.
bool ReadCharReference(const char* p, const char* end, uint32_t& value, const char*& next) noexcept
{
    // XML has only the lower-case 'x'. With 'X' the text is taken as decimal and fails at that
    // letter.
    const bool hex = p != end && *p == 'x';
    if (hex)
        ++p;
    const char* digits = p;
    value = 0;
    // Digits that follow once the value is past 0x10FFFF are still checked but not added. The most
    // it can reach, 0x10FFFF * 16 + 15, fits 32 bits, so a long reference cannot wrap round into a
    // valid character.
    for (; p != end && *p != ';'; ++p) {
        const int digit = hex ? HexValue(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0)
            return false;
        // Saturates: anything this large is no character.
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + static_cast<uint32_t>(digit);
    }
    // "&#;" and "&#x;" have no digits, and a reference that runs into the end of the text has no
    // ';'.
    if (p == digits || p == end)
        return false;
    next = p + 1;
    return true;
}

} // namespace

// Follows just enough of the markup to tell where '&' starts a reference. On false, `offset` is
// the byte position of the bad character, of the '&' of a reference to one, or of a '<' inside an
// attribute value; on true it equals `size`.
bool CheckDocumentCharacters(const char* text, size_t size, size_t& offset) noexcept
{
    // Goes over the raw bytes first, so the scan below has only references and misplaced '<' left
    // to find.
    offset = ValidXmlTextLength(text, size);
    if (offset != size)
        return false;
    const char* p = text;
    const char* end = text + size;
    const auto startsWith = [&](const char* prefix, size_t length) {
        return static_cast<size_t>(end - p) >= length && std::memcmp(p, prefix, length) == 0;
    };
    const auto skipPast = [&](const char* close, size_t length) {
        const char* found = std::search(p, end, close, close + length);
        // Without its end mark a construct takes up the rest of the text, and the scan finishes
        // without an error of its own.
        p = found == end ? end : found + length;
    };
    // References are decoded in text and in attribute values, nowhere else.
    const auto checkReference = [&](const char*& at) {
        uint32_t value;
        const char* next;
        if (at + 1 != end && at[1] == '#' && ReadCharReference(at + 2, end, value, next)) {
            // "&#xD800;" is formed correctly but names a surrogate, which is no XML character. A
            // parser that decoded it would put into the tree what the check of the raw bytes had
            // kept out.
            if (!IsXmlChar(value)) {
                offset = static_cast<size_t>(at - text);
                return false;
            }
            at = next;
            return true;
        }
        ++at; // not a character reference: the parser judges it
        return true;
    };
    while (p != end) {
        if (*p == '&') {
            if (!checkReference(p))
                return false;
            continue;
        }
        if (*p != '<') {
            p = FindAny(p, end, '&', '<', '<');
            continue;
        }
        // The order counts: comments and CDATA sections also begin with "<!", and the general case
        // would end them at the first '>' in their content.
        if (startsWith("<!--", 4)) {
            skipPast("-->", 3);
        } else if (startsWith("<![CDATA[", 9)) {
            skipPast("]]>", 3);
        } else if (startsWith("<?", 2)) {
            skipPast("?>", 2);
        } else if (startsWith("<!", 2)) {
            skipPast(">", 1); // a DOCTYPE: refused after parsing
        } else {
            // A tag: its quoted attribute values hold text and references.
            ++p;
            while (p != end) {
                // A '>' inside quotes does not end the tag, so each quote is followed to its
                // partner, which must be the same character: in a="x'>y" neither the apostrophe
                // nor the '>' counts.
                p = FindAny(p, end, '"', '\'', '>');
                if (p == end)
                    break;
                if (*p == '>') {
                    ++p;
                    break;
                }
                const char quote = *p++;
                for (;;) {
                    p = FindAny(p, end, quote, '<', '&');
                    if (p == end)
                        break;
                    if (*p == quote) {
                        ++p;
                        break;
                    }
                    // XML forbids a bare '<' in an attribute value; it has to be written as a
                    // reference.
                    if (*p == '<') {
                        offset = static_cast<size_t>(p - text);
                        return false;
                    }
                    if (!checkReference(p))
                        return false;
                }
            }
        }
    }
    return true;
}

namespace {

// What each ASCII byte may be in an XML name: 1 a name character, 3 also
// its first one. Plain names are checked once per value written, so by
// table.
struct AsciiNameTable
{
    constexpr AsciiNameTable() : kinds()
    {
        for (unsigned c = 0; c < 128; ++c) {
            const bool start = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
            const bool inner = start || c == '-' || c == '.' || (c >= '0' && c <= '9');
            // 3 contains the bit of an inner character, so IsPlainName can test bit 2 at the first
            // position and bit 1 at the others with a single lookup.
            kinds[c] = static_cast<unsigned char>(start ? 3 : (inner ? 1 : 0));
        }
    }
    unsigned char kinds[128];
};
constexpr AsciiNameTable kAsciiName;

} // namespace

// True means that the name can stand in XML unchanged and EncodeName may be skipped. False does
// not mean that an escape is needed: a name with letters outside ASCII gets false as well, and
// EncodeName then copies those letters.
bool IsPlainName(const char* name, size_t size) noexcept
{
    if (size == 0 || StartsWithXml(name, size))
        return false;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80 || !(kAsciiName.kinds[byte] & (i == 0 ? 2 : 1)))
            return false;
        // Refused even where no complete escape follows. EncodeName escapes the '_' of every "_x"
        // too, so that literal text cannot be mistaken for an escape on reading.
        if (byte == '_' && i + 1 < size && name[i + 1] == 'x')
            return false;
    }
    return true;
}

// DecodeName gives `name` back from the result: "0001" becomes "_x0030_001", "a b" becomes
// "a_x0020_b", "a_xb" becomes "a_x005F_xb" and "xmlId" becomes "_x0078_mlId". Malformed UTF-8 and
// a NUL are refused, and `out` may then hold part of a name.
pyx::result_t EncodeName(const char* name, size_t size, std::string& out)
{
    out.clear();
    // An XML name needs at least one character. No other name is encoded as "_x_", because a '_'
    // before an 'x' is itself escaped.
    if (size == 0) {
        out = "_x_";
        return pyx::sOK;
    }
    const char* p = name;
    const char* end = name + size;
    // A name whose characters past the first need no escape (the positions
    // of vector elements, "0001", among them) takes its rest in one piece.
    bool plainTail = true;
    for (size_t i = 1; i < size && plainTail; ++i) {
        const unsigned char byte = static_cast<unsigned char>(name[i]);
        plainTail =
            byte < 0x80 && IsNameChar(byte) && !(byte == '_' && i + 1 < size && name[i + 1] == 'x');
    }
    bool first = true;
    while (p != end) {
        // The first character has stricter rules and always goes through the checks below; only
        // then may the tail be copied.
        if (!first && plainTail) {
            out.append(p, static_cast<size_t>(end - p));
            break;
        }
        uint32_t codePoint;
        uint32_t used;
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x80) {
            codePoint = byte;
            used = 1;
        } else {
            used = pyx::text::Utf8Decode(p, end, codePoint);
            if (used == 0)
                return pyx::eInvalidArgument;
        }
        if (codePoint == 0)
            return pyx::eInvalidArgument;
        bool plain = first ? IsNameStartChar(codePoint) : IsNameChar(codePoint);
        if (codePoint == '_' && p + 1 != end && p[1] == 'x')
            plain = false;
        // Escaping the first letter alone is enough to break up the reserved beginning.
        if (first && StartsWithXml(name, size))
            plain = false;
        if (plain) {
            out.append(p, used);
        } else {
            out += "_x";
            // Always four or eight digits, the two lengths EscapeAt is asked for: U+1F600 gives
            // "_x0001F600_", not five digits.
            AppendHex(out, codePoint, codePoint > 0xFFFF ? 8 : 4);
            out.push_back('_');
        }
        p += used;
        first = false;
    }
    return pyx::sOK;
}

void DecodeName(const char* name, std::string& out)
{
    out.clear();
    if (std::strcmp(name, "_x_") == 0)
        return;
    const char* run = name;
    for (const char* p = std::strchr(name, '_'); p; p = std::strchr(p, '_')) {
        int digits = 4;
        int64_t codePoint = p[1] == 'x' ? EscapeAt(p, 4) : -1;
        // The two lengths cannot be confused: the short form needs a '_' where the long one has
        // its fifth digit.
        if (codePoint < 0 && p[1] == 'x') {
            digits = 8;
            codePoint = EscapeAt(p, 8);
        }
        if (codePoint < 0) {
            // Not an escape, so the '_' stays in the pending run and is copied as it stands.
            ++p;
            continue;
        }
        out.append(run, static_cast<size_t>(p - run));
        char bytes[4];
        out.append(bytes, pyx::text::EncodeUtf8(static_cast<uint32_t>(codePoint), bytes));
        // The 3 counts '_', 'x' and the closing '_', so "_x0020_" is 7 characters. The search goes
        // on after the closing '_', which therefore cannot begin another escape.
        p += 3 + digits;
        run = p;
    }
    out += run;
}

// Gives the answer of decoding `raw` and comparing, but with one escape at a time in four bytes on
// the stack, so a search through many names allocates nothing. "a_x0020_b" matches "a b": 'a', the
// decoded space, 'b', and both end together.
bool NameMatches(const char* raw, const char* name, size_t size) noexcept
{
    if (raw[0] == '_' && raw[1] == 'x' && raw[2] == '_' && raw[3] == '\0')
        return size == 0;
    const char* wanted = name;
    const char* end = name + size;
    for (const char* p = raw; *p;) {
        if (*p == '_' && p[1] == 'x') {
            int digits = 4;
            int64_t codePoint = EscapeAt(p, 4);
            if (codePoint < 0) {
                digits = 8;
                codePoint = EscapeAt(p, 8);
            }
            if (codePoint >= 0) {
                char bytes[4];
                const uint32_t length =
                    pyx::text::EncodeUtf8(static_cast<uint32_t>(codePoint), bytes);
                // The length is tested first so that memcmp does not read past the wanted name.
                if (static_cast<size_t>(end - wanted) < length ||
                    std::memcmp(wanted, bytes, length) != 0)
                    return false;
                wanted += length;
                p += 3 + digits;
                continue;
            }
        }
        if (wanted == end || *wanted != *p)
            return false;
        ++wanted;
        ++p;
    }
    // If characters are left over, `raw` was only the beginning of the wanted name.
    return wanted == end;
}

// The text is in the form ParseValue reads for the same kind. A string with characters XML cannot
// carry gives eInvalidArgument, a kind without a text form eInvalidType. `out` is emptied first
// because the helpers append.
pyx::result_t FormatValue(const variant_t& value, std::string& out)
{
    using namespace pyx::types;
    out.clear();
    const void* at = value.GetValueAddress();
    switch (value.GetKind()) {
    case vtBool:
        out = *static_cast<const bool*>(at) ? "true" : "false";
        return pyx::sOK;
    case vtInt8:
        AppendInteger(out, static_cast<int>(*static_cast<const int8_t*>(at)));
        return pyx::sOK;
    case vtInt16:
        AppendInteger(out, *static_cast<const int16_t*>(at));
        return pyx::sOK;
    case vtInt32:
        AppendInteger(out, *static_cast<const int32_t*>(at));
        return pyx::sOK;
    case vtInt64:
        AppendInteger(out, *static_cast<const int64_t*>(at));
        return pyx::sOK;
    case vtUInt8:
        AppendInteger(out, static_cast<unsigned>(*static_cast<const uint8_t*>(at)));
        return pyx::sOK;
    case vtUInt16:
        AppendInteger(out, *static_cast<const uint16_t*>(at));
        return pyx::sOK;
    case vtUInt32:
        AppendInteger(out, *static_cast<const uint32_t*>(at));
        return pyx::sOK;
    case vtUInt64:
        AppendInteger(out, *static_cast<const uint64_t*>(at));
        return pyx::sOK;
    case vtDouble:
        AppendDouble(out, *static_cast<const double*>(at));
        return pyx::sOK;
    case vtDateTime:
        FormatDateTime(static_cast<const pyx::datetime_t*>(at)->GetValue(), out);
        return pyx::sOK;
    case vtString8: {
        const string8_t& text = *static_cast<const string8_t*>(at);
        // Checked at this point because AppendEscaped passes bytes from 0x80 up through
        // unexamined, so malformed UTF-8 would end up in the document.
        if (!IsStorableUtf8(text.data(), text.size()))
            return pyx::eInvalidArgument;
        out.assign(text.data(), text.size());
        return pyx::sOK;
    }
    case vtString16: {
        const pyx::string16_t& text = *static_cast<const pyx::string16_t*>(at);
        return Utf16ToXmlText(text.data(), text.data() + text.size(), out);
    }
    case vtByteRange: {
        const byte_range_t& range = *static_cast<const byte_range_t*>(at);
        EncodeBase64(range.first, range.size(), out);
        return pyx::sOK;
    }
    case vtByteVector: {
        const byte_vector_t& bytes = *static_cast<const byte_vector_t*>(at);
        // An empty vector has no element 0 to take the address of; with size 0 EncodeBase64 does
        // not touch the pointer.
        EncodeBase64(bytes.size() ? &bytes[0] : nullptr, bytes.size(), out);
        return pyx::sOK;
    }
    default:
        return pyx::eInvalidType;
    }
}

// The kind that `target` has on entry selects the parser, so a caller sets it beforehand; an empty
// target takes the text as a string. Text that does not suit a number, bool, date or byte kind
// gives eInvalidType before anything is assigned.
pyx::result_t ParseValue(const char* text, size_t size, variant_t& target)
{
    using namespace pyx::types;
    const char* first = text;
    const char* last = text + size;
    variant_t parsed;
    bool ok = true;
    const uint32_t kind = target.GetKind();
    if (target.GetTag() == vtEmpty) {
        parsed = string8_t(text, static_cast<uint32_t>(size));
    } else {
        switch (kind) {
        case vtBool: {
            bool value = false;
            ok = ParseBool(first, last, value);
            parsed = value;
            break;
        }
// Each kind parses into its own type, so the range is that of the target: "256" is refused for
// uint8_t and accepted for uint16_t.
#define PYX_HOST_PARSE_INTEGER(tag, type)                                                          \
    case tag: {                                                                                    \
        type value = 0;                                                                            \
        ok = ParseInteger(first, last, value);                                                     \
        parsed = value;                                                                            \
        break;                                                                                     \
    }
            PYX_HOST_PARSE_INTEGER(vtInt8, int8_t)
            PYX_HOST_PARSE_INTEGER(vtInt16, int16_t)
            PYX_HOST_PARSE_INTEGER(vtInt32, int32_t)
            PYX_HOST_PARSE_INTEGER(vtInt64, int64_t)
            PYX_HOST_PARSE_INTEGER(vtUInt8, uint8_t)
            PYX_HOST_PARSE_INTEGER(vtUInt16, uint16_t)
            PYX_HOST_PARSE_INTEGER(vtUInt32, uint32_t)
            PYX_HOST_PARSE_INTEGER(vtUInt64, uint64_t)
#undef PYX_HOST_PARSE_INTEGER
        case vtDouble: {
            double value = 0;
            ok = ParseDouble(first, last, value);
            parsed = value;
            break;
        }
        case vtDateTime: {
            uint64_t value = 0;
            ok = ParseDateTime(first, size, value);
            parsed = pyx::datetime_t(value);
            break;
        }
        case vtString8:
            if (target.IsReference()) {
                // Straight into the string the reference names, with its
                // own allocator, instead of through a second copy.
                string8_t& member = *static_cast<string8_t*>(target.GetValueAddress());
                member.assign(text, static_cast<uint32_t>(size));
                return pyx::sOK;
            }
            // Strings keep their white space, unlike the numbers, bools and dates, whose parsers
            // trim it.
            parsed = string8_t(text, static_cast<uint32_t>(size));
            break;
        case vtString16: {
            if (target.IsReference()) {
                pyx::string16_t& member = *static_cast<pyx::string16_t*>(target.GetValueAddress());
                // Converted aside, with the allocator of the member, and moved in only when all of
                // the text was good: a failure leaves the member's old content.
                pyx::string16_t value(member.get_allocator());
                const result_t converted = XmlTextToUtf16(text, size, value);
                if (PYX_FAILED(converted))
                    return converted;
                member = std::move(value);
                return pyx::sOK;
            }
            pyx::string16_t value;
            const result_t converted = XmlTextToUtf16(text, size, value);
            if (PYX_FAILED(converted))
                return converted;
            parsed = std::move(value);
            break;
        }
        case vtByteRange:
        case vtByteVector: {
            std::string bytes;
            // A failed decode can leave some bytes in the vector; the test of `ok` after the
            // switch keeps them from the target.
            ok = DecodeBase64(text, size, bytes);
            byte_vector_t vector;
            vector.append(reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<uint32_t>(bytes.size()));
            parsed = std::move(vector);
            break;
        }
        default:
            return pyx::eInvalidType;
        }
    }
    if (!ok)
        return pyx::eInvalidType;
    return target.AssignValueOf(parsed);
}

// `value` counts ticks from 1601-01-01, so 0 gives "1601-01-01T00:00:00Z". From the year 10000 on
// four digits cannot hold the year, so the plain number is written, which ParseDateTime recognises
// by its being digits throughout.
void FormatDateTime(uint64_t value, std::string& out)
{
    if (value >= kCalendarEnd) {
        AppendInteger(out, value);
        return;
    }
    const uint64_t days = value / kTicksPerDay;
    uint64_t rest = value % kTicksPerDay;
    int64_t year;
    unsigned month;
    unsigned day;
    // Moves the day count from 1601 to the epoch that CivilFromDays works with.
    CivilFromDays(static_cast<int64_t>(days) + kDaysTo1601, year, month, day);
    AppendPadded(out, static_cast<uint64_t>(year), 4);
    out.push_back('-');
    AppendPadded(out, month, 2);
    out.push_back('-');
    AppendPadded(out, day, 2);
    out.push_back('T');
    const uint64_t seconds = rest / kTicksPerSecond;
    rest %= kTicksPerSecond;
    AppendPadded(out, seconds / 3600, 2);
    out.push_back(':');
    AppendPadded(out, seconds / 60 % 60, 2);
    out.push_back(':');
    AppendPadded(out, seconds % 60, 2);
    // Whole seconds get no fraction. Otherwise all seven digits are written, zeros included: half
    // a second is ".5000000".
    if (rest != 0) {
        out.push_back('.');
        AppendPadded(out, rest, 7);
    }
    out.push_back('Z');
}

// Reads what FormatDateTime writes, also with a shorter fraction; the 'T' and the 'Z' are required
// and no other time zone is taken. "1601-01-02T00:00:01.5Z" gives 864000000000 + 10000000 +
// 5000000 = 864015000000.
bool ParseDateTime(const char* text, size_t size, uint64_t& value)
{
    const char* p = text;
    const char* end = text + size;
    Trim(p, end);
    if (p == end)
        return false;
    // The decimal form of values outside the calendar range.
    const char* digits = p;
    while (digits != end && *digits >= '0' && *digits <= '9')
        ++digits;
    if (digits == end)
        return ParseInteger(p, end, value);

    unsigned year, month, day, hour, minute, second;
    if (!ReadDigits(p, end, 4, year) || !Expect(p, end, '-') || !ReadDigits(p, end, 2, month) ||
        !Expect(p, end, '-') || !ReadDigits(p, end, 2, day) || !Expect(p, end, 'T') ||
        !ReadDigits(p, end, 2, hour) || !Expect(p, end, ':') || !ReadDigits(p, end, 2, minute) ||
        !Expect(p, end, ':') || !ReadDigits(p, end, 2, second))
        return false;
    uint64_t fraction = 0;
    if (p != end && *p == '.') {
        ++p;
        int count = 0;
        // Stops after seven digits, the precision of a tick. An eighth is left standing and fails
        // where the 'Z' is expected.
        while (p != end && *p >= '0' && *p <= '9' && count < 7) {
            fraction = fraction * 10 + static_cast<uint64_t>(*p++ - '0');
            ++count;
        }
        if (count == 0)
            return false;
        // Scales to ticks by the digits not given: ".5" leaves count 1 and fraction 5, and six
        // more steps make 5000000.
        for (; count < 7; ++count)
            fraction *= 10;
    }
    if (!Expect(p, end, 'Z') || p != end)
        return false;
    // A year below 1601 would make the day difference negative, and its unsigned form huge. The
    // month must be tested before DaysInMonth uses it as an index. Second 60 is refused, so leap
    // seconds cannot be stored.
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour > 23 || minute > 59 || second > 59)
        return false;
    const int64_t days = DaysFromCivil(year, month, day) - kDaysTo1601;
    value = static_cast<uint64_t>(days) * kTicksPerDay +
            (static_cast<uint64_t>(hour) * 3600 + minute * 60 + second) * kTicksPerSecond +
            fraction;
    return true;
}

void EncodeBase64(const unsigned char* data, size_t size, std::string& out)
{
    // Four characters for each group of three bytes, a started one included: 4 bytes need 8.
    out.reserve(out.size() + (size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t group =
            (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        out.push_back(kBase64[group >> 18]);
        out.push_back(kBase64[(group >> 12) & 63]);
        out.push_back(kBase64[(group >> 6) & 63]);
        out.push_back(kBase64[group & 63]);
    }
    if (i < size) {
        // One byte left over gives two characters and "==", two bytes give three and "=". The byte
        // 0x4D splits into 19 and 16 and becomes "TQ==".
        const bool two = i + 1 < size;
        const uint32_t group = (uint32_t(data[i]) << 16) | (two ? uint32_t(data[i + 1]) << 8 : 0);
        out.push_back(kBase64[group >> 18]);
        out.push_back(kBase64[(group >> 12) & 63]);
        out.push_back(two ? kBase64[(group >> 6) & 63] : '=');
        out.push_back('=');
    }
}

bool DecodeBase64(const char* text, size_t size, std::string& bytes)
{
    bytes.clear();
    uint32_t group = 0;
    int count = 0;
    int padding = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (IsXmlSpace(c))
            continue;
        // Padding fills six zero bits and counts like a character, so the group still completes at
        // four; `padding` then tells how many bytes are real. "TQ==" has two and yields the single
        // byte 0x4D.
        if (c == '=') {
            ++padding;
            group <<= 6;
            ++count;
        } else {
            const int value = Base64Value(c);
            // Within a group a character after '=' is an error: "TQ=A" is refused.
            if (value < 0 || padding != 0)
                return false;
            group = (group << 6) | static_cast<uint32_t>(value);
            ++count;
        }
        if (count == 4) {
            // With three or more '=' at most six bits of data remain, too few for a byte.
            if (padding > 2)
                return false;
            bytes.push_back(static_cast<char>(group >> 16));
            if (padding < 2)
                bytes.push_back(static_cast<char>(group >> 8));
            if (padding < 1)
                bytes.push_back(static_cast<char>(group));
            if (padding != 0) {
                // Nothing but white space may follow the padding.
                for (++i; i < size; ++i)
                    if (!IsXmlSpace(text[i]))
                        return false;
                return true;
            }
            group = 0;
            count = 0;
        }
    }
    // A group cut short, such as "TWF", is refused, while empty or blank text succeeds with no
    // bytes.
    return count == 0;
}

void WriteDocument(const pugi::xml_document& document, std::string& out)
{
    out.clear();
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // Shared by the top-level nodes so that its memory is used again; WriteTree leaves it empty
    // each time.
    std::vector<OpenElement> open;
    for (const pugi::xml_node& node : document.children()) {
        // The declaration was written above, so one in the tree would be a second. XML allows no
        // text outside the root element, and a DOCTYPE is not carried over.
        if (node.type() == pugi::node_declaration || node.type() == pugi::node_doctype ||
            IsText(node))
            continue;
        WriteTree(out, node, open);
        out.push_back('\n');
    }
}

} // namespace xml
} // namespace pyx_host
