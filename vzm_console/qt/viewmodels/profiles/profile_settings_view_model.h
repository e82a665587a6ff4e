// The settings of one protection profile: its anti-malware scan settings
// and actions, its file exclusions and its scan area, each shown by a child
// view model over a copy of its part. The edited profile holds a settings
// structure of one of three kinds: a profile's settings, a named profile
// (its settings part is edited, id and name stay), or a policy (its main
// profile is edited). The edited profile changes only when the page syncs.
// GUI thread only; the sub-dialogs are modal.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/iview_model_registry.h>
#include <profile_store_schema/structures.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>

#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

namespace ui {

class AvProtectionSettingsViewModel;
class FileExclusionListViewModel;
class ScanAreaViewModel;

// Finds the ProfileSettings in the edited structure, anew on every call.
class ProfileSettingsProfileHelper
{
public:
    // Preconditions: `profile` is not empty and holds a ProfileSettings, a
    // Profile or a VzmPolicy.
    explicit ProfileSettingsProfileHelper(const boost::shared_ptr<framework::Profile>& profile);

    // Throws pyx::RuntimeError "Wrong profile type in
    // ProfileSettingsProfileHelper" when the structure's type changed since.
    vzm::profile_store::ProfileSettings& GetProfileSettings() const;
    const boost::shared_ptr<framework::Profile>& GetProfile() const { return m_profile; }

private:
    boost::shared_ptr<framework::Profile> m_profile;
};

class ProfileSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* AvProtectionSettings READ GetAvProtectionSettings CONSTANT)
    Q_PROPERTY(QObject* FileExclisionsListSettings READ GetFileExclisionsListSettings CONSTANT)
    Q_PROPERTY(QObject* ScanAreaSettings READ GetScanAreaSettings CONSTANT)
    Q_PROPERTY(QObject* ScanSettingsParamsLock READ GetScanSettingsParamsLock CONSTANT)
    Q_PROPERTY(QObject* ActionsParamsLock READ GetActionsParamsLock CONSTANT)
    Q_PROPERTY(QObject* FileFilterParamsLock READ GetFileFilterParamsLock CONSTANT)
    Q_PROPERTY(QObject* ScanAreaParamsLock READ GetScanAreaParamsLock CONSTANT)

public:
    using AvProfile = framework::CProfile<vzm::profile_store::AvProtectionSettings>;
    using FileFilterProfile = framework::CProfile<vzm::profile_store::FileFilterProfile>;
    using ScanAreaProfile = framework::CProfile<vzm::profile_store::ScanArea>;

    // `profile` must not be empty (precondition "profile") and hold one of
    // the three kinds of structure.
    ProfileSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<framework::Profile>& profile, QObject* parent);

signals:
    void AvProtectionSettingsChanged();
    void FileFilterProfileChanged();
    void ScanAreaProfileChanged();

public slots:
    framework::ui::BaseViewModel* GetAvProtectionSettings();
    framework::ui::BaseViewModel* GetFileExclisionsListSettings();
    framework::ui::BaseViewModel* GetScanAreaSettings();
    // The "AvScanSettings" dialog over a copy of the anti-malware settings;
    // an accepted change is taken and the level becomes Custom.
    void OnEditScanSettings();
    // The "ProfileFileExclusions" dialog over a copy of the file filter.
    void OnEditFileExclusions();
    // The recommended scan level of the default settings.
    void OnSetDefaultScanSettings();
    // A preset level replaces the scan settings with its preset (the actions
    // stay); Custom changes nothing.
    void OnScanLevelChanged(AvScanLevelType::Type scanLevel);
    QLockFieldData* GetScanSettingsParamsLock();
    QLockFieldData* GetActionsParamsLock();
    QLockFieldData* GetFileFilterParamsLock();
    QLockFieldData* GetScanAreaParamsLock();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The three parts of the settings, each loaded into its child's profile
    // and written back from it.
    static const framework::ui::FieldTable<ProfileSettingsViewModel,
                                           vzm::profile_store::ProfileSettings>&
    Fields();
    void LoadFromProfile();
    void SyncToProfile();
    void ApplyAvProtectionSettings(const vzm::profile_store::AvProtectionSettings& settings);
    void ApplyFileFilterProfile(const vzm::profile_store::FileFilterProfile& filter);
    void ApplyScanArea(const vzm::profile_store::ScanArea& area);
    void SetChildScanLevel(AvScanLevelType::Type level);

    ProfileSettingsProfileHelper m_helper;
    boost::shared_ptr<AvProfile> m_avProfile;
    boost::shared_ptr<FileFilterProfile> m_fileFilterProfile;
    boost::shared_ptr<ScanAreaProfile> m_scanAreaProfile;
    QPointer<AvProtectionSettingsViewModel> m_avSettings;
    QPointer<FileExclusionListViewModel> m_fileExclusions;
    QPointer<ScanAreaViewModel> m_scanArea;
    // Of the scan settings, the actions, the file filter and the scan area.
    framework::ui::FieldLocks m_locks;
};

} // namespace ui

namespace ui {

// Registered under "ProfileSettings": the page over the parameters' profile
// as it is, of whichever kind.
class ProfileSettingsViewModelFactory final : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override;
    static boost::shared_ptr<framework::ui::IViewModelFactory> Make();
};

} // namespace ui
