/*
 * Turns the records of the VM state list service into display rows and keeps the rows' localized
 * texts current. ToVmListItem first maps the service values to UI enumerations, then derives the
 * combined statuses from the mapped values, and last formats the scan time. The container takes
 * the finished rows by swap and adds the bases-age text through its localisation helper, again for
 * each new localizer. Scan times depend on the C library's time zone state, so RenewLocalTimeZone
 * belongs before the rows of a list are built.
 */
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>

#include <framework/ui/base/to_qdatetime.h>
#include <qt/common/mappers/mapper_tables.h>
#include <qt/common/text/utf16_text.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>
#include <services/vmlist/vm_availability.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <boost/make_shared.hpp>

#include <ctime>

namespace ui {
namespace vmlist_detail {

namespace {

using framework::utils::Utf16ToQString;
namespace mappers = framework::mappers;

// The availability tables give these statuses under their own types, with
// the same numbers.
ProtectionCommonStatus::Type FromAvailability(::AvailabilityStatus::Type status)
{
    // There is no range check: a number without a name in the target type passes through
    // unchanged, so the two enumerations must be renumbered together.
    return static_cast<ProtectionCommonStatus::Type>(static_cast<int32_t>(status));
}

NetworkConnectionStatus::Type FromNetworkAvailability(::NetworkAvailabilityStatus::Type status)
{
    return static_cast<NetworkConnectionStatus::Type>(static_cast<int32_t>(status));
}

// `utcSeconds` in local time as the system locale's short date and time
// (what Qt::SystemLocaleShortDate gives); empty outside the calendar's range.
// The local time comes from the C library's conversion, which reads the time
// zone once (the list's builder renews it once per list), where
// QDateTime::toLocalTime reads it again for every value.
QString LocalShortDateTime(int64_t utcSeconds)
{
    const QDateTime utc = framework::utils::ToQDateTime(utcSeconds);
    if (!utc.isValid())
        return QString();
    const std::time_t seconds = static_cast<std::time_t>(utc.toSecsSinceEpoch());
    std::tm local{};
    // The conversion gives null when the year does not fit in `tm`; the row then has an empty
    // text, as if there had been no scan.
    if (localtime_r(&seconds, &local) == nullptr)
        return QString();
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 0 mean January 2024. The fixed
    // offset, in seconds east of UTC, keeps QDateTime from consulting the time zone itself.
    const QDateTime wallClock(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                              QTime(local.tm_hour, local.tm_min, local.tm_sec), Qt::OffsetFromUTC,
                              static_cast<int>(local.tm_gmtoff));
    return QLocale::system().toString(wallClock, QLocale::ShortFormat);
}

} // namespace

void RenewLocalTimeZone()
{
    // This state belongs to the whole process, so other users of the C library's local time see
    // the new zone too.
    tzset();
}

void ToVmListItem(uint32_t now, const services::VmStateListItem& record, VmListItem& row)
{
    const services::VmFileProtectionState& file = record.fileProtection;
    const services::VmNetworkProtectionState& network = record.networkProtection;

    row.protectionState = mappers::ToUiProtectionState(file.protectionState);
    row.nsxProtectableStatus = mappers::ToUiNsxProtectableStatus(file.nsxProtectableStatus);
    row.networkNsxProtectableStatus =
        mappers::ToUiNsxProtectableStatus(network.nsxProtectableStatus);
    row.vmId = Utf16ToQString(record.vmId);
    row.name = Utf16ToQString(record.vmName);
    row.path = Utf16ToQString(record.vmPath);
    row.tenantId = Utf16ToQString(record.tenantId);
    row.tenantName = Utf16ToQString(record.tenantName);
    row.powerState = mappers::ToUiPowerState(file.powerState);
    row.networkProtectionStatus = mappers::ToUiNetworkProtectionStatus(network.protectionStatus);
    row.networkProtectionMode = mappers::ToUiNetworkProtectionMode(network.protectionMode);
    row.svmConnectionStatus = mappers::ToUiAvailabilityStatus(file.availabilityStatus);
    row.networkSvmConnectionStatus =
        mappers::ToUiNetworkAvailabilityStatus(network.availabilityStatus);
    row.protectionProfileType = mappers::ToUiProtectionProfileType(file.protectionProfileType);
    row.protectionProfileName = Utf16ToQString(file.protectionProfileName);
    row.vmType = mappers::ToUiVmType(file.vmType);
    row.platformType = mappers::ToUiPlatformType(file.platformType);
    if (file.basesDate == 0) {
        row.baseDateAge = -1;
    } else {
        // Widened to signed 64 bits before subtracting, since `now` is unsigned. With `now` 1000
        // and a bases date of 1001 the result is -1, which would read as "no date"; the clamp
        // makes it 0.
        const int64_t age = static_cast<int64_t>(now) - file.basesDate;
        row.baseDateAge = age < 0 ? 0 : age;
    }
    row.lastOdsScanTime = file.lastScanTime;
    row.isManaged = record.isManaged;

    // These read the mapped fields of `row`, so they must follow the assignments above. The
    // network status also uses the power state taken from the file protection record.
    row.commonProtectionStatus =
        FromAvailability(ToCommonProtectionStatus(row.powerState, row.protectionState));
    row.networkCommonProtectionStatus = FromAvailability(
        ToNetworkCommonProtectionStatus(row.powerState, row.networkProtectionStatus));
    row.networkConnectionStatus = FromNetworkAvailability(
        ToNetworkConnectionStatus(row.networkProtectionMode, row.networkProtectionStatus));

    // A reused row may still hold an earlier text, and time 0 would otherwise be formatted as a
    // date in 1970.
    row.lastOdsScanText.clear();
    if (row.lastOdsScanTime != 0)
        row.lastOdsScanText = LocalShortDateTime(row.lastOdsScanTime);
}

void VmListItemContainer::SetLocalizer(const QSharedPointer<framework::QtLocalizer>& localizer)
{
    // Texts that the previous helper returned by reference end with it, unless someone else still
    // shares its ownership.
    locHelper = boost::make_shared<VmListLocHelper>(localizer);
    UpdateLocalizedTexts();
}

void VmListItemContainer::SetItems(QVector<VmListItem>& rows)
{
    // The swap copies no rows and leaves their `index` and `container` alone, so both must be set
    // by the caller.
    items.swap(rows);
    UpdateLocalizedTexts();
}

void VmListItemContainer::UpdateLocalizedTexts()
{
    // Rows may arrive before the localizer; SetLocalizer then fills in their texts.
    if (!locHelper)
        return;
    // Written in place: a copy of the vector that someone else holds keeps
    // its own texts.
    items.detach();
    // Only this stored text depends on the localizer; the scan text follows the system locale. The
    // age itself was fixed when the row was built and does not advance here.
    for (VmListItem& item : items)
        item.baseDateText = locHelper->GetBaseDateText(item);
}

} // namespace vmlist_detail
} // namespace ui
