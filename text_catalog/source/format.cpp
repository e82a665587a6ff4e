// Template evaluation: compiling placeholders (parse, plural expansion,
// cache), choosing a case for a parameter value and writing its text, and
// the date and time cases.
#include "grammar.h"
#include "loc_dict_impl.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace loc_dict {
namespace detail {
namespace {

// Turns a stored template and a set of parameters into finished text. GetFormattedString splits
// the template at percent signs, CompilePlaceholder turns each placeholder into a parsed record
// that is kept in a cache shared between threads, and ApplyCases picks the first case that fits
// the value. Plural forms are worked into the record when it is compiled, and date and time cases
// are parsed and rendered while a value is matched. AddBlock fills the plural rule and the formats
// these steps rely on, so blocks have to be loaded before formatting starts.
ExpectationFailure FailureIn(const Text& text, size_t position)
{
    int32_t line;
    int32_t column;
    PositionOf(text.data(), text.size(), position, line, column);
    return ExpectationFailure(text, std::string(), line, column);
}

// Plural expansion: the cases of the plural rule take the place of the
// plural indexes that name their form.
void ExpandPlurals(const NamedParam& rule, NamedParam& param)
{
    for (RangeParam& q : param.cases)
        std::stable_partition(q.indexes.begin(), q.indexes.end(),
                              [](const RangeIndex& index) { return !IsPluralIndex(index); });

    // A rule case meets every case of the placeholder that names its form,
    // once per naming index, and each meeting would be a case of the record.
    // They all test the rule case's own indexes, so only the first of them
    // can ever be chosen: that one is made, the others are not. The record
    // then grows with the rule and the placeholder, not with their product
    // (a rule and a placeholder of some thousand cases each made millions).
    std::unordered_map<int32_t, const RangeParam*> firstNaming;
    for (const RangeParam& q : param.cases)
        for (const RangeIndex& index : q.indexes)
            if (IsPluralIndex(index))
                firstNaming.emplace(std::get<index_kind::Plural>(index).index, &q);
    // Built apart because firstNaming points into param.cases; inserting there directly could move
    // the elements those pointers refer to.
    std::vector<RangeParam> expanded;
    for (const RangeParam& g : rule.cases) {
        // The text of a rule case is the number of the form it selects. A rule case whose text is
        // no integer, or whose form the placeholder does not name, adds nothing.
        const std::optional<int32_t> form = IntegerReading(g.text);
        if (!form)
            continue;
        const auto q = firstNaming.find(*form);
        if (q != firstNaming.end())
            expanded.push_back(RangeParam{g.indexes, q->second->text});
    }
    for (RangeParam& q : param.cases)
        q.indexes.erase(std::remove_if(q.indexes.begin(), q.indexes.end(), IsPluralIndex),
                        q.indexes.end());
    // The expanded cases go in front, in the order of the rule, so they are tested before the
    // placeholder's own remaining cases.
    param.cases.insert(param.cases.begin(), std::make_move_iterator(expanded.begin()),
                       std::make_move_iterator(expanded.end()));
    // A case that named only plural forms has no index left and could never match.
    param.cases.erase(std::remove_if(param.cases.begin(), param.cases.end(),
                                     [](const RangeParam& q) { return q.indexes.empty(); }),
                      param.cases.end());
}

// Zero counts as one digit, so a special index of 0 compares the last digit and matches 10 and 20.
int32_t DecimalDigits(int64_t magnitude)
{
    int32_t digits = 1;
    while (magnitude >= 10) {
        magnitude /= 10;
        ++digits;
    }
    return digits;
}

// A 32-bit value has at most ten digits, and ten to the tenth power still fits the 64-bit result.
int64_t PowerOfTen(int32_t k)
{
    int64_t p = 1;
    while (k-- > 0)
        p *= 10;
    return p;
}

bool LastDigitsMatch(const RangeIndexSpecial& special, int32_t v)
{
    // Widened before the sign is dropped, since the magnitude of the smallest 32-bit value does
    // not fit 32 bits.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(v));
    if (special.index() == 0) {
        const int64_t n = std::get<0>(special);
        // As many digits are compared as n has: 1 matches 21 and 11 (both leave 1 modulo 10),
        // while 11 matches 111 (modulo 100) but not 21.
        return magnitude % PowerOfTen(DecimalDigits(std::llabs(n))) == n;
    }
    const Range& range = std::get<1>(special);
    const int64_t lo = std::min(range.first, range.last);
    const int64_t hi = std::max(range.first, range.last);
    // The bound with more digits sets how many are compared. For 5 to 12 that is two: 107 leaves 7
    // and matches, 25 leaves 25 and does not.
    const int64_t rest =
        magnitude % PowerOfTen(DecimalDigits(std::max(std::llabs(lo), std::llabs(hi))));
    return lo <= rest && rest <= hi;
}

// A number padded with "0" to `width` characters, the sign included and
// written first.
void AppendNumber(int32_t value, int width, Text& out)
{
    const int64_t magnitude = std::llabs(static_cast<int64_t>(value));
    std::u16string digits;
    // The test stands after the insertion so that 0 still yields one digit.
    for (int64_t rest = magnitude;; rest /= 10) {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + rest % 10));
        if (rest < 10)
            break;
    }
    const int used = static_cast<int>(digits.size()) + (value < 0 ? 1 : 0);
    if (value < 0)
        out.push_back(u'-');
    // For -5 and a width of 4, `used` is 2, so two zeros follow the sign and the result is "-005".
    // A number longer than the width is written in full.
    for (int i = used; i < width; ++i)
        out.push_back(u'0');
    out += digits;
}

