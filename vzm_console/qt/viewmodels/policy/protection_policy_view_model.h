// The general protection page of a group policy: whether on-access
// protection is on, the interface language stored in the policy, and the
// settings of the policy's main protection profile, which a child view
// model shows. The page edits the policy's structure in place. GUI thread
// only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class ProfileSettingsViewModel;

class ProtectionPolicyViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(
        bool IsOasEnabled READ GetIsOasEnabled WRITE SetIsOasEnabled NOTIFY IsOasEnabledChanged)
    Q_PROPERTY(QObject* MainProfile READ GetMainProfile CONSTANT)
    Q_PROPERTY(QObject* IsOasEnabledLock READ GetIsOasEnabledLock CONSTANT)
    Q_PROPERTY(QObject* UiSettingsLock READ GetUiSettingsLock CONSTANT)
    Q_PROPERTY(LanguageType::Type UiLang READ GetUiLang WRITE SetUiLang NOTIFY UiLangChanged)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile"). Writes the main
    // profile's ids and names into the creation parameters, which the page
    // shares with its main-profile child; throws pyx::CheckFailedException
    // without the default settings service.
    ProtectionPolicyViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void IsOasEnabledChanged(bool);
    void UiLangChanged();

public slots:
    bool GetIsOasEnabled();
    QLockFieldData* GetIsOasEnabledLock();
    QLockFieldData* GetUiSettingsLock();
    void SetIsOasEnabled(bool value);
    // Null once the child has been deleted.
    framework::ui::BaseViewModel* GetMainProfile();
    LanguageType::Type GetUiLang();
    // zh_Hant has no code: the stored code stays while it is shown.
    void SetUiLang(LanguageType::Type value);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<ProtectionPolicyViewModel, vzm::VzmPolicy>& Fields();
    void Load();

    boost::shared_ptr<Profile> m_profile;
    // Of the on-access switch and of the interface settings.
    framework::ui::FieldLocks m_locks;
    bool m_isOasEnabled = false;
    LanguageType::Type m_uiLang = LanguageType::en;
    QPointer<ProfileSettingsViewModel> m_mainProfile;
};

// Registered under "ProtectionPolicy".
using ProtectionPolicyViewModelFactory =
    factory_kit::ProfileViewModelFactory<ProtectionPolicyViewModel, vzm::VzmPolicy>;

} // namespace ui
