// Records of the VM state list service and localizers for the tests of the
// VM list's rows, texts, columns and model: a record is built in the
// service's own numbers from a few named choices, and a table localizer
// answers every key of the list with a text that names its language.
#pragma once

#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>
#include <services/vmlist/ivmstatelistservice.h>

#include <framework/localizer/qt_localizer.h>
#include <testsupport/table_localizer.h>

#include <QtCore/QSharedPointer>

#include <boost/make_shared.hpp>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>

namespace vmlisttest {

// A running, unprotected virtual machine with nothing else set.
class Record
{
public:
    // The id is built before the name is moved away, and the path reads the moved-to item.vmName,
    // so these lines must keep their order. The name "m" gives the id "vm-m" and the path "/dc/m".
    explicit Record(std::u16string name)
    {
        item.vmId = u"vm-" + name;
        item.vmName = std::move(name);
        item.vmPath = u"/dc/" + item.vmName;
        item.fileProtection.vmType = services::VmType::VM;
        item.fileProtection.powerState = services::PowerState::PowerOn;
    }

    // Like the other setters it returns the record itself, so calls can be chained. On a temporary
    // the reference is good only until the end of the full expression.
    Record& Id(std::u16string id)
    {
        item.vmId = std::move(id);
        return *this;
    }
    Record& Path(std::u16string path)
    {
        item.vmPath = std::move(path);
        return *this;
    }
    // The id takes its copy of the name before the name is moved. Without this call both fields
    // stay empty, which the list shows as no tenant.
    Record& Tenant(std::u16string name)
    {
        item.tenantId = u"tenant-" + name;
        item.tenantName = std::move(name);
        return *this;
    }
    // There is no setter for the opposite, so a test that needs an unprotected machine leaves this
    // call out.
    Record& Protected()
    {
        item.fileProtection.protectionState = services::ProtectionState::Protected;
        return *this;
    }
    Record& Power(services::PowerState::Type power)
    {
        item.fileProtection.powerState = power;
        return *this;
    }
    // Status and mode are always set together, but nothing checks that they fit, so a test can
    // also build odd pairs such as a protected network with an unknown mode.
    Record& Network(services::NetworkProtectionStatus::Type status,
                    services::NetworkProtectionMode::Type mode)
    {
        item.networkProtection.protectionStatus = status;
        item.networkProtection.protectionMode = mode;
        return *this;
    }
    Record& Type(services::VmType::Type type)
    {
        item.fileProtection.vmType = type;
        return *this;
    }
    Record& Managed()
    {
        item.isManaged = true;
        return *this;
    }
    // Leaving out the name clears one set by an earlier call.
    Record& Profile(services::ProtectionProfileType::Type type, std::u16string name = {})
    {
        item.fileProtection.protectionProfileType = type;
        item.fileProtection.protectionProfileName = std::move(name);
        return *this;
    }
    Record& Platform(services::PlatformType::Type platform)
    {
        item.fileProtection.platformType = platform;
        return *this;
    }
    // File and network availability have separate enumerations, so the compiler catches swapped
    // arguments here.
    Record& Availability(services::AvailabilityStatus::Type file,
                         services::NetworkAvailabilityStatus::Type network)
    {
        item.fileProtection.availabilityStatus = file;
        item.networkProtection.availabilityStatus = network;
        return *this;
    }
    // Both arguments have the same type, so only their order tells them apart: file first, then
    // network.
    Record& Nsx(services::NsxProtectableStatus::Type file,
                services::NsxProtectableStatus::Type network)
    {
        item.fileProtection.nsxProtectableStatus = file;
        item.networkProtection.nsxProtectableStatus = network;
        return *this;
    }
    // Seconds since 1970, where 0 stands for no date. The value is 64 bits wide, so dates beyond
    // the 32-bit clock can be tested.
    Record& BasesDate(int64_t date)
    {
        item.fileProtection.basesDate = date;
        return *this;
    }
    // Seconds since 1970 in UTC; 0 means that there was no scan and leaves the row's text empty.
    Record& LastScan(int64_t time)
    {
        item.fileProtection.lastScanTime = time;
        return *this;
    }

    // Lets a record stand wherever a service item is expected, for example as an argument of
    // List(). It gives a copy, so later setter calls do not reach an item taken before.
    operator services::VmStateListItem() const { return item; }

