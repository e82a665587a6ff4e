// The dictionary engine on any file: the reader, the placeholder, expression
// and date-time grammars behind it, and the formatter.
//  - LF, CR LF and CR line ends read alike, and a byte-order mark changes
//    nothing: same entries, rules, formats and errors (line and column);
//    a file of well-formed UTF-8 is never refused for its encoding.
//  - Every placeholder, plural rule, format and date or time value that a
//    grammar accepts, written back in its syntax, reads again to the same
//    record.
//  - Formatting an entry twice (the second time from the cache of
//    compiled placeholders) gives the same text.
#include "grammar.h"
#include "loc_dict_impl.h"

#include <pyx/textconv.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using loc_dict::Expr;
using loc_dict::MathOperation;
using loc_dict::Text;
using loc_dict::detail::LocDictImpl;

Text T(const std::string& ascii)
{
    return Text(ascii.begin(), ascii.end());
}
Text T(int32_t value)
{
    return T(std::to_string(value));
}

// --- the syntax written back ---

// The precedence levels of the expression grammar, lowest first.
enum Level
{
    kLogical,
    kNegation,
    kComparison,
    kAdditive,
    kMultiplicative,
    kOperand,
};

Level LevelOf(const Expr& expr)
{
    switch (expr.index()) {
    case 2: {
        const MathOperation op = std::get<2>(expr)->op;
        return op == MathOperation::Add || op == MathOperation::Sub ? kAdditive : kMultiplicative;
    }
    case 4:
        return static_cast<int32_t>(std::get<4>(expr)->op) >= 9 ? kComparison : kLogical;
    case 5:
        return kNegation;
    default:
        return kOperand;
    }
}

const char* Symbol(MathOperation op)
{
    static const char* const kSymbols[] = {"+", "-", "*",  "/", "\\", "-",  "|",  "&",
                                           "^", ">", ">=", "<", "<=", "==", "!=", "!"};
    return kSymbols[static_cast<int32_t>(op)];
}

// An expression in the grammar's own syntax, with the parentheses its tree
// needs and no others; nothing for a tree no text can yield (a condition
// under an arithmetic or comparison operator).
std::optional<Text> Write(const Expr& expr)
{
    auto group = [](const Text& inner) { return u"(" + inner + u")"; };
    switch (expr.index()) {
    case 0:
        return T(std::get<0>(expr));
    case 1:
        return Text(u"n");
    case 6: {
        const loc_dict::Range& range = std::get<6>(expr);
        return T(range.first) + u".." + T(range.last);
    }
    case 2:
    case 4: {
        const Expr& left = expr.index() == 2 ? std::get<2>(expr)->left : std::get<4>(expr)->left;
        const Expr& right = expr.index() == 2 ? std::get<2>(expr)->right : std::get<4>(expr)->right;
        const MathOperation op = expr.index() == 2 ? std::get<2>(expr)->op : std::get<4>(expr)->op;
        const Level level = LevelOf(expr);
        std::optional<Text> l = Write(left);
        std::optional<Text> r = Write(right);
        if (!l || !r)
            return std::nullopt;
        const Level ll = LevelOf(left);
        const Level rl = LevelOf(right);
        if (level >= kAdditive) {
            // Arithmetic: operands are arithmetic, grouped where they bind
            // more loosely (on the right: as loosely) than the operator.
            if (ll < kAdditive || rl < kAdditive)
                return std::nullopt;
            if (ll < level)
                l = group(*l);
            if (rl <= level)
                r = group(*r);
        } else if (level == kComparison) {
            // A comparison chain groups from the left; its right side is
            // arithmetic.
            if (ll < kComparison || rl < kAdditive)
                return std::nullopt;
        } else if (rl == kLogical) {
            r = group(*r); // a condition group
        }
        return *l + u" " + T(Symbol(op)) + u" " + *r;
    }
    case 3: {
        const Expr& operand = std::get<3>(expr)->operand;
        std::optional<Text> inner = Write(operand);
        if (!inner || LevelOf(operand) < kAdditive)
            return std::nullopt;
        return u"- " + (LevelOf(operand) < kOperand ? group(*inner) : *inner);
    }
    case 5: {
        const Expr& operand = std::get<5>(expr)->operand;
        std::optional<Text> inner = Write(operand);
        if (!inner)
            return std::nullopt;
        return u"! " + (LevelOf(operand) == kLogical ? group(*inner) : *inner);
    }
    }
    return std::nullopt;
}

