// The plain-text forms in which reputation-network settings appear in
// traces (the pages' and the product services' traces use the same).
#pragma once

#include <vzm_policy_schema/nmr_settings.h>

#include <string>

namespace wd {
namespace settings {

// "{isNmrEnabled=1, isExtendedNmrEnabled=0, isLnmrEnabled=0}"
std::string NmrTraceText(const vzm::NmrSwitchSettings_5_0& switches);
// "{acceptedIn=<JSON of the product names>, acceptedAgreements=[a, b]}"
std::string NmrTraceText(const vzm::AcceptedNmrAgreementsInfo& info);
// "{agreementsInfo=...}", with ", settings_5_0=..." before the "}" when
// the switches are present.
std::string NmrTraceText(const vzm::NmrPolicySettings& settings);

} // namespace settings
} // namespace wd
