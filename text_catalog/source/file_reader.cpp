// The reader of dictionary and rules files: UTF-8 decoded strictly into
// UTF-16, then read line by line into entries and blocks.
#include "grammar.h"
#include "loc_dict_impl.h"

#include <pyx/textconv.h>
#include <pyx/trace.h>

#include <stdexcept>

namespace loc_dict {
namespace detail {
namespace {

// Turns the bytes of a dictionary file into engine entries and blocks. ParseStream decodes the
// bytes into one UTF-16 buffer, and a reader then walks that buffer with a single cursor. A line
// is first tried as a named block in braces; if that does not fit, the cursor goes back and the
// line is read as a key with an optional value. The line counter follows the cursor and serves the
// warnings about skipped text. A broken byte sequence is reported only when the cursor reaches it,
// so the complete lines before it are already stored.
const char kInvalidUtf8[] =
    "Invalid UTF-8 sequence encountered while trying to encode UTF-32 character";

bool IsLineBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

class FileReader
{
public:
    FileReader(LocDictImpl& engine, const std::u16string& text, bool truncated,
               const std::string& fileName, pyx::ITracer* tracer)
        : m_engine(engine), m_text(text.data()), m_size(text.size()), m_truncated(truncated),
          m_fileName(fileName), m_tracer(tracer)
    {
    }

    // Each Line call passes at least one unit, be it text or a line end, so this loop comes to an
    // end.
    void Read()
    {
        while (More())
            Line();
    }

private:
    // True while characters remain. Where the decoded text stops short of a
    // broken byte sequence, asking for the next character is the decoding
    // error, so that everything before it has been handed over.
    bool More() const
    {
        if (m_pos < m_size)
            return true;
        if (m_truncated)
            throw std::range_error(kInvalidUtf8);
        return false;
    }
    bool AtLineEnd() const { return !More() || m_text[m_pos] == u'\n' || m_text[m_pos] == u'\r'; }
    void SkipBlanks()
    {
        while (More() && IsLineBlank(m_text[m_pos]))
            ++m_pos;
    }
    void ConsumeLineEnd()
    {
        if (!More())
            return;
        // CR LF is taken as one line end, so m_line rises once per line whichever style the file
        // uses.
        if (m_text[m_pos] == u'\r') {
            ++m_pos;
            if (More() && m_text[m_pos] == u'\n')
                ++m_pos;
        } else if (m_text[m_pos] == u'\n') {
            ++m_pos;
        } else {
            return;
        }
        ++m_line;
    }

    void Line()
    {
        const size_t start = m_pos;
        if (Block(start)) {
            if (!AtLineEnd())
                SkipLine();
            ConsumeLineEnd();
            return;
        }
        // Block leaves the cursor where its attempt stopped: for "name = x" that is the "=". The
        // entry has to be read from the first character again.
        m_pos = start;
        if (AtLineEnd()) {
            ConsumeLineEnd();
            return;
        }
        Entry();
        ConsumeLineEnd();
    }

    // Returns false as long as the text may still be an entry. Once the opening brace is seen the
    // choice is made, and a missing part throws instead.
    bool Block(size_t start)
    {
        SkipBlanks();
        if (!More() || !IsAlphabetic(m_text[m_pos]))
            return false;
        ++m_pos;
        while (More() && (IsAlnum(m_text[m_pos]) || m_text[m_pos] == u'-'))
            ++m_pos;
        SkipBlanks();
        if (!More() || m_text[m_pos] != u'{')
            return false;
        ++m_pos;
        const size_t afterBrace = m_pos;
        // Only spaces and tabs count as no content: "{ }" fails with the position just after the
        // brace, while a line break between the braces is enough to pass.
        bool content = false;
        while (More() && m_text[m_pos] != u'}') {
            if (!IsLineBlank(m_text[m_pos]))
                content = true;
            ++m_pos;
        }
        if (!content)
            Fail(afterBrace);
        if (!More())
            Fail(m_pos);
        ++m_pos;
        const Text block(m_text + start, m_pos - start);
        // The scan above passes line ends without ConsumeLineEnd, so they are counted here, CR LF
        // at its LF. A block with three line breaks moves m_line by three.
        for (size_t i = 0; i < block.size(); ++i)
            if (block[i] == u'\n' ||
                (block[i] == u'\r' && (i + 1 == block.size() || block[i + 1] != u'\n')))
                ++m_line;
        m_engine.AddBlock(block);
        return true;
    }

