/*
 * Holds two consent flags that the form sets through properties, and at a sync turns them into
 * reputation-network settings in the profile it was given. The setters touch the flags alone;
 * OnSyncDataImpl is the one place that writes to the profile. It asks the information service for
 * the supported agreements, narrows them with AcceptedOf and has the service build the settings.
 */
#include <qt/viewmodels/nmr/nmr_agreement_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>
#include <qt/viewmodels/nmr/nmr_agreements.h>

#include <pyx/contracts.h>
#include <pyx/exceptions.h>

namespace ui {

namespace {

// Negative results are failures; zero and positive ones pass.
void Check(pyx::result_t result, const char* operation)
{
    if (result < 0)
        throw pyx::CheckResultFailedException(__FILE__, __LINE__, result)
            << "NMRAgreementViewModel: " << operation << " failed";
}

} // namespace

NMRAgreementViewModel::NMRAgreementViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile))
{
}

bool NMRAgreementViewModel::GetIsRequestsAgreementAccepted()
{
    return m_requestsAccepted;
}

bool NMRAgreementViewModel::GetIsStatisticsAgreementAccepted()
{
    return m_statisticsAccepted;
}

void NMRAgreementViewModel::SetIsRequestsAgreementAccepted(bool value)
{
    framework::ui::SetPropertyValue(m_requestsAccepted, value,
                                    [&] { emit IsRequestsAgreementAcceptedChanged(value); });
}

void NMRAgreementViewModel::SetIsStatisticsAgreementAccepted(bool value)
{
    framework::ui::SetPropertyValue(m_statisticsAccepted, value,
                                    [&] { emit IsStatisticsAgreementAcceptedChanged(value); });
}

void NMRAgreementViewModel::OnSyncDataImpl()
{
    // Consent to statistics alone writes nothing: the method returns before the service is even
    // looked up.
    if (!m_requestsAccepted)
        return;
    const boost::shared_ptr<services::INmrInfoProviderService> provider =
        detail::RequireNmrInfoProvider();
    vzm::NmrPolicySettings& settings = CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->nmrSettings;
    vzm::AcceptedNmrAgreementsInfo supported;
    Check(provider->GetSupportedAgreements(supported), "GetSupportedAgreements");
    // The stored switches are read first, so that the private-network switch, which is not set
    // here, goes back as it was read.
    vzm::NmrSwitchSettings_5_0 switches;
    (void)provider->ExtractNmrSwitchSettings(settings, switches);
    switches.isNmrEnabled = true;
    switches.isExtendedNmrEnabled = m_statisticsAccepted;
    Check(provider->BuildNmrPolicySettings(
              switches, detail::AcceptedOf(supported, m_statisticsAccepted), settings),
          "BuildNmrPolicySettings");
}

} // namespace ui
