// The reputation-network page of a group policy: whether the protected
// machines use the cloud reputation network, its extended form and the
// private network, and what the console says of a private network. The
// page never touches the policy's reputation-network structure itself: the
// reputation-network information service reads the three switches from it
// and stores them back with the record of the accepted agreements.
//
// Consent: switching the network on passes through the agreement window
// over a copy of the policy, and only the switches and the agreements that
// window left in its copy are taken; switching it off, once it was on, is
// confirmed by a warning at the next validation. GUI thread only; the
// windows are modal.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QString>

#include <boost/optional.hpp>
#include <boost/shared_ptr.hpp>

namespace ui {

class NMRViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(
        bool IsNMREnabled READ GetIsNMREnabled WRITE SetIsNMREnabled NOTIFY IsNMREnabledChanged)
    Q_PROPERTY(bool IsExtendedNMREnabled READ GetIsExtendedNMREnabled WRITE SetIsExtendedNMREnabled
                   NOTIFY IsExtendedNMREnabledChanged)
    Q_PROPERTY(
        bool IsLNMREnabled READ GetIsLNMREnabled WRITE SetIsLNMREnabled NOTIFY IsLNMREnabledChanged)
    Q_PROPERTY(bool UseForScanFiles READ GetUseForScanFiles WRITE SetUseForScanFiles NOTIFY
                   UseForScanFilesChanged)
    Q_PROPERTY(bool UseForCheckUrls READ GetUseForCheckUrls WRITE SetUseForCheckUrls NOTIFY
                   UseForCheckUrlsChanged)
    Q_PROPERTY(bool UseNMRProxy READ GetUseNMRProxy WRITE SetUseNMRProxy NOTIFY UseNMRProxyChanged)
    Q_PROPERTY(bool IsPrivateNMRUsed READ GetIsPrivateNMRUsed CONSTANT)
    Q_PROPERTY(QString PrivateNMRText READ GetPrivateNMRText CONSTANT)
    Q_PROPERTY(QObject* NMRSettingsLock READ GetNMRSettingsLock CONSTANT)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    NMRViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                 const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void IsNMREnabledChanged(bool);
    void IsExtendedNMREnabledChanged(bool);
    void IsLNMREnabledChanged(bool);
    void UseForScanFilesChanged(bool);
    void UseForCheckUrlsChanged(bool);
    void UseNMRProxyChanged(bool);

public slots:
    bool GetIsNMREnabled();
    bool GetIsExtendedNMREnabled();
    bool GetIsLNMREnabled();
    // The three "Use..." values are the page's own: never read from or
    // written to the policy.
    bool GetUseForScanFiles();
    bool GetUseForCheckUrls();
    bool GetUseNMRProxy();
    // Asked of the console anew on every call.
    bool GetIsPrivateNMRUsed();
    // The private network's agreement in the interface language, in English
    // when there is none in that language; empty without a private network
    // or after a failure (traced).
    QString GetPrivateNMRText();
    QLockFieldData* GetNMRSettingsLock();
    void SetIsNMREnabled(bool value);
    void SetIsExtendedNMREnabled(bool value);
    void SetIsLNMREnabled(bool value);
    void SetUseForScanFiles(bool value);
    void SetUseForCheckUrls(bool value);
    void SetUseNMRProxy(bool value);
    // The form's request to turn the main switch over: off at once, on only
    // through "NMRAgreementConfirmation".
    void OnNmrEnabledChangedRequest();
    void UpdateDataValidity();
    // "NMRRejectWarningMessage": true when the administrator confirms the
    // switch-off.
    bool ConfirmNmrReject();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    // Throws when the information service is missing or fails; the policy
    // is then left as it was.
    void OnSyncDataImpl() override;

private:
    static const framework::ui::FieldTable<NMRViewModel, vzm::NmrSwitchSettings_5_0>& Fields();
    void SyncCommonData();
    // The window over a copy of the policy as the page shows it.
    framework::ui::DialogResult::Type OpenOverCopy(const QString& windowId,
                                                   boost::shared_ptr<Profile>& copy,
                                                   const QVariantMap& properties = {});

    boost::shared_ptr<Profile> m_profile;
    framework::ui::FieldLocks m_locks;
    bool m_isNmrEnabled = false;
    bool m_isExtendedNmrEnabled = false;
    bool m_isLnmrEnabled = false;
    bool m_useForScanFiles = false;
    bool m_useForCheckUrls = false;
    bool m_useNmrProxy = false;
    // Whether a switch-off must be confirmed at validation.
    bool m_confirmReject = true;
    // Whether the page had the network on (loaded so, or validated while
    // on): the confirmation then asks to switch it off; a new policy that
    // never had it on is asked to go on without it.
    bool m_wasOn = false;
    // The agreements the administrator accepted in the agreement window
    // since the load, stored when the save switches the network on.
    boost::optional<vzm::AcceptedNmrAgreementsInfo> m_accepted;
};

// Registered under "NMRSettings".
using NMRViewModelFactory = factory_kit::ProfileViewModelFactory<NMRViewModel, vzm::VzmPolicy>;

} // namespace ui