    void Entry()
    {
        SkipBlanks();
        Text key;
        bool endsWithBlank = false;
        while (More() && m_text[m_pos] != u'=' && m_text[m_pos] != u'\n' &&
               m_text[m_pos] != u'\r') {
            const char16_t c = m_text[m_pos++];
            // Blanks are dropped wherever they stand in the key, so "my key = x" is stored under
            // "mykey".
            if (IsLineBlank(c)) {
                endsWithBlank = true;
            } else {
                key.push_back(c);
                endsWithBlank = false;
            }
        }
        if (key.empty()) {
            // Blanks only, or "=" as the first character that is not blank.
            SkipLine();
            return;
        }
        if (More() && m_text[m_pos] == u'=') {
            ++m_pos;
            SkipBlanks();
            const size_t valueStart = m_pos;
            // Where the text was cut short by a broken sequence, AtLineEnd throws at the end of
            // the buffer, so a value that was cut off is not stored.
            while (!AtLineEnd())
                ++m_pos;
            m_engine.AddEntry(std::move(key), Text(m_text + valueStart, m_pos - valueStart));
            return;
        }
        m_engine.AddEntry(std::move(key), Text());
        if (endsWithBlank)
            TraceSkipped();
    }

    // A line that fits no form: the rest of it is passed over and reading
    // goes on with the next line.
    void SkipLine()
    {
        while (!AtLineEnd())
            ++m_pos;
        TraceSkipped();
    }

    void TraceSkipped()
    {
        pyx::detail::TraceLine(
            m_tracer, pyx::trace_level::Warning,
            "LocDictImpl::ParseStream: a line fits no form, its rest is skipped: file ",
            m_fileName.c_str(), " line ", m_line);
    }

    [[noreturn]] void Fail(size_t position) const
    {
        // The line comes from PositionOf because m_line still stands at the first line of the
        // block when this is called.
        int32_t line;
        int32_t column;
        PositionOf(m_text, m_size, position, line, column);
        size_t lineStart = position;
        while (lineStart > 0 && m_text[lineStart - 1] != u'\n' && m_text[lineStart - 1] != u'\r')
            --lineStart;
        size_t lineEnd = position;
        while (lineEnd < m_size && m_text[lineEnd] != u'\n' && m_text[lineEnd] != u'\r')
            ++lineEnd;
        throw ExpectationFailure(Text(m_text + lineStart, lineEnd - lineStart), m_fileName, line,
                                 column);
    }

    LocDictImpl& m_engine;
    // Points into the string held by ParseStream, which has to outlive the reader.
    const char16_t* m_text;
    size_t m_size;
    bool m_truncated;
    const std::string& m_fileName;
    pyx::ITracer* m_tracer;
    size_t m_pos = 0;
    int32_t m_line = 1;
};

} // namespace

bool LocDictImpl::ParseStream(const char* data, size_t size, const std::string& fileName,
                              pyx::ITracer* tracer)
{
    const char* p = data;
    const char* end = data + size;
    if (size >= 3 && static_cast<unsigned char>(p[0]) == 0xEF &&
        static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        p += 3;

    std::u16string text;
    // A UTF-8 sequence never gives more UTF-16 units than it has bytes (four bytes give two
    // units), so one reservation is enough.
    text.reserve(static_cast<size_t>(end - p));
    bool truncated = false;
    while (p < end) {
        uint32_t codePoint;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0) {
            truncated = true;
            break;
        }
        p += used;
        char16_t units[2];
        const uint32_t written = pyx::text::EncodeUtf16(codePoint, units);
        text.append(units, written);
    }

    FileReader(*this, text, truncated, fileName, tracer).Read();
    // Failures leave as exceptions, and entries added before one stay in the table.
    return true;
}

} // namespace detail
} // namespace loc_dict
