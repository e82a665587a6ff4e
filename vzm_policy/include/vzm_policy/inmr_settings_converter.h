// Conversion between the reputation-network settings of a policy and the
// switches of settings version 5.0.
#pragma once

#include <vzm_policy_schema/nmr_settings.h>

#include <pyx/iobject.h>

#include <cstdint>

namespace vzm {

namespace nmr_settings_compatibility {
// How well extracted switches match the policy's settings. The values are
// the policy module's; the interface carries them as 32-bit numbers.
enum Enum : uint32_t
{
    // The settings hold no 5.0 switches; the output switches are not written.
    NoSwitchSettings = 1,
    // A cloud switch was on without the accepted requests agreement; both
    // cloud switches are off in the output.
    NmrAgreementMissing = 2,
    // The extended network was on without the accepted statistics
    // agreement; it is off in the output.
    StatisticsAgreementMissing = 4,
    // The stored switches were taken unchanged.
    Exact = 6,
};
} // namespace nmr_settings_compatibility

class INmrSettingsConverter : public pyx::IObject
{
public:
    static constexpr pyx::iid_t IID = 0x448b0f10u;

    // Builds the policy's reputation-network settings from 5.0 switches and
    // the accepted agreements.
    virtual pyx::result_t BuildNmrPolicySettings(const NmrSwitchSettings_5_0& switches,
                                                 const AcceptedNmrAgreementsInfo& agreements,
                                                 NmrPolicySettings& settings) = 0;
    // Derives the 5.0 switches from the policy's settings and says how well
    // they match.
    virtual pyx::result_t
    ExtractNmrSwitchSettings(const NmrPolicySettings& settings, NmrSwitchSettings_5_0& switches,
                             nmr_settings_compatibility::Enum& compatibility) = 0;

protected:
    ~INmrSettingsConverter() = default;
};

} // namespace vzm
