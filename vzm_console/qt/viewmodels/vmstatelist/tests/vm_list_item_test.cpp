// The rows of the VM state list from the service's records: every
// enumeration through its table, the derived statuses, the bases age and
// the last scan's text.
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_item.h>

#include "framework/tests/service_host_fixture.h"
#include <framework/ui/base/tests/ui_test_support.h>
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/private/qlocale_p.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

namespace {

using ui::vmlist_detail::NetworkConnectionStatus;
using ui::vmlist_detail::ProtectionCommonStatus;
using ui::vmlist_detail::ToVmListItem;
using ui::vmlist_detail::VmListItem;
using vmlisttest::Record;

// The fixed clock that Row() passes by default, so ages do not depend on when the tests run. It is
// a 32-bit unsigned number, which is why the age cases widen it to int64_t before they add to it.
constexpr uint32_t kNow = 1700000000; // 2023-11-14 22:13:20 UTC

// The members are built before the constructor's body runs, so the environment and the base
// services already stand when the core application is ensured. They go in reverse order: m_base
// first, then m_environment.
class VmListItemTest : public ::testing::Test
{
protected:
    VmListItemTest() { uitest::EnsureCoreApplication(); }

    // Converts into a fresh row each time, so a field that the conversion leaves alone shows its
    // default and nothing carries over from an earlier call.
    static VmListItem Row(const services::VmStateListItem& record, uint32_t now = kNow)
    {
        VmListItem row;
        ToVmListItem(now, record, row);
        return row;
    }

