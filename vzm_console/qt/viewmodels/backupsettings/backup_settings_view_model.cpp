/*
 * Moves the backup settings group of a policy profile into three editable page values and back
 * again, together with the lock of that group. One field table drives the three phases: the load
 * copies the stored group into the page, the connections turn value changes into DataIsChanged,
 * and the sync writes the values back to the same group. The lifetime is converted on the way,
 * between stored milliseconds and shown days. The load has to come before the sync, which compares
 * the lifetime with the day count the load remembered.
 */
#include <qt/viewmodels/backupsettings/backup_settings_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

namespace ui {

namespace {

// The lock set is built with this number and GetBackupSettingsLock looks the lock up by it, so
// both must use the same constant.
constexpr int kBackupSettingsField = 8;

// The whole days of a stored lifetime as an unsigned 32-bit count: the low
// 32 bits of the quotient.
uint DaysOf(uint64_t milliseconds)
{
    // The division drops the started day: 90000000 ms (25 hours) gives 1 and 3600000 ms gives 0.
    return static_cast<uint>(milliseconds / BackupSettingsViewModel::kDayMilliseconds);
}

} // namespace

// m_profile is declared before m_locks, so an empty profile is refused before the lock set is
// built from it.
BackupSettingsViewModel::BackupSettingsViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
    const boost::shared_ptr<Profile>& profile, QObject* parent)
    : BaseViewModel(creationParameters, parent), m_profile(CONTRACT_REQUIRE_NOT_NULL(profile)),
      m_locks(profile, {kBackupSettingsField}, this)
{
}

qlonglong BackupSettingsViewModel::GetMaxStorageSize()
{
    return m_maxStorageSize;
}

uint BackupSettingsViewModel::GetMaxLifeTime()
{
    return m_maxLifeTime;
}

bool BackupSettingsViewModel::GetStoreNewObjects()
{
    return m_storeNewObjects;
}

void BackupSettingsViewModel::SetMaxStorageSize(qlonglong value)
{
    framework::ui::SetPropertyValue(m_maxStorageSize, value, [&] { emit MaxStorageSizeChanged(); });
}

void BackupSettingsViewModel::SetMaxLifeTime(uint value)
{
    framework::ui::SetPropertyValue(m_maxLifeTime, value, [&] { emit MaxLifeTimeChanged(); });
}

void BackupSettingsViewModel::SetStoreNewObjects(bool value)
{
    framework::ui::SetPropertyValue(m_storeNewObjects, value,
                                    [&] { emit StoreNewObjectsChanged(); });
}

QLockFieldData* BackupSettingsViewModel::GetBackupSettingsLock()
{
    return m_locks.Find(kBackupSettingsField);
}

void BackupSettingsViewModel::UpdateDataValidity()
{
    SetIsDataValid(true);
}

void BackupSettingsViewModel::ResetDataValidity()
{
    SetIsDataValid(true);
}

const framework::ui::FieldTable<BackupSettingsViewModel, vzm::QBSettings>&
BackupSettingsViewModel::Fields()
{
    using Page = BackupSettingsViewModel;
    namespace fields = framework::ui::fields;
    // Built at the first call and shared by the pages of this class, which is why the custom
    // functions take the page as a parameter and capture nothing.
    static const framework::ui::FieldTable<Page, vzm::QBSettings> table{
        fields::Plain(&Page::GetMaxStorageSize, &Page::SetMaxStorageSize,
                      &Page::MaxStorageSizeChanged, &vzm::QBSettings::MaxStorageSize),
        fields::Custom<Page, vzm::QBSettings>(
            [](Page& page, const vzm::QBSettings& stored) {
                page.m_loadedLifeTime = DaysOf(stored.MaxLifeTime);
                page.SetMaxLifeTime(page.m_loadedLifeTime);
            },
            [](Page& page, vzm::QBSettings& stored) {
                // Equal counts mean that nothing is to be written: 25 hours show as 1, and storing
                // 1 day would turn 90000000 ms into 86400000.
                if (page.m_maxLifeTime == page.m_loadedLifeTime)
                    return;
                // Two 32-bit factors: the largest product fits in 64 bits.
                stored.MaxLifeTime = static_cast<uint64_t>(page.m_maxLifeTime) * kDayMilliseconds;
                // The written count becomes the new reference. Without this, setting 2, syncing,
                // going back to 1 and syncing again would leave 2 days stored.
                page.m_loadedLifeTime = page.m_maxLifeTime;
            },
            &Page::MaxLifeTimeChanged),
        fields::Plain(&Page::GetStoreNewObjects, &Page::SetStoreNewObjects,
                      &Page::StoreNewObjectsChanged, &vzm::QBSettings::StoreNewObjects),
    };
    return table;
}

void BackupSettingsViewModel::OnInitDataImpl()
{
    Fields().Load(*this, CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->qbSettings);
    m_locks.UpdateFromProfile(m_profile);
    UpdateDataValidity();
}

void BackupSettingsViewModel::OnSyncDataImpl()
{
    Fields().Store(*this, CONTRACT_INVARIANT_NOT_NULL(m_profile->Get())->qbSettings);
    m_locks.SyncToProfile(m_profile);
}

void BackupSettingsViewModel::OnInitConnectionsImpl()
{
    Fields().Connect(*this, this, SIGNAL(DataIsChanged()));
    m_locks.ConnectMandatoryChanged(this, SIGNAL(DataIsChanged()));
    // An edit and an explicit validation request lead to the same result, since both slots set the
    // valid flag without looking at the values.
    framework::ui::ConnectChecked(this, SIGNAL(DataIsChanged()), this, SLOT(ResetDataValidity()));
    framework::ui::ConnectChecked(this, SIGNAL(ValidateInputData()), this,
                                  SLOT(UpdateDataValidity()));
}

} // namespace ui
