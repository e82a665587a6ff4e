/*
 * Converts between the colon-joined text of a rule identifier and its three numbers. Parsing walks
 * the text once, cuts it at the colons and lets ParsePiece check each piece and write it into the
 * caller's item. Formatting joins the decimal digits and widens them to 16-bit text.
 */
#include "utils/network_utils/suricata_rule_id.h"

#include <string>

namespace services {

namespace {

// One piece [first, last): an optional "+" and at least one decimal digit,
// at most 4294967295.
bool ParsePiece(const char16_t* first, const char16_t* last, uint32_t& value)
{
    if (first != last && *first == u'+')
        ++first;
    if (first == last)
        return false;
    uint64_t number = 0;
    for (; first != last; ++first) {
        if (*first < u'0' || *first > u'9')
            return false;
        number = number * 10 + static_cast<uint64_t>(*first - u'0');
        // Tested after each digit, so number is at most 4294967295 before a step and 42949672959
        // after it; the 64-bit value cannot wrap however long the piece is.
        if (number > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

} // namespace

pyx::result_t ParseSuricataRuleId(const pyx::string16_t& text,
                                  vzm::network_protection::activity_scanner::RuleExcludeItem& item)
{
    // Fields are written as their pieces are read: "1:2:x" has already changed the first two when
    // the third fails.
    uint32_t* const fields[] = {&item.generatorId, &item.ruleId, &item.revision};
    const char16_t* at = text.data();
    const char16_t* const end = at + text.size();
    for (size_t index = 0; index < 3; ++index) {
        const char16_t* stop = at;
        while (stop != end && *stop != u':')
            ++stop;
        // Three pieces exactly: a colon after the last one is a fourth.
        if ((index < 2) != (stop != end))
            return pyx::eNotMatched;
        if (!ParsePiece(at, stop, *fields[index]))
            return pyx::eNotMatched;
        // Skips the colon, but never steps past end after the last piece.
        at = stop == end ? stop : stop + 1;
    }
    return pyx::sOK;
}

pyx::string16_t SuricataRuleIdToString(uint32_t generatorId, uint32_t ruleId, uint32_t revision)
{
    const std::string text =
        std::to_string(generatorId) + ":" + std::to_string(ruleId) + ":" + std::to_string(revision);
    pyx::string16_t result;
    for (char c : text)
        result.push_back(static_cast<char16_t>(c));
    return result;
}

} // namespace services