// A null pointer marks the half that the value does not have. The pointers are borrowed, so the
// values have to live until Render returns.
struct Fields
{
    const DateValue* date = nullptr;
    const TimeValue* time = nullptr;
};

// A token whose half is absent writes nothing, but the literal characters around it are still
// written.
void Render(const DateTimeFormat& format, const Fields& fields, Text& out)
{
    for (const DateTimeItem& item : format) {
        if (item.index() == 1) {
            out.push_back(std::get<1>(item));
            continue;
        }
        const DateValue* d = fields.date;
        const TimeValue* t = fields.time;
        switch (std::get<0>(item)) {
        case DateTimeToken::YYYY:
            if (d)
                AppendNumber(d->year, 4, out);
            break;
        case DateTimeToken::MM:
            if (d)
                AppendNumber(d->month, 2, out);
            break;
        case DateTimeToken::M:
            // A width of 0 means no padding: March is "3" here and "03" for MM.
            if (d)
                AppendNumber(d->month, 0, out);
            break;
        case DateTimeToken::DD:
            if (d)
                AppendNumber(d->day, 2, out);
            break;
        case DateTimeToken::D:
            if (d)
                AppendNumber(d->day, 0, out);
            break;
        case DateTimeToken::hh:
            if (t)
                AppendNumber(t->hour, 2, out);
            break;
        case DateTimeToken::mm:
            if (t)
                AppendNumber(t->minute, 2, out);
            break;
        case DateTimeToken::ss:
            if (t)
                AppendNumber(t->second, 2, out);
            break;
        case DateTimeToken::mmm:
            if (t)
                AppendNumber(t->millisecond, 3, out);
            break;
        }
    }
}

} // namespace

// White space is accepted in front but not behind: " 42" reads as 42, while "42 " and "4x" have no
// reading because the token must end the text.
std::optional<int32_t> IntegerReading(const Text& value) noexcept
{
    size_t pos = 0;
    while (pos < value.size() && IsCSpace(value[pos]))
        ++pos;
    int32_t result;
    if (!ReadIntegerToken(value.data(), value.size(), pos, result) || pos != value.size())
        return std::nullopt;
    return result;
}

void AppendWithSubstitution(const Text& text, const Text& value, Text& out)
{
    // One marker is chosen for the whole text, with "$#" going first; if both occur, "$$" stays as
    // written. With the value 3, "$# files" becomes "3 files".
    const char16_t* marker = nullptr;
    if (text.find(u"$#") != Text::npos)
        marker = u"$#";
    else if (text.find(u"$$") != Text::npos)
        marker = u"$$";
    if (!marker) {
        out += text;
        return;
    }
    size_t from = 0;
    // The search runs over the case text and not over the output, so a marker inside the inserted
    // value is not replaced again.
    for (size_t at = text.find(marker); at != Text::npos; at = text.find(marker, from)) {
        out.append(text, from, at - from);
        out += value;
        from = at + 2;
    }
    out.append(text, from, Text::npos);
}

