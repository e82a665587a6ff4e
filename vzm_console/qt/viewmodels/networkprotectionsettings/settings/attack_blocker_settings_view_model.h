// The network attack blocker of a group policy: whether it runs and what it
// does with an attacking connection, with the lock of the policy field. A
// child of the network protection page. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QObject>

#include <boost/shared_ptr.hpp>

namespace ui {

class AttackBlockerSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(AttackBlockerAction::Type Action READ GetAction WRITE SetAction NOTIFY ActionChanged)
    Q_PROPERTY(QObject* NetAttackBlockerSettingsLock READ GetNetAttackBlockerSettingsLock CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    AttackBlockerSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~AttackBlockerSettingsViewModel() override;

signals:
    void EnabledChanged();
    void ActionChanged();

public slots:
    bool GetEnabled();
    void SetEnabled(bool value);
    AttackBlockerAction::Type GetAction();
    void SetAction(AttackBlockerAction::Type value);
    QLockFieldData* GetNetAttackBlockerSettingsLock();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<AttackBlockerSettingsViewModel, vzm::VzmPolicy>&
    Fields();
    vzm::VzmPolicy& Policy() const;
    void Load();

    bool m_enabled = false;
    AttackBlockerAction::Type m_action = AttackBlockerAction::Recommended;
    // Made first, over the profile; it refuses an empty one.
    framework::ui::FieldLocks m_locks;
    const boost::shared_ptr<PolicyProfile> m_profile;
};

} // namespace ui
