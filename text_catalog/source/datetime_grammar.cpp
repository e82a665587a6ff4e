// The date and time rules: values written as parameters and the format
// blocks "DateTime", "Date" and "Time".
#include "grammar.h"

namespace loc_dict {
namespace detail {
namespace {

class DateTimeParser
{
public:
    DateTimeParser(const char16_t* text, size_t size) : m_text(text), m_size(size) {}

    // The first integer of a value decides whether the text is a value at
    // all; every further element is then required.
    bool Date(DateValue& out)
    {
        if (!First(out.year))
            return false;
        DateRest(out);
        SkipSpace();
        return true;
    }

    bool Time(TimeValue& out)
    {
        if (!First(out.hour))
            return false;
        TimeRest(out);
        SkipSpace();
        return true;
    }

    bool DateTime(DateTimeValue& out)
    {
        if (!First(out.date.year))
            return false;
        DateRest(out.date);
        SkipSpace();
        if (At(u'T'))
            ++m_pos;
        Required(out.time.hour);
        TimeRest(out.time);
        SkipSpace();
        return true;
    }

    bool Format(DateTimeFormat& out)
    {
        SkipSpace();
        if (AtText(u"DateTime"))
            m_pos += 8;
        else if (AtText(u"Date") || AtText(u"Time"))
            m_pos += 4;
        else
            return false;
        Literal(u'{');
        DateTimeFormat items;
        while (m_pos < m_size && m_text[m_pos] != u'{' && m_text[m_pos] != u'}')
            items.push_back(Item());
        if (items.empty())
            throw SyntaxError{m_pos};
        if (!At(u'}'))
            throw SyntaxError{m_pos};
        ++m_pos;
        out = std::move(items);
        return true;
    }

private:
    bool At(char16_t c) const { return m_pos < m_size && m_text[m_pos] == c; }
    bool AtText(const char16_t* literal) const { return LiteralAt(m_text, m_size, m_pos, literal); }
    void SkipSpace()
    {
        while (m_pos < m_size && IsCSpace(m_text[m_pos]))
            ++m_pos;
    }
    bool First(int32_t& value)
    {
        SkipSpace();
        return ReadIntegerToken(m_text, m_size, m_pos, value);
    }
    void Required(int32_t& value)
    {
        SkipSpace();
        if (!ReadIntegerToken(m_text, m_size, m_pos, value))
            throw SyntaxError{m_pos};
    }
    void Literal(char16_t c)
    {
        SkipSpace();
        if (!At(c))
            throw SyntaxError{m_pos};
        ++m_pos;
    }
    void DateRest(DateValue& out)
    {
        Literal(u'-');
        Required(out.month);
        Literal(u'-');
        Required(out.day);
    }
    void TimeRest(TimeValue& out)
    {
        Literal(u':');
        Required(out.minute);
        Literal(u':');
        Required(out.second);
        const size_t save = m_pos;
        SkipSpace();
        if (At(u'.')) {
            ++m_pos;
            SkipSpace();
            if (ReadIntegerToken(m_text, m_size, m_pos, out.millisecond))
                return;
        }
        m_pos = save;
    }

    DateTimeItem Item()
    {
        static constexpr struct
        {
            const char16_t* symbol;
            size_t length;
            DateTimeToken token;
        } kTokens[] = {
            {u"YYYY", 4, DateTimeToken::YYYY}, {u"mmm", 3, DateTimeToken::mmm},
            {u"MM", 2, DateTimeToken::MM},     {u"DD", 2, DateTimeToken::DD},
            {u"hh", 2, DateTimeToken::hh},     {u"mm", 2, DateTimeToken::mm},
            {u"ss", 2, DateTimeToken::ss},     {u"M", 1, DateTimeToken::M},
            {u"D", 1, DateTimeToken::D},
        };
        for (const auto& entry : kTokens) {
            if (AtText(entry.symbol)) {
                m_pos += entry.length;
                return DateTimeItem(std::in_place_index<0>, entry.token);
            }
        }
        return DateTimeItem(std::in_place_index<1>, m_text[m_pos++]);
    }

    const char16_t* m_text;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

bool ParseDateValue(const char16_t* text, size_t size, DateValue& out)
{
    return DateTimeParser(text, size).Date(out);
}
bool ParseTimeValue(const char16_t* text, size_t size, TimeValue& out)
{
    return DateTimeParser(text, size).Time(out);
}
bool ParseDateTimeValue(const char16_t* text, size_t size, DateTimeValue& out)
{
    return DateTimeParser(text, size).DateTime(out);
}
bool ParseDateTimeFormat(const char16_t* text, size_t size, DateTimeFormat& out)
{
    return DateTimeParser(text, size).Format(out);
}

} // namespace detail
} // namespace loc_dict
