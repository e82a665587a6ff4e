// The reputation-network agreement window, opened by the reputation-network
// page over a copy of the policy: the administrator accepts the statement
// on requests to the network and, apart, the statement on statistics. On
// OK the copy receives the switches agreed to and exactly the agreements
// accepted, in this release's product names; without the statement on
// requests nothing is written. The page takes from the copy what it
// reports. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/shared_ptr.hpp>

namespace ui {

class NMRAgreementViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool IsRequestsAgreementAccepted READ GetIsRequestsAgreementAccepted WRITE
                   SetIsRequestsAgreementAccepted NOTIFY IsRequestsAgreementAcceptedChanged)
    Q_PROPERTY(bool IsStatisticsAgreementAccepted READ GetIsStatisticsAgreementAccepted WRITE
                   SetIsStatisticsAgreementAccepted NOTIFY IsStatisticsAgreementAcceptedChanged)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    NMRAgreementViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void IsRequestsAgreementAcceptedChanged(bool);
    void IsStatisticsAgreementAcceptedChanged(bool);

public slots:
    // Both start unaccepted: consent is given, never assumed.
    bool GetIsRequestsAgreementAccepted();
    bool GetIsStatisticsAgreementAccepted();
    void SetIsRequestsAgreementAccepted(bool value);
    void SetIsStatisticsAgreementAccepted(bool value);

protected:
    // Throws when the information service is missing or fails; the copy is
    // then left as it was.
    void OnSyncDataImpl() override;

private:
    boost::shared_ptr<Profile> m_profile;
    bool m_requestsAccepted = false;
    bool m_statisticsAccepted = false;
};

// Registered under "NMRAgreement".
using NMRAgreementViewModelFactory =
    factory_kit::ProfileViewModelFactory<NMRAgreementViewModel, vzm::VzmPolicy>;

} // namespace ui