// Returns null when the text holds no name; that outcome is not cached. The returned record
// belongs to the cache, and callers only read it.
const NamedParam* LocDictImpl::CompilePlaceholder(const Text& text)
{
    {
        std::shared_lock<std::shared_mutex> lock(m_mutex);
        auto found = m_cache.find(text);
        if (found != m_cache.end())
            return found->second.get();
    }

    auto parsed = std::make_unique<NamedParam>();
    size_t pos = 0;
    // Parsing runs without the lock so that other threads can go on formatting. The counter also
    // includes attempts that fail or find no name.
    m_parses.fetch_add(1, std::memory_order_relaxed);
    try {
        if (!ParseNamedParam(text.data(), text.size(), pos, *parsed))
            return nullptr;
    } catch (const SyntaxError& error) {
        throw FailureIn(text, error.position);
    }
    // Expansion comes before the record is cached and is not repeated, so a plural rule loaded
    // later would not reach records already there.
    if (!m_pluralRule.cases.empty() && !parsed->cases.empty())
        ExpandPlurals(m_pluralRule, *parsed);

    std::unique_lock<std::shared_mutex> lock(m_mutex);
    // If another thread stored the same text in the meantime, emplace keeps that record, and both
    // threads return the same one.
    auto inserted = m_cache.emplace(text, std::move(parsed));
    return inserted.first->second.get();
}

size_t LocDictImpl::CachedPlaceholders() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_cache.size();
}

bool LocDictImpl::GetFormattedString(const LocDictParams& params, const LocDictImpl& references,
                                     const Text& key, Text& out)
{
    Text raw;
    if (!GetString(key, raw))
        return false;

    // Formatted apart, so that a failure leaves the caller's value as it was.
    Text result;
    result.reserve(raw.size());
    size_t pieceStart = 0;
    bool placeholder = false;
    // Pieces alternate between plain text and placeholder: "Hi %name%!" gives "Hi ", "name" and
    // "!", with only the middle one compiled.
    for (;;) {
        const size_t cut = raw.find(u'%', pieceStart);
        const size_t pieceEnd = cut == Text::npos ? raw.size() : cut;
        if (!placeholder) {
            result.append(raw, pieceStart, pieceEnd - pieceStart);
        } else {
            const Text piece(raw, pieceStart, pieceEnd - pieceStart);
            const NamedParam* param = CompilePlaceholder(piece);
            if (!param) {
                // "%%" writes one percent sign; blanks between two signs
                // stay as they are.
                if (piece.empty())
                    result.push_back(u'%');
                else
                    result += piece;
            } else {
                Text value;
                // A parameter that was not supplied leaves its placeholder in the output, percent
                // signs included.
                if (!params.Get(param->name, value)) {
                    result.push_back(u'%');
                    result += piece;
                    result.push_back(u'%');
                } else {
                    // A value such as "%color%" is itself a key, looked up with its percent signs.
                    // The text found is used raw, without being formatted, so references cannot
                    // loop. If the key is unknown, the value stays as it is. This comes before the
                    // cases, which therefore test the referenced text.
                    if (value.size() > 2 && value.front() == u'%' && value.back() == u'%') {
                        Text referenced;
                        if (references.GetString(value, referenced))
                            value = std::move(referenced);
                    }
                    // The plain value is written only when no case matched; a matching case with
                    // an empty text makes the placeholder vanish.
                    if (param->cases.empty() || !ApplyCases(*param, value, result))
                        result += value;
                }
            }
        }
        if (cut == Text::npos)
            break;
        pieceStart = cut + 1;
        placeholder = !placeholder;
    }
    out = std::move(result);
    return true;
}

