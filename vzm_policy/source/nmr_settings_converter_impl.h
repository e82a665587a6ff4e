// vzm::NmrSettingsConverterImpl: builds a policy's reputation-network
// settings from the 5.0 switches and the accepted agreements, and extracts
// the switches again, turning off what lacks consent. It has no state of
// its own.
#pragma once

#include <vzm_policy/inmr_settings_converter.h>

#include <pyx/object.h>

#include <string>

namespace vzm {

constexpr pyx::clsid_t kNmrSettingsConverterClassId = 0xfa1d924du;

// The agreements the switches need, compared exactly.
constexpr char kNmrRequestsAgreement[] = "VZM_TQ_NMRRequests_6_0";
constexpr char kNmrStatisticsAgreement[] = "VZM_TQ_NMRStatistics_6_0";

// The text forms of the traces.
std::string DescribeNmrSwitches(const NmrSwitchSettings_5_0& switches);
std::string DescribeAgreements(const AcceptedNmrAgreementsInfo& info);
std::string DescribeNmrPolicySettings(const NmrPolicySettings& settings);

class NmrSettingsConverterImpl : public pyx::ObjectRootEx<pyx::StandardServiceStrategy>,
                                 public INmrSettingsConverter
{
public:
    using Interfaces = pyx::InterfaceList<INmrSettingsConverter>;

    explicit NmrSettingsConverterImpl(pyx::IServiceLocator* locator);

    // The agreements are replaced by those of `agreements`, the switches set
    // and marked present; on a failure `settings` is unchanged.
    pyx::result_t BuildNmrPolicySettings(const NmrSwitchSettings_5_0& switches,
                                         const AcceptedNmrAgreementsInfo& agreements,
                                         NmrPolicySettings& settings) override;
    // Without stored switches: compatibility NoSwitchSettings, `switches`
    // untouched. Otherwise the stored switches, less what lacks consent.
    pyx::result_t
    ExtractNmrSwitchSettings(const NmrPolicySettings& settings, NmrSwitchSettings_5_0& switches,
                             nmr_settings_compatibility::Enum& compatibility) override;

private:
    nmr_settings_compatibility::Enum
    UpdateNmrSwitchSettingsByAgreementsInfo(nmr_settings_compatibility::Enum current,
                                            const AcceptedNmrAgreementsInfo& info,
                                            NmrSwitchSettings_5_0& switches) const;
};

} // namespace vzm
