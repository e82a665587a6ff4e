// The template grammar: a placeholder's name and its case list, also used
// for the "Plural-Forms" block.
#include "grammar.h"

#include <utility>

namespace loc_dict {
namespace detail {
namespace {

// Units that end a text index. A blank is not one of them, so "few =x" gives the index text "few "
// with its blank.
bool IsTextIndexDelimiter(char16_t c)
{
    switch (c) {
    case u'=':
    case u';':
    case u',':
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u'@':
        return true;
    default:
        return false;
    }
}

// Units that end the text after "=". Here "," and "=" are plain text, so "1=a, b=c" has the case
// text "a, b=c". A "{" ends it too, but Parse then finds neither ";" nor "}" and throws, so case
// lists cannot nest.
bool IsCaseTextDelimiter(char16_t c)
{
    return c == u';' || c == u'{' || c == u'}';
}

// Recursive-descent parser over a borrowed buffer, which must outlive it. Only m_pos moves: a
// reading method advances it past what it took, puts it back so that another form can be tried, or
// throws SyntaxError with the offset reached.
class TemplateParser
{
public:
    TemplateParser(const char16_t* text, size_t size, size_t pos)
        : m_text(text), m_size(size), m_pos(pos)
    {
    }

    bool Parse(NamedParam& out)
    {
        SkipBlanks();
        if (m_pos >= m_size)
            return false;
        // The first unit is taken whatever it is; only those after it must be alphanumeric or "-",
        // which lets "Plural-Forms" be one name.
        Text name(1, m_text[m_pos++]);
        while (m_pos < m_size && (IsAlnum(m_text[m_pos]) || m_text[m_pos] == u'-'))
            name.push_back(m_text[m_pos++]);
        out.name = std::move(name);

        // Blanks are consumed only when a "{" follows them. For "n  rest" the position returned is
        // just after "n", so the caller still sees the blanks.
        const size_t afterName = m_pos;
        SkipBlanks();
        if (!At(u'{')) {
            m_pos = afterName;
            return true;
        }
        ++m_pos;
        // A case list, each case handed over as soon as it is complete.
        for (;;) {
            // "{}" still gives one case, with a single Empty index and no text, and so does the
            // end of "{1=a;}" after its last ";".
            out.cases.push_back(Case());
            if (!At(u';'))
                break;
            ++m_pos;
        }
        // The end of the text also lands here, because At answers false there: an unclosed list is
        // an error.
        if (!At(u'}'))
            throw SyntaxError{m_pos};
        ++m_pos;
        return true;
    }

    size_t Position() const { return m_pos; }

private:
    bool At(char16_t c) const { return m_pos < m_size && m_text[m_pos] == c; }
    bool AtText(const char16_t* literal) const { return LiteralAt(m_text, m_size, m_pos, literal); }
    void SkipBlanks()
    {
        while (m_pos < m_size && IsBlank(m_text[m_pos]))
            ++m_pos;
    }
    void SkipWhiteSpace()
    {
        while (m_pos < m_size && IsWhiteSpace(m_text[m_pos]))
            ++m_pos;
    }
    [[noreturn]] void Fail() { throw SyntaxError{m_pos}; }

    RangeParam Case()
    {
        RangeParam result;
        result.indexes.push_back(Index());
        while (At(u',')) {
            ++m_pos;
            result.indexes.push_back(Index());
        }
        SkipBlanks();
        // The "=" part is optional, and a case without it keeps an empty text. Blanks after "="
        // belong to the text.
        if (At(u'=')) {
            ++m_pos;
            const size_t start = m_pos;
            while (m_pos < m_size && !IsCaseTextDelimiter(m_text[m_pos]))
                ++m_pos;
            result.text.assign(m_text + start, m_pos - start);
        }
        return result;
    }

    // A range at the current position: white space, an integer token, white
    // space, "..", then (committed) white space and an integer token. Leaves
    // the position alone when there is no "..".
    bool ReadRange(Range& range)
    {
        const size_t start = m_pos;
        SkipWhiteSpace();
        int32_t first;
        if (!ReadIntegerToken(m_text, m_size, m_pos, first)) {
            m_pos = start;
            return false;
        }
        SkipWhiteSpace();
        if (!AtText(u"..")) {
            // The digits are given back because Index reads them again as a plain integer: "12=x"
            // passes through here before step 7 takes 12.
            m_pos = start;
            return false;
        }
        m_pos += 2;
        SkipWhiteSpace();
        int32_t last;
        if (!ReadIntegerToken(m_text, m_size, m_pos, last))
            Fail();
        range = Range{first, last};
        return true;
    }

