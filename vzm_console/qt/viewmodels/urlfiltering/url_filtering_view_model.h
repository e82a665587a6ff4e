// The URL filtering page of a group policy: whether the web addresses
// visited from the protected machines are filtered, the threat categories
// the filter acts on, what it does on a match, and the URLs it never
// filters. Every setting has its own lock; the four category locks follow
// the enforcement of the main switch's lock unless they are locked
// themselves. The exclusions are a tree model with one row object ("url")
// per URL. GUI thread only; the category window is modal.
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

namespace framework {
namespace ui {
class ITreeModel;
class TreeModelBase;
} // namespace ui
} // namespace framework

namespace ui {

class UrlFilteringViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool IsUrlFilteringEnabled READ GetIsUrlFilteringEnabled WRITE
                   SetIsUrlFilteringEnabled NOTIFY IsUrlFilteringEnabledChanged)
    Q_PROPERTY(bool IsUrlFilteringWmufEnabled READ GetIsUrlFilteringWmufEnabled WRITE
                   SetIsUrlFilteringWmufEnabled NOTIFY IsUrlFilteringWmufEnabledChanged)
    Q_PROPERTY(bool IsUrlFilteringPhishingEnabled READ GetIsUrlFilteringPhishingEnabled WRITE
                   SetIsUrlFilteringPhishingEnabled NOTIFY IsUrlFilteringPhishingEnabledChanged)
    Q_PROPERTY(bool IsUrlFilteringWmufAdwareEnabled READ GetIsUrlFilteringWmufAdwareEnabled WRITE
                   SetIsUrlFilteringWmufAdwareEnabled NOTIFY IsUrlFilteringWmufAdwareEnabledChanged)
    Q_PROPERTY(bool IsUrlFilteringWmufOtherEnabled READ GetIsUrlFilteringWmufOtherEnabled WRITE
                   SetIsUrlFilteringWmufOtherEnabled NOTIFY IsUrlFilteringWmufOtherEnabledChanged)
    Q_PROPERTY(QObject* UrlFilteringEnabledLock READ GetUrlFilteringEnabledLock CONSTANT)
    Q_PROPERTY(QObject* UrlFilteringWmufEnabledLock READ GetUrlFilteringWmufEnabledLock CONSTANT)
    Q_PROPERTY(
        QObject* UrlFilteringPhishingEnabledLock READ GetUrlFilteringPhishingEnabledLock CONSTANT)
    Q_PROPERTY(QObject* UrlFilteringWmufAdwareEnabledLock READ GetUrlFilteringWmufAdwareEnabledLock
                   CONSTANT)
    Q_PROPERTY(
        QObject* UrlFilteringWmufOtherEnabledLock READ GetUrlFilteringWmufOtherEnabledLock CONSTANT)
    Q_PROPERTY(QObject* UrlFilteringActionLock READ GetUrlFilteringActionLock CONSTANT)
    Q_PROPERTY(QObject* UrlExclusionsListLock READ GetUrlExclusionsListLock CONSTANT)
    Q_PROPERTY(UrlFilterActionType::Type UrlFilterAction READ GetUrlFilterAction WRITE
                   SetUrlFilterAction NOTIFY UrlFilterActionChanged)
    Q_PROPERTY(QObject* UrlExclusionsList READ GetUrlExclusionsListObject CONSTANT)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;

    // `profile` must not be empty (precondition "profile").
    UrlFilteringViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent);
    ~UrlFilteringViewModel() override;

    // A new row object (a Qt child of the page) showing `newItem`.
    QObject* CreateUrlExclusionData(const vzm::UrlFilterWhiteListItem& newItem);
    // "url" of `data` (required, invariant "data") from the entry, unchanged.
    static void UpdateUrlExclusionData(QObject* data, const vzm::UrlFilterWhiteListItem& entry);

signals:
    void IsUrlFilteringEnabledChanged(bool);
    void IsUrlFilteringWmufEnabledChanged(bool);
    void IsUrlFilteringPhishingEnabledChanged(bool);
    void IsUrlFilteringWmufAdwareEnabledChanged(bool);
    void IsUrlFilteringWmufOtherEnabledChanged(bool);
    void UrlFilteringActionChanged(bool);
    void UrlFilterActionChanged();

public slots:
    bool GetIsUrlFilteringEnabled();
    bool GetIsUrlFilteringWmufEnabled();
    bool GetIsUrlFilteringPhishingEnabled();
    bool GetIsUrlFilteringWmufAdwareEnabled();
    bool GetIsUrlFilteringWmufOtherEnabled();
    // The page's own value: never loaded or stored.
    bool GetUrlFilteringAction();
    QLockFieldData* GetUrlFilteringEnabledLock();
    QLockFieldData* GetUrlFilteringWmufEnabledLock();
    QLockFieldData* GetUrlFilteringPhishingEnabledLock();
    QLockFieldData* GetUrlFilteringWmufAdwareEnabledLock();
    QLockFieldData* GetUrlFilteringWmufOtherEnabledLock();
    QLockFieldData* GetUrlFilteringActionLock();
    QLockFieldData* GetUrlExclusionsListLock();
    UrlFilterActionType::Type GetUrlFilterAction();
    void SetIsUrlFilteringEnabled(bool value);
    void SetIsUrlFilteringWmufEnabled(bool value);
    void SetIsUrlFilteringPhishingEnabled(bool value);
    void SetIsUrlFilteringWmufAdwareEnabled(bool value);
    void SetIsUrlFilteringWmufOtherEnabled(bool value);
    void SetUrlFilteringAction(bool value);
    // An action the product stores but the page has no row for stays stored
    // while it is shown.
    void SetUrlFilterAction(UrlFilterActionType::Type value);
    // The enforcement of the main switch's lock passes to the category
    // locks that are not locked.
    void OntUrlFilteringEnabledLockChanged();
    // Null once the list model is gone.
    framework::ui::TreeModelBase* GetUrlExclusionsList();
    void AddUrlExclusion();
    void EditUrlExclusion();
    void RemoveUrlExclusion();
    // "UrlThreatTypesSettings" over a copy of the policy; an accepted,
    // changed copy is taken back whole and the page reloads.
    void EditThreatTypes();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    static const framework::ui::FieldTable<UrlFilteringViewModel, vzm::NetUrlFilterSettings>&
    Fields();
    QObject* GetUrlExclusionsListObject();
    framework::ui::ITreeModel& List() const;
    vzm::NetUrlFilterSettings& Stored() const;
    void Load();
    void LoadList(const vzm::NetUrlFilterSettings& settings);
    void StoreList(vzm::NetUrlFilterSettings& settings) const;

    boost::shared_ptr<Profile> m_profile;
    framework::ui::FieldLocks m_locks;
    bool m_enabled = false;
    bool m_wmufEnabled = false;
    bool m_phishingEnabled = false;
    bool m_wmufAdwareEnabled = false;
    bool m_wmufOtherEnabled = false;
    bool m_urlFilteringAction = false;
    UrlFilterActionType::Type m_action = UrlFilterActionType::Automatic;
    framework::ui::ITreeModel* m_urlExclusionsList = nullptr;
    // Cleared when the list model dies (a Qt child of the page).
    QPointer<QObject> m_urlExclusionsListObject;
};

// Registered under "UrlFiltering".
using UrlFilteringViewModelFactory =
    factory_kit::ProfileViewModelFactory<UrlFilteringViewModel, vzm::VzmPolicy>;

} // namespace ui