    // Counts the table misses traced since the last m_base.Clear(). The count adds up over
    // conversions, so a test that wants the misses of one row clears first.
    size_t MapperMisses() const { return m_base.Find("Mappers: ").size(); }

    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
};

TEST_F(VmListItemTest, FieldsComeFromTheRecordThroughTheirTables)
{
    // The setters work on a temporary Record, and its conversion operator copies the item out
    // before the temporary ends. Id() and Path() replace what the constructor derived from the
    // name, "vm-web 01" and "/dc/web 01", so the checks below also show that neither field is
    // rebuilt from the name.
    services::VmStateListItem record =
        Record(u"web 01")
            .Id(u"vm-17")
            .Path(u"/dc1/web/web 01")
            .Tenant(u"Tenant 2")
            .Protected()
            .Power(services::PowerState::PowerOff)
            .Network(services::NetworkProtectionStatus::Protected,
                     services::NetworkProtectionMode::Mirrored)
            .Profile(services::ProtectionProfileType::Custom, u"Web servers")
            .Platform(services::PlatformType::Server)
            .Availability(services::AvailabilityStatus::Online,
                          services::NetworkAvailabilityStatus::Unavailable)
            .Nsx(services::NsxProtectableStatus::Applied,
                 services::NsxProtectableStatus::NotApplied)
            .Type(services::VmType::Template)
            .Managed()
            .LastScan(1600000000);
    const VmListItem row = Row(record);
    EXPECT_EQ(QString("vm-17"), row.vmId);
    EXPECT_EQ(QString("web 01"), row.name);
    EXPECT_EQ(QString("/dc1/web/web 01"), row.path);
    // Tenant() derives this id from the name: "tenant-" followed by "Tenant 2".
    EXPECT_EQ(QString("tenant-Tenant 2"), row.tenantId);
    EXPECT_EQ(QString("Tenant 2"), row.tenantName);
    EXPECT_EQ(ProtectionStateType::Protected, row.protectionState);
    // The service numbers PowerOn and PowerOff the other way round.
    EXPECT_EQ(ProtectionPowerStateType::PowerOff, row.powerState);
    EXPECT_EQ(NetworkProtectionStatus::Protected, row.networkProtectionStatus);
    EXPECT_EQ(NetworkProtectionMode::Mirrored, row.networkProtectionMode);
    EXPECT_EQ(ProtectionProfileType::Custom, row.protectionProfileType);
    EXPECT_EQ(QString("Web servers"), row.protectionProfileName);
    EXPECT_EQ(VmPlatformType::Server, row.platformType);
    EXPECT_EQ(AvailabilityStatus::Online, row.svmConnectionStatus);
    EXPECT_EQ(NetworkAvailabilityStatus::Unavailable, row.networkSvmConnectionStatus);
    // The two enumerations use different words here: the service's Applied becomes Protectable and
    // its NotApplied becomes NotProtectable. File and network get different values, so a mix-up of
    // the two sources would fail.
    EXPECT_EQ(NsxProtectableStatusType::Protectable, row.nsxProtectableStatus);
    EXPECT_EQ(NsxProtectableStatusType::NotProtectable, row.networkNsxProtectableStatus);
    EXPECT_EQ(VmType::Template, row.vmType);
    EXPECT_TRUE(row.isManaged);
    // The raw seconds stay beside the formatted lastOdsScanText. The text depends on the locale
    // and the time zone and is checked in a test of its own.
    EXPECT_EQ(1600000000, row.lastOdsScanTime);
    // Left to the caller and to the container.
    EXPECT_EQ(0, row.index);
    EXPECT_EQ(nullptr, row.container);
    // The conversion yields the age as a number only. Its text needs a localizer, so the container
    // writes it once it has one.
    EXPECT_TRUE(row.baseDateText.isEmpty());
    EXPECT_EQ(0u, MapperMisses());
}

// A number that a table does not know must neither stop the conversion nor reach the row. It
// leaves one trace, and the field takes the default of its own table.
TEST_F(VmListItemTest, AValueOutsideItsTableIsTracedAndGetsTheTablesDefault)
{
    services::VmStateListItem record = Record(u"odd");
    struct Case
    {
        // Names the field in the failure messages, since all cases run through the same checks.
        const char* field;
        std::function<void(services::VmStateListItem&)> set;
        // Gives the field as an int, so that fields of different enumeration types fit one table
        // and one expected value.
        std::function<int(const VmListItem&)> get;
        int expected;
    };
    // The defaults are not uniform: the protection state falls back to NotProtected and the
    // profile type to Unassigned, the others to Undefined or Unknown. A new enumeration needs its
    // own row here with the default of its table.
    const Case cases[] = {
        {"protectionState",
         [](services::VmStateListItem& r) {
             r.fileProtection.protectionState = services::ProtectionState::Type(7);
         },
         [](const VmListItem& r) { return int(r.protectionState); },
         ProtectionStateType::NotProtected},
        {"powerState",
         [](services::VmStateListItem& r) {
             r.fileProtection.powerState = services::PowerState::Type(7);
         },
         [](const VmListItem& r) { return int(r.powerState); },
         ProtectionPowerStateType::Undefined},
        {"nsxProtectableStatus",
         [](services::VmStateListItem& r) {
             r.fileProtection.nsxProtectableStatus = services::NsxProtectableStatus::Type(9);
         },
         [](const VmListItem& r) { return int(r.nsxProtectableStatus); },
         NsxProtectableStatusType::Undefined},
        {"networkNsxProtectableStatus",
         [](services::VmStateListItem& r) {
             // A negative number has to miss as well, just like one that is too large.
             r.networkProtection.nsxProtectableStatus = services::NsxProtectableStatus::Type(-1);
         },
         [](const VmListItem& r) { return int(r.networkNsxProtectableStatus); },
         NsxProtectableStatusType::Undefined},
        {"networkProtectionStatus",
         [](services::VmStateListItem& r) {
             // This status also feeds the derived network statuses, yet the bad number may be
             // traced only once.
             r.networkProtection.protectionStatus = services::NetworkProtectionStatus::Type(3);
         },
         [](const VmListItem& r) { return int(r.networkProtectionStatus); },
         NetworkProtectionStatus::Undefined},
        {"networkProtectionMode",
         [](services::VmStateListItem& r) {
             r.networkProtection.protectionMode = services::NetworkProtectionMode::Type(3);
         },
         [](const VmListItem& r) { return int(r.networkProtectionMode); },
         NetworkProtectionMode::Unknown},
        {"svmConnectionStatus",
         [](services::VmStateListItem& r) {
             r.fileProtection.availabilityStatus = services::AvailabilityStatus::Type(4);
         },
         [](const VmListItem& r) { return int(r.svmConnectionStatus); },
         AvailabilityStatus::Unknown},
        {"networkSvmConnectionStatus",
         [](services::VmStateListItem& r) {
             r.networkProtection.availabilityStatus = services::NetworkAvailabilityStatus::Type(4);
         },
         [](const VmListItem& r) { return int(r.networkSvmConnectionStatus); },
         NetworkAvailabilityStatus::Unknown},
        {"protectionProfileType",
         [](services::VmStateListItem& r) {
             r.fileProtection.protectionProfileType = services::ProtectionProfileType::Type(5);
         },
         [](const VmListItem& r) { return int(r.protectionProfileType); },
         ProtectionProfileType::Unassigned},
        {"vmType",
         [](services::VmStateListItem& r) { r.fileProtection.vmType = services::VmType::Type(4); },
         [](const VmListItem& r) { return int(r.vmType); }, VmType::Undefined},
        {"platformType",
         [](services::VmStateListItem& r) {
             r.fileProtection.platformType = services::PlatformType::Type(3);
         },
         [](const VmListItem& r) { return int(r.platformType); }, VmPlatformType::Undefined},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy, so exactly one field is out of range at a time.
        services::VmStateListItem changed = record;
        c.set(changed);
        // Drops the traces of the case before; without this the count below would grow from case
        // to case.
        m_base.Clear();
        const VmListItem row = Row(changed);
        EXPECT_EQ(c.expected, c.get(row)) << c.field;
        // Exactly one miss: the derived statuses work on the value already mapped and must not
        // report the same number again.
        EXPECT_EQ(1u, MapperMisses()) << c.field;
        // The row is still built.
        EXPECT_EQ(QString("odd"), row.name) << c.field;
    }
}

// One rule gives both icons. They share the machine's power state, but the file icon looks at the
// file protection and the network icon at the network protection, so the two can differ within one
// row.
TEST_F(VmListItemTest, TheStatusIconsFollowPowerAndProtection)
{
    using Power = services::PowerState;
    using Common = ProtectionCommonStatus;
    struct Case
    {
        Power::Type power;
        bool isProtected;
        // The network side has three states, and Undefined counts as not protected: with PowerOn
        // it gives On, the same as NotProtected does.
        services::NetworkProtectionStatus::Type network;
        Common::Type file;
        Common::Type networkIcon;
    };
    using Net = services::NetworkProtectionStatus;
    // Power Undefined: Protected when protected, else Off; PowerOff: Off;
    // PowerOn: Protected when protected, else On.
    const Case cases[] = {
        {Power::Undefined, false, Net::Undefined, Common::Off, Common::Off},
        {Power::Undefined, true, Net::NotProtected, Common::Protected, Common::Off},
        {Power::Undefined, false, Net::Protected, Common::Off, Common::Protected},
        {Power::PowerOff, true, Net::Protected, Common::Off, Common::Off},
        {Power::PowerOff, false, Net::NotProtected, Common::Off, Common::Off},
        {Power::PowerOn, true, Net::Protected, Common::Protected, Common::Protected},
        {Power::PowerOn, false, Net::NotProtected, Common::On, Common::On},
        {Power::PowerOn, false, Net::Undefined, Common::On, Common::On},
    };
    for (const Case& c : cases) {
        Record record(u"m");
        // The mode is the same in every case, because the icons are checked against power and
        // protection only.
        record.Power(c.power).Network(c.network, services::NetworkProtectionMode::Normal);
        // A new Record is unprotected and has no setter that takes protection back, so Protected()
        // is called only where the case asks for it.
        if (c.isProtected)
            record.Protected();
        // The Record converts to a temporary service item that lives until Row() returns; the row
        // is returned by value.
        const VmListItem row = Row(record);
        EXPECT_EQ(c.file, row.commonProtectionStatus)
            << "power " << c.power << " protected " << c.isProtected;
        EXPECT_EQ(c.networkIcon, row.networkCommonProtectionStatus)
            << "power " << c.power << " network " << c.network;
    }
}

// The status is decided first, and the mode matters only for a protected network.
TEST_F(VmListItemTest, TheNetworkConnectionFollowsModeAndStatus)
{
    using Mode = services::NetworkProtectionMode;
    using Status = services::NetworkProtectionStatus;
    using Connection = NetworkConnectionStatus;
    struct Case
    {
        Status::Type status;
        Mode::Type mode;
        Connection::Type expected;
    };
    // NotProtected gives the same result with each mode. Protected splits into normal and
    // mirrored, and with an unknown mode it falls to UndefinedUnknown, the value that an undefined
    // status gets too.
    const Case cases[] = {
        {Status::NotProtected, Mode::Unknown, Connection::NotProtectedUnknown},
        {Status::NotProtected, Mode::Normal, Connection::NotProtectedUnknown},
        {Status::NotProtected, Mode::Mirrored, Connection::NotProtectedUnknown},
        {Status::Protected, Mode::Normal, Connection::ProtectedNormal},
        {Status::Protected, Mode::Mirrored, Connection::ProtectedMirrored},
        {Status::Protected, Mode::Unknown, Connection::UndefinedUnknown},
        {Status::Undefined, Mode::Normal, Connection::UndefinedUnknown},
        {Status::Undefined, Mode::Mirrored, Connection::UndefinedUnknown},
    };
    for (const Case& c : cases) {
        const VmListItem row = Row(Record(u"m").Network(c.status, c.mode));
        EXPECT_EQ(c.expected, row.networkConnectionStatus)
            << "status " << c.status << " mode " << c.mode;
    }
}

// The age -1 is kept for a missing date, so no real date may produce it. Plain subtraction would
// do so for a date one second ahead: kNow - (kNow + 1) is -1, and the list would then say that
// there are no bases. Dates ahead of the clock therefore count as age 0.
TEST_F(VmListItemTest, TheBasesAgeIsMinusOneOnlyWithoutADate)
{
    struct Case
    {
        int64_t basesDate;
        int64_t age;
    };
    // A date of 0 means none, while 1 is already a real date with an age of kNow - 1 seconds.
    // These two neighbours fix the border between missing and very old.
    const Case cases[] = {
        {0, -1},                       // no bases date
        {kNow, 0},                     // this second
        {kNow - 86400, 86400},         // a day old
        {1, int64_t(kNow) - 1},        // the first second of 1970
        {int64_t(kNow) + 1, 0},        // one second ahead: another machine's clock
        {int64_t(kNow) + 3 * 86400, 0} // days ahead
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.age, Row(Record(u"m").BasesDate(c.basesDate)).baseDateAge) << c.basesDate;
}

// The system locale and the time zone as the test sets them, for the
// process; the previous ones come back at the end of the scope.
class ScopedLocaleAndZone : public QSystemLocale
{
public:
    // Constructing a QSystemLocale makes it the system locale of the process, and destroying it
    // takes it out again, so the base class handles the locale and this class adds only the zone.
    ScopedLocaleAndZone(const char* locale, const char* zone)
        : m_locale(QString::fromLatin1(locale)), m_zone(std::getenv("TZ"))
    {
        // getenv answers null for an unset variable, and a std::string must not be built from
        // null, hence the test before the copy.
        m_hadZone = m_zone != nullptr;
        if (m_hadZone)
            m_savedZone = m_zone;
        // The old value has to be copied before this call, because setenv may invalidate the
        // pointer that getenv gave. The last argument makes it overwrite an existing value.
        setenv("TZ", zone, 1);
        // Makes the C library read TZ again; changing the variable alone may leave the old zone in
        // use.
        tzset();
    }
    ~ScopedLocaleAndZone() override
    {
        // A variable that was unset is removed again rather than set to an empty text, which is a
        // different state.
        if (m_hadZone)
            setenv("TZ", m_savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // Every answer from the locale's own data.
    QVariant query(QueryType, QVariant) const override { return QVariant(); }
    // Qt takes its formats from this locale when query() gives no answer, so the host's own
    // settings stay out of the result.
    QLocale fallbackUiLocale() const override { return m_locale; }

private:
    QLocale m_locale;
    const char* m_zone;
    bool m_hadZone = false;
    std::string m_savedZone;
};

// The text is made during the conversion and stored in the row, so locale and zone must be in
// place when Row() runs, not when the text is read.
TEST_F(VmListItemTest, TheLastScanIsTheSystemLocalesShortDateInLocalTime)
{
    // 2024-03-05 14:06:00 UTC.
    const int64_t scan = 1709647560;
    {
        ScopedLocaleAndZone zone("en_US", "UTC");
        // In UTC the hour stays 14, which the US short format writes as 2:06 PM with a two-digit
        // year.
        EXPECT_EQ(QString("3/5/24 2:06 PM"), Row(Record(u"m").LastScan(scan)).lastOdsScanText);
    }
    {
        // POSIX zone texts count westward, so "MSK-3" lies three hours east of UTC and 14:06
        // becomes 17:06. The first scope has already ended here, so this object saves the zone of
        // the process and not the "UTC" of the block above.
        ScopedLocaleAndZone zone("ru_RU", "MSK-3");
        EXPECT_EQ(QString("05.03.2024 17:06"), Row(Record(u"m").LastScan(scan)).lastOdsScanText);
        // No scan, no text; the column shows the no-scan text instead.
        EXPECT_TRUE(Row(Record(u"m").LastScan(0)).lastOdsScanText.isEmpty());
    }
}

} // namespace
