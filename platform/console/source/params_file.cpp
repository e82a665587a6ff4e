/*
 * Saves parameter trees as text files and reads them back. Saving builds the whole text in memory,
 * writes it to a locked temporary file beside the target and renames that over the target, so a
 * reader of the path finds the old content or the new. Loading reads the file up to a size limit
 * and hands the text to Reader, a recursive descent parser that tracks line and column for its
 * messages. Writer and reader count nesting alike and check the same limits, so a change to the
 * format must be made on both sides.
 */
#include <console/params_file.h>

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace VDPAR {

namespace {

using VDSTD::CAutoPtr;

constexpr const char kHeader[] = "VDPARAMS 1";

[[noreturn]] void Raise(int code, const std::u16string& message, const char16_t* param = nullptr)
{
    VDERR::Error* error = VDERR_CreateError("VDSTD", code, __FILE__, __LINE__);
    error->SetMessage(message.c_str());
    if (param)
        error->SetParam(param);
    throw error;
}

std::u16string Wide(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// --- writing ------------------------------------------------------------------------------

void AppendUtf8(std::string& out, uint32_t code)
{
    // Each branch covers the range its number of bytes can hold. U+00E9 is at least 0x80, so it
    // becomes 0xC0 | 0x03 and 0x80 | 0x29, the bytes C3 A9. Surrogates are not refused here;
    // AppendQuoted16 keeps them away.
    if (code < 0x80) {
        out.push_back(char(code));
    } else if (code < 0x800) {
        out.push_back(char(0xC0 | (code >> 6)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(char(0xE0 | (code >> 12)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (code >> 18)));
        out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(char(0x80 | (code & 0x3F)));
    }
}

// Quoted16 reads back exactly four uppercase digits, so unit must not exceed 0xFFFF: a fifth digit
// would be read as a character of the text.
void AppendEscape(std::string& out, uint32_t unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "\\u%04X", unit);
    out += buffer;
}

// A UTF-16 text in quotes: valid characters as UTF-8, quotes, backslashes
// and controls escaped, lone surrogates as \uXXXX.
void AppendQuoted16(std::string& out, const char16_t* text)
{
    out.push_back('"');
    for (const char16_t* p = text; *p; ++p) {
        uint32_t unit = *p;
        if (unit == '"' || unit == '\\') {
            out.push_back('\\');
            out.push_back(char(unit));
        } else if (unit < 0x20 || unit == 0x7F) {
            AppendEscape(out, unit);
        } else if (unit >= 0xD800 && unit <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            // Joins a surrogate pair into one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600. Reading p[1] stays within the text, since unit is not the terminator and
            // p[1] is at worst the terminator itself.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (p[1] - 0xDC00));
            ++p;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form and Utf8 would refuse it, so
            // it is written as an escape, from which Quoted16 restores the same unit.
            AppendEscape(out, unit);
        } else {
            AppendUtf8(out, unit);
        }
    }
    out.push_back('"');
}

// A narrow text in quotes, byte by byte: printable ASCII as it is, every
// other byte as \xHH, so that any bytes survive.
void AppendQuoted8(std::string& out, const char* text)
{
    out.push_back('"');
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        if (*p == '"' || *p == '\\') {
            out.push_back('\\');
            out.push_back(char(*p));
        } else if (*p >= 0x20 && *p < 0x7F) {
            out.push_back(char(*p));
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02X", *p);
            out += buffer;
        }
    }
    out.push_back('"');
}

void Indent(std::string& out, size_t depth)
{
    out.append(depth * 2, ' ');
}

void WriteParams(std::string& out, const Params& params, size_t depth);

// Writes a type word and then the value, starting on the current line and leaving the final line
// break to the caller. The depth is that of the container or array the value stands in; nested
// content is written one deeper. The words must match those ReadValue compares with.
void WriteValue(std::string& out, const Value& value, size_t depth)
{
    char buffer[64];
    switch (value.GetType()) {
    case Value::EMPTY_T:
        out += "empty";
        return;
    case Value::STRING_T:
        out += "string ";
        if (const char16_t* text = value.GetString())
            AppendQuoted16(out, text);
        else
            out += "null";
        return;
    case Value::BOOL_T:
        out += value.GetBool() ? "bool true" : "bool false";
        return;
    case Value::INT_T:
        std::snprintf(buffer, sizeof(buffer), "int %" PRId32, value.GetInt());
        out += buffer;
        return;
    case Value::LONG_T:
        std::snprintf(buffer, sizeof(buffer), "long %" PRId64, value.GetLong());
        out += buffer;
        return;
    case Value::DATE_TIME_T:
        std::snprintf(buffer, sizeof(buffer), "datetime %" PRId32, value.GetDateTime());
        out += buffer;
        return;
    case Value::DATE_T:
        out += "date ";
        if (const char* text = value.GetDate())
            AppendQuoted8(out, text);
        else
            out += "null";
        return;
    case Value::BINARY_T: {
        uint32_t size = 0;
        const unsigned char* bytes = value.GetBlob(&size);
        out += "blob \"";
        for (uint32_t i = 0; i < size; ++i) {
            std::snprintf(buffer, sizeof(buffer), "%02X", bytes[i]);
            out += buffer;
        }
        out += "\"";
        return;
    }
    case Value::FLOAT_T: {
        const float number = value.GetFloat();
        uint32_t bits;
        // The bits are written instead of a decimal number, so rounding cannot change the value
        // and -0 stays apart from 0; 1.0 is written as 0x3F800000. memcpy gets at them without
        // breaking the aliasing rules.
        std::memcpy(&bits, &number, sizeof(bits));
        std::snprintf(buffer, sizeof(buffer), "float 0x%08" PRIX32, bits);
        out += buffer;
        return;
    }
    case Value::DOUBLE_T: {
        const double number = value.GetDouble();
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof(bits));
        std::snprintf(buffer, sizeof(buffer), "double 0x%016" PRIX64, bits);
        out += buffer;
        return;
    }
    case Value::PARAMS_T: {
        CAutoPtr<Params> nested(value.GetParams());
        if (!nested) {
            out += "params null";
            return;
        }
        out += "params ";
        WriteParams(out, *nested, depth + 1);
        return;
    }
    case Value::ARRAY_T: {
        // An array takes up a level just as a container does. The reader makes the same check, so
        // a tree it would refuse as too deep is not written.
        if (depth + 1 > kMaxParamsDepth)
            Raise(VDERR::kParamsFileSyntax, u"The tree is nested too deeply");
        const uint32_t size = value.GetSize();
        if (size > kMaxParamsArraySize)
            Raise(VDERR::kParamsFileSyntax, u"An array is too large for a parameter file");
        std::snprintf(buffer, sizeof(buffer), "array %" PRIu32 " [\n", size);
        out += buffer;
        for (uint32_t i = 0; i < size; ++i) {
            CAutoPtr<Value> element(value.GetAt(i));
            // An element set to an empty value is left out as well; both read back as type 0, so
            // the array stays equal.
            if (element->GetType() == Value::EMPTY_T)
                continue; // unset elements are left out
            Indent(out, depth + 1);
            std::snprintf(buffer, sizeof(buffer), "%" PRIu32 ": ", i);
            out += buffer;
            WriteValue(out, *element, depth + 1);
            out += "\n";
        }
        Indent(out, depth);
        out += "]";
        return;
    }
    default:
        Raise(VDERR::kParamsFileSyntax, u"A value of an unknown type cannot be written");
    }
}

// Writes the entries in container order, which the reader restores by adding them in file order.
// The root is at depth 1: entries are indented by depth and the closing brace by depth - 1, so
// depth must not be 0.
void WriteParams(std::string& out, const Params& params, size_t depth)
{
    if (depth > kMaxParamsDepth)
        Raise(VDERR::kParamsFileSyntax, u"The tree is nested too deeply");
    out += "{\n";
    VDSTD::AKWSTRARR names;
    params.GetNames(&names);
    // AKWSTRARR has no destructor, so the names must be freed by hand on both ways out, including
    // when a nested value raises.
    try {
        for (uint32_t i = 0; i < names.count; ++i) {
            CAutoPtr<Value> value(params.GetValue(names.items[i]));
            Indent(out, depth);
            AppendQuoted16(out, names.items[i]);
            out += ": ";
            WriteValue(out, *value, depth);
            out += "\n";
        }
    } catch (...) {
        VDSTD_FreeArrayWSTR(&names);
        throw;
    }
    VDSTD_FreeArrayWSTR(&names);
    Indent(out, depth - 1);
    out += "}";
}

// --- reading ----------------------------------------------------------------------------------

class Reader
{
public:
    // Keeps a reference to text, which must outlive the reader. One Reader parses one text, since
    // the position does not return to the start.
    explicit Reader(const std::string& text) : m_text(text) {}

    Params* Read()
    {
        if (m_text.compare(0, sizeof(kHeader) - 1, kHeader) != 0)
            Fail("the file does not begin with \"VDPARAMS 1\"");
        Advance(sizeof(kHeader) - 1);
        // Without this check a header such as VDPARAMS 12 would pass, as its beginning matches. A
        // carriage return is refused here, though SkipSpace accepts it later.
        if (Peek() != '\n')
            Fail("a line break expected after the header");
        Advance(1);
        SkipSpace();
        CAutoPtr<Params> root(ReadParams(1));
        SkipSpace();
        if (m_pos != m_text.size())
            Fail("text after the end of the tree");
        return root.Detach();
    }

private:
    // Reports the current m_line and m_column; methods that want to point at the start of a token
    // put those back before calling. The column counts bytes, not characters.
    [[noreturn]] void Fail(const char* reason) const
    {
        Raise(VDERR::kParamsFileSyntax, Wide("line " + std::to_string(m_line) + ", column " +
                                             std::to_string(m_column) + ": " + reason));
    }

    // Gives the byte at the position as 0 to 255, or -1 at the end. The cast matters: a plain char
    // may be negative, and the byte 0xFF would then look like the end.
    int Peek() const
    {
        return m_pos < m_text.size() ? static_cast<unsigned char>(m_text[m_pos]) : -1;
    }
    // The one place that moves m_pos, so line and column stay in step with it. It stops at the end
    // of the text, which keeps m_pos no larger than the size; the compare calls in TryNull and Hex
    // would throw beyond that.
    void Advance(size_t count)
    {
        for (size_t i = 0; i < count && m_pos < m_text.size(); ++i) {
            if (m_text[m_pos] == '\n') {
                ++m_line;
                m_column = 1;
            } else {
                ++m_column;
            }
            ++m_pos;
        }
    }
    void SkipSpace()
    {
        while (Peek() == ' ' || Peek() == '\n' || Peek() == '\t' || Peek() == '\r')
            Advance(1);
    }
    void Expect(char c, const char* reason)
    {
        SkipSpace();
        if (Peek() != c)
            Fail(reason);
        Advance(1);
    }
    std::string Word()
    {
        SkipSpace();
        std::string word;
        while (Peek() >= 'a' && Peek() <= 'z') {
            word.push_back(char(Peek()));
            Advance(1);
        }
        return word;
    }
    bool TryNull()
    {
        SkipSpace();
        if (m_text.compare(m_pos, 4, "null") == 0) {
            Advance(4);
            return true;
        }
        return false;
    }
    int64_t Integer(int64_t low, int64_t high)
    {
        SkipSpace();
        // A number out of range is reported where it begins.
        const size_t line = m_line, column = m_column;
        auto outOfRange = [&] {
            m_line = line, m_column = column;
            Fail("the number is out of range");
        };
        bool negative = false;
        if (Peek() == '-') {
            negative = true;
            Advance(1);
        }
        if (Peek() < '0' || Peek() > '9')
            Fail("a number expected");
        uint64_t magnitude = 0;
        while (Peek() >= '0' && Peek() <= '9') {
            const uint64_t digit = uint64_t(Peek() - '0');
            // Tests for overflow before multiplying. UINT64_MAX is 18446744073709551615, so after
            // 1844674407370955161 a digit 5 still fits, while for a digit 6 the limit falls to
            // 1844674407370955160 and the number is refused.
            if (magnitude > (UINT64_MAX - digit) / 10)
                outOfRange();
            magnitude = magnitude * 10 + digit;
            Advance(1);
        }
        // Negative numbers reach one further than positive ones: 9223372036854775808 is allowed
        // behind a minus sign, where 0 - magnitude wraps in unsigned arithmetic and converts to
        // INT64_MIN. Negating it as a signed value would overflow.
        if (negative ? magnitude > uint64_t(INT64_MAX) + 1 : magnitude > uint64_t(INT64_MAX))
            outOfRange();
        const int64_t value =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        if (value < low || value > high)
            outOfRange();
        return value;
    }
    uint64_t Hex(int digits)
    {
        SkipSpace();
        if (m_text.compare(m_pos, 2, "0x") != 0)
            Fail("a hexadecimal bit pattern expected");
        Advance(2);
        uint64_t value = 0;
        for (int i = 0; i < digits; ++i) {
            const int digit = HexDigit(Peek());
            if (digit < 0)
                Fail("a hexadecimal digit expected");
            value = (value << 4) | uint64_t(digit);
            Advance(1);
        }
        return value;
    }
    // Lowercase letters give -1, which leaves the uppercase spelling the writer uses. The -1 Peek
    // returns at the end gives -1 too, so a cut-off number is reported as a bad digit.
    static int HexDigit(int c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // Decodes one UTF-8 character at the position (strict).
    uint32_t Utf8()
    {
        // The caller has checked that a byte is there; the -1 of the end would pass the first test
        // below.
        const int lead = Peek();
        int more;
        uint32_t code, minimum;
        if (lead < 0x80) {
            Advance(1);
            return uint32_t(lead);
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, minimum = 0x10000;
        } else {
            Fail("text that is not UTF-8");
        }
        // The character needs more + 1 bytes, and equality means the last one is missing. The test
        // comes before the loop because the loop indexes m_text directly.
        if (m_text.size() - m_pos <= size_t(more))
            Fail("text that is not UTF-8");
        for (int i = 1; i <= more; ++i) {
            const unsigned char next = static_cast<unsigned char>(m_text[m_pos + i]);
            if ((next & 0xC0) != 0x80)
                Fail("text that is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, values beyond Unicode and encoded surrogates. C0 AF decodes to
        // 0x2F, below the minimum of 0x80 for two bytes, so it is not taken as a second spelling
        // of the slash.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            Fail("text that is not UTF-8");
        Advance(size_t(more) + 1);
        return code;
    }
    std::u16string Quoted16()
    {
        SkipSpace();
        if (Peek() != '"')
            Fail("a quoted text expected");
        Advance(1);
        std::u16string text;
        for (;;) {
            const int c = Peek();
            if (c < 0)
                Fail("the text is not closed");
            if (c == '"') {
                Advance(1);
                return text;
            }
            if (c < 0x20 || c == 0x7F)
                Fail("a control character in a text");
            if (c == '\\') {
                Advance(1);
                if (Peek() == '"' || Peek() == '\\') {
                    text.push_back(char16_t(Peek()));
                    Advance(1);
                } else if (Peek() == 'u') {
                    Advance(1);
                    uint32_t unit = 0;
                    for (int i = 0; i < 4; ++i) {
                        const int digit = HexDigit(Peek());
                        if (digit < 0)
                            Fail("a hexadecimal digit expected");
                        unit = (unit << 4) | uint32_t(digit);
                        Advance(1);
                    }
                    // Names and values are handed on as zero-terminated texts, so a zero unit
                    // would cut off the rest unnoticed. Other units pass, lone surrogates
                    // included, since AppendQuoted16 writes those as escapes.
                    if (unit == 0)
                        Fail("U+0000 cannot be part of a text");
                    text.push_back(char16_t(unit));
                } else {
                    Fail("an unknown escape");
                }
                continue;
            }
            const uint32_t code = Utf8();
            if (code >= 0x10000) {
                // Splits the character into a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose
                // upper bits give 0x3D and lower ten bits 0x200, hence D83D DE00.
                text.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
                text.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                text.push_back(char16_t(code));
            }
        }
    }
    std::string Quoted8()
    {
        SkipSpace();
        if (Peek() != '"')
            Fail("a quoted text expected");
        Advance(1);
        std::string text;
        for (;;) {
            const int c = Peek();
            if (c < 0)
                Fail("the text is not closed");
            if (c == '"') {
                Advance(1);
                return text;
            }
            // Bytes from 0x7F up must come as \xHH, the form AppendQuoted8 gives them, so the file
            // stays valid UTF-8 whatever bytes the date holds.
            if (c < 0x20 || c >= 0x7F)
                Fail("a byte that must be escaped");
            if (c == '\\') {
                Advance(1);
                if (Peek() == '"' || Peek() == '\\') {
                    text.push_back(char(Peek()));
                    Advance(1);
                } else if (Peek() == 'x') {
                    Advance(1);
                    const int high = HexDigit(Peek());
                    Advance(1);
                    const int low = HexDigit(Peek());
                    if (high < 0 || low < 0)
                        Fail("a hexadecimal digit expected");
                    Advance(1);
                    if (high == 0 && low == 0)
                        Fail("a zero byte cannot be part of a text");
                    text.push_back(char(high * 16 + low));
                } else {
                    Fail("an unknown escape");
                }
                continue;
            }
            text.push_back(char(c));
            Advance(1);
        }
    }

    // Reads one container from its opening to its closing brace. Entries need no separator, since
    // the next quote starts a new name. The depth check bounds the recursion, so the input cannot
    // choose how far the stack grows.
    Params* ReadParams(size_t depth)
    {
        if (depth > kMaxParamsDepth)
            Fail("the tree is nested too deeply");
        Expect('{', "\"{\" expected");
        CAutoPtr<Params> params(VDPAR_CreateParams());
        for (;;) {
            SkipSpace();
            if (Peek() == '}') {
                Advance(1);
                return params.Detach();
            }
            const size_t line = m_line, column = m_column;
            const std::u16string name = Quoted16();
            Expect(':', "\":\" expected after a name");
            CAutoPtr<Value> value(ReadValue(depth));
            // The position returns to the start of the second name, so the message points there
            // and not behind the value. Leaving the test to AddValue would raise kEntryExists,
            // without a line or column.
            if (params->HasValue(name.c_str())) {
                m_line = line, m_column = column;
                Fail("a name given twice in one container");
            }
            params->AddValue(name.c_str(), value.get());
        }
    }

    // Reads a type word and the value behind it; the caller owns the returned reference. Content
    // of params and arrays is read at depth + 1, the same counting as in WriteValue.
    Value* ReadValue(size_t depth)
    {
        SkipSpace();
        const size_t line = m_line, column = m_column;
        const std::string type = Word();
        CAutoPtr<ValuesFactory>& factory = m_factory;
        if (type == "empty")
            return factory->CreateEmpty();
        if (type == "string") {
            if (TryNull())
                return factory->CreateString(nullptr);
            return factory->CreateString(Quoted16().c_str());
        }
        if (type == "bool") {
            const std::string word = Word();
            if (word != "true" && word != "false")
                Fail("true or false expected");
            return factory->CreateBool(word == "true");
        }
        if (type == "int")
            return factory->CreateInt(static_cast<int32_t>(Integer(INT32_MIN, INT32_MAX)));
        if (type == "long")
            return factory->CreateLong(Integer(INT64_MIN, INT64_MAX));
        if (type == "datetime")
            return factory->CreateDateTime(static_cast<int32_t>(Integer(INT32_MIN, INT32_MAX)));
        if (type == "date") {
            if (TryNull())
                return factory->CreateDate(nullptr);
            return factory->CreateDate(Quoted8().c_str());
        }
        if (type == "blob") {
            SkipSpace();
            if (Peek() != '"')
                Fail("a quoted run of hexadecimal digits expected");
            Advance(1);
            std::vector<unsigned char> bytes;
            while (Peek() != '"') {
                const int high = HexDigit(Peek());
                if (high < 0)
                    Fail("a hexadecimal digit expected");
                Advance(1);
                const int low = HexDigit(Peek());
                if (low < 0)
                    Fail("a hexadecimal digit expected");
                Advance(1);
                bytes.push_back(static_cast<unsigned char>(high * 16 + low));
            }
            Advance(1);
            return factory->CreateBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
        }
        if (type == "float") {
            const uint32_t bits = static_cast<uint32_t>(Hex(8));
            float number;
            std::memcpy(&number, &bits, sizeof(number));
            return factory->CreateFloat(number);
        }
        if (type == "double") {
            const uint64_t bits = Hex(16);
            double number;
            std::memcpy(&number, &bits, sizeof(number));
            return factory->CreateDouble(number);
        }
        if (type == "params") {
            if (TryNull())
                return factory->CreateParamsValue(nullptr);
            CAutoPtr<Params> nested(ReadParams(depth + 1));
            return factory->CreateParamsValue(nested.get());
        }
        if (type == "array") {
            if (depth + 1 > kMaxParamsDepth)
                Fail("the tree is nested too deeply");
            const uint32_t size = static_cast<uint32_t>(Integer(0, kMaxParamsArraySize));
            Expect('[', "\"[\" expected");
            // Elements are listed in rising index order; the size is checked
            // against what is listed, not allocated up front from the text.
            std::vector<std::pair<uint32_t, CAutoPtr<Value>>> elements;
            int64_t previous = -1;
            for (;;) {
                SkipSpace();
                if (Peek() == ']') {
                    Advance(1);
                    break;
                }
                // The upper bound is size - 1, so an array of size 0 has the range 0 to -1 and
                // refuses each index. The strictly rising order below also rules out an index
                // given twice.
                const int64_t index = Integer(0, int64_t(size) - 1);
                if (index <= previous)
                    Fail("array indices must rise");
                previous = index;
                Expect(':', "\":\" expected after an index");
                elements.emplace_back(uint32_t(index), CAutoPtr<Value>(ReadValue(depth + 1)));
            }
            CAutoPtr<Value> array(factory->CreateArray(0));
            array->SetSize(size);
            for (auto& element : elements)
                array->SetAt(element.first, element.second.get());
            return array.Detach();
        }
        m_line = line, m_column = column;
        Fail("a value type expected");
    }

    const std::string& m_text;
    size_t m_pos = 0;
    size_t m_line = 1;
    size_t m_column = 1;
    CAutoPtr<ValuesFactory> m_factory{VDPAR_CreateValuesFactory()};
};

// Gives the path as an error parameter. A file name may hold bytes that are not UTF-8, for which
// A2W raises; that error is released here and replaced by a fixed text, or it would take the place
// of the one being reported.
std::u16string PathText(const std::string& path)
{
    try {
        return VDSTD::A2W(path.data(), path.size());
    } catch (VDERR::Error* error) {
        if (error)
            error->Release();
        return Wide("(path not UTF-8)");
    }
}

[[noreturn]] void RaiseIo(const std::string& path, const char* what)
{
    // Saved first, because building the strings below may change errno.
    const int saved = errno;
    Raise(VDERR::kParamsFileIo, Wide(std::string(what) + ": " + std::strerror(saved)),
          PathText(path).c_str());
}

// --- temporary files -----------------------------------------------------------------------
//
// A writer holds an exclusive flock on its temporary file "<path>.XXXXXX"
// from creating it until it has renamed it over the target. The kernel
// drops the lock when the writer dies, so a temporary file whose lock can be
// taken belongs to no live writer and is removed by the next save.

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Clears out what dead writers left behind, as far as it can: a folder or file that cannot be
// opened is passed over without an error, and the save goes on.
void RemoveStaleTemporaries(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    DIR* entries = opendir(folder.c_str());
    if (!entries)
        return;
    std::vector<std::string> candidates;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        // For a target named a.par the prefix is "a.par." with its dot, so a.par.Ab12Cd matches: 6
        // + 6 characters, the last six being letters or digits as mkostemp makes them.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); ++i)
            random = random && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        if (random)
            candidates.push_back(folder + "/" + name);
    }
    closedir(entries);
    for (const std::string& candidate : candidates) {
        // O_NOFOLLOW refuses a symbolic link under a matching name, and O_NONBLOCK keeps the open
        // from waiting on a FIFO; the regular file test below then passes over whatever else was
        // opened.
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat locked;
        struct stat named;
        // Removed only while its lock is ours and the name is still that
        // file's: a writer that renamed it meanwhile keeps its file.
        if (fstat(fd, &locked) == 0 && S_ISREG(locked.st_mode) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(candidate.c_str(), &named) == 0 &&
            SameFile(locked, named))
            ::unlink(candidate.c_str());
        ::close(fd);
    }
}

// A new temporary file beside `path`, locked (see above); -1 with errno on
// failure. A save that removed the file between its creation and the lock
// (it looked stale then) makes the writer start again with another name.
int CreateLockedTemporary(const std::string& path, std::string& temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = path + ".XXXXXX";
        const int fd = mkostemp(&temporary[0], O_CLOEXEC);
        if (fd < 0)
            return -1;
        struct stat opened;
        struct stat named;
        int locked;
        // Waits instead of giving up, since a save in another process can hold the lock for a
        // moment while it examines the file. A signal restarts the wait.
        while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        // The lock alone is not enough: if a cleanup unlinked the file first, the descriptor
        // belongs to a file without a name, and the later rename would fail.
        if (locked == 0 && fstat(fd, &opened) == 0 && lstat(temporary.c_str(), &named) == 0 &&
            SameFile(opened, named))
            return fd;
        // Saved because close and unlink may change errno. A file that lost its name leads to
        // another attempt; a failed flock ends the search, with the temporary removed.
        const int failure = errno;
        ::close(fd);
        if (locked != 0) {
            ::unlink(temporary.c_str());
            errno = failure;
            return -1;
        }
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

// A tree with the single entry a of int 5 gives four lines: VDPARAMS 1, an opening brace, "a": int
// 5 indented by two spaces, and a closing brace.
std::string WriteParamsText(const Params* params)
{
    if (!params)
        VDERR_throwError("VDSTD", VDERR::kInvalidArgument, __FILE__, __LINE__);
    std::string out = kHeader;
    out += "\n";
    WriteParams(out, *params, 1);
    out += "\n";
    return out;
}

Params* ReadParamsText(const std::string& text)
{
    return Reader(text).Read();
}

// Replaces the file at path as a whole. The result has mode 0600 whatever the old file had, since
// the rename puts another file in its place.
void WriteParamsFile(const std::string& path, const Params* params)
{
    // Built before the disk is touched, so a tree that cannot be written raises with the target
    // unchanged.
    const std::string text = WriteParamsText(params);
    RemoveStaleTemporaries(path);
    std::string temporary;
    const int fd = CreateLockedTemporary(path, temporary);
    if (fd < 0)
        RaiseIo(path, "cannot create a temporary file");
    // The first failing step's errno; 0 while everything succeeds.
    int failure = fchmod(fd, 0600) == 0 ? 0 : errno;
    size_t done = 0;
    // write may take part of the data, so the loop goes on from done. A return of 0 sets no errno
    // and is reported as EIO, as the loop could otherwise repeat without end.
    while (failure == 0 && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : EIO;
        else
            done += size_t(n);
    }
    // Synced before the rename, so that after a crash the target's name does not lead to data that
    // never reached the disk.
    if (failure == 0 && fsync(fd) != 0)
        failure = errno;
    // Renamed while still open, so that the lock is held until the name is
    // gone. The data is on disk by then (fsync), so the close that ends the
    // lock can lose nothing.
    if (failure == 0 && std::rename(temporary.c_str(), path.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(temporary.c_str());
    ::close(fd);
    if (failure != 0) {
        // The unlink and close above may have overwritten errno, which RaiseIo reads.
        errno = failure;
        RaiseIo(path, "cannot write the file");
    }
}

Params* ReadParamsFile(const std::string& path)
{
    return ReadParamsFile(path, kMaxParamsFileSize);
}

Params* ReadParamsFile(const std::string& path, size_t maxSize)
{
    const std::u16string tooLarge =
        Wide("The file is larger than " + std::to_string(maxSize / (1024u * 1024u)) + " MiB");
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseIo(path, "cannot open the file");
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        RaiseIo(path, "cannot read the file");
    }
    if (static_cast<uint64_t>(info.st_size) > maxSize) {
        ::close(fd);
        Raise(VDERR::kParamsFileSyntax, tooLarge, PathText(path).c_str());
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int failure = errno;
            ::close(fd);
            errno = failure;
            RaiseIo(path, "cannot read the file");
        }
        if (n == 0)
            break;
        text.append(buffer, size_t(n));
        // Checked again while reading, because the file may have grown since fstat, or be one that
        // reports size 0, such as a pipe. The text thus exceeds the limit by at most one buffer.
        if (text.size() > maxSize) {
            ::close(fd);
            Raise(VDERR::kParamsFileSyntax, tooLarge, PathText(path).c_str());
        }
    }
    ::close(fd);
    return ReadParamsText(text);
}

} // namespace VDPAR
