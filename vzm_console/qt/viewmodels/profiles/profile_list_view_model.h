// The custom protection profiles of a group policy as a list, with the
// commands that add, rename, edit, remove and export them. Every command
// changes the edited policy at once; the page's sync writes only the list
// lock back. Row i of the list, of its model and of the policy's profile
// vector always describe the same profile. GUI thread only; the commands
// run modal dialogs and so re-enter the event loop.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <profile_store_schema/structures.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <pyx/string.h>

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <boost/shared_ptr.hpp>

class QAbstractItemModel;

namespace framework {
namespace ui {
class ITreeModel;
}
} // namespace framework

namespace ui {

class ProfileListViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* ProfileList READ GetProfileList CONSTANT)
    Q_PROPERTY(QObject* ProfileListParamsLock READ GetProfileListParamsLock CONSTANT)

public:
    using PolicyProfile = framework::CProfile<vzm::VzmPolicy>;

    // One row: the profile's id and name as texts.
    struct ProfileListItem
    {
        QString id;
        QString name;
    };

    // `profile` must not be empty (precondition "profile").
    ProfileListViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<PolicyProfile>& profile, QObject* parent);

    // The list model the form shows (a framework::ui::TreeModelBase).
    QObject* GetProfileList() const;

public slots:
    void AddProfile();
    void RenameProfile();
    void EditProfile();
    void RemoveProfile();
    // Writes the settings of the current row's profile to a JSON file;
    // answers the key of the ResultCode value ("Ok", "Prohibited" for an
    // empty list, "AccessDenied", "InternalError" ...). Never throws.
    QString ExportProfileSettings(QString filePath);
    void OnSelectionChanged();
    QLockFieldData* GetProfileListParamsLock();
    void UpdateButtonState();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    vzm::VzmPolicy& Policy() const;
    pyx::types::vector_t<vzm::profile_store::Profile>& Profiles() const;

    void LoadData();
    void LoadAssignedProfileIds();
    void LoadProfileList();
    void FillProfileListModel();
    QObject* CreateProfileListItemObject(const ProfileListItem& item);
    void UpdateProfileListItemData(QObject* data, const ProfileListItem& item) const;
    void AppendProfileListItem(const ProfileListItem& item);
    // Hands the row's refreshed item object back to the model.
    void RefreshRow(int row);

    bool RunAddNewProfileDialog(vzm::profile_store::Profile& profile);
    bool RunProfileSettingsDialog(
        const boost::shared_ptr<framework::CProfile<vzm::profile_store::Profile>>& profile);
    QString RunSetProfileNameDialog(const QString& currentName);
    void EditProfile(long row);
    void RenameProfile(long row);
    bool DeleteProfile(int index);
    bool ConfirmProfileRemoval(const QString& id, const QString& name);
    // Every assignment that names `removedId` names the main profile (NSX
    // items: their NSX default) instead.
    void ReassignRemovedProfile(const pyx::types::string8_t& removedId);
    ::ResultCode::Type ExportProfileSettingsImpl(const QString& filePath);
    pyx::result_t ExportProfileByIndex(int row, const QString& filePath);

    const boost::shared_ptr<PolicyProfile> m_profile;
    framework::ui::ITreeModel* m_listModel = nullptr;
    QPointer<QAbstractItemModel> m_profileListModel;
    QVector<ProfileListItem> m_profileList;
    QSet<QString> m_assignedProfileIds;
    QPointer<QLockFieldData> m_listLock;
};

} // namespace ui