std::optional<Text> Write(const loc_dict::RangeIndex& index)
{
    namespace kind = loc_dict::index_kind;
    switch (index.index()) {
    case kind::Empty:
        return Text();
    case kind::Integer:
        return T(std::get<kind::Integer>(index));
    case kind::String:
        return std::get<kind::String>(index);
    case kind::Range: {
        const loc_dict::Range& range = std::get<kind::Range>(index);
        return T(range.first) + u".." + T(range.last);
    }
    case kind::Special: {
        const loc_dict::RangeIndexSpecial& special = std::get<kind::Special>(index);
        if (special.index() == 0)
            return u"@" + T(std::get<0>(special));
        return u"@" + T(std::get<1>(special).first) + u".." + T(std::get<1>(special).last);
    }
    case kind::Plural:
        return u"$" + T(std::get<kind::Plural>(index).index);
    case kind::DateTime: {
        static const char16_t* const kTags[] = {u"$date", u"$time", u"$datetime"};
        return Text(kTags[static_cast<int32_t>(std::get<kind::DateTime>(index))]);
    }
    case kind::Action:
        return Text(std::get<kind::Action>(index) == loc_dict::StringAction::Empty ? u"?empty"
                                                                                   : u"?nonempty");
    case kind::Expression: {
        std::optional<Text> inner = Write(std::get<kind::Expression>(index));
        if (!inner)
            return std::nullopt;
        return u"[" + *inner + u"]";
    }
    }
    return std::nullopt;
}

std::optional<Text> Write(const loc_dict::NamedParam& param)
{
    Text out = param.name;
    if (param.cases.empty())
        return out;
    out += u"{";
    for (size_t c = 0; c < param.cases.size(); ++c) {
        if (c)
            out += u";";
        const loc_dict::RangeParam& one = param.cases[c];
        for (size_t i = 0; i < one.indexes.size(); ++i) {
            std::optional<Text> index = Write(one.indexes[i]);
            if (!index)
                return std::nullopt;
            out += (i ? u"," : u"") + *index;
        }
        if (!one.text.empty())
            out += u"=" + one.text;
    }
    return out + u"}";
}

Text Write(const loc_dict::DateTimeFormat& format)
{
    static const char16_t* const kTokens[] = {u"YYYY", u"MM", u"M",  u"DD", u"D",
                                              u"hh",   u"mm", u"ss", u"mmm"};
    Text out = u"Date{";
    for (const loc_dict::DateTimeItem& item : format)
        out += item.index() == 0 ? Text(kTokens[static_cast<int32_t>(std::get<0>(item))])
                                 : Text(1, std::get<1>(item));
    return out + u"}";
}

// --- the round trips ---

void CheckPlaceholder(const Text& text)
{
    loc_dict::NamedParam first;
    size_t pos = 0;
    try {
        if (!loc_dict::detail::ParseNamedParam(text.data(), text.size(), pos, first))
            return;
    } catch (const loc_dict::detail::SyntaxError& error) {
        if (error.position > text.size())
            std::abort(); // an error outside the text
        return;
    }
    const std::optional<Text> written = Write(first);
    if (!written)
        std::abort(); // the grammar yielded a tree that no text can yield
    loc_dict::NamedParam again;
    size_t end = 0;
    try {
        if (!loc_dict::detail::ParseNamedParam(written->data(), written->size(), end, again))
            std::abort();
    } catch (const loc_dict::detail::SyntaxError&) {
        std::abort(); // a placeholder written back is refused
    }
    if (end != written->size() || Write(again) != written)
        std::abort(); // a placeholder written back reads as another
}

