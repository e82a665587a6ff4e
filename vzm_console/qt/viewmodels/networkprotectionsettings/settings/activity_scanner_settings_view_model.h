// The network activity scanner of a group policy (intrusion detection): its
// switch and its action, with the detection categories and the excluded
// rules as child view models and the lock of the policy field. Categories
// and rules are edited in the dialog "NetworkProtectionScanActivitiesSettings"
// over a copy of the policy; only they are taken back. A child of the
// network protection page. GUI thread only; the dialog runs a nested event
// loop inside its slot.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/viewmodels/networkprotectionsettings/settings/ids_detect_category_view_model.h>
#include <qt/viewmodels/networkprotectionsettings/settings/networkscanrules/network_scan_rules_view_model.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class ActivityScannerSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled NOTIFY EnabledChanged)
    Q_PROPERTY(
        ActivityScannerAction::Type Action READ GetAction WRITE SetAction NOTIFY ActionChanged)
    Q_PROPERTY(QObject* DetectCategory READ GetDetectCategory CONSTANT)
    Q_PROPERTY(QObject* ExcludeRulesList READ GetExcludeRulesList CONSTANT)
    Q_PROPERTY(
        QObject* NetActivityScannerSettingsLock READ GetNetActivityScannerSettingsLock CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile"), checked before
    // any child is made.
    ActivityScannerSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);
    ~ActivityScannerSettingsViewModel() override;

signals:
    void EnabledChanged();
    void ActionChanged();

public slots:
    bool GetEnabled();
    void SetEnabled(bool value);
    ActivityScannerAction::Type GetAction();
    void SetAction(ActivityScannerAction::Type value);
    IdsDetectCategoryViewModel* GetDetectCategory();
    NetworkScanRulesViewModel* GetExcludeRulesList();
    QLockFieldData* GetNetActivityScannerSettingsLock();
    // Edits the categories and the excluded rules in the dialog over a copy
    // of the policy, read-only when `isEnableForEdit` is false or the page
    // is read-only; an accepted dialog hands back what it changed of the
    // two. Rows of the excluded rules that cannot be written keep the
    // dialog closed. Failures are traced.
    void ShowNetworkProtectionScanActivitiesSettings(bool isEnableForEdit);

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    using Settings = vzm::network_protection::activity_scanner::ActivityScannerSettings;
    static const framework::ui::FieldTable<ActivityScannerSettingsViewModel, vzm::VzmPolicy>&
    Fields();
    vzm::VzmPolicy& Policy() const;
    Settings& Scanner() const;
    IdsDetectCategoryViewModel& Categories() const;
    NetworkScanRulesViewModel& Rules() const;
    void Load(bool announceCategories);

    const boost::shared_ptr<PolicyProfile> m_profile;
    bool m_enabled = false;
    ActivityScannerAction::Type m_action = ActivityScannerAction::Recommended;
    QPointer<IdsDetectCategoryViewModel> m_DetectCategory;
    QPointer<NetworkScanRulesViewModel> m_ExcludeRulesList;
    framework::ui::FieldLocks m_locks;
};

} // namespace ui
