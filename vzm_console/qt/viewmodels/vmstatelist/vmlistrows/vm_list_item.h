// The rows of the VM state list: one plain record per machine that the VM
// state list service reports, in the UI enumerations of the forms, with the
// texts that cost work (the bases age, the last scan time) computed once per
// list and stored in the row, and the container that holds the rows of one
// list with their localisation helper. GUI thread only.
#pragma once

#include <qt/common/enums/scriptable_enums.h>
#include <services/vmlist/ivmstatelistservice.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QVector>

#include <boost/shared_ptr.hpp>

#include <cstdint>

namespace framework {
class QtLocalizer;
} // namespace framework

namespace ui {
namespace vmlist_detail {

// The status icon of file or network protection.
struct ProtectionCommonStatus
{
    enum Type : int32_t
    {
        Off = 0,
        On = 1,
        Protected = 2,
    };
};

// The state of the network-protection SVM's connection, from the protection
// mode and status.
struct NetworkConnectionStatus
{
    enum Type : int32_t
    {
        UndefinedUnknown = 0,
        NotProtectedUnknown = 1,
        ProtectedNormal = 2,
        ProtectedMirrored = 3,
    };
};

class VmListItemContainer;
class VmListLocHelper;

struct VmListItem
{
    // Position in the container's items, equal to the position of the
    // source record in the list the rows were built from.
    int index = 0;
    ProtectionCommonStatus::Type commonProtectionStatus = ProtectionCommonStatus::Off;
    ProtectionCommonStatus::Type networkCommonProtectionStatus = ProtectionCommonStatus::Off;
    NetworkConnectionStatus::Type networkConnectionStatus =
        NetworkConnectionStatus::UndefinedUnknown;
    ::ProtectionStateType::Type protectionState = ::ProtectionStateType::Undefined;
    ::NsxProtectableStatusType::Type nsxProtectableStatus = ::NsxProtectableStatusType::Undefined;
    ::NsxProtectableStatusType::Type networkNsxProtectableStatus =
        ::NsxProtectableStatusType::Undefined;
    // The machine's id: the list model finds a machine again by it when a
    // new list replaces the rows.
    QString vmId;
    QString name;
    QString path;
    QString tenantId;
    QString tenantName; // empty when unknown
    ::ProtectionPowerStateType::Type powerState = ::ProtectionPowerStateType::Undefined;
    ::NetworkProtectionStatus::Type networkProtectionStatus = ::NetworkProtectionStatus::Undefined;
    ::NetworkProtectionMode::Type networkProtectionMode = ::NetworkProtectionMode::Unknown;
    ::AvailabilityStatus::Type svmConnectionStatus = ::AvailabilityStatus::Unknown;
    ::NetworkAvailabilityStatus::Type networkSvmConnectionStatus =
        ::NetworkAvailabilityStatus::Unknown;
    ::ProtectionProfileType::Type protectionProfileType = ::ProtectionProfileType::Unassigned;
    QString protectionProfileName; // shown for Custom
    ::VmType::Type vmType = ::VmType::Undefined;
    ::VmPlatformType::Type platformType = ::VmPlatformType::Undefined;
    // Seconds from the bases date to the moment the rows were built; -1 (all
    // bits set) when there is no bases date, and never any other negative
    // number.
    int64_t baseDateAge = -1;
    // Seconds since 1970-01-01 UTC; 0 when the machine was never scanned.
    int64_t lastOdsScanTime = 0;
    bool isManaged = false;  // never shown
    QString baseDateText;    // written by the container
    QString lastOdsScanText; // local short date and time; empty without a scan
    // The container that holds the row (not owned); the column texts reach
    // the localisation helper through it.
    VmListItemContainer* container = nullptr;
};

// Fills `row` from `record`, all but `index`, `container` (set by the
// caller) and `baseDateText` (set by the container). `now` is the current
// UTC time in seconds since 1970-01-01, read once per list. Enumeration
// values that a table does not know are traced and replaced by the table's
// default. A bases date later than `now` counts as an age of 0: it is the
// clock of another machine, and only a missing date is -1.
void ToVmListItem(uint32_t now, const services::VmStateListItem& record, VmListItem& row);
// Reads the local time zone again; the rows' local times use the zone of the
// last call (or of the first conversion). The builder of a list calls it
// once, with the clock.
void RenewLocalTimeZone();

// The rows of one list and the helper that localizes their texts. Created
// with the list model, which holds it for its whole life, so that the rows
// may point back to it.
class VmListItemContainer
{
public:
    VmListItemContainer() = default;
    VmListItemContainer(const VmListItemContainer&) = delete;
    VmListItemContainer& operator=(const VmListItemContainer&) = delete;

    // A new helper over `localizer` (required), then every stored text again.
    // When making the helper throws, the exception leaves and the previous
    // helper and texts stay.
    void SetLocalizer(const QSharedPointer<framework::QtLocalizer>& localizer);
    // Exchanges `rows` with the items (the caller gets the previous ones
    // back), then computes the stored texts when there is a helper.
    void SetItems(QVector<VmListItem>& rows);
    // The bases-age text of every item; nothing without a helper.
    void UpdateLocalizedTexts();
    // Null until the first SetLocalizer.
    const boost::shared_ptr<VmListLocHelper>& GetLocHelper() const { return locHelper; }

    // Every row of the last list, in the order of the service's list.
    QVector<VmListItem> items;
    boost::shared_ptr<VmListLocHelper> locHelper;
};

} // namespace vmlist_detail
} // namespace ui
