/*
 * Checks rule identifier parsing against a table of accepted and refused texts, then formatting
 * and the way back from parsed numbers to text. Refused rows concentrate on piece count, empty
 * pieces, blanks, signs and the 32-bit limit.
 */
#include "utils/network_utils/suricata_rule_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vzm::network_protection::activity_scanner::RuleExcludeItem;

// Where char is signed, the byte 0xC2 widens to 0xFFC2, otherwise to 0x00C2; neither is a decimal
// digit, so its row is refused either way.
pyx::string16_t U16(const std::string& text)
{
    pyx::string16_t result;
    for (char c : text)
        result.push_back(static_cast<char16_t>(c));
    return result;
}

TEST(SuricataRuleIdTest, ParseTable)
{
    const struct
    {
        std::string text;
        bool accepted;
        uint32_t generator, rule, revision;
    } cases[] = {
        {"1:500:3", true, 1, 500, 3},
        {"01:2:3", true, 1, 2, 3},
        {"4294967295:0:+7", true, 4294967295u, 0, 7},
        {"1:500", false, 0, 0, 0},
        {"1:2:3:4", false, 0, 0, 0},
        {"1:2:3:", false, 0, 0, 0},
        {"1::3", false, 0, 0, 0},
        {":2:3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {" 1:2:3", false, 0, 0, 0},
        {"1:2 :3", false, 0, 0, 0},
        {"1:2:3 ", false, 0, 0, 0},
        {"4294967296:2:3", false, 0, 0, 0},
        {"99999999999999999999:2:3", false, 0, 0, 0},
        // No wrap-around: a negative identifier is refused.
        {"-1:2:3", false, 0, 0, 0},
        {"1:-0:3", false, 0, 0, 0},
        {"+:2:3", false, 0, 0, 0},
        {"1:0x2:3", false, 0, 0, 0},
        {"1:2:3\xC2", false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RuleExcludeItem item;
        // The parser may touch only the three numbers; this text must survive accepted and refused
        // input alike.
        item.description = U16("kept");
        const pyx::result_t result = services::ParseSuricataRuleId(U16(c.text), item);
        EXPECT_EQ(c.accepted ? pyx::sOK : pyx::eNotMatched, result);
        // The numbers are unspecified after a refusal, so the zeros in those rows are never
        // compared.
        if (c.accepted) {
            EXPECT_EQ(c.generator, item.generatorId);
            EXPECT_EQ(c.rule, item.ruleId);
            EXPECT_EQ(c.revision, item.revision);
        }
        EXPECT_EQ(U16("kept"), item.description);
    }
}

TEST(SuricataRuleIdTest, FormatAndRoundTrip)
{
    EXPECT_EQ(U16("1:500:3"), services::SuricataRuleIdToString(1, 500, 3));
    // The largest value must print as unsigned, not as -1.
    EXPECT_EQ(U16("0:4294967295:0"), services::SuricataRuleIdToString(0, 4294967295u, 0));
    RuleExcludeItem item;
    // The round trip returns the numbers, not the spelling: "01" is read as 1 and written as "1".
    ASSERT_EQ(pyx::sOK, services::ParseSuricataRuleId(U16("01:2:3"), item));
    EXPECT_EQ(U16("1:2:3"),
              services::SuricataRuleIdToString(item.generatorId, item.ruleId, item.revision));
}

} // namespace
