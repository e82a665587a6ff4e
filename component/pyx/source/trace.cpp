/*
 * Formats trace lines straight into a buffer owned by a tracer, with no intermediate string. The
 * `<<` operators turn a value into digits or UTF-8 text and pass it to a padding writer, which
 * asks `Reserve` for the whole item at once; `Reserve` has the tracer enlarge the record when it
 * is full. A failure is sticky: what was already written stays, and later items are dropped. The
 * base, alignment and fill settings persist between items, while a width serves a single item.
 * `Close` hands the finished length to the record for committing.
 */
#include <pyx/trace.h>

#include <pyx/exceptions.h>
#include <pyx/results_text.h>
#include <pyx/textconv.h>

#include <cstring>
#include <utility>

namespace pyx {
namespace detail {

namespace {

// The tracer's code for "grow the record that has a buffer".
constexpr uint32_t kGrowLevel = 1000;
constexpr char kDigits[] = "0123456789abcdef";
constexpr char kConversionError[] = "<Exception display text conversion error>";

// Writes the digits of `value` backwards, ending at `end`; returns their
// count. The value 0 gives the single digit 0.
uint32_t FormatDigits(unsigned long long value, unsigned radix, char* end) noexcept
{
    // `kDigits` holds 16 digits, so a larger radix would index past them.
    if (radix > 16)
        radix = 16;
    uint32_t count = 0;
    // The loop body runs before the test, which is what gives 0 its one digit. For 255 in radix 16
    // it writes 'f', then 'f' to its left, and returns 2.
    do {
        *--end = kDigits[value % radix];
        value /= radix;
        ++count;
    } while (value != 0);
    return count;
}

} // namespace

TraceStream::TraceStream(TraceRecord* record) noexcept
    : m_record(record), m_data(record ? record->buffer : nullptr)
{
}

// The members are cleared before the commit, so a second call returns at once, and a later write
// finds no data pointer and is refused by `Reserve`.
void TraceStream::Close() noexcept
{
    if (!m_record)
        return;
    TraceRecord* record = m_record;
    m_record = nullptr;
    m_data = nullptr;
    record->Commit(m_length);
}

// Claims `n` bytes at the end of the text and returns where to write them, or null if nothing may
// be written. The length advances only on success, so the committed length covers no refused item.
// The caller must fill all `n` bytes, and must not keep the pointer past the next call, since
// growing can move the buffer.
char* TraceStream::Reserve(uint32_t n) noexcept
{
    if (m_failed || !m_data)
        return nullptr;
    const uint32_t need = m_length + n;
    if (need < m_length) {
        m_failed = true; // beyond 32 bits: the record cannot take it
        return nullptr;
    }
    if (m_capacity < need) {
        // Doubling keeps the number of tracer calls low, and the clamp keeps the doubling from
        // wrapping. With a capacity of 100 and a need of 250, the doubled 200 is too small, so 250
        // is requested.
        uint32_t grown = m_capacity > 0x7FFFFFFFu ? 0xFFFFFFFFu : 2 * m_capacity;
        if (grown < need)
            grown = need;
        const result_t result = m_record->tracer->BeginRecord(kGrowLevel, m_record, grown);
        // The tracer may have moved the buffer, whatever it answered.
        m_data = m_record->buffer;
        if (result != 0 || !m_data) {
            // Keep what was written: the record is committed with it, and
            // nothing more is added to a line that already lost a part.
            m_failed = true;
            return nullptr;
        }
        m_capacity = grown;
    }
    char* place = m_data + m_length;
    m_length = need;
    return place;
}

// The setters answer the previous setting.
uint32_t TraceStream::flags(uint32_t value) noexcept
{
    return std::exchange(m_flags, value);
}

// Only the bits in `mask` are replaced, so choosing a base clears the former base and leaves the
// alignment alone. Bits of `value` outside the mask are ignored.
uint32_t TraceStream::setf(uint32_t value, uint32_t mask) noexcept
{
    return std::exchange(m_flags, (m_flags & ~mask) | (value & mask));
}

int32_t TraceStream::width(int32_t value) noexcept
{
    return std::exchange(m_width, value);
}

int32_t TraceStream::precision(int32_t value) noexcept
{
    return std::exchange(m_precision, value);
}

char TraceStream::fill(char value) noexcept
{
    return std::exchange(m_fill, value);
}

// Any base setting other than exactly octal or exactly hex, including none at all, counts as
// decimal.
unsigned TraceStream::Radix() const noexcept
{
    const uint32_t base = m_flags & trace_flags::basefield;
    if (base == trace_flags::oct)
        return 8;
    if (base == trace_flags::hex)
        return 16;
    return 10;
}

// Writes prefix, body and fill as one item. The prefix is kept apart so that internal alignment
// can put the fill between sign and digits: -42 with width 6 and fill '0' becomes "-00042"
// internal, "000-42" right and "-42000" left.
void TraceStream::WritePadded(const char* prefix, uint32_t prefixLength, const char* body,
                              uint32_t bodyLength) noexcept
{
    const int32_t width = m_width;
    // Cleared before any early return, so a width cannot leak to the next item even when this one
    // is not written.
    m_width = 0;
    // The sum is taken in 64 bits, because two 32-bit lengths could wrap and pass the size check
    // below.
    const unsigned long long total = static_cast<unsigned long long>(prefixLength) + bodyLength;
    const unsigned long long padding =
        width > 0 && total < static_cast<unsigned long long>(width) ? width - total : 0;
    const unsigned long long size = total + padding;
    if (size == 0)
        return;
    if (size > 0xFFFFFFFFull) {
        m_failed = true;
        return;
    }
    // One reservation for the whole item means it appears complete or not at all.
    char* out = Reserve(static_cast<uint32_t>(size));
    if (!out)
        return;
    const uint32_t adjust = m_flags & trace_flags::adjustfield;
    auto put = [&out](const char* text, uint32_t length) {
        // An absent prefix is a null pointer with length 0, which must not reach memcpy.
        if (length)
            std::memcpy(out, text, length);
        out += length;
    };
    auto pad = [&out, &padding, this]() {
        std::memset(out, static_cast<unsigned char>(m_fill), static_cast<size_t>(padding));
        out += padding;
    };
    if (adjust == trace_flags::left) {
        put(prefix, prefixLength);
        put(body, bodyLength);
        pad();
    } else if (adjust == trace_flags::internal) {
        put(prefix, prefixLength);
        pad();
        put(body, bodyLength);
    } else {
        pad();
        put(prefix, prefixLength);
        put(body, bodyLength);
    }
}

// Measures the UTF-8 length first, so that the text can be converted directly into the reserved
// bytes. The width counts UTF-8 bytes, not characters: a single U+00E9 takes two bytes, so width 4
// adds two fill characters.
void TraceStream::WritePaddedWide(const char16_t* text, uint32_t length) noexcept
{
    const int32_t width = m_width;
    m_width = 0;
    if (length == 0)
        return;
    uint32_t bytes = 0;
    if (text::Utf16ToUtf8Length(text, text + length, bytes) != 0)
        return; // UTF-16 always converts; nothing sensible to write otherwise
    const uint32_t padding = width > 0 && bytes < static_cast<uint32_t>(width)
                                 ? static_cast<uint32_t>(width) - bytes
                                 : 0;
    if (bytes + padding < bytes) {
        m_failed = true;
        return;
    }
    char* out = Reserve(bytes + padding);
    if (!out)
        return;
    char* body = out;
    if ((m_flags & trace_flags::adjustfield) == trace_flags::left) {
        std::memset(out + bytes, static_cast<unsigned char>(m_fill), padding);
    } else {
        // Right, internal (a text has no prefix) and none: padding first.
        std::memset(out, static_cast<unsigned char>(m_fill), padding);
        body = out + padding;
    }
    // Passed in as the room available and read back as the number of bytes produced.
    uint32_t written = bytes;
    text::Utf16ToUtf8(text, text + length, body, written);
    if (written < bytes)
        std::memset(body + written, '?', bytes - written); // never left undefined
}

void TraceStream::WriteText(const char* text, uint32_t length) noexcept
{
    if (length == 0) {
        m_width = 0; // an empty text writes nothing, not even padding
        return;
    }
    WritePadded(nullptr, 0, text, length);
}

TraceStream& TraceStream::operator<<(const char* text) noexcept
{
    if (!text)
        text = "(null)";
    WriteText(text, static_cast<uint32_t>(std::strlen(text)));
    return *this;
}

TraceStream& TraceStream::operator<<(const char16_t* text) noexcept
{
    if (!text) {
        WriteText("(null)", 6);
        return *this;
    }
    WritePaddedWide(text, pyx::char_traits<char16_t>::length(text));
    return *this;
}

TraceStream& TraceStream::operator<<(const std::string& text) noexcept
{
    WriteText(text.data(), static_cast<uint32_t>(text.size()));
    return *this;
}

TraceStream& TraceStream::operator<<(const std::u16string& text) noexcept
{
    WritePaddedWide(text.data(), static_cast<uint32_t>(text.size()));
    return *this;
}

TraceStream& TraceStream::operator<<(const types::string8_t& text) noexcept
{
    WriteText(text.data(), text.size());
    return *this;
}

TraceStream& TraceStream::operator<<(const string16_t& text) noexcept
{
    WritePaddedWide(text.data(), text.size());
    return *this;
}

TraceStream& TraceStream::WriteUnsigned(unsigned long long value) noexcept
{
    const unsigned radix = Radix();
    const char* prefix = nullptr;
    uint32_t prefixLength = 0;
    if (m_flags & trace_flags::showbase) {
        if (radix == 16) {
            prefix = "0x";
            prefixLength = 2;
        } else if (radix == 8) {
            prefix = "0";
            prefixLength = 1;
        }
    }
    // Large enough for any 64-bit value: octal, the longest form used, needs 22 digits. The digits
    // are built from the end of the array, so the text starts `count` bytes before it.
    char digits[64];
    const uint32_t count = FormatDigits(value, radix, digits + sizeof(digits));
    WritePadded(prefix, prefixLength, digits + sizeof(digits) - count, count);
    return *this;
}

TraceStream& TraceStream::WriteSigned(long long value, unsigned bits) noexcept
{
    // Only decimal shows a minus sign. It is passed as the prefix so that internal padding falls
    // after it.
    if (Radix() == 10 && value < 0) {
        char digits[64];
        // Negating as unsigned is defined for every value, including the smallest long long, whose
        // magnitude does not fit the signed type.
        const uint32_t count = FormatDigits(0ull - static_cast<unsigned long long>(value), 10,
                                            digits + sizeof(digits));
        WritePadded("-", 1, digits + sizeof(digits) - count, count);
        return *this;
    }
    // Radix 8 and 16 show the bits of the value's own width.
    const unsigned long long raw = static_cast<unsigned long long>(value);
    // Sign extension is cut off for 32-bit values: -1 prints in hex as ffffffff, not as sixteen
    // f's. Nonnegative decimal values also come this way and are unchanged by the mask.
    return WriteUnsigned(bits == 32 ? raw & 0xFFFFFFFFull : raw);
}

// Ignores the base flags, so a pointer is in hex with 0x even on a decimal stream. Width, fill and
// alignment still apply.
TraceStream& TraceStream::operator<<(const void* pointer) noexcept
{
    char digits[64];
    const uint32_t count =
        FormatDigits(reinterpret_cast<uintptr_t>(pointer), 16, digits + sizeof(digits));
    WritePadded("0x", 2, digits + sizeof(digits) - count, count);
    return *this;
}

TraceStream& TraceStream::operator<<(TraceResult result) noexcept
{
    char text[10] = {'0', 'x'};
    char* end = text + sizeof(text);
    const uint32_t count = FormatDigits(static_cast<uint32_t>(result.code), 16, end);
    // The digits are already at the end of the array, so this fills the gap before them: code 5
    // has one digit, gets seven zeros and reads 0x00000005. The cast to 32 bits keeps the count at
    // 8 or less, so the subtraction cannot wrap.
    std::memset(text + 2, '0', 8 - count);
    m_width = 0; // the fixed form takes no padding
    WriteText(text, sizeof(text));
    return *this;
}

TraceStream& TraceStream::operator<<(const TraceCheckLocation& location) noexcept
{
    *this << location.file << ":";
    WriteSigned(location.line, 32);
    *this << "(" << location.expression << "),(" << location.condition << ") failed: ";
    return *this;
}

// Writes the display text of the exception and then of each nested one, outermost first, separated
// by semicolons.
TraceStream& TraceStream::operator<<(const Exception& exception) noexcept
{
    for (const Exception* current = &exception; current; current = current->GetNested()) {
        if (current != &exception)
            WriteText(";", 1);
        // The try block is inside the loop, so a text that fails to convert is replaced by the
        // placeholder and the rest of the chain is still written. Nothing may escape, because the
        // operator is noexcept.
        try {
            const types::string8_t narrow = text::ToString8(current->GetDisplayText());
            WriteText(narrow.data(), narrow.size());
        } catch (...) {
            WriteText(kConversionError, sizeof(kConversionError) - 1);
        }
    }
    return *this;
}

TraceStream& TraceStream::operator<<(std::ios_base& (*manipulator)(std::ios_base&)) noexcept
{
    using namespace trace_flags;
    // Manipulators are recognised by address and never called, since there is no ios_base to apply
    // them to. One that is not listed here has no effect.
    if (manipulator == &std::hex)
        setf(hex, basefield);
    else if (manipulator == &std::oct)
        setf(oct, basefield);
    else if (manipulator == &std::dec)
        setf(dec, basefield);
    else if (manipulator == &std::showbase)
        m_flags |= showbase;
    else if (manipulator == &std::left)
        setf(left, adjustfield);
    else if (manipulator == &std::right)
        setf(right, adjustfield);
    else if (manipulator == &std::internal)
        setf(internal, adjustfield);
    else if (manipulator == &std::fixed)
        setf(fixed, floatfield);
    else if (manipulator == &std::scientific)
        setf(scientific, floatfield);
    return *this;
}

// The value of a width or precision manipulator is read from the standard
// library's manipulator record (the C++ library of this platform keeps it in
// a public member); applying it to a stream object would cost a locale copy.
TraceStream& TraceStream::operator<<(decltype(std::setw(0)) manipulator) noexcept
{
    m_width = manipulator._M_n;
    return *this;
}

TraceStream& TraceStream::operator<<(decltype(std::setprecision(0)) manipulator) noexcept
{
    m_precision = manipulator._M_n;
    return *this;
}

void TraceFailedResult(ITracer* tracer, const char* file, int32_t line, const char* statement,
                       result_t result, const char* message, bool withCodeText) noexcept
{
    TraceRecord record;
    // When the record does not begin, no formatting work is done.
    if (!record.Begin(tracer, trace_level::Error))
        return;
    // Declared after the record, so it is destroyed first, while the record it points to still
    // exists.
    TraceStream stream(&record);
    stream << TraceCheckLocation{file, line, statement, "PYX_SUCCEEDED(_result)"}
           << "result = " << TraceResult{result} << (message ? message : "");
    if (withCodeText)
        stream << GetResultCodeText(result) << ".";
}

} // namespace detail
} // namespace pyx