    // Tries the forms in a fixed order. Once "[", "@", "$" or "?" is seen, the index must be one
    // of the forms that start with it or the parse fails, so a text index cannot start with these
    // units.
    RangeIndex Index()
    {
        SkipBlanks();
        const size_t start = m_pos;

        // 1. Expression.
        SkipWhiteSpace();
        if (At(u'[')) {
            ++m_pos;
            Expr expr;
            if (!ParseExpression(m_text, m_size, m_pos, expr)) {
                SkipWhiteSpace();
                Fail();
            }
            SkipWhiteSpace();
            if (!At(u']'))
                Fail();
            ++m_pos;
            // The alternative is named by its index, not deduced: an integer or a Range would fit
            // several alternatives of RangeIndex, and the index is the kind that IsPluralIndex and
            // its like test.
            return RangeIndex(std::in_place_index<index_kind::Expression>, std::move(expr));
        }
        m_pos = start;

        // 2. Last digits.
        if (At(u'@')) {
            ++m_pos;
            Range range;
            if (ReadRange(range))
                return RangeIndex(std::in_place_index<index_kind::Special>,
                                  RangeIndexSpecial(std::in_place_index<1>, range));
            int32_t value;
            if (!ReadIntegerToken(m_text, m_size, m_pos, value))
                Fail();
            return RangeIndex(std::in_place_index<index_kind::Special>,
                              RangeIndexSpecial(std::in_place_index<0>, value));
        }

        // 3. Date and time tags, the longest symbol first.
        if (AtText(u"$datetime")) {
            m_pos += 9;
            return RangeIndex(std::in_place_index<index_kind::DateTime>, DateTimeTag::DateTime);
        }
        if (AtText(u"$date")) {
            m_pos += 5;
            return RangeIndex(std::in_place_index<index_kind::DateTime>, DateTimeTag::Date);
        }
        if (AtText(u"$time")) {
            m_pos += 5;
            return RangeIndex(std::in_place_index<index_kind::DateTime>, DateTimeTag::Time);
        }

        // 4. String actions, the longest symbol first.
        if (At(u'?')) {
            StringAction action = StringAction::NonEmpty;
            // A bare "?" means the same as "?nonempty". Of "?x" only the "?" is taken, and Parse
            // then throws at the "x".
            size_t length = 1;
            if (AtText(u"?nonempty"))
                length = 9;
            else if (AtText(u"?empty"))
                action = StringAction::Empty, length = 6;
            else if (AtText(u"?0"))
                action = StringAction::Empty, length = 2;
            m_pos += length;
            return RangeIndex(std::in_place_index<index_kind::Action>, action);
        }

        // 5. Plural form.
        if (At(u'$')) {
            ++m_pos;
            int32_t form;
            if (!ReadIntegerToken(m_text, m_size, m_pos, form))
                Fail();
            return RangeIndex(std::in_place_index<index_kind::Plural>, RangeIndexPlural{form});
        }

        // 6. Range, 7. integer.
        Range range;
        // The range is tried first, since the integer reader would take the 1 of "1..4" and leave
        // "..4", which Case and Parse do not accept.
        if (ReadRange(range))
            return RangeIndex(std::in_place_index<index_kind::Range>, range);
        int32_t value;
        if (ReadIntegerToken(m_text, m_size, m_pos, value))
            return RangeIndex(std::in_place_index<index_kind::Integer>, value);

        // 8. Text.
        while (m_pos < m_size && !IsTextIndexDelimiter(m_text[m_pos]))
            ++m_pos;
        if (m_pos > start)
            return RangeIndex(std::in_place_index<index_kind::String>,
                              Text(m_text + start, m_pos - start));

        // 9. Empty.
        return RangeIndex(std::in_place_index<index_kind::Empty>);
    }

    const char16_t* m_text;
    size_t m_size;
    size_t m_pos;
};

} // namespace

// Starts at pos and moves it past what was read. On SyntaxError pos keeps its old value, while out
// may already hold the name and the cases completed before the error. False means that only blanks
// were left.
bool ParseNamedParam(const char16_t* text, size_t size, size_t& pos, NamedParam& out)
{
    TemplateParser parser(text, size, pos);
    const bool named = parser.Parse(out);
    pos = parser.Position();
    return named;
}

} // namespace detail
} // namespace loc_dict
