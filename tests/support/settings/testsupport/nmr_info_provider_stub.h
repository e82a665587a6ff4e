// A base for scripted reputation-network information providers: every
// operation answers "not implemented" (0x80000043) and writes nothing, so
// that a stand-in overrides only what its test reaches.
#pragma once

#include <od/detail/product_services.h>

namespace settingstest {

// The output arguments are never written, so after a call they still hold what the caller put
// there, and a test can tell an unscripted call by the returned code alone. No state is kept
// between calls.
class StubNmrInfoProvider : public services::INmrInfoProviderService
{
public:
    pyx::result_t GetSupportedAgreements(vzm::AcceptedNmrAgreementsInfo&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetLnmr(const std::u16string&, std::u16string&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t GetProductName(const vzm::AcceptedNmrAgreementsInfo&, const std::string&,
                                 std::u16string&) override
    {
        return pyx::eNotImplemented;
    }
    // This name and ExtractNmrSwitchSettings each have two overloads. A derived class that
    // overrides one of them hides the other for calls made through the derived type; calls through
    // the interface still reach both.
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0&,
                                         vzm::NmrPolicySettings&) override
    {
        return pyx::eNotImplemented;
    }
    // Does not forward to the shorter overload: scripting one leaves the other at "not
    // implemented".
    pyx::result_t BuildNmrPolicySettings(const vzm::NmrSwitchSettings_5_0&,
                                         const vzm::AcceptedNmrAgreementsInfo&,
                                         vzm::NmrPolicySettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t UpdateNmrPolicySettings(const vzm::NmrSwitchSettings_5_0&,
                                          vzm::NmrPolicySettings&) override
    {
        return pyx::eNotImplemented;
    }
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&) override
    {
        return pyx::eNotImplemented;
    }
    // The compatibility value is left unset too, so a caller must check the result before reading
    // it.
    pyx::result_t ExtractNmrSwitchSettings(const vzm::NmrPolicySettings&,
                                           vzm::NmrSwitchSettings_5_0&,
                                           vzm::nmr_settings_compatibility::Enum&) override
    {
        return pyx::eNotImplemented;
    }
};

} // namespace settingstest