    services::VmStateListItem item;
};

// Keeps the order of the arguments, and no item is dropped, not even a duplicate. The elements of
// an initializer list are const, so they are copied into the list.
inline services::VmStateList List(std::initializer_list<services::VmStateListItem> items)
{
    services::VmStateList list;
    for (const services::VmStateListItem& item : items)
        list.push_back(item);
    return list;
}

// Every key of the list's texts, with a text "<language>:<what it says>";
// the age texts carry their number as "{DateTimeDelta}".
inline std::map<std::u16string, std::u16string> ListTexts(const std::u16string& language)
{
    // A key that is not listed here ends up as an empty text, so a new text of the helper needs
    // its row in this table.
    const std::pair<const char16_t*, const char16_t*> texts[] = {
        {u"VmList_SvmConnectionStatus_Unknown", u"svm unknown"},
        {u"VmList_SvmConnectionStatus_Unavailable", u"svm unavailable"},
        {u"VmList_SvmConnectionStatus_Available", u"svm available"},
        {u"VmList_SvmConnectionStatus_Online", u"svm online"},
        {u"VmList_NetworkSvmConnectionStatus_Undefined_Unknown", u"net unknown"},
        {u"VmList_NetworkSvmConnectionStatus_NotProtected_Unknown", u"net not protected"},
        {u"VmList_NetworkSvmConnectionStatus_Protected_Normal", u"net normal"},
        {u"VmList_NetworkSvmConnectionStatus_Protected_Mirrored", u"net mirrored"},
        {u"VmList_NsxProtectableStatus_Undefined", u"nsx undefined"},
        {u"VmList_NsxProtectableStatus_NotApplicable", u"nsx not applicable"},
        {u"VmList_NsxProtectableStatus_NotProtectable", u"nsx not protectable"},
        {u"VmList_NsxProtectableStatus_Protectable", u"nsx protectable"},
        {u"VmList_VmPlatformType_Undefined", u"platform undefined"},
        {u"VmList_VmPlatformType_Desktop", u"desktop"},
        {u"VmList_VmPlatformType_Server", u"server"},
        {u"VmList_ProtectionProfileName_Unassigned", u"unassigned"},
        {u"VmList_ProtectionProfileName_Root", u"root"},
        {u"VmList_ProtectionProfileName_Unprotected", u"unprotected"},
        {u"VmList_ProtectionProfileName_ProtectionDisabled", u"disabled"},
        {u"VmList_VmTenantName_Unknown", u"no tenant"},
        {u"VmList_LastOdsScan_None", u"no scan"},
        {u"VmList_BaseDate_None", u"no bases"},
        {u"TimeDelta_Loc_LessHour", u"less than an hour"},
        {u"TimeDelta_Loc_Hours", u"hours {DateTimeDelta}"},
        {u"TimeDelta_Loc_Days", u"days {DateTimeDelta}"},
        {u"TimeDelta_Loc_Months", u"months {DateTimeDelta}"},
        {u"TimeDelta_Loc_Years", u"years {DateTimeDelta}"},
    };
    std::map<std::u16string, std::u16string> table;
    // The language goes in front of each text, so a check sees which localizer made it. For "ru"
    // the days entry becomes "ru:days {DateTimeDelta}", and an age of two days then reads "ru:days
    // 2".
    for (const auto& text : texts)
        table[text.first] = language + u":" + text.second;
    return table;
}

// A Qt localizer over ListTexts(language), with its table for the keys it
// was asked.
struct ListLocalizer
{
    // The localizer is made from the table, and members are initialized in the order of their
    // declaration, so `table` has to stay declared before `localizer`.
    explicit ListLocalizer(const std::u16string& language = u"en")
        : table(boost::make_shared<testsupport::TableLocalizer>(ListTexts(language))),
          localizer(testsupport::MakeQtLocalizer(table))
    {
    }

    // The localizer works on this same table. A test can therefore count the requests in `asked`,
    // or erase a text and have the next helper find it gone.
    boost::shared_ptr<testsupport::TableLocalizer> table;
    QSharedPointer<framework::QtLocalizer> localizer;
};

} // namespace vmlisttest