void CheckFormat(const loc_dict::DateTimeFormat& format)
{
    const Text written = Write(format);
    loc_dict::DateTimeFormat again;
    try {
        if (!loc_dict::detail::ParseDateTimeFormat(written.data(), written.size(), again))
            std::abort();
    } catch (const loc_dict::detail::SyntaxError&) {
        std::abort(); // a format written back is refused
    }
    if (Write(again) != written)
        std::abort(); // a format written back reads as another
}

// A parameter value read as a date, a time and a date and time.
void CheckValues(const Text& value)
{
    namespace ld = loc_dict::detail;
    auto date = [](const loc_dict::DateValue& d) {
        return T(d.year) + u"-" + T(d.month) + u"-" + T(d.day);
    };
    auto time = [](const loc_dict::TimeValue& t) {
        return T(t.hour) + u":" + T(t.minute) + u":" + T(t.second) + u"." + T(t.millisecond);
    };
    auto same = [](const loc_dict::DateValue& a, const loc_dict::DateValue& b) {
        return a.year == b.year && a.month == b.month && a.day == b.day;
    };
    auto sameTime = [](const loc_dict::TimeValue& a, const loc_dict::TimeValue& b) {
        return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
               a.millisecond == b.millisecond;
    };
    try {
        loc_dict::DateValue d, d2;
        if (ld::ParseDateValue(value.data(), value.size(), d)) {
            const Text text = date(d);
            if (!ld::ParseDateValue(text.data(), text.size(), d2) || !same(d, d2))
                std::abort();
        }
    } catch (const ld::SyntaxError&) {
    }
    try {
        loc_dict::TimeValue t, t2;
        if (ld::ParseTimeValue(value.data(), value.size(), t)) {
            const Text text = time(t);
            if (!ld::ParseTimeValue(text.data(), text.size(), t2) || !sameTime(t, t2))
                std::abort();
        }
    } catch (const ld::SyntaxError&) {
    }
    try {
        loc_dict::DateTimeValue v, v2;
        if (ld::ParseDateTimeValue(value.data(), value.size(), v)) {
            const Text text = date(v.date) + u"T" + time(v.time);
            if (!ld::ParseDateTimeValue(text.data(), text.size(), v2) || !same(v.date, v2.date) ||
                !sameTime(v.time, v2.time))
                std::abort();
        }
    } catch (const ld::SyntaxError&) {
    }
}

// Parameters named after entries take the entries' values.
class EntryParams final : public loc_dict::LocDictParams
{
public:
    explicit EntryParams(const LocDictImpl& engine) : m_engine(engine) {}
    bool Get(const Text& name, Text& value) const override
    {
        return m_engine.GetString(name, value);
    }

private:
    const LocDictImpl& m_engine;
};

// --- reading ---

// Candidate keys: each line's text before "=" without blanks, decoded.
std::set<Text> ProbeKeys(const std::string& bytes)
{
    std::set<Text> keys;
    size_t start = 0;
    while (start <= bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        const std::string head = line.substr(0, line.find('='));
        std::u16string key;
        if (PYX_SUCCEEDED(pyx::text::Utf8ToUtf16(head.data(), head.data() + head.size(), key, 0))) {
            Text compact;
            for (char16_t c : key)
                if (c != u' ' && c != u'\t')
                    compact.push_back(c);
            keys.insert(compact);
        }
        start = end + 1;
    }
    return keys;
}

// What reading gave: its outcome and the engine's content at the probed
// keys, the rules and formats in their syntax.
Text Read(LocDictImpl& engine, const std::string& bytes, const std::set<Text>& keys)
{
    Text out;
    try {
        if (!engine.ParseStream(bytes.data(), bytes.size(), "fuzz.conf", nullptr))
            std::abort(); // reading that ended reports so
        out = u"read";
    } catch (const loc_dict::ExpectationFailure& failure) {
        out = u"parse error " + T(failure.line()) + u":" + T(failure.column()) + u" '" +
              failure.text() + u"'";
        failure.ParseErrorText();
    } catch (const std::range_error&) {
        out = u"not UTF-8";
    }
    for (const Text& key : keys) {
        Text value;
        out += u"\n" + key + (engine.GetString(key, value) ? u"=" + value : Text(u" absent"));
    }
    const std::optional<Text> plural = Write(engine.PluralRule());
    if (!plural)
        std::abort(); // the grammar yielded a tree that no text can yield
    out += u"\nplural " + *plural;
    for (const auto* format :
         {&engine.DateFormat(), &engine.TimeFormat(), &engine.DateTimeFormatOf()})
        out += u"\nformat " + (*format ? Write(**format) : Text(u"none"));
    return out;
}

