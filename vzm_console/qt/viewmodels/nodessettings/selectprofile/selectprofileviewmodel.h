// The dialog in which the administrator picks the protection profile of a
// node of the policy's tree or of an NSX service profile: the parent's
// profile, one profile of the policy, or none. It only reads the policy it
// is given (a clone); the caller reads the choice from its properties once
// the dialog was accepted and applies it itself. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <boost/shared_ptr.hpp>

namespace ui {

class SelectProfileViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString SelectedProfileId READ GetSelectedProfileId WRITE SetSelectedProfileId NOTIFY
                   SelectedProfileIdChanged)
    Q_PROPERTY(QString UnassignedProfileId READ GetUnassignedProfileId CONSTANT)
    Q_PROPERTY(QString MainProfileId READ GetMainProfileId CONSTANT)
    Q_PROPERTY(QString MainProfileName READ GetMainProfileName CONSTANT)
    Q_PROPERTY(QString ParentProfileId READ GetParentProfileId CONSTANT)
    Q_PROPERTY(QString ParentProfileName READ GetParentProfileName CONSTANT)
    Q_PROPERTY(bool IsParentProfileIdSelected READ GetIsParentProfileIdSelected WRITE
                   SetIsParentProfileIdSelected NOTIFY SelectedProfileTypeChanged)
    Q_PROPERTY(bool IsCustomtProfileIdSelected READ GetIsCustomtProfileIdSelected WRITE
                   SetIsCustomtProfileIdSelected NOTIFY SelectedProfileTypeChanged)
    Q_PROPERTY(bool IsUnassignedProfileIdSelected READ GetIsUnassignedProfileIdSelected WRITE
                   SetIsUnassignedProfileIdSelected NOTIFY SelectedProfileTypeChanged)
    Q_PROPERTY(bool ForceApplyOnChildNodes READ GetForceApplyOnChildNodes WRITE
                   SetForceApplyOnChildNodes NOTIFY ForceApplyOnChildNodesChanged)
    Q_PROPERTY(bool ForceApplyOnChildNodesEnabled READ GetForceApplyOnChildNodesEnabled WRITE
                   SetForceApplyOnChildNodesEnabled NOTIFY ForceApplyOnChildNodesEnabledChanged)
    Q_PROPERTY(QVariantMap ProfileMap READ GetProfileMap CONSTANT)
    Q_PROPERTY(bool IsRootNodeSelected READ GetIsRootNodeSelected WRITE SetIsRootNodeSelected NOTIFY
                   IsRootNodeSelectedChanged)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    SelectProfileViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, const QString& mainProfileId,
        const QString& unassignedProfileId, const QString& selectedProfileId,
        const QString& parentProfileId, QObject* parent);

signals:
    void SelectedProfileIdChanged(QString);
    void ForceApplyOnChildNodesChanged();
    void ForceApplyOnChildNodesEnabledChanged();
    void IsRootNodeSelectedChanged();
    void SelectedProfileTypeChanged();

public slots:
    QString GetSelectedProfileId();
    void SetSelectedProfileId(QString value);
    QString GetUnassignedProfileId();
    QString GetMainProfileId();
    // The default settings service's localized name, read on each call.
    QString GetMainProfileName();
    QString GetParentProfileId();
    QString GetParentProfileName();
    bool GetIsParentProfileIdSelected();
    // A true argument selects that kind; false changes nothing (the kind
    // changes only by selecting another one).
    void SetIsParentProfileIdSelected(bool value);
    bool GetIsCustomtProfileIdSelected();
    void SetIsCustomtProfileIdSelected(bool value);
    bool GetIsUnassignedProfileIdSelected();
    void SetIsUnassignedProfileIdSelected(bool value);
    bool GetForceApplyOnChildNodes();
    void SetForceApplyOnChildNodes(bool value);
    bool GetForceApplyOnChildNodesEnabled();
    void SetForceApplyOnChildNodesEnabled(bool value);
    QVariantMap GetProfileMap();
    bool GetIsRootNodeSelected();
    void SetIsRootNodeSelected(bool value);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;

private:
    enum SelectedType
    {
        kListProfile = 0,
        kParentProfile = 1,
        kUnassigned = 2
    };

    void FillProfileMap();
    void FindParentProfileName();
    void InitSelectedProfileType();
    void InitSelectedProfileId();
    void SetSelectedType(int type);

    const boost::shared_ptr<PolicyProfile> m_profile;
    const QString m_mainProfileId;
    const QString m_unassignedProfileId;
    QString m_selectedProfileId;
    const QString m_parentProfileId;
    QString m_parentProfileName;
    int m_selectedType = kUnassigned;
    bool m_forceApplyOnChildNodes = true;
    bool m_forceApplyOnChildNodesEnabled = true;
    QVariantMap m_profileMap;
    bool m_isRootNodeSelected = false;
};

// Makes the dialog from the default settings service's main and unassigned
// ids, the context values "profileId" and "parentProfileId" and the
// parameters' policy; a missing or wrongly typed policy is refused by the
// view model's precondition.
class SelectProfileViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
