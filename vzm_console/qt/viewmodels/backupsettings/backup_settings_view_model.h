// The backup page of a group policy: how large the backup storage may grow,
// how many days objects stay in it and whether new objects are stored
// there, with the lock of that settings group. The storage path and the
// hard-link switch are not shown and keep their values. GUI thread only.
#pragma once

#include <framework/profile/profile.h>
#include <framework/ui/base/base_view_model.h>
#include <qt/common/lockfield/qlockfielddata.h>
#include <qt/common/viewmodel/field_table.h>
#include <qt/common/viewmodel/view_model_registrations.h>
#include <vzm_policy_schema/vzm_policy.h>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace ui {

class BackupSettingsViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(qlonglong MaxStorageSize READ GetMaxStorageSize WRITE SetMaxStorageSize NOTIFY
                   MaxStorageSizeChanged)
    Q_PROPERTY(uint MaxLifeTime READ GetMaxLifeTime WRITE SetMaxLifeTime NOTIFY MaxLifeTimeChanged)
    Q_PROPERTY(bool StoreNewObjects READ GetStoreNewObjects WRITE SetStoreNewObjects NOTIFY
                   StoreNewObjectsChanged)
    Q_PROPERTY(QObject* BackupSettingsLock READ GetBackupSettingsLock CONSTANT)

public:
    using Profile = framework::CProfile<vzm::VzmPolicy>;

    // The milliseconds of one day of the stored lifetime.
    static constexpr uint64_t kDayMilliseconds = 86400000u;

    // `profile` must not be empty (precondition "profile").
    BackupSettingsViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        const boost::shared_ptr<Profile>& profile, QObject* parent);

signals:
    void MaxStorageSizeChanged();
    void MaxLifeTimeChanged();
    void StoreNewObjectsChanged();

public slots:
    qlonglong GetMaxStorageSize();
    // Whole days.
    uint GetMaxLifeTime();
    bool GetStoreNewObjects();
    // No limits: any size and any day count are kept as given.
    void SetMaxStorageSize(qlonglong value);
    void SetMaxLifeTime(uint value);
    void SetStoreNewObjects(bool value);
    QLockFieldData* GetBackupSettingsLock();
    // The page never reports invalid data.
    void UpdateDataValidity();
    void ResetDataValidity();

protected:
    void OnInitDataImpl() override;
    void OnInitConnectionsImpl() override;
    void OnSyncDataImpl() override;

private:
    static const framework::ui::FieldTable<BackupSettingsViewModel, vzm::QBSettings>& Fields();

    boost::shared_ptr<Profile> m_profile;
    framework::ui::FieldLocks m_locks;
    qlonglong m_maxStorageSize = 0;
    uint m_maxLifeTime = 0;
    // The day count the stored lifetime showed at the load: the stored
    // milliseconds are written back only once another count is set, so
    // that a lifetime that is no whole number of days survives an apply.
    uint m_loadedLifeTime = 0;
    bool m_storeNewObjects = false;
};

// Registered under "BackupSettings".
using BackupSettingsViewModelFactory =
    factory_kit::ProfileViewModelFactory<BackupSettingsViewModel, vzm::VzmPolicy>;

} // namespace ui
