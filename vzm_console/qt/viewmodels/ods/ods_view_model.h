// The scan settings of an on-demand scan task (both VM scan task types keep
// them in one structure): the maximum duration, the targeted, detachable,
// powered-off and template switches, and three child view models over
// copies of the task's anti-malware settings, file exclusions and scan
// targets, copied back when the page writes. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>
#include <qt/common/viewmodel/field_table.h>

#include <profile_store_schema/structures.h>
#include <vzm_external_schema/structures.h>

#include <QPointer>

#include <cstdint>

namespace ui {

class TargetScanListViewModel;

class OdsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(int MaxScanTime READ GetMaxScanTime WRITE SetMaxScanTime NOTIFY MaxScanTimeChanged)
    Q_PROPERTY(bool MaxScanTimeIsEnabled READ GetMaxScanTimeIsEnabled WRITE SetMaxScanTimeIsEnabled
                   NOTIFY MaxScanTimeIsEnabledChanged)
    Q_PROPERTY(QObject* AvProtectionSettings READ GetAvProtectionSettings CONSTANT)
    Q_PROPERTY(QObject* FileExclisionsListSettings READ GetFileExclisionsListSettings CONSTANT)
    Q_PROPERTY(QObject* TargetScanListSettings READ GetTargetScanListSettings CONSTANT)
    Q_PROPERTY(bool IsTargetedScan READ GetIsTargetedScan WRITE SetIsTargetedScan NOTIFY
                   IsTargetedScanChanged)
    Q_PROPERTY(bool IsDetachebleScan READ GetIsDetachebleScan WRITE SetIsDetachebleScan NOTIFY
                   IsDetachebleScanChanged)
    Q_PROPERTY(bool ScanOfflineVms READ GetScanOfflineVms WRITE SetScanOfflineVms NOTIFY
                   ScanOfflineVmsChanged)
    Q_PROPERTY(bool ScanVmTemplates READ GetScanVmTemplates WRITE SetScanVmTemplates NOTIFY
                   ScanVmTemplatesChanged)

public:
    using Settings = vzm::vm_list_scanner_task::VmListScannerTaskSettings;
    using Profile = framework::CProfile<Settings>;

    // `profile` must not be empty (precondition "profile").
    OdsViewModel(const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
                 const boost::shared_ptr<Profile>& profile, QObject* parent = nullptr);
    ~OdsViewModel() override;

signals:
    void MaxScanTimeChanged();
    void MaxScanTimeIsEnabledChanged();
    void IsTargetedScanChanged(bool);
    void IsDetachebleScanChanged(bool);
    void ScanOfflineVmsChanged(bool);
    void ScanVmTemplatesChanged(bool);
    void AvProtectionSettingsChanged();
    void FileExclisionsListChanged();
    void TargetScanListChanged();

public slots:
    // In seconds; the page is invalid outside 0 to
    // vzm::vm_list_scanner_task::kMaxWorkDurationSeconds.
    int GetMaxScanTime();
    bool GetMaxScanTimeIsEnabled();
    void SetMaxScanTime(int value);
    void SetMaxScanTimeIsEnabled(bool value);
    bool GetIsTargetedScan();
    void SetIsTargetedScan(bool value);
    bool GetIsDetachebleScan();
    void SetIsDetachebleScan(bool value);
    bool GetScanOfflineVms();
    void SetScanOfflineVms(bool value);
    bool GetScanVmTemplates();
    void SetScanVmTemplates(bool value);
    framework::ui::BaseViewModel* GetAvProtectionSettings();
    framework::ui::BaseViewModel* GetFileExclisionsListSettings();
    framework::ui::BaseViewModel* GetTargetScanListSettings();
    // Opens "AvScanSettings" over a clone of the anti-malware settings and
    // takes the clone back only when the window was accepted with a change;
    // the level then becomes Custom.
    void OnEditScanSettings();
    // Gives the anti-malware child the scanner's recommended level.
    void OnSetDefaultScanSettings();
    // Applies the scanner preset of `scanLevel` (nothing for Custom, nor
    // for the level that a reload of the child brings).
    void OnScanLevelChanged(AvScanLevelType::Type scanLevel);
    void UpdateDataValidity();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;
    void OnUpdateDataImpl() override;

private:
    // The children's parts of the settings, then the page's own fields, in
    // the order they load and store.
    static const framework::ui::FieldTable<OdsViewModel, Settings>& Fields();
    void Load();
    void RefreshAvSettings(const vzm::profile_store::AvProtectionSettings& settings);
    void ReloadAvSettings();

    int m_maxScanTime = 0;
    bool m_maxScanTimeIsEnabled = false;
    bool m_isTargetedScan = false;
    bool m_isDetachebleScan = false;
    bool m_scanOfflineVms = false;
    bool m_scanVmTemplates = false;
    // MaxScanTimeIsEnabled as last read from or written to the task: a
    // stopping type the page cannot show is kept until the switch changes.
    bool m_storedMaxScanTimeIsEnabled = false;
    // Set while the anti-malware child reloads its profile.
    bool m_reloadingAvSettings = false;

    boost::shared_ptr<Profile> m_profile;
    boost::shared_ptr<framework::CProfile<vzm::profile_store::AvProtectionSettings>> m_avProfile;
    boost::shared_ptr<framework::CProfile<vzm::profile_store::FileFilterProfile>>
        m_fileFilterProfile;
    boost::shared_ptr<framework::CProfile<vzm::profile_store::ScanTarget>> m_scanTargetProfile;

    QPointer<framework::ui::BaseViewModel> m_avSettings;
    QPointer<framework::ui::BaseViewModel> m_fileExclusions;
    QPointer<TargetScanListViewModel> m_targetScanList;
};

} // namespace ui
