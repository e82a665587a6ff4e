// The generator's 45,000 machines as the VM state list service delivers
// them (one list, in the server's order), with a localizer of the list's
// English texts, for the VM list's benchmarks.
#pragma once

#include <console/vm_records.h>
#include <framework/localizer/qt_localizer.h>
#include <services/vmlist/ivmstatelistservice.h>
#include <testsupport/table_localizer.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QString>

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>

namespace vmbench {

// The list's English texts, as the skin's dictionary words them.
inline std::map<std::u16string, std::u16string> Texts()
{
    // The map is built anew on each call. Several keys share one text, such as "Unknown", so a
    // text does not lead back to its key. A key entered twice would leave a single entry without
    // any error. The braces in the last four texts are plain characters here; nothing in this
    // function fills them in.
    return {
        {u"VmList_SvmConnectionStatus_Unknown", u"Unknown"},
        {u"VmList_SvmConnectionStatus_Unavailable", u"Unavailable"},
        {u"VmList_SvmConnectionStatus_Available", u"Available"},
        {u"VmList_SvmConnectionStatus_Online", u"Online"},
        {u"VmList_NetworkSvmConnectionStatus_Undefined_Unknown", u"Unknown"},
        {u"VmList_NetworkSvmConnectionStatus_NotProtected_Unknown", u"Not protected"},
        {u"VmList_NetworkSvmConnectionStatus_Protected_Normal", u"Protected (normal mode)"},
        {u"VmList_NetworkSvmConnectionStatus_Protected_Mirrored", u"Protected (traffic mirroring)"},
        {u"VmList_NsxProtectableStatus_Undefined", u"Unknown"},
        {u"VmList_NsxProtectableStatus_NotApplicable", u"Not applicable"},
        {u"VmList_NsxProtectableStatus_NotProtectable", u"Cannot be protected"},
        {u"VmList_NsxProtectableStatus_Protectable", u"Can be protected"},
        {u"VmList_VmPlatformType_Undefined", u"Unknown"},
        {u"VmList_VmPlatformType_Desktop", u"Workstation"},
        {u"VmList_VmPlatformType_Server", u"Server"},
        {u"VmList_ProtectionProfileName_Unassigned", u"Not assigned"},
        {u"VmList_ProtectionProfileName_Root", u"Main profile"},
        {u"VmList_ProtectionProfileName_Unprotected", u"No protection"},
        {u"VmList_ProtectionProfileName_ProtectionDisabled", u"Protection turned off"},
        {u"VmList_VmTenantName_Unknown", u"Unknown tenant"},
        {u"VmList_LastOdsScan_None", u"Never scanned"},
        {u"VmList_BaseDate_None", u"Unknown"},
        {u"TimeDelta_Loc_LessHour", u"Less than an hour"},
        {u"TimeDelta_Loc_Hours", u"Hours: {DateTimeDelta}"},
        {u"TimeDelta_Loc_Days", u"Days: {DateTimeDelta}"},
        {u"TimeDelta_Loc_Months", u"Months: {DateTimeDelta}"},
        {u"TimeDelta_Loc_Years", u"Years: {DateTimeDelta}"},
    };
}

inline QString Q(const std::u16string& text)
{
    // Both character types are 16 bits wide, so the cast only relabels the units. The length is
    // passed explicitly, so no terminator is searched for and embedded nulls survive: u"Server"
    // gives 6 units. The constructor copies them, and the result may outlive `text`.
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
}

// The generator's list, machine by machine as the service merges it.
struct Data
{
    // Does all the work up front, so a benchmark can build one Data outside its timed part and
    // then only read the members.
    Data()
    {
        console_vm_records::RecordShape shape;
        // Has to be set before Generate, which takes the shape as its input.
        shape.anomalies = false;
        const console_vm_records::GeneratedRecords generated = console_vm_records::Generate(shape);
        // One item is appended for each expected record, in the same order, so list[i] describes
        // generated.expected[i].
        for (const console_vm_records::ExpectedVm& e : generated.expected) {
            services::VmStateListItem item;
            item.vmId = e.vmId;
            item.vmName = e.vmName;
            item.vmPath = e.vmPath;
            item.tenantId = e.tenantId;
            item.tenantName = e.tenantName;
            item.isManaged = e.isManaged;
            item.modificationTime = e.modificationTime;
            // A reference into the item, as `n` is below: the assignments fill the item itself.
            auto& f = item.fileProtection;
            f.isTrusted = e.file.isTrusted;
            // The enumerations are carried over by number, here and in the casts below. No range
            // check or mapping by name takes place, so the record's numbers have to agree with the
            // service's enumerators; renumbering either side would change the states without a
            // compile error.
            f.protectionState = services::ProtectionState::Type(e.file.protectionState);
            f.powerState = services::PowerState::Type(e.file.powerState);
            f.protectionProfileType =
                services::ProtectionProfileType::Type(e.file.protectionProfileType);
            f.protectionProfileName = e.file.protectionProfileName;
            f.vmType = services::VmType::Type(e.file.vmType);
            f.platformType = services::PlatformType::Type(e.file.platformType);
            f.lastUpdateTime = e.file.lastUpdateTime;
            f.rtpStatusTime = e.file.rtpStatusTime;
            f.basesDate = e.file.basesDate;
            f.lastScanTime = e.file.lastScanTime;
            f.nsxProtectableStatus =
                services::NsxProtectableStatus::Type(e.file.nsxProtectableStatus);
            f.availabilityStatus = services::AvailabilityStatus::Type(e.file.availabilityStatus);
            auto& n = item.networkProtection;
            n.isTrusted = e.network.isTrusted;
            // Read from the network record, independently of the field of the same name in the
            // file protection, so the two can differ for one machine.
            n.nsxProtectableStatus =
                services::NsxProtectableStatus::Type(e.network.nsxProtectableStatus);
            n.availabilityStatus =
                services::NetworkAvailabilityStatus::Type(e.network.availabilityStatus);
            n.protectionStatus =
                services::NetworkProtectionStatus::Type(e.network.protectionStatus);
            n.protectionMode = services::NetworkProtectionMode::Type(e.network.protectionMode);
            // Appended only after both protection parts are filled in.
            list.push_back(item);
        }
        // The table comes first because the localizer is made from it.
        table = boost::make_shared<testsupport::TableLocalizer>(Texts());
        localizer = testsupport::MakeQtLocalizer(table);
    }

    // The rows the model shows with no box checked.
    static bool Shown(const services::VmStateListItem& item)
    {
        // All three conditions must hold: a managed machine is left out whatever its type, and an
        // unmanaged one is left out if it is an SVM or a template. Being static, it can also serve
        // to count the expected rows of any list.
        return !item.isManaged && item.fileProtection.vmType != services::VmType::SVM &&
               item.fileProtection.vmType != services::VmType::Template;
    }

    services::VmStateList list;
    // Declared before the localizer, so on destruction the localizer member is released first and
    // this reference to the table after it.
    boost::shared_ptr<testsupport::TableLocalizer> table;
    QSharedPointer<framework::QtLocalizer> localizer;
};

} // namespace vmbench