// Cases and their indexes are tried in order and the first match ends the search, so an Empty
// index, which fits any value, hides whatever follows it.
bool LocDictImpl::ApplyCases(const NamedParam& param, const Text& value, Text& out) const
{
    const std::optional<int32_t> number = IntegerReading(value);
    for (const RangeParam& c : param.cases) {
        for (const RangeIndex& index : c.indexes) {
            bool matched = false;
            switch (index.index()) {
            case index_kind::Empty:
                matched = true;
                break;
            case index_kind::Integer:
                matched = number && *number == std::get<index_kind::Integer>(index);
                break;
            case index_kind::String:
                // An exact string match writes the case text as it stands, without replacing
                // markers.
                if (value == std::get<index_kind::String>(index)) {
                    out += c.text;
                    return true;
                }
                break;
            case index_kind::Range: {
                const Range& r = std::get<index_kind::Range>(index);
                // The bounds may come in either order: 10 to 5 matches 7 just as 5 to 10 does.
                matched = number && std::min(r.first, r.last) <= *number &&
                          *number <= std::max(r.first, r.last);
                break;
            }
            case index_kind::Special:
                matched = number && LastDigitsMatch(std::get<index_kind::Special>(index), *number);
                break;
            // Reached only when no plural rule was loaded at compile time; such an index then
            // matches nothing.
            case index_kind::Plural:
                break;
            case index_kind::DateTime:
                // MatchDateTime writes its own output on success, so the common substitution below
                // must not run as well.
                if (MatchDateTime(std::get<index_kind::DateTime>(index), c.text, value, out))
                    return true;
                break;
            case index_kind::Action: {
                const StringAction action = std::get<index_kind::Action>(index);
                // The Empty action fits an empty value, and any other action fits a value that is
                // not empty.
                matched = (action == StringAction::Empty) == value.empty();
                break;
            }
            case index_kind::Expression: {
                if (!number)
                    break;
                const std::optional<ExprValue> result =
                    Evaluate(std::get<index_kind::Expression>(index), *number);
                if (!result)
                    break;
                // A plain number acts as a condition, with nonzero as a match. A range matches
                // when the value lies within it.
                if (result->index() == 0) {
                    matched = std::get<0>(*result) != 0;
                } else {
                    const Range& r = std::get<1>(*result);
                    matched = std::min(r.first, r.last) <= *number &&
                              *number <= std::max(r.first, r.last);
                }
                break;
            }
            }
            if (matched) {
                AppendWithSubstitution(c.text, value, out);
                return true;
            }
        }
    }
    return false;
}

bool LocDictImpl::MatchDateTime(DateTimeTag tag, const Text& caseText, const Text& value,
                                Text& out) const
{
    const std::optional<DateTimeFormat>& format =
        tag == DateTimeTag::Date ? m_dateFormat
                                 : (tag == DateTimeTag::Time ? m_timeFormat : m_dateTimeFormat);
    // Without a format for this tag the index does not match, and the search goes on.
    if (!format || format->empty())
        return false;
    try {
        // Declared outside the switch because `fields` points at them until Render is done.
        DateValue date;
        TimeValue time;
        DateTimeValue both;
        Fields fields;
        bool read = false;
        switch (tag) {
        case DateTimeTag::Date:
            read = ParseDateValue(value.data(), value.size(), date);
            fields.date = &date;
            break;
        case DateTimeTag::Time:
            read = ParseTimeValue(value.data(), value.size(), time);
            fields.time = &time;
            break;
        case DateTimeTag::DateTime:
            read = ParseDateTimeValue(value.data(), value.size(), both);
            fields.date = &both.date;
            fields.time = &both.time;
            break;
        }
        if (!read)
            return false;
        // Rendered apart: a render that fails appends nothing.
        Text rendered;
        Render(*format, fields, rendered);
        Text written;
        // An empty case text stands for the rendered date alone; otherwise the rendered text, not
        // the raw value, replaces the marker.
        if (caseText.empty())
            written = std::move(rendered);
        else
            AppendWithSubstitution(caseText, rendered, written);
        out += written;
        return true;
    } catch (const SyntaxError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Cases are added to m_pluralRule directly: a second block extends the first, and cases completed
// before a syntax error remain.
void LocDictImpl::ReadPluralRule(const Text& text)
{
    size_t pos = 0;
    while (pos < text.size() && IsCSpace(text[pos]))
        ++pos;
    try {
        ParseNamedParam(text.data(), text.size(), pos, m_pluralRule);
    } catch (const SyntaxError& error) {
        throw FailureIn(text, error.position);
    }
}

void LocDictImpl::ReadFormat(const Text& text, std::optional<DateTimeFormat>& target)
{
    // Parsed into a local so that a block that fails keeps the earlier format; one that succeeds
    // replaces it.
    DateTimeFormat format;
    try {
        if (!ParseDateTimeFormat(text.data(), text.size(), format))
            return;
    } catch (const SyntaxError& error) {
        throw FailureIn(text, error.position);
    }
    target = std::move(format);
}

void LocDictImpl::AddBlock(const Text& text)
{
    auto begins = [&text](const char16_t* literal) {
        return text.compare(0, std::char_traits<char16_t>::length(literal), literal) == 0;
    };
    // Only the beginning of the block is compared, so "DateTime" has to be tested before "Date",
    // which would match it too. Blocks with other names are ignored.
    if (begins(u"Plural-Forms"))
        ReadPluralRule(text);
    else if (begins(u"DateTime"))
        ReadFormat(text, m_dateTimeFormat);
    else if (begins(u"Date"))
        ReadFormat(text, m_dateFormat);
    else if (begins(u"Time"))
        ReadFormat(text, m_timeFormat);
}

} // namespace detail
} // namespace loc_dict