template <class String> String Replace(const String& text, const String& from, const String& to)
{
    String out;
    size_t start = 0;
    for (size_t at = text.find(from); at != String::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    return out.append(text, start, String::npos);
}
std::string Replace(const std::string& text, const char* from, const char* to)
{
    return Replace<std::string>(text, from, to);
}

// Line ends inside texts as LF, so that what files that differ only in
// their line ends give compares equal.
Text OneLineEnd(const Text& text)
{
    return Replace<Text>(Replace<Text>(text, u"\r\n", u"\n"), u"\r", u"\n");
}

bool StrictUtf8(const std::string& bytes)
{
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        p += 3;
    while (p < end) {
        uint32_t codePoint = 0;
        const uint32_t used = pyx::text::Utf8Decode(p, end, codePoint);
        if (used == 0)
            return false;
        p += used;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file with every line end as LF, and the same with CR LF and CR.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string lf = Replace(Replace(raw, "\r\n", "\n"), "\r", "\n");
    const std::set<Text> keys = ProbeKeys(lf);

    LocDictImpl engine;
    const Text read = Read(engine, lf, keys);
    if (StrictUtf8(lf) && read.compare(0, 9, u"not UTF-8") == 0)
        std::abort(); // well-formed text refused for its encoding
    for (const char* end : {"\r\n", "\r"}) {
        LocDictImpl other;
        if (OneLineEnd(Read(other, Replace(lf, "\n", end), keys)) != OneLineEnd(read))
            std::abort(); // line ends of another kind read differently
    }
    if (lf.compare(0, 3, "\xEF\xBB\xBF") != 0) {
        LocDictImpl marked;
        if (Read(marked, "\xEF\xBB\xBF" + lf, keys) != read)
            std::abort(); // a byte-order mark changed what was read
    }

    // The grammars on what the file holds.
    if (!engine.PluralRule().cases.empty()) {
        const std::optional<Text> written = Write(engine.PluralRule());
        if (!written)
            std::abort();
        LocDictImpl again;
        try {
            again.ReadPluralRule(*written);
        } catch (const loc_dict::ExpectationFailure&) {
            std::abort(); // a plural rule written back is refused
        }
        if (Write(again.PluralRule()) != written)
            std::abort(); // a plural rule written back reads as another
    }
    for (const auto* format :
         {&engine.DateFormat(), &engine.TimeFormat(), &engine.DateTimeFormatOf()})
        if (*format)
            CheckFormat(**format);

    const EntryParams params(engine);
    for (const Text& key : keys) {
        Text value;
        if (!engine.GetString(key, value))
            continue;
        CheckValues(value);
        bool placeholder = false;
        size_t start = 0;
        for (;;) {
            const size_t cut = value.find(u'%', start);
            if (placeholder)
                CheckPlaceholder(value.substr(start, cut == Text::npos ? Text::npos : cut - start));
            if (cut == Text::npos)
                break;
            start = cut + 1;
            placeholder = !placeholder;
        }
        std::optional<Text> first;
        for (int pass = 0; pass < 2; ++pass) {
            Text out = u"untouched";
            try {
                if (!engine.GetFormattedString(params, engine, key, out))
                    std::abort(); // a present key formats
            } catch (const loc_dict::ExpectationFailure&) {
                if (out != u"untouched")
                    std::abort(); // a failed formatting wrote its result
                out = u"<parse error>";
            }
            if (pass == 0)
                first = out;
            else if (out != *first)
                std::abort(); // the cached placeholders format otherwise
        }
    }
    return 0;
}
