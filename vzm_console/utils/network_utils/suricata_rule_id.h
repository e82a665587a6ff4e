// The identifier of an intrusion-detection rule as the network protection
// pages show and accept it: "generator:rule:revision", three unsigned 32-bit
// decimal numbers joined by ":", no blanks. Pure functions, any thread.
#pragma once

#include <pyx/results.h>
#include <pyx/string.h>
#include <vzm_policy_schema/network_protection.h>

#include <cstdint>

namespace services {

// Sets generatorId, ruleId and revision of `item` from `text` and answers 0;
// 0x8000004A when the text is not exactly three pieces, or a piece is
// empty, holds anything but decimal digits after an optional "+", or is
// above 4294967295 (the fields are unspecified then). A "-" sign is refused:
// identifiers are never negative. Leading zeros are accepted.
pyx::result_t ParseSuricataRuleId(const pyx::string16_t& text,
                                  vzm::network_protection::activity_scanner::RuleExcludeItem& item);

// The text form of the three numbers, in plain decimal digits.
pyx::string16_t SuricataRuleIdToString(uint32_t generatorId, uint32_t ruleId, uint32_t revision);

} // namespace services
